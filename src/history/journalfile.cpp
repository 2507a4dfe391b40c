#include "history/journalfile.h"

#include "core/bytepath.h"
#include "core/error.h"
#include "core/text.h"
#include "platform/journalfiles.h"
#include "split/splitwords.h"

#include <QList>

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace journalfile {

namespace {

constexpr char kMagic[] = "plarion-journal";
constexpr int kVersion = 4;
// The longest line read: a record holds at most two paths of PATH_MAX bytes, each byte escaped at
// the most to three.
constexpr qsizetype kLongestLine = 64 * 1024;

constexpr char kHex[] = "0123456789ABCDEF";

bool NeedsEscape(unsigned char c)
{
    return c <= ' ' || c == '%' || c == 0x7F;
}

QByteArray Number(qint64 n)
{
    return QByteArray::number(n);
}

// A line that cannot be read: the whole file is taken as damaged.
struct Damaged {};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw Damaged{};
}

QByteArray Unescaped(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            bytes += field[i];
            continue;
        }
        if (i + 2 >= field.size())
            throw Damaged{};
        bytes += char(HexValue(field[i + 1]) * 16 + HexValue(field[i + 2]));
        i += 2;
    }
    return bytes;
}

qint64 Int(const QByteArray& field, qint64 lowest)
{
    bool ok = false;
    const qint64 n = field.toLongLong(&ok);
    if (!ok || n < lowest || field.startsWith('+'))
        throw Damaged{};
    return n;
}

quint64 UInt(const QByteArray& field)
{
    bool ok = false;
    const quint64 n = field.toULongLong(&ok);
    if (!ok || field.startsWith('+') || field.startsWith('-'))
        throw Damaged{};
    return n;
}

// The value of a word the table names.
template <typename T>
T Known(const std::optional<T>& value)
{
    if (!value)
        throw Damaged{};
    return *value;
}

class Reader {
public:
    Reader(bool details, RecordedRun& run) : details_(details), run_(run) {}

    void Take(const char* data, qsizetype size)
    {
        taken_ += size;
        const char* const end = data + size;
        while (data < end) {
            const char* const nl = static_cast<const char*>(memchr(data, '\n', size_t(end - data)));
            if (nl == nullptr) {
                partial_.append(data, end - data);
                if (partial_.size() > kLongestLine) {
                    ++line_;
                    throw Damaged{};
                }
                return;
            }
            if (partial_.isEmpty()) {
                Line(QByteArray::fromRawData(data, nl - data));
            } else {
                partial_.append(data, nl - data);
                if (partial_.size() > kLongestLine) {
                    ++line_;
                    throw Damaged{};
                }
                Line(partial_);
                partial_.clear();
            }
            data = nl + 1;
        }
    }

    bool HasHeader() const { return stage_ == Stage::Records; }
    qint64 WholeBytes() const { return taken_ - partial_.size(); }
    qint64 LineNumber() const { return line_; }

private:
    // Where the reader stands: before the format's line, before the run line, among the records.
    enum class Stage { Format, RunLine, Records };
    using Fields = QList<QByteArray>;

    void Line(const QByteArray& line)
    {
        ++line_;
        const Fields f = line.split(' ');
        switch (stage_) {
        case Stage::Format:
            FormatLine(f);
            stage_ = Stage::RunLine;
            return;
        case Stage::RunLine:
            RunLine(f);
            stage_ = Stage::Records;
            return;
        case Stage::Records:
            break;
        }
        static constexpr struct {
            const char* kind;
            void (Reader::*read)(const Fields&);
        } kRecords[] = {
            {"batch", &Reader::Batch},
            {"plan", &Reader::Plan},
            {"folder", &Reader::Folder},
            {"publish", &Reader::Publish},
            {"published", &Reader::PublishedRecord},
            {"return", &Reader::Return},
            {"placed", &Reader::Placed},
            {"placed-range", &Reader::PlacedRange},
            {"end", &Reader::End},
            {"undo", &Reader::Undo},
        };
        for (const auto& record : kRecords) {
            if (f[0] == record.kind) {
                (this->*record.read)(f);
                return;
            }
        }
        throw Damaged{};
    }

