// Safe placement on Linux: a copy that never replaces anything and never leaves a partial file
// under the target's name, and a move that never replaces anything.
//
// Copy: the bytes go into an unnamed file in the target's folder (O_TMPFILE), which is linked in
// under the target's name only when it is complete (linkat fails with EEXIST when anything is
// there, and an unnamed file vanishes by itself when the process dies). Where the file system
// has no O_TMPFILE, a named temporary file ".plarion-XXXXXX.tmp" in the target's folder is moved
// in with renameat2(RENAME_NOREPLACE), or link() + unlink() where that flag is refused; it is
// removed on every failure path, and only a killed run can leave it behind.
//
// A move to another file system carries the file's owner and its extended attributes (user
// attributes, ACLs, security labels) where the target's file system takes them; those it refuses
// are reported, as cp -a and mv do, and do not stop the move. The names of a file with more than
// one name arrive as one file: the first is copied, each later one is linked to that copy.
//
// The source is copied from the descriptor it was opened with. Before the copy is published, and
// again before the source of a move is deleted, the source must still be the file that was opened,
// in the state it was opened in (device, inode, size, modification and change time, as its path
// shows them): a file that grew, shrank, was replaced or deleted meanwhile is neither published
// nor deleted.

#include "platform/safecopy_linux.h"

#include "core/bytepath.h"
#include "core/error.h"
#include "core/text.h"
#include "platform/fileerrors_linux.h"
#include "platform/filesystems_linux.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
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
// The most bytes copied between two reports of progress: a few reports a second on a disk, so
// that a window can show one large file advancing.
constexpr qint64 kProgressStep = qint64(16) << 20;

