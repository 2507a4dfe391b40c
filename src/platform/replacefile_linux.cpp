// A file replaced by rename(2) of a fresh file in the same folder: rename takes the name itself,
// so it never follows a link at the target, and it is atomic within one file system.

#include "platform/replacefile.h"

#include "core/bytepath.h"
#include "platform/copypublish_linux.h"
#include "platform/fd_linux.h"
#include "platform/fileerrors_linux.h"
#include "platform/retry_linux.h"

#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using namespace detail;

namespace {

// Makes a new file beside `path` whose name nobody else holds; returns its descriptor.
int CreateBeside(const QByteArray& path, QByteArray& name)
{
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0;; ++attempt) {
        name = bytepath::Joined(bytepath::FolderOf(path), kTemporaryPrefix);
        for (int i = 0; i < 6; ++i)
            name.append(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
        name.append(kTemporarySuffix);
        // 0666: the umask decides, as for any file the user's programs make.
        const int fd = open(SystemPath(name), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST || attempt == 100)
            ThrowSystemErrorAt(errno, path);
    }
}

void WriteAll(int fd, const QByteArray& bytes, const QByteArray& path)
{
    const char* p = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = RetryOnInterrupt([&] { return write(fd, p, left); });
        if (n < 0)
            ThrowSystemErrorAt(errno, path);
        p += n;
        left -= size_t(n);
    }
}

}  // namespace

void ReplaceFile(const QByteArray& path, const QByteArray& bytes)
{
    SystemPath(path);  // a NUL byte fails before anything is made
    QByteArray name;
    Fd fd(CreateBeside(path, name));
    try {
        struct stat old;
        if (lstat(path.constData(), &old) == 0 && S_ISREG(old.st_mode) &&
            fchmod(fd.Get(), old.st_mode & 07777) != 0 && errno != EPERM && errno != EOPNOTSUPP)
            ThrowSystemErrorAt(errno, path);
        WriteAll(fd.Get(), bytes, path);
        if (fdatasync(fd.Get()) != 0 || fd.Close() != 0)
            ThrowSystemErrorAt(errno, path);
        if (rename(name.constData(), path.constData()) != 0)
            ThrowSystemErrorAt(errno, path);
    } catch (...) {
        unlink(name.constData());
        throw;
    }
}

FileLock::FileLock(const QByteArray& lockPath)
{
    // O_NONBLOCK: a FIFO put there opens at once, and is then refused.
    Fd fd(open(SystemPath(lockPath), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd.Get() < 0)
        ThrowSystemErrorAt(errno, lockPath);
    struct stat state;
    if (fstat(fd.Get(), &state) != 0)
        ThrowSystemErrorAt(errno, lockPath);
    if (!S_ISREG(state.st_mode)) {
        Error error(ConditionText(Condition::NotRegularFile));
        error.SetPath(lockPath);
        throw error;
    }
    if (RetryOnInterrupt([&] { return flock(fd.Get(), LOCK_EX); }) != 0)
        ThrowSystemErrorAt(errno, lockPath);
    fd_ = fd.Release();
}

FileLock::~FileLock()
{
    close(fd_);  // gives up the lock
}

}  // namespace platform
