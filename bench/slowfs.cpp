// A FUSE pass-through with a round trip: every request to the file system waits a fixed delay
// before it is served from the backing folder, as a file system on a network server would. Served
// by several threads, so that requests in flight wait side by side, as a server's would. A
// measuring tool of the benchmark (bench_fuse.cpp starts and stops it), not part of the programs.
//
// usage: plarion-slowfs [--delay-us N] BACKING MOUNTPOINT
// Runs in the foreground until the mount point is unmounted (fusermount3 -u, or umount as root).
// The default delay is 1000 us. Inode numbers are the backing files' own; attributes and entries
// are cached for a second, as bindfs and sshfs do by default.

#define FUSE_USE_VERSION 35

#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

int backing = -1;        // the backing folder, open
long delayNs = 1000000;  // per request

// The round trip every request takes.
void Wait()
{
    timespec rest{delayNs / 1000000000, delayNs % 1000000000};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

// A path of the mount as a path relative to the backing folder.
const char* Rel(const char* path)
{
    return path[1] == '\0' ? "." : path + 1;
}

int Result(int r)
{
    return r < 0 ? -errno : r;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info* fi)
{
    Wait();
    if (fi != nullptr)
        return Result(fstat(int(fi->fh), st));
    return Result(fstatat(backing, Rel(path), st, AT_SYMLINK_NOFOLLOW));
}

int ReadLink(const char* path, char* buffer, size_t size)
{
    Wait();
    const ssize_t n = readlinkat(backing, Rel(path), buffer, size - 1);
    if (n < 0)
        return -errno;
    buffer[n] = '\0';
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags)
{
    Wait();
    const int fd = openat(backing, Rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return -errno;
    }
    while (const dirent* entry = readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = DTTOIF(entry->d_type);
        if (fill(buffer, entry->d_name, &st, 0, fuse_fill_dir_flags(0)) != 0)
            break;
    }
    closedir(dir);
    return 0;
}

int MakeDir(const char* path, mode_t mode)
{
    Wait();
    return Result(mkdirat(backing, Rel(path), mode));
}

int Unlink(const char* path)
{
    Wait();
    return Result(unlinkat(backing, Rel(path), 0));
}

int RemoveDir(const char* path)
{
    Wait();
    return Result(unlinkat(backing, Rel(path), AT_REMOVEDIR));
}

int SymLink(const char* text, const char* path)
{
    Wait();
    return Result(symlinkat(text, backing, Rel(path)));
}

int Rename(const char* from, const char* to, unsigned int flags)
{
    Wait();
    return Result(renameat2(backing, Rel(from), backing, Rel(to), flags));
}

int Link(const char* from, const char* to)
{
    Wait();
    return Result(linkat(backing, Rel(from), backing, Rel(to), 0));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info* fi)
{
    Wait();
    if (fi != nullptr)
        return Result(fchmod(int(fi->fh), mode));
    return Result(fchmodat(backing, Rel(path), mode, 0));
}

int ChangeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi)
{
    Wait();
    if (fi != nullptr)
        return Result(fchown(int(fi->fh), uid, gid));
    return Result(fchownat(backing, Rel(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi)
{
    Wait();
    if (fi != nullptr)
        return Result(ftruncate(int(fi->fh), size));
    const int fd = openat(backing, Rel(path), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int r = Result(ftruncate(fd, size));
    close(fd);
    return r;
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info* fi)
{
    Wait();
    if (fi != nullptr)
        return Result(futimens(int(fi->fh), times));
    return Result(utimensat(backing, Rel(path), times, AT_SYMLINK_NOFOLLOW));
}

int Open(const char* path, fuse_file_info* fi)
{
    Wait();
    const int fd = openat(backing, Rel(path), fi->flags & ~O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi)
{
    Wait();
    const int fd = openat(backing, Rel(path), fi->flags, mode);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    Wait();
    return Result(int(pread(int(fi->fh), buffer, size, offset)));
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    Wait();
    return Result(int(pwrite(int(fi->fh), buffer, size, offset)));
}

int StatFs(const char*, struct statvfs* st)
{
    Wait();
    return Result(fstatvfs(backing, st));
}

int Flush(const char*, fuse_file_info*)
{
    Wait();
    return 0;
}

int Release(const char*, fuse_file_info* fi)
{
    Wait();
    close(int(fi->fh));
    return 0;
}

int Sync(const char*, int dataOnly, fuse_file_info* fi)
{
    Wait();
    return Result(dataOnly ? fdatasync(int(fi->fh)) : fsync(int(fi->fh)));
}

int Access(const char* path, int mode)
{
    Wait();
    return Result(faccessat(backing, Rel(path), mode, AT_EACCESS));
}

// Extended attributes go through /proc's name of the file, which reaches links' own too.
std::string ProcPath(const char* path)
{
    return "/proc/self/fd/" + std::to_string(backing) + "/" + Rel(path);
}

int SetAttribute(const char* path, const char* name, const char* value, size_t size, int flags)
{
    Wait();
    return Result(lsetxattr(ProcPath(path).c_str(), name, value, size, flags));
}

int GetAttribute(const char* path, const char* name, char* value, size_t size)
{
    Wait();
    return Result(int(lgetxattr(ProcPath(path).c_str(), name, value, size)));
}

int ListAttributes(const char* path, char* list, size_t size)
{
    Wait();
    return Result(int(llistxattr(ProcPath(path).c_str(), list, size)));
}

int RemoveAttribute(const char* path, const char* name)
{
    Wait();
    return Result(lremovexattr(ProcPath(path).c_str(), name));
}

void* Init(fuse_conn_info*, fuse_config* config)
{
    config->use_ino = 1;
    config->entry_timeout = 1.0;
    config->attr_timeout = 1.0;
    config->negative_timeout = 1.0;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> rest;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--delay-us") == 0 && i + 1 < argc)
            delayNs = atol(argv[++i]) * 1000;
        else
            rest.push_back(argv[i]);
    }
    if (rest.size() != 2) {
        fprintf(stderr, "usage: plarion-slowfs [--delay-us N] BACKING MOUNTPOINT\n");
        return 2;
    }
    backing = open(rest[0], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backing < 0) {
        perror(rest[0]);
        return 1;
    }
    fuse_operations ops{};
    ops.getattr = GetAttr;
    ops.readlink = ReadLink;
    ops.mkdir = MakeDir;
    ops.unlink = Unlink;
    ops.rmdir = RemoveDir;
    ops.symlink = SymLink;
    ops.rename = Rename;
    ops.link = Link;
    ops.chmod = ChangeMode;
    ops.chown = ChangeOwner;
    ops.truncate = Truncate;
    ops.open = Open;
    ops.read = Read;
    ops.write = Write;
    ops.statfs = StatFs;
    ops.flush = Flush;
    ops.release = Release;
    ops.fsync = Sync;
    ops.setxattr = SetAttribute;
    ops.getxattr = GetAttribute;
    ops.listxattr = ListAttributes;
    ops.removexattr = RemoveAttribute;
    ops.readdir = ReadDir;
    ops.init = Init;
    ops.access = Access;
    ops.create = Create;
    ops.utimens = SetTimes;
    // In the foreground, many threads, open to every user (the benchmark runs as root), with the
    // permission checks of the kernel.
    std::vector<const char*> args = {argv[0], rest[1], "-f", "-o",
                                     "default_permissions,allow_other,fsname=plarion-slowfs,"
                                     "max_idle_threads=64"};
    return fuse_main(int(args.size()), const_cast<char**>(args.data()), &ops, nullptr);
}