// The folder of a path given as a QByteArray, as a NUL-terminated text without a copy: the
// separator after the folder is replaced by a NUL while this object lives.
class FolderOf {
public:
    explicit FolderOf(QByteArray& path)
    {
        const QByteArrayView folder = bytepath::FolderOf(path);
        if (folder == "/" || (folder.isEmpty() && path.startsWith('/'))) {
            folder_ = "/";
        } else if (folder.data() != path.constData()) {
            folder_ = ".";  // a bare name
        } else {
            cut_ = path.data() + folder.size();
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

// Where a copy tells its listener how far it has come: `start` is the file offset that the bytes
// in hand begin at. Without a listener every way moves as much as it can in one call; with one,
// at most kProgressStep bytes between two reports.
struct Report {
    const CopyProgress& listener;
    qint64 size;  // the whole file's
    qint64 start = 0;

    qint64 Step(qint64 rest) const { return listener ? std::min(rest, kProgressStep) : rest; }
    void At(qint64 done) const
    {
        if (listener)
            listener(start + done, size);
    }
};

// Copies up to `size` bytes from the source's offset to the copy's offset; less when the source
// ends sooner. Returns the number of bytes copied.
qint64 CopyRun(int source, int copy, qint64 size, Transfer how, const Report& report)
{
    qint64 done = 0;
    if (how == Transfer::Auto) {
        while (done < size) {
            const ssize_t n = copy_file_range(source, nullptr, copy, nullptr,
                                              size_t(report.Step(size - done)), 0);
            if (n > 0) {
                done += n;
                report.At(done);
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
            const ssize_t n = sendfile(copy, source, nullptr,
                                       size_t(std::min(report.Step(size - done), kSendFileChunk)));
            if (n > 0) {
                done += n;
                report.At(done);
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
        report.At(done);
    }
    return done;
}

void SeekTo(int fd, qint64 offset, PathRole role)
{
    if (lseek(fd, off_t(offset), SEEK_SET) < 0)
        ThrowSystemError(errno, role);
}

// Copies the data extents of a source with holes, leaving the holes unwritten, as cp does; false
// when the file system cannot tell the extents (nothing is copied then).
bool CopyExtents(int source, int copy, qint64 size, Transfer how, const Report& report)
{
    for (qint64 at = 0; at < size;) {
        const off_t data = lseek(source, off_t(at), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break;  // only a hole remains
            if (at == 0 && (errno == EINVAL || errno == EOPNOTSUPP))
                return false;
            ThrowSystemError(errno, PathRole::Source);
        }
        if (data >= size)
            break;
        const off_t hole = lseek(source, data, SEEK_HOLE);
        if (hole < 0)
            ThrowSystemError(errno, PathRole::Source);
        const qint64 length = std::min<qint64>(hole, size) - data;
        SeekTo(source, data, PathRole::Source);
        SeekTo(copy, data, PathRole::Target);
        if (CopyRun(source, copy, length, how, {report.listener, size, qint64(data)}) < length)
            break;  // the source got shorter: the check before publishing tells
        at = data + length;
    }
    // The holes at the end.
    if (ftruncate(copy, off_t(size)) != 0)
        ThrowSystemError(errno, PathRole::Target);
    report.At(size);
    return true;
}

// Where the system said that it cannot share blocks at all between a source's disk and a target
// folder, it is not asked again for that pair: a split copies hundreds of files from one disk
// into one folder, and the refused FICLONE was a system call per file.
class CloneRefusals {
public:
    bool Refused(dev_t source, QByteArrayView folder) const
    {
        return refused_ && source == source_ && folder == folder_;
    }
    void Note(dev_t source, QByteArrayView folder)
    {
        refused_ = true;
        source_ = source;
        folder_ = folder.toByteArray();
    }

private:
    bool refused_ = false;
    dev_t source_ = 0;
    QByteArray folder_;
};

// The answers that hold for every file of the pair; EINVAL may be about one file only.
bool RefusedForTheDisk(int err)
{
    return err == EOPNOTSUPP || err == EXDEV || err == ENOSYS || err == ENOTTY;
}

// Copies the source's `st.st_size` bytes into the empty copy in `target`'s folder. Returns the
// number of bytes copied. `progress`, where given, hears how far the copy has come.
qint64 CopyData(int source, int copy, const struct stat& st, const QByteArray& target, Transfer how,
                const CopyProgress& progress)
{
    const qint64 size = st.st_size;
    if (size <= 0)
        return 0;
    const Report report{progress, size};
    thread_local CloneRefusals refusals;
    if (how == Transfer::Auto && !refusals.Refused(st.st_dev, bytepath::FolderOf(target))) {
        // Shares the blocks where the file system has reflinks (Btrfs, XFS): no data moves, and
        // holes stay holes.
        if (ioctl(copy, FICLONE, source) == 0) {
            report.At(size);
            return size;
        }
        const int err = errno;
        if (!NotThisWay(err))
            ThrowSystemError(err, PathRole::Target);
        if (RefusedForTheDisk(err))
            refusals.Note(st.st_dev, bytepath::FolderOf(target));
    }
    // Fewer blocks than the size needs: the file has holes (or is compressed; the extents tell).
    if (qint64(st.st_blocks) * 512 < size && CopyExtents(source, copy, size, how, report))
        return size;
    return CopyRun(source, copy, size, how, report);
}

// Whether looks at files on `device` must pass by the kernel's attribute cache to compare: on FUSE
// and network file systems a path's look-up may show the times from before a rename or link of a
// moment ago while the open file shows the new ones, and a file just moved would seem changed.
// The device was looked at through a descriptor on this thread before (OpenSource), so the
// answer is remembered and no descriptor is needed.
bool Fresh(dev_t device)
{
    return CachesAttributes(KindOf(device, -1));
}

// Whether two looks at a file show the same file in the same state.
bool SameState(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The source as it was opened (`opened`): throws ThrowChanged unless its path (links followed
// unless `noFollow`) still names the same file in that state. One look at the path answers for
// the descriptor too: while the descriptor is open its inode cannot be freed and its number
// given to another file, so the same device and inode are the very file being read.
// Where the file system caches attributes, both looks are fresh from its server (see OpenSource).
void EnsureUnchanged(const char* path, bool noFollow, const struct stat& opened)
{
    struct stat now;
    if (const int err =
            LookAt(AT_FDCWD, path, noFollow ? AT_SYMLINK_NOFOLLOW : 0, Fresh(opened.st_dev), now);
        err != 0) {
        if (err == ENOENT || err == ENOTDIR)
            ThrowChanged(path);  // deleted, or renamed away
        ThrowSystemError(err, PathRole::Source);
    }
    if (!SameState(now, opened))
        ThrowChanged(path);
}

qint64 Nanoseconds(const struct timespec& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The file `st` about to be published as a copy of the source `source`.
PublishedFile PublishedOf(const struct stat& st, const struct stat& source)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), Nanoseconds(st.st_mtim),
            Nanoseconds(source.st_ctim)};
}

// The most bytes the system gives for a list of attribute names, and for one value (XATTR_LIST_MAX,
// XATTR_SIZE_MAX).
constexpr size_t kMostAttributeBytes = 65536;

void NoteNotKept(QStringList& notKept, const char* name, int err)
{
    notKept << ShownPath(QByteArray(name)) + QStringLiteral(" (") + SystemErrorText(err) + u')';
}

// Copies the extended attributes of a source to its copy, all of them, through `list`, `get` and
// `set` (the calls of the source's listxattr and getxattr, the copy's setxattr): the system lists
// only those the running user may read, and the copy's file system takes or refuses each one.
// What is not kept is added to `notKept`.
template <typename List, typename Get, typename Set>
void CopyAttributesWith(const List& list, const Get& get, const Set& set, QStringList& notKept)
{
    std::vector<char> names(kMostAttributeBytes);
    const ssize_t length = list(names.data(), names.size());
    if (length < 0) {
        // ENOTSUP: the source's file system has none.
        if (errno != ENOTSUP)
            notKept << QStringLiteral("all (") + SystemErrorText(errno) + u')';
        return;
    }
    std::vector<char> value(kMostAttributeBytes);
    for (const char* name = names.data(); name < names.data() + length;
         name += std::strlen(name) + 1) {
        const ssize_t size = get(name, value.data(), value.size());
        if (size < 0) {
            if (errno != ENODATA)  // removed since it was listed
                NoteNotKept(notKept, name, errno);
            continue;
        }
        if (set(name, value.data(), size_t(size)) != 0)
            NoteNotKept(notKept, name, errno);
    }
}

// The attributes of the open file `source`, given to the open file `copy`.
void CopyAttributes(int source, int copy, QStringList& notKept)
{
    CopyAttributesWith(
        [source](char* names, size_t size) { return flistxattr(source, names, size); },
        [source](const char* name, void* value, size_t size) {
            return fgetxattr(source, name, value, size);
        },
        [copy](const char* name, const void* value, size_t size) {
            return fsetxattr(copy, name, value, size, 0);
        },
        notKept);
}

// The attributes of the link `source`, given to the link `copy` (a link cannot be opened).
void CopyLinkAttributes(const char* source, const char* copy, QStringList& notKept)
{
    CopyAttributesWith(
        [source](char* names, size_t size) { return llistxattr(source, names, size); },
        [source](const char* name, void* value, size_t size) {
            return lgetxattr(source, name, value, size);
        },
        [copy](const char* name, const void* value, size_t size) {
            return lsetxattr(copy, name, value, size, 0);
        },
        notKept);
}

// What a move's target refused to keep, as a sentence; empty where it kept everything.
QString NotKeptText(const QStringList& notKept)
{
    if (notKept.isEmpty())
        return {};
    return QStringLiteral("Extended attributes not kept: ") + notKept.join(QStringLiteral(", ")) +
           u'.';
}

void CallHook(CopyStage stage)
{
    if (copyStageHook)
        copyStageHook(stage);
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

// Refuses the copy of a large source at once where its target is taken (see kCheckTargetFirst).
void RefuseTakenTargetOfLargeFile(const struct stat& st, const QByteArray& target)
{
    if (st.st_size >= kCheckTargetFirst) {
        struct stat there;
        if (lstat(target.constData(), &there) == 0)
            Throw(Condition::FileExists);
    }
}

// Opens the copy in the making in the target's folder: an unnamed file that nobody can see and
// that vanishes with the process, or where the file system has none, a named temporary file that
// `pending` removes on failure. Returns the way the copy will be published.
Publish OpenCopy(QByteArray& target, Publish asked, PendingCopy& pending)
{
    Publish publish = asked == Publish::Auto ? UnnamedWay() : asked;
    if (publish == Publish::UnnamedProcLink || publish == Publish::UnnamedEmptyPath) {
        FolderOf folder(target);
        pending.fd.Set(open(folder.Path(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (pending.fd.Get() < 0) {
            const int err = errno;
            // EISDIR: a kernel before 3.11, which takes O_TMPFILE for O_DIRECTORY.
            if (asked == Publish::Auto && (err == EOPNOTSUPP || err == EISDIR))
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
    return publish;
}

// Gives the copy what the options keep of the source besides its bytes: the owner (with the
// set-user-ID, set-group-ID and sticky bits), the permission bits, the extended attributes and
// the modification time.
void KeepSourceAttributes(int source, int copy, const struct stat& st, const CopyOptions& options)
{
    mode_t mode = st.st_mode & 0777;
    if (options.keepOwner && fchown(copy, st.st_uid, st.st_gid) == 0)
        mode = st.st_mode & 07777;
    // EPERM and EOPNOTSUPP: a file system without Unix permission bits (FAT and the like).
    if (fchmod(copy, mode) != 0 && errno != EPERM && errno != EOPNOTSUPP)
        ThrowSystemError(errno, PathRole::Target);
    // After the owner, whose change drops a file capability, and after the mode, which an access
    // list then matches.
    if (options.attributesNotKept != nullptr)
        CopyAttributes(source, copy, *options.attributesNotKept);
    // The source's times as it was opened, before the copy read it. The access time, where not
    // kept, is set to now rather than left out: a FUSE pass-through may drop a modification time
    // that comes alone.
    const struct timespec times[2] = {options.keepAccessTime ? st.st_atim : timespec{0, UTIME_NOW},
                                      st.st_mtim};
    if (futimens(copy, times) != 0)
        ThrowSystemError(errno, PathRole::Target);
}

// The last look before the copy gets the target's name: the source must still be the file that
// was opened, as it was; then the listener hears of the copy, as `placed` shows it.
void CheckBeforePublishing(int copy, const char* sourcePath, bool noFollow, const struct stat& st,
                           const PublishListener& publishing, struct stat& placed)
{
    CallHook(CopyStage::DataCopied);
    EnsureUnchanged(sourcePath, noFollow, st);
    if (fstat(copy, &placed) != 0)
        ThrowSystemError(errno, PathRole::Target);
    if (publishing)
        publishing(PublishedOf(placed, st));
}

// The change time of the copy `placed` once it has the target's name (publishing sets it), looked
// at through its descriptor where it is still open; -1 where another file has the name by now.
qint64 ChangedOnceNamed(int copy, const QByteArray& target, const struct stat& placed)
{
    struct stat now;
    const bool looked = copy >= 0 ? fstat(copy, &now) == 0 : lstat(target.constData(), &now) == 0;
    if (!looked || now.st_dev != placed.st_dev || now.st_ino != placed.st_ino)
        return -1;
    return Nanoseconds(now.st_ctim);
}

// Gives the finished copy the target's name, which fails where anything is there.
void PublishCopy(PendingCopy& pending, Publish publish, const QByteArray& target)
{
    const int copy = pending.fd.Get();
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
}

// Copies the source, open as `source` from `sourcePath` (links followed unless `noFollow`), to
// `target`. `st` is the source's fstat when it was opened.
qint64 CopyOpenSource(int source, const char* sourcePath, bool noFollow, const struct stat& st,
                      QByteArray& target, const CopyOptions& options)
{
    RefuseTakenTargetOfLargeFile(st, target);
    PendingCopy pending;
    const Publish publish = OpenCopy(target, options.publish, pending);
    const int copy = pending.fd.Get();
    const qint64 copied = CopyData(source, copy, st, target, options.transfer, options.progress);
    KeepSourceAttributes(source, copy, st, options);
    if (options.durable && fdatasync(copy) != 0)
        ThrowSystemError(errno, PathRole::Target);
    struct stat placed;
    CheckBeforePublishing(copy, sourcePath, noFollow, st, options.publishing, placed);
    PublishCopy(pending, publish, target);
    if (options.changedNs != nullptr)
        *options.changedNs = ChangedOnceNamed(pending.fd.Get(), target, placed);
    if (options.durable)
        SyncFolderOf(target);
    return copied;
}

}  // namespace

namespace {

// A link that a move takes as it is, seen as `st` by lstat: looked at again past the attribute
// cache where that may lag, as the look before it goes will be. Returns false.
bool LookAtLink(const char* path, struct stat& st)
{
    Fd link(open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (link.Get() >= 0 && CachesAttributes(KindOf(st.st_dev, link.Get()))) {
        if (const int err = LookAt(link.Get(), "", AT_EMPTY_PATH, true, st); err != 0)
            ThrowSystemError(err, PathRole::Source);
    }
    return false;
}

}  // namespace

bool OpenSource(const char* path, bool noFollow, Fd& fd, struct stat& st)
{
    fd.Set(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0)));
    if (fd.Get() < 0) {
        const int err = errno;
        if (noFollow && err == ELOOP && lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
            return LookAtLink(path, st);
        // ENXIO: a socket, or a device without a driver; never a regular file.
        if (err == ENXIO)
            Throw(Condition::NotRegularFile);
        ThrowSystemError(err, PathRole::Source);
    }
    if (fstat(fd.Get(), &st) != 0)
        ThrowSystemError(errno, PathRole::Source);
    // What the source is compared with before it is published and before it goes: where the
    // attribute cache may lag, fresh from the server, as the later looks are.
    if (CachesAttributes(KindOf(st.st_dev, fd.Get()))) {
        if (const int err = LookAt(fd.Get(), "", AT_EMPTY_PATH, true, st); err != 0)
            ThrowSystemError(err, PathRole::Source);
    }
    if (!S_ISREG(st.st_mode))
        Throw(Condition::NotRegularFile);
    return true;
}

namespace {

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

// Makes the link `text` under a new temporary name in the target's folder, kept by `pending`
// (which removes it unless it is published); a name that is taken is tried anew.
void MakeLinkAtTemporaryName(const char* text, QByteArray& target, PendingCopy& pending)
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name;
    {
        FolderOf folder(target);
        name = QByteArray(folder.Path()) + '/' + kTemporaryPrefix + "XXXXXX" + kTemporarySuffix;
    }
    char* const letters = name.data() + name.size() - 6 - qsizetype(sizeof kTemporarySuffix - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (int i = 0; i < 6; ++i)
            letters[i] = kLetters[arc4random_uniform(sizeof kLetters - 1)];
        if (symlinkat(text, AT_FDCWD, name.constData()) == 0) {
            pending.temporaryName = std::move(name);
            return;
        }
        if (errno != EEXIST)
            ThrowSystemError(errno, PathRole::Target);
    }
    Throw(Condition::FileExists);
}

// A link moved to another file system is made again there with the same text (a relative link
// may then lead elsewhere, as it would after a rename in one file system), with its owner where
// the system permits it (as a file's copy), its extended attributes and its times. Returns what
// the target's file system refused of its attributes, as MoveAcross does.
QString MoveLinkAcross(const char* source, QByteArray& target, const struct stat& st,
                       const PublishListener& publishing)
{
    char text[PATH_MAX + 1];
    const ssize_t n = readlink(source, text, PATH_MAX);
    if (n < 0)
        ThrowSystemError(errno, PathRole::Source);
    text[n] = '\0';
    // Made whole under a temporary name, then published as a copy is: what has the target's name
    // is a link the listener has heard of.
    PendingCopy pending;
    MakeLinkAtTemporaryName(text, target, pending);
    const char* made = pending.temporaryName.constData();
    fchownat(AT_FDCWD, made, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    QStringList notKept;
    CopyLinkAttributes(source, made, notKept);
    // The times `st` holds are from before the link was read.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, made, times, AT_SYMLINK_NOFOLLOW);  // best effort
    if (publishing) {
        struct stat link;
        if (lstat(made, &link) != 0)
            ThrowSystemError(errno, PathRole::Target);
        publishing(PublishedOf(link, st));
    }
    PublishNamed(pending.temporaryName, target, true);
    SyncFolderOf(target);
    CallHook(CopyStage::Published);
    struct stat now;
    if (LookAt(AT_FDCWD, source, AT_SYMLINK_NOFOLLOW, Fresh(st.st_dev), now) != 0 ||
        !SameState(now, st))
        ThrowChanged(source);
    RemoveMovedSource(source);
    return NotKeptText(notKept);
}

// Gives the file held open as `held` (found at `path`) the second name `target`: that very file,
// not one that may have replaced it at `path` meanwhile, where the system allows it. Returns 0 or
// the errno.
int LinkHeld(int held, const char* path, const char* target)
{
    switch (UnnamedWay()) {
    case Publish::UnnamedProcLink: {
        char link[32];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", held);
        return linkat(AT_FDCWD, link, AT_FDCWD, target, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }
    case Publish::UnnamedEmptyPath:
        return linkat(held, "", AT_FDCWD, target, AT_EMPTY_PATH) == 0 ? 0 : errno;
    default:
        return link(path, target) == 0 ? 0 : errno;
    }
}

// Places `target` as a second name of the copy that an earlier move made of the source (looked at
// as `st`). False where there is none, or the source changed since, or the copy is no longer the
// one made, or the system cannot link it there (another file system, no hard links, too many):
// the source is then copied. `publishing` hears of the copy before it gets the second name.
bool LinkToEarlierCopy(const struct stat& st, QByteArray& target, const LinkedCopies& linked,
                       const PublishListener& publishing)
{
    const auto found = linked.copies.find({quint64(st.st_dev), quint64(st.st_ino)});
    if (found == linked.copies.end())
        return false;
    const LinkedCopies::Copy& copy = found->second;
    if (copy.size != st.st_size || copy.modifiedNs != Nanoseconds(st.st_mtim))
        return false;
    Fd held(open(copy.target.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat there;
    if (held.Get() < 0 || fstat(held.Get(), &there) != 0 ||
        quint64(there.st_dev) != copy.made.device || quint64(there.st_ino) != copy.made.inode ||
        there.st_size != st.st_size || Nanoseconds(there.st_mtim) != copy.modifiedNs)
        return false;
    if (publishing)
        publishing(PublishedOf(there, st));
    const int err = LinkHeld(held.Get(), copy.target.constData(), target.constData());
    if (err == EXDEV || err == EPERM || err == EMLINK || err == EOPNOTSUPP)
        return false;
    if (err != 0)
        ThrowSystemError(err, PathRole::Target);
    SyncFolderOf(target);
    return true;
}

QString MoveAcross(const char* source, QByteArray& target, const CopyProgress& progress,
                   const PublishListener& publishing, LinkedCopies* linked)
{
    Fd fd;
    struct stat st;
    if (!OpenSource(source, true, fd, st))
        return MoveLinkAcross(source, target, st, publishing);
    QStringList notKept;
    const bool linkedIn = linked != nullptr && !linked->copies.empty() &&
                          LinkToEarlierCopy(st, target, *linked, publishing);
    if (!linkedIn) {
        CopyOptions options;
        options.durable = true;
        options.keepOwner = true;
        options.keepAccessTime = true;
        options.progress = progress;
        options.attributesNotKept = &notKept;
        FileIdentity made;
        options.publishing = [&](const PublishedFile& file) {
            made = {file.device, file.inode};
            if (publishing)
                publishing(file);
        };
        CopyOpenSource(fd.Get(), source, true, st, target, options);
        if (linked != nullptr && st.st_nlink > 1)
            linked->copies[{quint64(st.st_dev), quint64(st.st_ino)}] = {
                target, made, qint64(st.st_size), Nanoseconds(st.st_mtim)};
    }
    CallHook(CopyStage::Published);
    EnsureUnchanged(source, true, st);
    fd.Reset();
    RemoveMovedSource(source);
    return NotKeptText(notKept);
}

// After link(source, target): the source's name goes only while it still names the file that was
// linked, not one that replaced it meanwhile.
void UnlinkLinkedSource(const char* source, const QByteArray& target)
{
    CallHook(CopyStage::Published);
    struct stat linked;
    struct stat now;
    if (lstat(target.constData(), &linked) != 0)
        ThrowSystemError(errno, PathRole::Target);
    if (lstat(source, &now) != 0 || now.st_dev != linked.st_dev || now.st_ino != linked.st_ino)
        ThrowChanged(source);
    RemoveMovedSource(source);
}

}  // namespace

std::function<void(CopyStage)> copyStageHook;

qint64 CopyNoReplace(const char* source, QByteArray& target, const CopyOptions& options)
{
    Fd fd;
    struct stat st;
    OpenSource(source, false, fd, st);
    return CopyOpenSource(fd.Get(), source, false, st, target, options);
}

QString MoveNoReplace(const char* source, QByteArray& target, MoveWay way,
                      const CopyProgress& progress, const PublishListener& publishing,
                      LinkedCopies* linked)
{
    if (way == MoveWay::Auto) {
        if (renameat2(AT_FDCWD, source, AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return {};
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
            UnlinkLinkedSource(source, target);
            return {};
        }
        const int err = errno;
        if (err != EXDEV)
            ThrowPlacementError(err, source);
        way = MoveWay::CrossDevice;
    }
    return MoveAcross(source, target, progress, publishing, linked);
}

}  // namespace platform::detail

namespace platform {

using namespace detail;

qint64 CopyFileNoReplace(const QByteArray& source, const QByteArray& target,
                         const CopyProgress& progress, const PublishListener& publishing,
                         qint64* changedNs)
{
    QByteArray to = target;
    SystemPath(to);
    CopyOptions options;
    options.progress = progress;
    options.publishing = publishing;
    options.changedNs = changedNs;
    return CopyNoReplace(SystemPath(source), to, options);
}

QString MoveFileNoReplace(const QByteArray& source, const QByteArray& target,
                          const CopyProgress& progress, const PublishListener& publishing,
                          LinkedCopies* linked)
{
    QByteArray to = target;
    SystemPath(to);
    return MoveNoReplace(SystemPath(source), to, MoveWay::Auto, progress, publishing, linked);
}

}  // namespace platform
