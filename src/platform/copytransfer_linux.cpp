// How the bytes of a safe copy get from the source to the copy on Linux: shared blocks (FICLONE)
// where the file system has reflinks, else copy_file_range, sendfile and read/write in turn, each
// continuing from where the one before stopped; a source with holes keeps them.

#include "platform/copytransfer_linux.h"

#include "core/bytepath.h"
#include "platform/fileerrors_linux.h"
#include "platform/retry_linux.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace platform::detail {

namespace {

constexpr size_t kBufferSize = size_t(1) << 20;
// The most sendfile moves in one call.
constexpr qint64 kSendFileChunk = 0x7ffff000;
// The most bytes copied between two reports of progress: a few reports a second on a disk, so
// that a window can show one large file advancing.
constexpr qint64 kProgressStep = qint64(16) << 20;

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
            const ssize_t n = RetryOnInterrupt([&] {
                return copy_file_range(source, nullptr, copy, nullptr,
                                       size_t(report.Step(size - done)), 0);
            });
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
            if (NotThisWay(errno))
                break;  // the plainer ways continue from the offsets reached
            ThrowSystemError(errno, PathRole::Target);
        }
        if (done == size)
            return done;
    }
    if (how != Transfer::ReadWrite) {
        while (done < size) {
            const ssize_t n = RetryOnInterrupt([&] {
                return sendfile(copy, source, nullptr,
                                size_t(std::min(report.Step(size - done), kSendFileChunk)));
            });
            if (n > 0) {
                done += n;
                report.At(done);
                continue;
            }
            if (n == 0)
                return done;
            if (errno == EINVAL || errno == ENOSYS)
                break;
            ThrowSystemError(errno, PathRole::Target);
        }
        if (done == size)
            return done;
    }
    char* buffer = CopyBuffer();
    while (done < size) {
        const ssize_t n = RetryOnInterrupt([&] {
            return read(source, buffer, size_t(std::min<qint64>(size - done, kBufferSize)));
        });
        if (n < 0)
            ThrowSystemError(errno, PathRole::Source);
        if (n == 0)
            return done;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = RetryOnInterrupt(
                [&] { return write(copy, buffer + written, size_t(n - written)); });
            if (w < 0)
                ThrowSystemError(errno, PathRole::Target);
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

}  // namespace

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

}  // namespace platform::detail
