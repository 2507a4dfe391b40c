// Safe placement on Linux: a copy that never replaces anything and never leaves a partial file
// under the target's name, and a move that never replaces anything.
//
// Copy: the bytes go into an unnamed file in the target's folder (O_TMPFILE), which is linked in
// under the target's name only when it is complete (linkat fails with EEXIST when anything is
// there, and an unnamed file vanishes by itself when the process dies). Where the file system
// has no O_TMPFILE, a named temporary file ".plarion-XXXXXX.tmp" in the target's folder is moved
// in with renameat2(RENAME_NOREPLACE), or link() + unlink() where that flag is refused; it is
// removed on every failure path, and only a killed run can leave it behind.

#include "core/error.h"
#include "platform/files_linux_internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::detail {

namespace {

// Files this large are checked for a conflict before the copy, so that a second run into the
// same destination does not copy a big file only to find the target taken. The check is only
// a shortcut: the publishing step is what guarantees that nothing is replaced.
constexpr qint64 kCheckTargetFirst = qint64(1) << 20;
constexpr size_t kBufferSize = size_t(1) << 20;
// The most sendfile moves in one call.
constexpr qint64 kSendFileChunk = 0x7ffff000;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int Get() const { return fd_; }
    void Reset()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    // Closes and reports what close said (NFS reports delayed write errors there).
    int Close()
    {
        const int result = close(fd_);
        fd_ = -1;
        return result;
    }
    void Set(int fd) { fd_ = fd; }

private:
    int fd_ = -1;
};

// The folder of a path given as a QByteArray, as a NUL-terminated text without a copy: the
// separator before the name is replaced by a NUL while this object lives.
class FolderOf {
public:
    explicit FolderOf(QByteArray& path)
    {
        const qsizetype slash = path.lastIndexOf('/');
        if (slash < 0) {
            folder_ = ".";
        } else if (slash == 0) {
            folder_ = "/";
        } else {
            cut_ = path.data() + slash;
            *cut_ = '\0';
            folder_ = path.constData();
        }
    }
    ~FolderOf()
    {
        if (cut_ != nullptr)
            *cut_ = '/';
    }
    FolderOf(const FolderOf&) = delete;
    FolderOf& operator=(const FolderOf&) = delete;

    const char* Path() const { return folder_; }

private:
    const char* folder_ = nullptr;
    char* cut_ = nullptr;
};

// The errnos with which the kernel says "not this way here" for FICLONE, copy_file_range or
// sendfile; the next, plainer way is taken.
bool NotThisWay(int err)
{
    return err == EOPNOTSUPP || err == EXDEV || err == EINVAL || err == ENOSYS || err == ENOTTY;
}

char* CopyBuffer()
{
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer)
        buffer.reset(new char[kBufferSize]);
    return buffer.get();
}

// Copies up to `size` bytes from the source's offset to the copy's offset; less when the source
// ends sooner. Returns the number of bytes copied.
qint64 CopyBytes(int source, int copy, qint64 size, Transfer how)
{
    qint64 done = 0;
    if (size <= 0)
        return 0;
    if (how == Transfer::Auto) {
        // Shares the blocks where the file system has reflinks (Btrfs, XFS): no data moves.
        if (ioctl(copy, FICLONE, source) == 0)
            return size;
        if (!NotThisWay(errno))
            ThrowSystemError(errno, PathRole::Target);
        while (done < size) {
            const ssize_t n =
                copy_file_range(source, nullptr, copy, nullptr, size_t(size - done), 0);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n == 0) {
                if (done > 0)
                    return done;  // the source got shorter
                break;  // nothing at all: some file systems cannot; the plainer ways will tell
            }
            if (errno == EINTR)
                continue;
            if (NotThisWay(errno))
                break;  // the plainer ways continue from the offsets reached
            ThrowSystemError(errno, PathRole::Target);
        }
        if (done == size)
            return done;
    }
    if (how != Transfer::ReadWrite) {
        while (done < size) {
            const ssize_t n =
                sendfile(copy, source, nullptr, size_t(std::min(size - done, kSendFileChunk)));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n == 0)
                return done;
            if (errno == EINTR)
                continue;
            if (errno == EINVAL || errno == ENOSYS)
                break;
            ThrowSystemError(errno, PathRole::Target);
        }
        if (done == size)
            return done;
    }
    char* buffer = CopyBuffer();
    while (done < size) {
        const ssize_t n = read(source, buffer, size_t(std::min<qint64>(size - done, kBufferSize)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError(errno, PathRole::Source);
        }
        if (n == 0)
            return done;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = write(copy, buffer + written, size_t(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                ThrowSystemError(errno, PathRole::Target);
            }
            written += w;
        }
        done += n;
    }
    return done;
}

