// The run journal's system calls on Linux: plain write and fdatasync (QFile cannot sync data
// alone), flock for the lock that a killed process gives up by itself, statx for birth times.

#include "platform/journalfiles.h"

#include "core/bytepath.h"
#include "platform/fd_linux.h"
#include "platform/fileerrors_linux.h"
#include "platform/filesystems_linux.h"
#include "platform/retry_linux.h"

#include <QList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

using namespace detail;

namespace {

qint64 Ns(const struct statx_timestamp& t)
{
    // Nanoseconds since the epoch: tv_sec 1 and tv_nsec 500000000 give 1,500,000,000.
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Reads `clock` now as nanoseconds since its epoch, the same sum as Ns.
qint64 ClockNs(clockid_t clock)
{
    struct timespec now;
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The names in the listing `dir`, but for "." and ".."; closes `dir`.
std::vector<QByteArray> NamesIn(DIR* dir, const QByteArray& path)
{
    std::vector<QByteArray> names;
    // readdir returns null both at the end and on failure, so errno is cleared before each call;
    // nonzero after the loop means the listing failed.
    errno = 0;
    while (const struct dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    // errno is saved before closedir, which may change it, so the error thrown is the listing's
    // own.
    const int err = errno;
    closedir(dir);
    if (err != 0)
        ThrowSystemErrorAt(err, path);
    return names;
}

// Hands the bytes of the open file `fd`, from its start, to `take` piece by piece.
void ReadFrom(int fd, const QByteArray& path,
              const std::function<void(const char*, qsizetype)>& take)
{
    // One 64 KiB buffer (1 << 16 bytes) serves every piece, so `take` must copy what it keeps
    // before the next read overwrites it.
    std::vector<char> buffer(size_t(1) << 16);
    for (off_t at = 0;;) {
        // pread at `at` reads from the start whatever the descriptor's position is, and leaves
        // that position as it was.
        const ssize_t n =
            RetryOnInterrupt([&] { return pread(fd, buffer.data(), buffer.size(), at); });
        if (n < 0)
            ThrowSystemErrorAt(errno, path);
        // A read of zero bytes is the end of the file; for an empty file `take` is never called.
        if (n == 0)
            return;
        at += n;
        take(buffer.data(), qsizetype(n));
    }
}

// The state of `name` in the folder `dirFd` (of `dirFd` itself with AT_EMPTY_PATH in `flags`);
// false when nothing is there. Errors are about `path`.
bool StateAt(int dirFd, const char* name, int flags, const QByteArray& path, FileState& stamp)
{
    struct statx st;
    // STATX_BTIME is asked for, but a file system may not give it; stx_mask tells whether it did.
    if (statx(dirFd, name, AT_STATX_SYNC_AS_STAT | flags, STATX_BASIC_STATS | STATX_BTIME, &st) !=
        0) {
        // ENOTDIR means a level of `name` is no folder, so nothing can be at the name; it counts
        // as absent, like ENOENT.
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        ThrowSystemErrorAt(errno, path);
    }
    stamp.regular = S_ISREG(st.stx_mode);
    stamp.link = S_ISLNK(st.stx_mode);
    stamp.folder = S_ISDIR(st.stx_mode);
    stamp.size = qint64(st.stx_size);
    stamp.modifiedNs = Ns(st.stx_mtime);
    stamp.changedNs = Ns(st.stx_ctime);
    // Where the file system gives no birth time, bornNs is -1.
    stamp.bornNs = (st.stx_mask & STATX_BTIME) != 0 ? Ns(st.stx_btime) : -1;
    stamp.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    stamp.inode = st.stx_ino;
    stamp.owner = st.stx_uid;
    // Only the permission bits are kept (rwx for all three classes, plus setuid, setgid and
    // sticky); the type is in the three flags above.
    stamp.mode = st.stx_mode & 07777;
    return true;
}

FileState StateOf(int fd, const QByteArray& path)
{
    FileState stamp;
    // With "" and AT_EMPTY_PATH the question is about `fd` itself; an answer of absent is reported
    // as ENOENT.
    if (!StateAt(fd, "", AT_EMPTY_PATH, path, stamp))
        ThrowSystemErrorAt(ENOENT, path);
    return stamp;
}

// The system's name of what `fd` holds open; `fallback` where /proc does not tell.
QByteArray NameOf(int fd, const QByteArray& fallback)
{
    char name[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    // readlink adds no terminating null, so the length `n` bounds the name; a result that fills
    // all 4096 bytes may be cut off, so it falls back too.
    const ssize_t n = readlink(link.constData(), name, sizeof name);
    return n > 0 && size_t(n) < sizeof name ? QByteArray(name, n) : fallback;
}

}  // namespace

bool HeldFolder::Open(const QByteArray& path)
{
    // O_NOFOLLOW: a link at the last level fails rather than being held; only a missing folder
    // returns false.
    const int fd = open(SystemPath(path), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        ThrowSystemErrorAt(errno, path);
    }
    // Entries, LookUp and Remove go through this descriptor, so they act on the folder opened here
    // even if `path` later leads elsewhere.
    fd_.Set(fd);
    path_ = path;
    return true;
}

FileState HeldFolder::State() const
{
    return StateOf(fd_.Get(), path_);
}

void HeldFolder::SetMode(quint32 mode)
{
    // Only the low twelve permission bits of `mode` are applied.
    if (fchmod(fd_.Get(), mode_t(mode & 07777)) != 0)
        ThrowSystemErrorAt(errno, path_);
}

std::vector<QByteArray> HeldFolder::Entries() const
{
    // The listing has a descriptor of its own, so that each listing starts at the beginning.
    const int fd = openat(fd_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
        const int err = errno;
        if (fd >= 0)
            close(fd);
        ThrowSystemErrorAt(err, path_);
    }
    // NamesIn closes `dir`, and with it the descriptor opened above.
    return NamesIn(dir, path_);
}

bool HeldFolder::LookUp(const QByteArray& name, FileState& state) const
{
    // AT_SYMLINK_NOFOLLOW: a link in the folder shows as a link (state.link), not as what it leads
    // to.
    return StateAt(fd_.Get(), SystemPath(name), AT_SYMLINK_NOFOLLOW, bytepath::Joined(path_, name),
                   state);
}

void HeldFolder::Remove(const QByteArray& name) const
{
    // Without AT_REMOVEDIR this removes a file or link; a folder is refused with an error.
    if (unlinkat(fd_.Get(), SystemPath(name), 0) != 0)
        ThrowSystemErrorAt(errno, bytepath::Joined(path_, name));
}

QByteArray HeldFolder::LevelOpenToOthers(const QByteArray& top) const
{
    struct stat topState;
    // If `top` cannot be looked at, the walk goes on up to the root.
    const bool hasTop = stat(SystemPath(top), &topState) == 0;
    const uid_t user = geteuid();
    // O_PATH: a level above may be one the user can pass through but not read.
    Fd level(openat(fd_.Get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // `fallback` names the level for errors and for NameOf: path_, then path_/.., then
    // path_/../.., one step each round.
    for (QByteArray fallback = path_;; fallback += "/..") {
        if (level.Get() < 0)
            ThrowSystemErrorAt(errno, fallback);
        struct stat st;
        if (fstat(level.Get(), &st) != 0)
            ThrowSystemErrorAt(errno, fallback);
        // A level owned by neither the running user nor root counts as open to others.
        const bool othersOwn = st.st_uid != user && st.st_uid != 0;
        // With the sticky bit set, others may write but not remove or rename entries they do not
        // own, so such a level does not count.
        const bool othersWrite =
            (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0;
        if (othersOwn || othersWrite)
            return NameOf(level.Get(), fallback);
        // Reaching `top` ends the walk with an empty result; levels above it are not checked.
        if (hasTop && st.st_dev == topState.st_dev && st.st_ino == topState.st_ino)
            return {};
        Fd above(openat(level.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat aboveState;
        // At the root ".." is the folder itself (same device and inode), so the walk ends there
        // with nothing found.
        if (above.Get() >= 0 && fstat(above.Get(), &aboveState) == 0 &&
            aboveState.st_dev == st.st_dev && aboveState.st_ino == st.st_ino)
            return {};  // the root
        // The level above becomes the current one for the next round.
        level.Set(above.Release());
    }
}

bool AppendFile::Create(const QByteArray& path, bool lock)
{
    // O_EXCL makes creation fail with EEXIST when anything is at the path, which returns false;
    // mode 0600 leaves the file to its owner.
    const int fd = open(SystemPath(path), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        ThrowSystemErrorAt(errno, path);
    }
    fd_.Set(fd);
    path_ = path;
    // LOCK_NB fails at once instead of waiting when another open file holds a lock; a flock lock
    // ends when its file is closed, also by a killed process.
    if (lock && flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0)
        ThrowSystemErrorAt(errno, path);
    return true;
}

bool AppendFile::OpenIn(const HeldFolder& folder, const QByteArray& name, bool append)
{
    const QByteArray path = bytepath::Joined(folder.path(), name);
    // O_NONBLOCK keeps a FIFO at the name from blocking the open; O_NOFOLLOW refuses a link, which
    // is thrown as an error.
    const int flags =
        (append ? O_RDWR | O_APPEND : O_RDONLY) | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    const int fd = openat(folder.Descriptor(), SystemPath(name), flags);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        ThrowSystemErrorAt(errno, path);
    }
    fd_.Set(fd);
    path_ = path;
    return true;
}

void AppendFile::Append(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        // write may take fewer bytes than asked; the loop moves on by what was taken until nothing
        // is left.
        const ssize_t n = RetryOnInterrupt([&] { return write(fd_.Get(), p, left); });
        if (n < 0)
            ThrowSystemErrorAt(errno, path_);
        p += n;
        left -= size_t(n);
    }
}

void AppendFile::DataSync()
{
    // fdatasync flushes the data and the metadata needed to read it back, such as the size.
    if (RetryOnInterrupt([&] { return fdatasync(fd_.Get()); }) != 0)
        ThrowSystemErrorAt(errno, path_);
}

FileState AppendFile::State() const
{
    return StateOf(fd_.Get(), path_);
}

bool AppendFile::TryLock()
{
    if (flock(fd_.Get(), LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    ThrowSystemErrorAt(errno, path_);
}

bool AppendFile::LockedElsewhere()
{
    // A shared lock is refused with EWOULDBLOCK only while another open file holds an exclusive
    // one.
    if (flock(fd_.Get(), LOCK_SH | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    // The shared lock served only as the test and is given up at once.
    flock(fd_.Get(), LOCK_UN);
    return false;
}

void AppendFile::ReadInPieces(const std::function<void(const char*, qsizetype)>& take)
{
    ReadFrom(fd_.Get(), path_, take);
}

void AppendFile::CutAt(qint64 size)
{
    // Sets the file to exactly `size` bytes; with O_APPEND, later appends go on from the new end.
    if (RetryOnInterrupt([&] { return ftruncate(fd_.Get(), off_t(size)); }) != 0)
        ThrowSystemErrorAt(errno, path_);
}

void SyncFolder(const QByteArray& folder)
{
    const int fd = open(SystemPath(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        ThrowSystemErrorAt(errno, folder);
    const int result = fsync(fd);
    const int err = errno;
    close(fd);
    if (result != 0 && err != EINVAL)  // some file systems cannot sync a folder
        ThrowSystemErrorAt(err, folder);
}

void MakeFolders(const QByteArray& path, unsigned mode)
{
    // Makes each level in turn: for "/a/b/c" it tries "/a", "/a/b", then "/a/b/c"; starting the
    // search at index 1 skips the leading slash.
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray level = slash < 0 ? path : path.left(slash);
        // An empty level, or one ending in '/' from a doubled slash, is skipped; EEXIST counts as
        // made whatever is there, which the stat below checks for the last level.
        if (!level.isEmpty() && !level.endsWith('/') && mkdir(SystemPath(level), mode) != 0 &&
            errno != EEXIST)
            ThrowSystemErrorAt(errno, level);
        if (slash < 0)
            break;
    }
    struct stat st;
    if (stat(SystemPath(path), &st) != 0)
        ThrowSystemErrorAt(errno, path);
    // A file at the path, rather than a folder, is reported as ENOTDIR.
    if (!S_ISDIR(st.st_mode))
        ThrowSystemErrorAt(ENOTDIR, path);
}

qint64 NowNs()
{
    return ClockNs(CLOCK_REALTIME);
}

qint64 StampClockTick()
{
    struct timespec tick;
    // The coarse clock's step, which file stamps follow; a step of 4 ms reads as 4,000,000.
    clock_getres(CLOCK_REALTIME_COARSE, &tick);
    return qint64(tick.tv_sec) * 1000000000 + tick.tv_nsec;
}

void WaitForStampsAfter(qint64 ns)
{
    // File stamps come from the coarse clock (or a finer one, which is never behind it).
    for (;;) {
        const qint64 coarse = ClockNs(CLOCK_REALTIME_COARSE);
        if (coarse > ns)
            return;
        // Sleeps just past `ns`: coarse 1,000 and ns 1,500 give a 501 ns pause; the loop reads
        // again because the coarse clock moves only in steps.
        const qint64 wait = ns - coarse + 1;
        const struct timespec pause {
            time_t(wait / 1000000000), long(wait % 1000000000)
        };
        nanosleep(&pause, nullptr);
    }
}

bool LookUpState(const QByteArray& path, bool followLinks, FileState& stamp)
{
    // With AT_FDCWD a relative path counts from the working folder.
    return StateAt(AT_FDCWD, SystemPath(path), followLinks ? 0 : AT_SYMLINK_NOFOLLOW, path, stamp);
}

namespace {

// Opens the file at `path` for reading, as `state` showed it; -1 where it is no longer that
// regular file.
int OpenAsLookedUp(const QByteArray& path, const FileState& state)
{
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    // O_NOATIME is for the file's owner (or a privileged user) only.
    int fd = open(SystemPath(path), flags | O_NOATIME);
    // Where O_NOATIME is refused with EPERM, the open is tried once more without it.
    if (fd < 0 && errno == EPERM)
        fd = open(SystemPath(path), flags);
    if (fd < 0) {
        // ELOOP comes from O_NOFOLLOW when a link now stands at the path; like a missing file it
        // gives -1.
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            return -1;
        ThrowSystemErrorAt(errno, path);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        ThrowSystemErrorAt(err, path);
    }
    // Device, inode, size and modification time to the nanosecond must all match the look-up, so a
    // file replaced or changed since is not compared.
    if (!S_ISREG(st.st_mode) || quint64(st.st_dev) != state.device ||
        quint64(st.st_ino) != state.inode || qint64(st.st_size) != state.size ||
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec != state.modifiedNs) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads up to `size` bytes, fewer only at the end of the file.
qsizetype ReadFull(int fd, char* buffer, qsizetype size, const QByteArray& path)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n =
            RetryOnInterrupt([&] { return read(fd, buffer + done, size_t(size - done)); });
        if (n < 0)
            ThrowSystemErrorAt(errno, path);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

}  // namespace

bool SameBytes(const QByteArray& a, const FileState& aState, const QByteArray& b,
               const FileState& bState)
{
    // Files of different sizes cannot hold the same bytes, so neither is opened.
    if (aState.size != bState.size)
        return false;
    const Fd first(OpenAsLookedUp(a, aState));
    if (first.Get() < 0)
        return false;
    const Fd second(OpenAsLookedUp(b, bState));
    if (second.Get() < 0)
        return false;
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    std::vector<char> x(size_t(kPiece), '\0');
    std::vector<char> y(size_t(kPiece), '\0');
    for (;;) {
        const qsizetype n = ReadFull(first.Get(), x.data(), kPiece, a);
        const qsizetype m = ReadFull(second.Get(), y.data(), kPiece, b);
        // Both sizes matched at the open, so pieces of unequal length mean a file changed; two
        // empty pieces compare nothing and pass.
        if (n != m || std::memcmp(x.data(), y.data(), size_t(n)) != 0)
            return false;
        // A short piece is the end: a 2.5 MiB pair ends on a third piece of 0.5 MiB, and an exact
        // 1 MiB pair ends on a read of zero.
        if (n < kPiece)
            return true;
    }
}

bool KeepsTrueChangeTimes(const QByteArray& path)
{
    struct statfs fs;
    if (statfs(SystemPath(path), &fs) != 0)
        ThrowSystemErrorAt(errno, path);
    // The answer rests only on the file system's type number from statfs.
    return ChangeTimesTell(KindOfType(static_cast<unsigned long>(fs.f_type)));
}

void SetMode(const QByteArray& path, quint32 mode)
{
    if (chmod(SystemPath(path), mode_t(mode & 07777)) != 0)
        ThrowSystemErrorAt(errno, path);
}

QByteArray PlainAbsolutePath(const QByteArray& path)
{
    QByteArray plain = QByteArrayLiteral("/");
    if (!path.startsWith('/')) {
        // getcwd with a null buffer and size 0 allocates a string of the needed size, which is
        // freed below.
        char* folder = getcwd(nullptr, 0);
        if (folder == nullptr)
            ThrowSystemErrorAt(errno, path);
        plain = folder;
        free(folder);
    }
    for (const QByteArray& level : path.split('/')) {
        // Empty levels from doubled or trailing slashes, and ".", are dropped: "a//./b/" is the
        // working folder, then a, then b.
        if (level.isEmpty() || level == ".")
            continue;
        if (level == "..") {
            // The level before may be a link: its real folder's parent is where ".." leads.
            if (plain != "/") {
                // realpath resolves every link in `plain`, so ".." goes to the parent of the real
                // folder, as the system's lookup would.
                char* real = realpath(SystemPath(plain), nullptr);
                if (real == nullptr)
                    ThrowSystemErrorAt(errno, plain);
                plain = real;
                free(real);
            }
            const QByteArrayView above = bytepath::FolderOf(plain);
            // An empty result from FolderOf becomes "/", so ".." never climbs above the root.
            plain = above.isEmpty() ? QByteArrayLiteral("/") : above.toByteArray();
            continue;
        }
        plain = bytepath::Joined(plain, level);
    }
    return plain;
}

void LinkNoReplace(const QByteArray& existing, const QByteArray& name)
{
    // link fails with EEXIST when `name` is there, so nothing is replaced.
    if (link(SystemPath(existing), SystemPath(name)) != 0)
        ThrowSystemErrorAt(errno, name);
}

void RemoveFile(const QByteArray& path)
{
    if (unlink(SystemPath(path)) != 0)
        ThrowSystemErrorAt(errno, path);
}

bool RemoveEmptyFolder(const QByteArray& path)
{
    if (rmdir(SystemPath(path)) == 0)
        return true;
    // A folder that is not empty, or is already gone, gives false; EEXIST is taken as not empty
    // too.
    if (errno == ENOTEMPTY || errno == EEXIST || errno == ENOENT)
        return false;
    ThrowSystemErrorAt(errno, path);
}

void ReadInPieces(const QByteArray& path, const std::function<void(const char*, qsizetype)>& take)
{
    // O_NONBLOCK: a FIFO put at the path opens at once, and is then refused.
    Fd fd(open(SystemPath(path), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (fd.Get() < 0)
        ThrowSystemErrorAt(errno, path);
    struct stat st;
    if (fstat(fd.Get(), &st) != 0)
        ThrowSystemErrorAt(errno, path);
    // A folder, device or FIFO at the path is refused with NotRegularFile rather than read.
    if (!S_ISREG(st.st_mode)) {
        Error error(ConditionText(Condition::NotRegularFile));
        error.SetPath(path);
        throw error;
    }
    ReadFrom(fd.Get(), path, take);
}

std::vector<QByteArray> FolderEntries(const QByteArray& folder)
{
    // The folder is opened by its path on each call; NamesIn closes the listing.
    DIR* dir = opendir(SystemPath(folder));
    if (dir == nullptr)
        ThrowSystemErrorAt(errno, folder);
    return NamesIn(dir, folder);
}

}  // namespace platform
