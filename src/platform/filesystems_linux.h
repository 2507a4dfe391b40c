#pragma once

// What the Linux backend knows of a file system by its type (statfs), in one table: which ones
// answer look-ups from an attribute cache that may lag behind the file, which ones give a file's
// own inode number in their directory entries, and which ones keep change times that tell every
// change of a file.

#include <sys/stat.h>
#include <sys/types.h>

namespace platform::detail {

enum class FileSystemKind {
    // A local file system whose directory entries carry the file's own inode number (ext2/3/4,
    // XFS, Btrfs, tmpfs).
    EntryInodes,
    // Another of the system's own file systems (ramfs, F2FS, JFS, ReiserFS, NILFS, ZFS, bcachefs,
    // overlayfs over those): true change times, but entries whose inode numbers may not be the
    // file's own.
    Local,
    // FUSE and the network file systems (NFS, SMB, Ceph, 9p, AFS ...): the kernel answers a
    // path's look-up from its attribute cache, which may show a file's times from before a
    // rename or link made a moment ago while another look-up already shows the new ones; every
    // operation is a round trip to a server.
    CachedAttributes,
    // Any other (FAT, exFAT, NTFS ...).
    Other,
};

// The kind of the file system of the type `type` (statfs's f_type).
FileSystemKind KindOfType(unsigned long type);

// Whether a directory entry's inode number is the file's own.
constexpr bool EntriesHoldInodes(FileSystemKind kind)
{
    return kind == FileSystemKind::EntryInodes;
}
// Whether look-ups may come from a cache that lags behind the file, and each operation costs a
// round trip.
constexpr bool CachesAttributes(FileSystemKind kind)
{
    return kind == FileSystemKind::CachedAttributes;
}
// Whether a file's change time tells every change of it (no program can set it): the system's own
// file systems. A FUSE or network file system shows the times it is told or cached, the file
// systems of other systems keep none of their own.
constexpr bool ChangeTimesTell(FileSystemKind kind)
{
    return kind == FileSystemKind::EntryInodes || kind == FileSystemKind::Local;
}

// The kind of the file system `device` is on; `fd` is open on a file or folder of it. Asked of
// the system once per device and thread: a run looks at many files of few devices.
FileSystemKind KindOf(dev_t device, int fd);

// Forgets what KindOf learnt on this thread: a device number is given to another file system once
// the one that had it is unmounted. Each run starts with it.
void ForgetFileSystems();

// The state of `path` as fstatat(dirfd, path, &st, flags) gives it (AT_EMPTY_PATH with "" for
// `dirfd` itself), fresh from the file system's server where `fresh`: the attribute cache is
// passed by. Returns 0 or the errno.
int LookAt(int dirfd, const char* path, int flags, bool fresh, struct stat& st);

// True when `name`, in a folder of the file system open as `folder`, is the name that FUSE (without
// hard_remove) or the NFS client gives a deleted file that a process still holds open
// (".fuse_hidden" or ".nfs" and hex digits): no file of anyone's, and gone when it is closed.
bool IsDeletedHeldOpen(int folder, const char* name);

}  // namespace platform::detail
