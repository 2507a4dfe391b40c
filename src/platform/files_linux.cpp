// The file operations of the split engine on Linux: listing, look-up, file times, folders. The safe
// copy and move (CopyFileNoReplace, MoveFileNoReplace) are in safecopy_linux.cpp, the dry run's
// checks in placementcheck_linux.cpp, the error texts in fileerrors_linux.cpp.

#include "platform/files.h"

#include "core/bytepath.h"
#include "core/text.h"
#include "platform/fileerrors_linux.h"
#include "platform/filesystems_linux.h"

#include <QChar>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

using namespace detail;

namespace {

// A byte that is not part of valid UTF-8 compares as this plus its value: above every UTF-16 code
// unit, and different for each byte, so that the order loses nothing.
constexpr char32_t kStrayByte = 0x10000;

// The units a name is compared by, one after the other: the UTF-16 code units of its characters
// (decoded from UTF-8) and its stray bytes; 0 after the end, which no name holds.
class ListingUnits {
public:
    explicit ListingUnits(const QByteArray& name)
        : p_(name.constData()), end_(name.constData() + name.size())
    {
    }

    char32_t Next()
    {
        if (low_ != 0)
            return std::exchange(low_, 0);
        if (p_ == end_)
            return 0;
        const auto byte = static_cast<unsigned char>(*p_);
        if (byte < 0x80) {
            ++p_;
            return byte;
        }
        char32_t code = 0;
        const int length = Utf8SequenceAt(p_, end_, code);
        if (length == 0) {
            ++p_;
            return kStrayByte + byte;
        }
        p_ += length;
        if (!QChar::requiresSurrogates(code))
            return code;
        low_ = QChar::lowSurrogate(code);
        return QChar::highSurrogate(code);
    }

private:
    const char* p_;
    const char* end_;
    char32_t low_ = 0;
};

// The listing order of the system the program was made for: each UTF-16 code unit upper-cased
// (QChar::toUpper, surrogates and stray bytes unchanged), compared by code.
inline char32_t UpperUnit(char32_t u)
{
    if (u < 0x80)
        return (u >= U'a' && u <= U'z') ? u - 0x20 : u;
    return u < kStrayByte ? QChar::toUpper(u) : u;
}

// Sorts the names into listing order. Comparing the names themselves costs a cache miss or two
// per comparison on a large folder; so each name gets a key of its first upper-cased units after
// the prefix that all names share, packed into integers that compare in the same order, and only
// names whose keys are equal are compared in full. `inodes`, where not empty, go with their names.
void SortForListing(std::vector<QByteArray>& names, std::vector<quint64>& inodes)
{
    constexpr int kWords = 3;  // 12 units
    struct Entry {
        quint64 key[kWords];
        quint32 index;
    };
    const size_t count = names.size();
    if (count < 2)
        return;
    if (count > std::numeric_limits<quint32>::max()) {
        inodes.clear();  // beyond the entries' indexes: the identities are looked up instead
        std::sort(names.begin(), names.end(), ListedBefore);
        return;
    }

    // The number of units of the upper-cased prefix common to all names.
    size_t shared = std::numeric_limits<size_t>::max();
    for (size_t i = 1; i < count && shared > 0; ++i) {
        ListingUnits a(names[0]);
        ListingUnits b(names[i]);
        size_t k = 0;
        for (; k < shared; ++k) {
            const char32_t x = a.Next();
            const char32_t y = b.Next();
            if (x == 0 || y == 0 || (x != y && UpperUnit(x) != UpperUnit(y)))
                break;
        }
        shared = k;
    }

    std::vector<Entry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        ListingUnits units(names[i]);
        for (size_t k = 0; k < shared; ++k)
            units.Next();
        Entry& entry = entries[i];
        bool capped = false;
        for (quint64& word : entry.key) {
            word = 0;
            for (int unit = 0; unit < 4; ++unit) {
                // Past the end 0: a shorter name comes first. A unit beyond 16 bits (a stray
                // byte) fills the rest of the key with 0xFFFF, which keeps the key at or below
                // the place of any name it comes after; equal keys fall back to the full
                // comparison.
                const char32_t u = capped ? 0xFFFF : UpperUnit(units.Next());
                capped = capped || u > 0xFFFF;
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
    const bool withInodes = !inodes.empty();
    for (size_t i = 0; i < count; ++i) {
        if (entries[i].index == i)
            continue;
        QByteArray held = std::move(names[i]);
        const quint64 heldInode = withInodes ? inodes[i] : 0;
        size_t at = i;
        while (entries[at].index != i) {
            const size_t from = entries[at].index;
            names[at] = std::move(names[from]);
            if (withInodes)
                inodes[at] = inodes[from];
            entries[at].index = quint32(at);
            at = from;
        }
        names[at] = std::move(held);
        if (withInodes)
            inodes[at] = heldInode;
        entries[at].index = quint32(at);
    }
}

// A file time in ns since the epoch; -1 beyond what 64 bits hold (about the years 1678 to 2262).
qint64 EpochNanoseconds(const struct statx_timestamp& time)
{
    constexpr qint64 kMostSeconds = std::numeric_limits<qint64>::max() / 1000000000 - 1;
    if (time.tv_sec > kMostSeconds || time.tv_sec < -kMostSeconds)
        return -1;
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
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

// The failures of a look-up that mean nothing is there: the path leads nowhere.
bool IsAbsence(int err)
{
    return err == ENOENT || err == ENOTDIR;
}

}  // namespace

bool ListedBefore(const QByteArray& a, const QByteArray& b)
{
    ListingUnits x(a);
    ListingUnits y(b);
    int tie = 0;  // plain order of the first unit that differs only in letter case
    for (;;) {
        const char32_t u = x.Next();
        const char32_t v = y.Next();
        if (u == 0 || v == 0) {
            if (u != v)
                return u == 0;  // a name that is the start of another comes first
            return tie < 0;
        }
        if (u == v)
            continue;
        const char32_t upperU = UpperUnit(u);
        const char32_t upperV = UpperUnit(v);
        if (upperU != upperV)
            return upperU < upperV;
        if (tie == 0)
            tie = u < v ? -1 : 1;
    }
}

std::vector<QByteArray> ListFileNames(const QByteArray& folder)
{
    return ListFiles(folder, false).names;
}

ListedFiles ListFiles(const QByteArray& folder, bool identities)
{
    ForgetFileSystems();
    const int fd = open(SystemPath(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        ThrowSystemError(IsAbsence(err) ? ENOENT : err, PathRole::Target);
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const int err = errno;
        close(fd);
        ThrowSystemError(err, PathRole::Target);
    }
    DirCloser closer(dir);

    ListedFiles listed;
    std::vector<QByteArray>& names = listed.names;
    struct stat folderStat;
    if (identities && fstat(fd, &folderStat) == 0 &&
        EntriesHoldInodes(KindOf(folderStat.st_dev, fd))) {
        listed.device = quint64(folderStat.st_dev);
    } else {
        identities = false;
    }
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
            // A link (followed: to a regular file, not a folder, not leading nowhere), or a file
            // system that does not give the type in the listing.
            struct stat st;
            if (fstatat(fd, entry->d_name, &st, 0) != 0) {
                const int err = errno;
                if (IsAbsence(err) || err == ELOOP)
                    continue;  // a link that leads nowhere, or into itself
                try {
                    ThrowSystemError(err, PathRole::Source);
                } catch (Error& e) {
                    e.SetPath(bytepath::Joined(folder, entry->d_name));
                    throw;
                }
            }
            if (!S_ISREG(st.st_mode))
                continue;
        }
        if (IsDeletedHeldOpen(fd, entry->d_name))
            continue;
        names.emplace_back(entry->d_name);
        if (identities)
            listed.inodes.push_back(entry->d_ino);
    }
    SortForListing(names, listed.inodes);
    return listed;
}

namespace {

unsigned int TimeMask(FileTime time)
{
    switch (time) {
    case FileTime::None:
        break;
    case FileTime::Created:
        return STATX_BTIME;
    case FileTime::Modified:
        return STATX_MTIME;
    case FileTime::Accessed:
        return STATX_ATIME;
    }
    return 0;
}

FileStamp StampOf(const struct statx_timestamp& t)
{
    return {t.tv_sec, t.tv_nsec};
}

}  // namespace

bool LookUpFile(const QByteArray& path, FileTime time, FileFacts& facts, Links links)
{
    struct statx stx;
    // The modification time always: a run's journal records it.
    const int flags = AT_STATX_SYNC_AS_STAT | (links == Links::AsLinks ? AT_SYMLINK_NOFOLLOW : 0);
    if (statx(AT_FDCWD, SystemPath(path), flags,
              STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_UID | STATX_MODE | STATX_INO |
                  STATX_NLINK | TimeMask(time),
              &stx) != 0) {
        const int err = errno;
        if (IsAbsence(err))
            return false;
        ThrowSystemError(err, PathRole::Source);
    }
    facts.size = qint64(stx.stx_size);
    facts.modifiedNs = EpochNanoseconds(stx.stx_mtime);
    facts.owner = stx.stx_uid;
    facts.mode = stx.stx_mode;
    // A file system that cannot tell the blocks is taken to fill them all.
    facts.allocated = (stx.stx_mask & STATX_BLOCKS) != 0
                          ? qint64(std::min<quint64>(stx.stx_blocks, quint64(1) << 53) * 512)
                          : facts.size;
    facts.identity = {quint64(makedev(stx.stx_dev_major, stx.stx_dev_minor)), stx.stx_ino};
    facts.links = stx.stx_nlink;
    facts.time.reset();
    switch (time) {
    case FileTime::None:
        break;
    case FileTime::Created:
        // Not every file system keeps a birth time; without one the mask says so.
        if (stx.stx_mask & STATX_BTIME)
            facts.time = StampOf(stx.stx_btime);
        break;
    case FileTime::Modified:
        facts.time = StampOf(stx.stx_mtime);
        break;
    case FileTime::Accessed:
        facts.time = StampOf(stx.stx_atime);
        break;
    }
    return true;
}

void CheckNameFree(const QByteArray& target)
{
    struct stat st;
    if (lstat(SystemPath(target), &st) == 0)
        Throw(Condition::FileExists);
    if (const int err = errno; !IsAbsence(err))
        ThrowSystemError(err, PathRole::Target);
}

bool DirectoryExists(const QByteArray& path)
{
    struct stat st;
    return IsSystemPath(path) && stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// mkdir -p on the first `length` bytes of `text`, which end in a NUL; `made` hears of each level
// made, outermost first. The call writes NULs into `text` while it runs and restores it. Returns
// 0 or an errno (kLinkLeadsNowhere for a link that leads nowhere at a level's name), with
// `failed` the length of the level it was met at.
int MakeFolders(char* text, qsizetype length, const std::function<void(const QByteArray&)>& made,
                qsizetype& failed)
{
    const auto madeNow = [&] {
        if (made)
            made(QByteArray(text, length));
        return 0;
    };
    failed = length;
    if (mkdir(text, 0777) == 0)
        return madeNow();
    int err = errno;
    if (err == ENOENT) {
        // A level above is missing: make it, then this one.
        const QByteArrayView above = bytepath::FolderOf(QByteArrayView(text, length));
        if (above.isEmpty() || above == "." || above == "/")
            return ENOENT;  // no level above ("name"), or only the root ("/name")
        const qsizetype end = above.size();
        text[end] = '\0';
        err = MakeFolders(text, end, made, failed);
        text[end] = '/';
        if (err != 0)
            return err;
        failed = length;
        if (mkdir(text, 0777) == 0)
            return madeNow();
        err = errno;
    }
    if (err == EEXIST) {  // there already, or made by someone else meanwhile: must be a folder
        struct stat st;
        if (stat(text, &st) == 0)
            return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
        return errno == ENOENT && lstat(text, &st) == 0 ? kLinkLeadsNowhere : ENOTDIR;
    }
    return err;
}

}  // namespace

void CreateDirectory(const QByteArray& path, const std::function<void(const QByteArray&)>& made)
{
    QByteArray text = path;
    SystemPath(text);
    qsizetype failed = 0;
    const int err = MakeFolders(text.data(), text.size(), made, failed);
    if (err == 0)
        return;
    // A file in the way gives "The specified path was not found", as the placement that follows
    // then finds no folder; a name too long keeps its own text. Any other level that cannot be
    // made (access denied, a read-only or full file system, a link that leads nowhere) is named,
    // with the system's reason.
    if (err == ENAMETOOLONG)
        Throw(Condition::PathTooLong);
    if (err == ENOTDIR || err == ENOENT)
        Throw(Condition::PathNotFound);
    ThrowFolderNotMade(text.left(failed), err);
}

}  // namespace platform
