/*
 * Reads a Source's bytes with every bound checked before anything is allocated or copied.
 * MemorySource serves a view already in memory, ReadRegion reads one stretch whole or not at all,
 * and ReadRegions joins several stretches under one shared limit.
 */
#include "media/source.h"

#include <algorithm>
#include <cstring>

namespace media::detail {

qint64 MemorySource::ReadAt(qint64 offset, char* data, qint64 length)
{
    if (offset < 0 || offset >= bytes_.size() || length <= 0)
        return 0;
    const qint64 take = std::min(length, bytes_.size() - offset);
    std::memcpy(data, bytes_.data() + offset, size_t(take));
    return take;
}

QByteArray ReadRegion(Source& source, Region region, qint64 limit)
{
    if (region.offset < 0 || region.length <= 0 || region.length > limit ||
        region.length > source.size() - region.offset)
        return {};
    QByteArray bytes(qsizetype(region.length), Qt::Uninitialized);
    if (source.ReadAt(region.offset, bytes.data(), region.length) != region.length)
        return {};
    return bytes;
}

QByteArray ReadRegions(Source& source, const std::vector<Region>& regions, qint64 limit)
{
    QByteArray bytes;
    for (const Region& region : regions) {
        // Each region may take only what the earlier ones left of the limit, so the joined bytes
        // never pass it.
        const QByteArray part = ReadRegion(source, region, limit - bytes.size());
        if (part.isEmpty())
            return {};
        bytes.append(part);
    }
    return bytes;
}

}  // namespace media::detail