    // Throws Damaged unless `holds`.
    static void Expect(bool holds)
    {
        if (!holds)
            throw Damaged{};
    }

    bool V1() const { return run_.version == 1; }

    void FormatLine(const Fields& f)
    {
        Expect(f.size() == 2 && f[0] == kMagic);
        const qint64 version = Int(f[1], 1);
        if (version > kVersion)
            throw Error(QStringLiteral("The run journal is of a later version (%1) than this "
                                       "program reads")
                            .arg(QString::fromLatin1(f[1].left(20))));
        run_.version = int(version);
    }

    void RunLine(const Fields& f)
    {
        Expect(f.size() == (V1() ? 10 : 11) && f[0] == "run");
        RecordedRequest& s = run_.request;
        s.startNs = Int(f[1], 0);
        s.mode = Known(PlacementModeNamed(f[2]));
        s.type = Known(SplitTypeNamed(f[3]));
        s.limit = Int(f[4], std::numeric_limits<qint64>::min());
        s.dateKind = Known(DateKindNamed(f[5]));
        s.dateFormat = QString::fromUtf8(Unescaped(f[6]));
        s.source = Unescaped(f[7]);
        s.destination = Unescaped(f[8]);
        if (!V1())
            s.sourceMode = Int(f[9], -1);
        Expect(f.last() == "-" && s.sourceMode <= 07777 && IsPlainAbsolute(s.source) &&
               IsPlainAbsolute(s.destination));
    }

    void Batch(const Fields& f)
    {
        Expect(f.size() == 2);
        batchNs_ = Int(f[1], 0);
    }

    void Plan(const Fields& f)
    {
        Expect(f.size() == (V1() ? 6 : 8) && batchNs_ >= 0 && !Ended());
        Expect(Int(f[1], 0) == run_.planned);
        ++run_.planned;
        // Every field is read, so that a damaged one shows also where the records are only
        // counted.
        RecordedPlacement p;
        p.planned.size = Int(f[2], -1);
        p.planned.modifiedNs = Int(f[3], std::numeric_limits<qint64>::min());
        if (!V1()) {
            p.planned.device = UInt(f[4]);
            p.planned.inode = UInt(f[5]);
        }
        if (run_.version >= 3) {
            const QByteArray name = Unescaped(f[6]);
            const QByteArray folder = Unescaped(f[7]);
            Expect(IsRunName(name) && IsRunSubFolder(folder));
            if (details_) {
                p.planned.source = bytepath::AsFolder(run_.request.source) + name;
                p.planned.target = bytepath::SplitTarget(
                    bytepath::SplitFolder(run_.request.destination, folder), name);
            }
        } else {
            p.planned.source = Unescaped(f[f.size() - 2]);
            p.planned.target = Unescaped(f[f.size() - 1]);
            Expect(IsRunPlacement(run_.request, p.planned.source, p.planned.target));
        }
        p.batchNs = batchNs_;
        if (details_)
            run_.placements.push_back(std::move(p));
    }

    void Folder(const Fields& f)
    {
        Expect(f.size() == 2 && batchNs_ >= 0 && !Ended());
        RecordedFolder folder{Unescaped(f[1]), batchNs_};
        Expect(IsRunFolder(run_.request, folder.path));
        if (details_)
            run_.folders.push_back(std::move(folder));
    }

    void Publish(const Fields& f)
    {
        Expect(!Ended());
        const auto [index, file] = FileOf(f);
        if (details_)
            run_.placements[size_t(index)].published = file;
    }

    void PublishedRecord(const Fields& f)
    {
        Expect(f.size() == 3 && run_.version >= 4 && !Ended());
        const qint64 index = Int(f[1], 0);
        Expect(index < run_.planned);
        const qint64 changed = Int(f[2], -1);
        if (details_)
            run_.placements[size_t(index)].changedNs = changed;
    }

