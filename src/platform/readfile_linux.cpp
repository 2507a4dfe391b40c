// Positioned reads of a regular file opened without following links.

#include "platform/readfile.h"

#include "platform/fileerrors_linux.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using namespace detail;

bool ReadOnlyFile::Open(const QByteArray& path, Links links)
{
    const char* systemPath = SystemPath(path);
    // O_NONBLOCK: a FIFO (also one a link leads to) opens at once instead of waiting for a
    // writer; O_NOFOLLOW: a link fails with ELOOP. What was opened is checked on its descriptor.
    const int fd = open(systemPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                                        (links == Links::AsLinks ? O_NOFOLLOW : 0));
    if (fd < 0) {
        const int err = errno;
        // ELOOP: a link (or, followed, a loop of them); ENXIO: a socket, or a device without a
        // driver.
        if (err == ELOOP || err == ENXIO)
            return false;
        if (err == ENOENT || err == ENOTDIR) {
            MissingFile missing(ConditionText(Condition::FileNotFound));
            missing.SetPath(path);
            throw missing;
        }
        ThrowSystemErrorAt(err, path);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        ThrowSystemErrorAt(err, path);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    fd_ = fd;
    size_ = st.st_size;
    return true;
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (fd_ >= 0)
        close(fd_);
}

qint64 ReadOnlyFile::ReadAt(qint64 offset, char* data, qint64 length, int& err) const
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = pread(fd_, data + done, size_t(length - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

}  // namespace platform
