// The file operations of the split engine on Linux: listing, look-up, file times, folders. The safe
// copy and move are in safecopy_linux.cpp, the error texts in fileerrors_linux.cpp.

#include "platform/files.h"

#include "platform/files_linux_internal.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace detail {

bool TryEncodePath(const QString& path, QByteArray& encoded)
{
    // Qt takes file names on Linux as UTF-8 whatever the locale says (QFile::encodeName does the
    // same); the direct conversion saves a converter set-up per path on the hot path of a run.
    encoded = path.toUtf8();
    return std::memchr(encoded.constData(), 0, size_t(encoded.size())) == nullptr;
}

QByteArray EncodePath(const QString& path)
{
    QByteArray encoded;
    if (!TryEncodePath(path, encoded))
        Throw(Condition::InvalidCharacters);
    return encoded;
}

}  // namespace detail

using namespace detail;

namespace {

// The listing order of the system the program was made for: each UTF-16 code unit upper-cased
// (QChar::toUpper, surrogates unchanged), compared by code; names equal that way by plain code.
inline char32_t UpperUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char32_t(c - 0x20) : char32_t(c);
    return QChar::toUpper(char32_t(c));
}

bool ListedBefore(const QString& a, const QString& b)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(a.utf16());
    const char16_t* q = reinterpret_cast<const char16_t*>(b.utf16());
    const qsizetype common = std::min(a.size(), b.size());
    int tie = 0;  // plain order of the first code unit that differs only in letter case
    for (qsizetype i = 0; i < common; ++i) {
        if (p[i] == q[i])
            continue;
        const char32_t x = UpperUnit(p[i]);
        const char32_t y = UpperUnit(q[i]);
        if (x != y)
            return x < y;
        if (tie == 0)
            tie = p[i] < q[i] ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return tie < 0;
}

// Sorts the names into listing order. Comparing the strings themselves costs a cache miss or two
// per comparison on a large folder; so each name gets a key of its first upper-cased code units
// after the prefix that all names share, packed into integers that compare in the same order,
// and only names whose keys are equal are compared in full.
void SortForListing(std::vector<QString>& names)
{
    constexpr int kWords = 3;  // 12 code units
    struct Entry {
        quint64 key[kWords];
        quint32 index;
    };
    const size_t count = names.size();
    if (count < 2 || count > std::numeric_limits<quint32>::max()) {
        std::sort(names.begin(), names.end(), ListedBefore);
        return;
    }

    // The length of the upper-cased prefix common to all names.
    qsizetype shared = names[0].size();
    for (size_t i = 1; i < count && shared > 0; ++i) {
        const QString& a = names[0];
        const QString& b = names[i];
        qsizetype n = std::min(shared, b.size());
        qsizetype k = 0;
        while (k < n && (a[k] == b[k] || UpperUnit(a[k].unicode()) == UpperUnit(b[k].unicode())))
            ++k;
        shared = k;
    }

    std::vector<Entry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        const char16_t* p = reinterpret_cast<const char16_t*>(names[i].utf16());
        const qsizetype size = names[i].size();
        Entry& entry = entries[i];
        qsizetype at = shared;
        for (quint64& word : entry.key) {
            word = 0;
            for (int unit = 0; unit < 4; ++unit, ++at) {
                // Past the end 0, which no name holds: a shorter name comes first. An upper-case
                // form beyond 16 bits is capped; equal keys fall back to the full comparison.
                const char32_t u = at < size ? UpperUnit(p[at]) : 0;
                word = (word << 16) | std::min<char32_t>(u, 0xFFFF);
            }
        }
        entry.index = quint32(i);
    }
    std::sort(entries.begin(), entries.end(), [&names](const Entry& a, const Entry& b) {
        for (int w = 0; w < kWords; ++w) {
            if (a.key[w] != b.key[w])
                return a.key[w] < b.key[w];
        }
        return ListedBefore(names[a.index], names[b.index]);
    });

    // Put the names into that order in place, one cycle of the permutation at a time.
    for (size_t i = 0; i < count; ++i) {
        if (entries[i].index == i)
            continue;
        QString held = std::move(names[i]);
        size_t at = i;
        while (entries[at].index != i) {
            const size_t from = entries[at].index;
            names[at] = std::move(names[from]);
            entries[at].index = quint32(at);
            at = from;
        }
        names[at] = std::move(held);
        entries[at].index = quint32(at);
    }
}

QDateTime LocalTime(qint64 seconds, qint64 nanoseconds)
{
    // tv_nsec is never negative, so this is the floor also before 1970.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::LocalTime);
}