    void Return(const Fields& f)
    {
        const auto [index, file] = FileOf(f);
        if (details_)
            run_.placements[size_t(index)].returned = file;
    }

    void Placed(const Fields& f)
    {
        Expect(f.size() == 4 && !Ended());
        const qint64 index = Int(f[1], 0);
        Expect(index < run_.planned);
        ++placedRecords_;
        run_.placed = placedRecords_;
        const quint64 device = UInt(f[2]);
        const quint64 inode = UInt(f[3]);
        if (details_) {
            RecordedPlacement& p = run_.placements[size_t(index)];
            p.placed = true;
            p.device = device;
            p.inode = inode;
        }
    }

    void PlacedRange(const Fields& f)
    {
        Expect(f.size() == 3 && !Ended());
        const qint64 first = Int(f[1], 0);
        const qint64 last = Int(f[2], 0);
        Expect(first <= last && last < run_.planned);
        placedRecords_ += last - first + 1;
        run_.placed = placedRecords_;
        if (details_) {
            for (qint64 i = first; i <= last; ++i)
                run_.placements[size_t(i)].placed = true;
        }
    }

    void End(const Fields& f)
    {
        Expect(f.size() >= 3 && !Ended());
        run_.placed = Int(f[2], 0);
        if (f[1] == "done" && f.size() == 3) {
            run_.outcome = RunOutcome::Done;
        } else if (f[1] == "stopped" && f.size() == 4) {
            run_.outcome = RunOutcome::Stopped;
            run_.failure = QString::fromUtf8(Unescaped(f[3]));
        } else {
            throw Damaged{};
        }
    }

    void Undo(const Fields& f)
    {
        Expect(f.size() == 3 && (f[2] == "done" || f[2] == "kept"));
        Int(f[1], 0);
        // An undo that kept files may be tried again: the last one tells.
        run_.undone = f[2] == "done";
        run_.undoKept = f[2] == "kept";
    }

    bool Ended() const { return run_.outcome != RunOutcome::Unfinished; }

    // The placement and the file of a publish or return record (version 2 on): INDEX DEVICE INODE
    // SIZE MODIFIED, and from version 4 on SOURCECHANGED.
    std::pair<qint64, platform::PublishedFile> FileOf(const Fields& f) const
    {
        Expect(f.size() == (run_.version >= 4 ? 7 : 6) && !V1());
        const qint64 index = Int(f[1], 0);
        Expect(index < run_.planned);
        return {
            index,
            {UInt(f[2]), UInt(f[3]), Int(f[4], 0), Int(f[5], std::numeric_limits<qint64>::min()),
             f.size() == 7 ? Int(f[6], -1) : -1}};
    }

    const bool details_;
    RecordedRun& run_;
    QByteArray partial_;
    qint64 taken_ = 0;
    Stage stage_ = Stage::Format;
    qint64 line_ = 0;
    qint64 batchNs_ = -1;
    qint64 placedRecords_ = 0;
};

}  // namespace

namespace {

// Appends `bytes` to `out`, escaped; runs of bytes that need no escape go in one piece.
void AppendEscaped(QByteArray& out, QByteArrayView bytes)
{
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    const char* run = begin;
    for (const char* p = begin; p != end; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if (!NeedsEscape(u))
            continue;
        out.append(run, p - run);
        const char escape[3] = {'%', kHex[u >> 4], kHex[u & 15]};
        out.append(escape, 3);
        run = p + 1;
    }
    out.append(run, end - run);
}

}  // namespace

QByteArray Escaped(const QByteArray& bytes)
{
    QByteArray text;
    text.reserve(bytes.size());
    AppendEscaped(text, bytes);
    return text;
}

