/*
 * Finds the disk a path is on by walking up to the deepest level that exists. It then reads
 * statvfs for the block size, the free space and the read-only flag, and statfs for the file
 * system type that decides round trips. Every failure gives no answer instead of throwing.
 */
#include "platform/diskspace.h"

#include "core/bytepath.h"
#include "platform/filesystems_linux.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace platform {

std::optional<Disk> DiskOf(const QByteArray& path)
{
    // A NUL byte would cut the path short for every system call, so such a path gets no answer.
    if (std::memchr(path.constData(), 0, size_t(path.size())) != nullptr)
        return std::nullopt;
    QByteArray level = path.isEmpty() ? QByteArrayLiteral(".") : path;
    struct stat st;
    while (stat(level.constData(), &st) != 0) {
        // Only a level that is not there is passed over; no permission to look is no answer.
        if ((errno != ENOENT && errno != ENOTDIR) || level == ".")
            return std::nullopt;
        const QByteArrayView above = bytepath::FolderOf(level);
        if (above.isEmpty())  // the root
            return std::nullopt;
        level = above.toByteArray();
    }
    struct statvfs vfs;
    if (statvfs(level.constData(), &vfs) != 0)
        return std::nullopt;
    Disk disk;
    disk.device = quint64(st.st_dev);
    disk.readOnly = (vfs.f_flag & ST_RDONLY) != 0;
    struct statfs fs;
    disk.roundTrips =
        statfs(level.constData(), &fs) == 0 &&
        detail::CachesAttributes(detail::KindOfType(static_cast<unsigned long>(fs.f_type)));
    disk.blockSize = qint64(vfs.f_frsize > 0 ? vfs.f_frsize : vfs.f_bsize);
    if (disk.blockSize <= 0)
        disk.blockSize = 1;
    // A product at or above the qint64 limit is clamped to that limit. With 4096-byte blocks, any
    // f_bavail of at least max/4096 would overflow when multiplied.
    const quint64 most = quint64(std::numeric_limits<qint64>::max()) / quint64(disk.blockSize);
    disk.freeBytes = vfs.f_bavail >= most ? std::numeric_limits<qint64>::max()
                                          : qint64(vfs.f_bavail) * disk.blockSize;
    return disk;
}

}  // namespace platform