class DirCloser {
public:
    explicit DirCloser(DIR* dir) : dir_(dir) {}
    ~DirCloser() { closedir(dir_); }
    DirCloser(const DirCloser&) = delete;
    DirCloser& operator=(const DirCloser&) = delete;

private:
    DIR* dir_;
};

}  // namespace

std::vector<QString> ListFileNames(const QString& folder)
{
    const QByteArray path = EncodePath(folder);
    const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        ThrowSystemError(err == ENOENT || err == ENOTDIR ? ENOENT : err, PathRole::Target);
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const int err = errno;
        close(fd);
        ThrowSystemError(err, PathRole::Target);
    }
    DirCloser closer(dir);

    std::vector<QString> names;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            if (errno != 0)
                ThrowSystemError(errno, PathRole::Target);
            break;
        }
        if (entry->d_type != DT_REG) {
            if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                continue;  // folders and special files
            // A link (followed: to a regular file, not a folder, not dangling), or a file system
            // that does not give the type in the listing.
            struct stat st;
            if (fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        names.push_back(QString::fromUtf8(entry->d_name));
    }
    SortForListing(names);
    return names;
}

bool LookUpFile(const QString& path, FileFacts& facts)
{
    QByteArray encoded;
    if (!TryEncodePath(path, encoded))
        return false;
    struct stat st;
    if (stat(encoded.constData(), &st) != 0)
        return false;
    facts.size = st.st_size;
    facts.lastWrite = LocalTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
}

QDateTime CreationTime(const QString& path)
{
    QByteArray encoded;
    struct statx stx;
    if (!TryEncodePath(path, encoded) ||
        statx(AT_FDCWD, encoded.constData(), AT_STATX_SYNC_AS_STAT, STATX_BTIME, &stx) != 0 ||
        (stx.stx_mask & STATX_BTIME) == 0)
        return ZeroTime();
    return LocalTime(stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec);
}

QDateTime LastAccessTime(const QString& path)
{
    QByteArray encoded;
    struct stat st;
    if (!TryEncodePath(path, encoded) || stat(encoded.constData(), &st) != 0)
        return ZeroTime();
    return LocalTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
}

QDateTime ZeroTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
}

bool DirectoryExists(const QString& path)
{
    QByteArray encoded;
    struct stat st;
    return TryEncodePath(path, encoded) && stat(encoded.constData(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

bool PathExists(const QString& path)
{
    QByteArray encoded;
    struct stat st;
    return TryEncodePath(path, encoded) && lstat(encoded.constData(), &st) == 0;
}

namespace {

// mkdir -p on the first `length` bytes of `text`, which end in a NUL. The call writes NULs into
// `text` while it runs and restores it. Returns 0 or an errno.
int MakeFolders(char* text, qsizetype length)
{
    if (mkdir(text, 0777) == 0)
        return 0;
    int err = errno;
    if (err == ENOENT) {
        // A level above is missing: make it, then this one. Separators at the end are no level.
        qsizetype end = length;
        while (end > 0 && text[end - 1] == '/')
            --end;
        while (end > 0 && text[end - 1] != '/')
            --end;
        while (end > 0 && text[end - 1] == '/')
            --end;
        if (end == 0)
            return ENOENT;  // no level above ("name"), or only the root ("/name")
        text[end] = '\0';
        err = MakeFolders(text, end);
        text[end] = '/';
        if (err != 0)
            return err;
        if (mkdir(text, 0777) == 0)
            return 0;
        err = errno;
    }
    if (err == EEXIST) {  // there already, or made by someone else meanwhile: must be a folder
        struct stat st;
        return stat(text, &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    }
    return err;
}

}  // namespace

void CreateDirectory(const QString& path)
{
    QByteArray encoded = EncodePath(path);
    const int err = MakeFolders(encoded.data(), encoded.size());
    if (err == 0)
        return;
    // A sub-folder that cannot be made (access denied, a file in the way, a read-only
    // or full file system) gives "The specified path was not found", as the placement that
    // follows then finds no folder. Only a name too long keeps its own text.
    Throw(err == ENAMETOOLONG ? Condition::PathTooLong : Condition::PathNotFound);
}

qint64 CopyFileNoReplace(const QString& source, const QString& target, const CopyProgress& progress)
{
    const QByteArray from = EncodePath(source);
    QByteArray to = EncodePath(target);
    CopyOptions options;
    options.progress = progress;
    return CopyNoReplace(from.constData(), to, options);
}

void MoveFileNoReplace(const QString& source, const QString& target, const CopyProgress& progress)
{
    const QByteArray from = EncodePath(source);
    QByteArray to = EncodePath(target);
    MoveNoReplace(from.constData(), to, MoveWay::Auto, progress);
}

}  // namespace platform