QByteArray HeaderLines(const RecordedRequest& s)
{
    // The run line ends in "-", room for fields a later version may add before it.
    return QByteArray(kMagic) + ' ' + Number(kVersion) + "\nrun " + Number(s.startNs) + ' ' +
           WordOf(s.mode) + ' ' + WordOf(s.type) + ' ' + Number(s.limit) + ' ' +
           WordOf(s.dateKind) + ' ' + Escaped(s.dateFormat.toUtf8()) + ' ' + Escaped(s.source) +
           ' ' + Escaped(s.destination) + ' ' + Number(s.sourceMode) + " -\n";
}

QByteArray BatchLine(qint64 ns)
{
    return "batch " + Number(ns) + '\n';
}

void AppendPlanLine(QByteArray& out, const RecordedRequest& run, qint64 index,
                    const PlannedPlacement& p)
{
    // The placement's paths are the run's own: SOURCE/NAME and DESTINATION/FOLDER/NAME.
    const QByteArrayView source(p.source);
    const QByteArrayView target(p.target);
    const qsizetype from = run.source.endsWith('/') ? run.source.size() : run.source.size() + 1;
    // Where FOLDER starts in the target, as bytepath::SplitFolder joins them.
    const qsizetype to = run.destination.size() + 1;
    const QByteArrayView name = source.size() > from ? source.sliced(from) : QByteArrayView();
    const bool ours = IsRunName(name) && source.startsWith(run.source) && source[from - 1] == '/' &&
                      target.startsWith(run.destination) && target.size() >= to + name.size() + 1 &&
                      target[to - 1] == '/' && target.endsWith(name) &&
                      target[target.size() - name.size() - 1] == '/';
    const QByteArrayView folder =
        ours ? target.sliced(to, target.size() - to - name.size() - 1) : QByteArrayView();
    if (!ours || !IsRunSubFolder(folder))
        throw Error(QStringLiteral("A placement outside the run's folders cannot be recorded"));
    char numbers[80];
    const int n = std::snprintf(
        numbers, sizeof numbers, "plan %lld %lld %lld %llu %llu ", static_cast<long long>(index),
        static_cast<long long>(p.size), static_cast<long long>(p.modifiedNs),
        static_cast<unsigned long long>(p.device), static_cast<unsigned long long>(p.inode));
    out.append(numbers, n);
    AppendEscaped(out, name);
    out.append(' ');
    AppendEscaped(out, folder);
    out.append('\n');
}

QByteArray WithoutEmptyLevels(const QByteArray& path)
{
    QByteArray plain;
    for (const QByteArray& level : path.split('/')) {
        if (!level.isEmpty() && level != ".")
            plain += '/' + level;
    }
    return plain.isEmpty() ? QByteArrayLiteral("/") : plain;
}

QByteArray FolderLine(const QByteArray& folder)
{
    return "folder " + Escaped(folder) + '\n';
}

namespace {

QByteArray FileFields(qint64 index, const platform::PublishedFile& file)
{
    return Number(index) + ' ' + QByteArray::number(file.device) + ' ' +
           QByteArray::number(file.inode) + ' ' + Number(file.size) + ' ' +
           Number(file.modifiedNs) + ' ' + Number(file.sourceChangedNs) + '\n';
}

}  // namespace

QByteArray PublishLine(qint64 index, const platform::PublishedFile& file)
{
    return "publish " + FileFields(index, file);
}

QByteArray ReturnLine(qint64 index, const platform::PublishedFile& file)
{
    return "return " + FileFields(index, file);
}

QByteArray PublishedLine(qint64 index, qint64 changedNs)
{
    return "published " + Number(index) + ' ' + Number(changedNs) + '\n';
}

QByteArray PlacedLine(qint64 index, quint64 device, quint64 inode)
{
    return "placed " + Number(index) + ' ' + QByteArray::number(device) + ' ' +
           QByteArray::number(inode) + '\n';
}

QByteArray PlacedRangeLine(qint64 first, qint64 last)
{
    return "placed-range " + Number(first) + ' ' + Number(last) + '\n';
}

QByteArray EndLine(bool done, qint64 placed, const QString& failure)
{
    if (done)
        return "end done " + Number(placed) + '\n';
    return "end stopped " + Number(placed) + ' ' + Escaped(failure.toUtf8()) + '\n';
}

