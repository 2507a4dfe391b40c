#pragma once

// What the Linux backend knows of a file system by its type (statfs): which ones answer look-ups
// from an attribute cache that may lag behind the file, and which ones give a file's own inode
// number in their directory entries.

#include <sys/stat.h>
#include <sys/types.h>

namespace platform::detail {

enum class FileSystemKind {
    // A local file system whose directory entries carry the file's own inode number (ext2/3/4,
    // XFS, Btrfs, tmpfs).
    EntryInodes,
    // FUSE and the network file systems (NFS, SMB, Ceph, 9p, AFS ...): the kernel answers a
    // path's look-up from its attribute cache, which may show a file's times from before a
    // rename or link made a moment ago while another look-up already shows the new ones.
    CachedAttributes,
    // Any other (overlay, FAT, ...).
    Other,
};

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
