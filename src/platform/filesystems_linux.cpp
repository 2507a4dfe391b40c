/*
 * Classifies a file system by its statfs type and remembers, per thread, the kind found for each
 * device, so later look-ups on that device skip fstatfs. ForgetFileSystems empties that memory.
 * IsDeletedHeldOpen checks two things: a name's pattern, and whether its folder is on the one file
 * system that gives such names. LookAt is a look-up that can pass by the attribute cache by asking
 * statx for a forced sync and converting its answer into a struct stat.
 */
#include "platform/filesystems_linux.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace platform::detail {

namespace {

// Gives LookAt's fresh path the same shape of result as fstatat. Zeroing first leaves every field
// that statx does not fill at 0. The birth time has no place in struct stat and is dropped.
void StatOfStatx(const struct statx& x, struct stat& st)
{
    st = {};
    st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    st.st_ino = x.stx_ino;
    st.st_mode = x.stx_mode;
    st.st_nlink = x.stx_nlink;
    st.st_uid = x.stx_uid;
    st.st_gid = x.stx_gid;
    st.st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
    st.st_size = off_t(x.stx_size);
    st.st_blksize = blksize_t(x.stx_blksize);
    st.st_blocks = blkcnt_t(x.stx_blocks);
    st.st_atim = {x.stx_atime.tv_sec, x.stx_atime.tv_nsec};
    st.st_mtim = {x.stx_mtime.tv_sec, x.stx_mtime.tv_nsec};
    st.st_ctim = {x.stx_ctime.tv_sec, x.stx_ctime.tv_nsec};
}

}  // namespace

FileSystemKind KindOfType(unsigned long type)
{
    // Types whose macros Debian's kernel headers lack: JFS, ZFS, bcachefs.
    constexpr unsigned long kJfs = 0x3153464A;
    constexpr unsigned long kZfs = 0x2FC12FC1;
    constexpr unsigned long kBcachefs = 0xCA451A4E;
    static constexpr struct {
        unsigned long type;
        FileSystemKind kind;
    } kKinds[] = {
        {EXT4_SUPER_MAGIC, FileSystemKind::EntryInodes},  // also ext2 and ext3
        {XFS_SUPER_MAGIC, FileSystemKind::EntryInodes},
        {BTRFS_SUPER_MAGIC, FileSystemKind::EntryInodes},
        {TMPFS_MAGIC, FileSystemKind::EntryInodes},
        {RAMFS_MAGIC, FileSystemKind::Local},
        {F2FS_SUPER_MAGIC, FileSystemKind::Local},
        {kJfs, FileSystemKind::Local},
        {REISERFS_SUPER_MAGIC, FileSystemKind::Local},
        {NILFS_SUPER_MAGIC, FileSystemKind::Local},
        {kZfs, FileSystemKind::Local},
        {kBcachefs, FileSystemKind::Local},
        {OVERLAYFS_SUPER_MAGIC, FileSystemKind::Local},
        {FUSE_SUPER_MAGIC, FileSystemKind::CachedAttributes},
        {NFS_SUPER_MAGIC, FileSystemKind::CachedAttributes},
        {SMB_SUPER_MAGIC, FileSystemKind::CachedAttributes},
        {CIFS_SUPER_MAGIC, FileSystemKind::CachedAttributes},
        {SMB2_SUPER_MAGIC, FileSystemKind::CachedAttributes},
        {CEPH_SUPER_MAGIC, FileSystemKind::CachedAttributes},
        {V9FS_MAGIC, FileSystemKind::CachedAttributes},
        {AFS_FS_MAGIC, FileSystemKind::CachedAttributes},
        {CODA_SUPER_MAGIC, FileSystemKind::CachedAttributes},
    };
    // A plain linear scan. A type missing from the table is Other, so it neither holds entry
    // inodes nor keeps true change times.
    for (const auto& k : kKinds) {
        if (k.type == type)
            return k.kind;
    }
    return FileSystemKind::Other;
}

namespace {

// The devices of a run: its source's, its destination's, and few others.
struct Known {
    dev_t device;
    FileSystemKind kind;
};
// Because it is thread_local, each thread has its own cache and needs no locking. It holds at most
// 16 entries (see below).
thread_local std::vector<Known> knownFileSystems;

}  // namespace

FileSystemKind KindOf(dev_t device, int fd)
{
    for (const Known& k : knownFileSystems) {
        if (k.device == device)
            return k.kind;
    }
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return FileSystemKind::Other;  // not remembered: the next look may tell
    const FileSystemKind kind = KindOfType(static_cast<unsigned long>(fs.f_type));
    // Once 16 devices are known, the one added first is dropped. For example, a 17th device evicts
    // the first entry, which keeps the scan above short.
    if (knownFileSystems.size() >= 16)
        knownFileSystems.erase(knownFileSystems.begin());
    knownFileSystems.push_back({device, kind});
    return kind;
}

bool IsDeletedHeldOpen(int folder, const char* name)
{
    const char* prefix = nullptr;
    // The prefix decides which file system the name must be on. A name starting ".fuse_hidden"
    // counts only on FUSE and one starting ".nfs" only on NFS; prefix[1] tells the two apart
    // below.
    if (std::strncmp(name, ".fuse_hidden", 12) == 0)
        prefix = ".fuse_hidden";
    else if (std::strncmp(name, ".nfs", 4) == 0)
        prefix = ".nfs";
    else
        return false;
    const char* digits = name + std::strlen(prefix);
    const size_t count = std::strlen(digits);
    // At least 8 characters must follow the prefix, all hex digits. For example, ".nfs0000000a"
    // passes, while ".nfs123" has only 3 and does not.
    if (count < 8 || std::strspn(digits, "0123456789abcdefABCDEF") != count)
        return false;
    struct statfs fs;
    // If the folder's file system cannot be asked, the name is treated as an ordinary file.
    if (fstatfs(folder, &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == (prefix[1] == 'f' ? FUSE_SUPER_MAGIC : NFS_SUPER_MAGIC);
}

void ForgetFileSystems()
{
    knownFileSystems.clear();
}

int LookAt(int dirfd, const char* path, int flags, bool fresh, struct stat& st)
{
    // Without `fresh`, this is a plain fstatat, which the attribute cache may answer.
    if (!fresh)
        return fstatat(dirfd, path, &st, flags) == 0 ? 0 : errno;
    struct statx x;
    // AT_STATX_FORCE_SYNC makes the file system sync attributes with its server before answering.
    // Only the basic stats are requested.
    if (statx(dirfd, path, flags | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &x) != 0)
        return errno;
    StatOfStatx(x, st);
    return 0;
}

}  // namespace platform::detail