QByteArray UndoLine(qint64 ns, bool kept)
{
    return "undo " + Number(ns) + (kept ? " kept\n" : " done\n");
}

namespace {

// Reads a journal whose bytes `feed` hands to the reader; errors are about `path`.
bool Read(const QByteArray& path, bool details, RecordedRun& run,
          const std::function<void(Reader&)>& feed)
{
    run = RecordedRun();
    Reader reader(details, run);
    try {
        feed(reader);
    } catch (Error& error) {
        if (error.path().isEmpty())
            error.SetPath(path);
        throw;
    } catch (const Damaged&) {
        Error error(QStringLiteral("The run journal is damaged at line %1; it cannot be used")
                        .arg(reader.LineNumber()));
        error.SetPath(path);
        throw error;
    }
    run.wholeBytes = reader.WholeBytes();
    return reader.HasHeader();
}

// Splits `path` after its first `prefix` bytes into its levels.
QList<QByteArray> LevelsAfter(const QByteArray& path, qsizetype prefix)
{
    return path.mid(prefix).split('/');
}

}  // namespace

bool ReadRun(const QByteArray& path, bool details, RecordedRun& run)
{
    return Read(path, details, run, [&](Reader& reader) {
        platform::ReadInPieces(path,
                               [&](const char* data, qsizetype size) { reader.Take(data, size); });
    });
}

bool ReadRun(platform::AppendFile& file, bool details, RecordedRun& run)
{
    return Read(file.path(), details, run, [&](Reader& reader) {
        file.ReadInPieces([&](const char* data, qsizetype size) { reader.Take(data, size); });
    });
}

bool ReadRunText(const QByteArray& text, bool details, RecordedRun& run)
{
    return Read({}, details, run,
                [&](Reader& reader) { reader.Take(text.constData(), text.size()); });
}

bool IsPlainAbsolute(const QByteArray& path)
{
    if (path == "/")
        return true;
    if (!path.startsWith('/'))
        return false;
    for (const QByteArray& level : LevelsAfter(path, 1)) {
        if (level.isEmpty() || level == "." || level == "..")
            return false;
    }
    return true;
}

bool IsRunName(QByteArrayView name)
{
    const std::string_view bytes(name.data(), size_t(name.size()));
    return !bytes.empty() && bytes.find('/') == std::string_view::npos && bytes != "." &&
           bytes != "..";
}

bool IsRunSubFolder(QByteArrayView folder)
{
    // A date format may give empty or "." levels, which lead nowhere else.
    const std::string_view bytes(folder.data(), size_t(folder.size()));
    for (size_t start = 0;;) {
        const size_t end = std::min(bytes.find('/', start), bytes.size());
        if (bytes.substr(start, end - start) == "..")
            return false;
        if (end == bytes.size())
            return true;
        start = end + 1;
    }
}

bool IsRunPlacement(const RecordedRequest& run, const QByteArray& source, const QByteArray& target)
{
    const QByteArray from = bytepath::AsFolder(run.source);
    const QByteArray to = bytepath::AsFolder(run.destination);
    if (!source.startsWith(from) || !target.startsWith(to))
        return false;
    const QByteArray name = source.mid(from.size());
    if (name.isEmpty() || name.contains('/') || name == "." || name == ".." ||
        !target.endsWith('/' + name) || target.size() < to.size() + name.size())
        return false;
    // The levels between: a date format may give empty or "." levels, which lead nowhere else.
    const QList<QByteArray> levels = LevelsAfter(target, to.size());
    return !levels.contains("..");
}

bool IsRunFolder(const RecordedRequest& run, const QByteArray& folder)
{
    // The destination, a folder in it, or a level above it that the run made to reach it.
    if (!IsPlainAbsolute(folder))
        return false;
    return folder == run.destination || folder.startsWith(bytepath::AsFolder(run.destination)) ||
           run.destination.startsWith(bytepath::AsFolder(folder));
}

}  // namespace journalfile
