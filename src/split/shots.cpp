#include "split/shots.h"

#include <QByteArrayView>
#include <QHash>

#include <utility>

namespace {

// What a main file of a shot is, by its name's extension; a picture's date wins over a raw
// photograph's, and that over a film's.
enum class Kind : quint8 { Picture, Raw, Film, None };

// The kinds of pictures and films whose date taken is read, by extension (lower case).
const QHash<QByteArrayView, Kind>& Kinds()
{
    static const QHash<QByteArrayView, Kind> kinds = [] {
        QHash<QByteArrayView, Kind> table;
        for (const char* ext :
             {"jpg", "jpeg", "jpe", "heic", "heif", "hif", "avif", "png", "webp", "tif", "tiff"})
            table.insert(ext, Kind::Picture);
        for (const char* ext :
             {"cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2", "orf", "rw2", "raf",
              "dng", "pef", "rwl", "srw", "3fr", "iiq", "erf", "kdc", "mrw", "mos", "x3f"})
            table.insert(ext, Kind::Raw);
        for (const char* ext : {"mov", "mp4", "m4v", "3gp", "3g2", "mkv", "webm", "avi"})
            table.insert(ext, Kind::Film);
        return table;
    }();
    return kinds;
}

// The endings of sidecars (lower case): files a program writes beside a picture or film, named
// after it. `afterName`: the main file's whole name and the ending (IMG_0001.CR2.xmp);
// `afterStem`: its name without the extension and the ending (IMG_0001.xmp). A name counts by
// the first ending it ends with.
struct Sidecar {
    QByteArrayView ending;
    bool afterName;
    bool afterStem;
};
constexpr Sidecar kSidecars[] = {
    {".supplemental-metadata.json", true, false},  // a cloud takeout's data of the file
    {".json", true, false},                        // the same, as older takeouts name it
    {".xmp", true, true},                          // raw developers' and catalogues' edits
    {".pp3", true, false},                         // RawTherapee's edits
    {".dop", true, false},                         // DxO's edits
    {".aae", false, true},                         // an iPhone's edits
    {".thm", false, true},                         // a camera's thumbnail of a film
};

QByteArray Folded(const QByteArray& name)
{
    QByteArray folded = name;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return folded;
}

Kind KindOf(QByteArrayView folded)
{
    const qsizetype dot = folded.lastIndexOf('.');
    if (dot <= 0)
        return Kind::None;
    return Kinds().value(folded.sliced(dot + 1), Kind::None);
}

// `stem` as it ties a shot's files together: an iPhone's edited copy (img_e0002) and its
// original's adjustments (img_o0002) count as img_0002.
QByteArray Tied(QByteArrayView stem)
{
    QByteArray tied = stem.toByteArray();
    constexpr qsizetype kPrefix = 4;  // "img_"
    if (tied.size() > kPrefix + 1 && tied.startsWith("img_") &&
        (tied[kPrefix] == 'e' || tied[kPrefix] == 'o')) {
        bool digits = true;
        for (qsizetype i = kPrefix + 1; i < tied.size() && digits; ++i)
            digits = tied[i] >= '0' && tied[i] <= '9';
        if (digits)
            tied.remove(kPrefix, 1);
    }
    return tied;
}

// The tied stem of a main file's folded name, which has an extension.
QByteArray StemOf(QByteArrayView folded)
{
    return Tied(folded.first(folded.lastIndexOf('.')));
}

}  // namespace

