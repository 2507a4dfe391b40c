// Safe placement on Linux: a copy that never replaces anything and never leaves a partial file
// under the target's name, and a move that never replaces anything. The bytes are moved by
// copytransfer_linux.cpp, the finished copy gets its name in copypublish_linux.cpp, and what it
// keeps of its source besides the bytes is given in copymetadata_linux.cpp.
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

#include "core/error.h"
#include "platform/copyforcing_linux.h"
#include "platform/copymetadata_linux.h"
#include "platform/copypublish_linux.h"
#include "platform/copytransfer_linux.h"
#include "platform/fileerrors_linux.h"
#include "platform/filesystems_linux.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::detail {

namespace {

// Files this large are checked for a conflict before the copy, so that a second run into the
// same destination does not copy a big file only to find the target taken. The check is only
// a shortcut: the publishing step is what guarantees that nothing is replaced.
constexpr qint64 kCheckTargetFirst = qint64(1) << 20;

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

void CallHook(CopyStage stage)
{
    if (copyStageHook)
        copyStageHook(stage);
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

// Copies the source, open as `source` from `sourcePath` (links followed unless `noFollow`), to
// `target` the ways `ways` say. `st` is the source's fstat when it was opened.
qint64 CopyOpenSource(int source, const char* sourcePath, bool noFollow, const struct stat& st,
                      QByteArray& target, const CopyOptions& options, ForcedWays ways)
{
    RefuseTakenTargetOfLargeFile(st, target);
    PendingCopy pending;
    const Publish publish = OpenCopy(target, ways.publish, pending);
    const int copy = pending.fd.Get();
    const qint64 copied = CopyData(source, copy, st, target, ways.transfer, options.progress);
    KeepSourceAttributes(source, copy, st, options.keepOwner, options.keepAccessTime,
                         options.attributesNotKept);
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
    QStringList notKept;
    KeepLinkAttributes(source, made, st, notKept);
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
        CopyOpenSource(fd.Get(), source, true, st, target, options, {});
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
    return CopyNoReplace(source, target, options, {});
}

qint64 CopyNoReplace(const char* source, QByteArray& target, const CopyOptions& options,
                     ForcedWays ways)
{
    Fd fd;
    struct stat st;
    OpenSource(source, false, fd, st);
    return CopyOpenSource(fd.Get(), source, false, st, target, options, ways);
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