bool HasCapability(int capability)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

// How an unnamed file is linked in on this machine, decided once: through /proc (always
// allowed), else with AT_EMPTY_PATH (needs CAP_DAC_READ_SEARCH), else not at all.
Publish UnnamedWay()
{
    static const Publish way = [] {
        if (access("/proc/self/fd", X_OK) == 0)
            return Publish::UnnamedProcLink;
        if (HasCapability(CAP_DAC_READ_SEARCH))
            return Publish::UnnamedEmptyPath;
        return Publish::NamedRename;
    }();
    return way;
}

// The copy in the making: closed, and (when named) removed, unless it was published.
struct PendingCopy {
    Fd fd;
    QByteArray temporaryName;

    ~PendingCopy()
    {
        fd.Reset();
        if (!temporaryName.isEmpty())
            unlink(temporaryName.constData());
    }
};

void SyncFolderOf(QByteArray& target)
{
    FolderOf folder(target);
    Fd fd(open(folder.Path(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0 || fsync(fd.Get()) != 0)
        ThrowSystemError(errno, PathRole::Target);
}

// Moves the named temporary file in under the target's name, never replacing anything.
void PublishNamed(QByteArray& temporaryName, const QByteArray& target, bool tryRename)
{
    if (tryRename) {
        if (renameat2(AT_FDCWD, temporaryName.constData(), AT_FDCWD, target.constData(),
                      RENAME_NOREPLACE) == 0) {
            temporaryName.clear();
            return;
        }
        if (errno != EINVAL && errno != ENOSYS)
            ThrowSystemError(errno, PathRole::Target);
    }
    if (link(temporaryName.constData(), target.constData()) != 0)
        ThrowSystemError(errno, PathRole::Target);
    // The copy is in place; the second name goes (on failure the destructor tries again).
    if (unlink(temporaryName.constData()) == 0)
        temporaryName.clear();
}

// Copies the open source to `target`. `st` is the source's fstat.
qint64 CopyOpenSource(int source, const struct stat& st, QByteArray& target,
                      const CopyOptions& options)
{
    if (st.st_size >= kCheckTargetFirst) {
        struct stat there;
        if (lstat(target.constData(), &there) == 0)
            Throw(Condition::FileExists);
    }

    PendingCopy pending;
    Publish publish = options.publish == Publish::Auto ? UnnamedWay() : options.publish;
    if (publish == Publish::UnnamedProcLink || publish == Publish::UnnamedEmptyPath) {
        FolderOf folder(target);
        pending.fd.Set(open(folder.Path(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (pending.fd.Get() < 0) {
            const int err = errno;
            // EISDIR: a kernel before 3.11, which takes O_TMPFILE for O_DIRECTORY.
            if (options.publish == Publish::Auto && (err == EOPNOTSUPP || err == EISDIR))
                publish = Publish::NamedRename;
            else
                ThrowSystemError(err, PathRole::Target);
        }
    }
    if (publish == Publish::NamedRename || publish == Publish::NamedLinkUnlink) {
        QByteArray name;
        {
            FolderOf folder(target);
            name.reserve(qsizetype(std::strlen(folder.Path())) + 32);
            name.append(folder.Path());
            name.append('/');
            name.append(kTemporaryPrefix);
            name.append("XXXXXX");
            name.append(kTemporarySuffix);
        }
        pending.fd.Set(mkostemps(name.data(), int(sizeof kTemporarySuffix - 1), O_CLOEXEC));
        if (pending.fd.Get() < 0)
            ThrowSystemError(errno, PathRole::Target);
        pending.temporaryName = std::move(name);
    }
    const int copy = pending.fd.Get();

    const qint64 copied = CopyBytes(source, copy, st.st_size, options.transfer);

    mode_t mode = st.st_mode & 0777;
    if (options.keepOwner && fchown(copy, st.st_uid, st.st_gid) == 0)
        mode = st.st_mode & 07777;
    // EPERM and EOPNOTSUPP: a file system without Unix permission bits (FAT and the like).
    if (fchmod(copy, mode) != 0 && errno != EPERM && errno != EOPNOTSUPP)
        ThrowSystemError(errno, PathRole::Target);
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (futimens(copy, times) != 0)
        ThrowSystemError(errno, PathRole::Target);
    if (options.durable && fdatasync(copy) != 0)
        ThrowSystemError(errno, PathRole::Target);

    switch (publish) {
    case Publish::UnnamedProcLink: {
        char link[32];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", copy);
        if (linkat(AT_FDCWD, link, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) != 0)
            ThrowSystemError(errno, PathRole::Target);
        break;
    }
    case Publish::UnnamedEmptyPath:
        if (linkat(copy, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) != 0)
            ThrowSystemError(errno, PathRole::Target);
        break;
    default:
        if (pending.fd.Close() != 0)
            ThrowSystemError(errno, PathRole::Target);
        PublishNamed(pending.temporaryName, target, publish == Publish::NamedRename);
        break;
    }
    if (options.durable)
        SyncFolderOf(target);
    return copied;
}

// Opens the source without ever blocking (a FIFO opens at once with O_NONBLOCK) and refuses what
// is not a regular file. With `noFollow`, a link is not opened: false is returned and `st` holds
// the link's own lstat.
bool OpenSource(const char* path, bool noFollow, Fd& fd, struct stat& st)
{
    fd.Set(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0)));
    if (fd.Get() < 0) {
        const int err = errno;
        if (noFollow && err == ELOOP && lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
            return false;
        // ENXIO: a socket, or a device without a driver; never a regular file.
        if (err == ENXIO)
            Throw(Condition::NotRegularFile);
        ThrowSystemError(err, PathRole::Source);
    }
    if (fstat(fd.Get(), &st) != 0)
        ThrowSystemError(errno, PathRole::Source);
    if (!S_ISREG(st.st_mode))
        Throw(Condition::NotRegularFile);
    return true;
}

// A rename or link that failed with `err`: ENOENT and ENOTDIR mean the source is gone, or else
// the target's folder is missing.
[[noreturn]] void ThrowPlacementError(int err, const char* source)
{
    if (err == ENOENT || err == ENOTDIR) {
        struct stat st;
        if (lstat(source, &st) != 0)
            ThrowSystemError(errno, PathRole::Source);
    }
    ThrowSystemError(err, PathRole::Target);
}

void RemoveMovedSource(const char* source)
{
    // When the source cannot be deleted, both stay and the error is reported. A
    // source that someone else deleted meanwhile is as good as moved.
    if (unlink(source) != 0 && errno != ENOENT)
        ThrowSystemError(errno, PathRole::Source);
}

// A link moved to another file system is made again there with the same text (a relative link
// may then lead elsewhere, as it would after a rename in one file system).
void MoveLinkAcross(const char* source, QByteArray& target, const struct stat& st)
{
    char text[PATH_MAX + 1];
    const ssize_t n = readlink(source, text, PATH_MAX);
    if (n < 0)
        ThrowSystemError(errno, PathRole::Source);
    text[n] = '\0';
    if (symlinkat(text, AT_FDCWD, target.constData()) != 0)
        ThrowSystemError(errno, PathRole::Target);
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    utimensat(AT_FDCWD, target.constData(), times, AT_SYMLINK_NOFOLLOW);  // best effort
    SyncFolderOf(target);
    RemoveMovedSource(source);
}

void MoveAcross(const char* source, QByteArray& target)
{
    Fd fd;
    struct stat st;
    if (!OpenSource(source, true, fd, st)) {
        MoveLinkAcross(source, target, st);
        return;
    }
    CopyOptions options;
    options.durable = true;
    options.keepOwner = true;
    CopyOpenSource(fd.Get(), st, target, options);
    fd.Reset();
    RemoveMovedSource(source);
}

}  // namespace

qint64 CopyNoReplace(const char* source, QByteArray& target, const CopyOptions& options)
{
    Fd fd;
    struct stat st;
    OpenSource(source, false, fd, st);
    return CopyOpenSource(fd.Get(), st, target, options);
}

void MoveNoReplace(const char* source, QByteArray& target, MoveWay way)
{
    if (way == MoveWay::Auto) {
        if (renameat2(AT_FDCWD, source, AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return;
        const int err = errno;
        if (err == EXDEV)
            way = MoveWay::CrossDevice;
        else if (err == EINVAL || err == ENOSYS)
            way = MoveWay::LinkUnlink;
        else
            ThrowPlacementError(err, source);
    }
    if (way == MoveWay::LinkUnlink) {
        if (link(source, target.constData()) == 0) {
            RemoveMovedSource(source);
            return;
        }
        const int err = errno;
        if (err != EXDEV)
            ThrowPlacementError(err, source);
        way = MoveWay::CrossDevice;
    }
    MoveAcross(source, target);
}

}  // namespace platform::detail