Shots::Shots(const std::vector<QByteArray>& names)
{
    const qsizetype count = qsizetype(names.size());
    struct Group {
        qsizetype lead = -1;
        Kind leadKind = Kind::None;
        qsizetype files = 0;
        qsizetype firstMain = -1;
    };
    std::vector<Group> groups;
    QHash<QByteArray, qint32> stems;
    std::vector<qint32> groupOf(size_t(count), -1);
    std::vector<qsizetype> nextMain(size_t(count), -1);
    std::vector<QByteArray> folded{size_t(count)};  // of the main files
    struct Candidate {
        qsizetype index;
        const Sidecar* sidecar;
        QByteArray base;  // the name without the ending
    };
    std::vector<Candidate> candidates;

    // The main files, each in the group of its stem; the names that may be sidecars.
    for (qsizetype i = 0; i < count; ++i) {
        QByteArray name = Folded(names[size_t(i)]);
        const Sidecar* sidecar = nullptr;
        for (const Sidecar& entry : kSidecars) {
            if (name.size() > entry.ending.size() && name.endsWith(entry.ending)) {
                sidecar = &entry;
                break;
            }
        }
        if (sidecar) {
            name.chop(sidecar->ending.size());
            candidates.push_back({i, sidecar, std::move(name)});
            continue;
        }
        const Kind kind = KindOf(name);
        if (kind == Kind::None)
            continue;
        QByteArray stem = StemOf(name);
        auto at = stems.find(stem);
        if (at == stems.end()) {
            at = stems.insert(std::move(stem), qint32(groups.size()));
            groups.emplace_back();
        }
        Group& group = groups[size_t(*at)];
        groupOf[size_t(i)] = *at;
        ++group.files;
        nextMain[size_t(i)] = group.firstMain;
        group.firstMain = i;
        if (kind < group.leadKind || (kind == group.leadKind && i < group.lead)) {
            group.lead = i;
            group.leadKind = kind;
        }
        folded[size_t(i)] = std::move(name);
    }
    // Each sidecar joins the group of its main file, where that is in the listing.
    for (const Candidate& candidate : candidates) {
        qint32 found = -1;
        if (candidate.sidecar->afterName && KindOf(candidate.base) != Kind::None) {
            if (const auto at = stems.constFind(StemOf(candidate.base)); at != stems.cend()) {
                for (qsizetype main = groups[size_t(*at)].firstMain; main >= 0 && found < 0;
                     main = nextMain[size_t(main)]) {
                    if (folded[size_t(main)] == candidate.base)
                        found = *at;
                }
            }
        }
        if (found < 0 && candidate.sidecar->afterStem)
            found = stems.value(Tied(candidate.base), -1);
        if (found < 0)
            continue;
        groupOf[size_t(candidate.index)] = found;
        ++groups[size_t(found)].files;
    }

    // The order of placement: a group of several files at the place of its first.
    order_.reserve(size_t(count));
    sizes_.reserve(size_t(count));
    std::vector<std::vector<qsizetype>> members;
    std::vector<qint32> shotOf(groups.size(), -1);
    for (qsizetype i = 0; i < count; ++i) {
        const qint32 group = groupOf[size_t(i)];
        if (group < 0 || groups[size_t(group)].files < 2)
            continue;
        qint32& shot = shotOf[size_t(group)];
        if (shot < 0) {
            shot = qint32(members.size());
            members.emplace_back();
        }
        members[size_t(shot)].push_back(i);
    }
    if (!members.empty())
        leads_.resize(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const qint32 group = groupOf[size_t(i)];
        const qint32 shot = group < 0 ? -1 : shotOf[size_t(group)];
        if (shot < 0) {
            if (!leads_.empty())
                leads_[size_t(i)] = i;
            order_.push_back(i);
            sizes_.push_back(1);
            continue;
        }
        const std::vector<qsizetype>& files = members[size_t(shot)];
        leads_[size_t(i)] = groups[size_t(group)].lead;
        if (files.front() != i)
            continue;
        starts_.push_back(qsizetype(order_.size()));
        files_ += qsizetype(files.size());
        order_.insert(order_.end(), files.begin(), files.end());
        sizes_.push_back(qint32(files.size()));
        sizes_.insert(sizes_.end(), files.size() - 1, 0);
    }
}

qsizetype Shots::FilesFrom(qsizetype position) const
{
    return sizes_[size_t(position)];
}

qsizetype Shots::Lead(qsizetype index) const
{
    return leads_.empty() ? index : leads_[size_t(index)];
}
