#pragma once

// Where the readers of capture times take their bytes from: a file read piece by piece, or bytes
// already in memory. A failed read counts as the end of the bytes; the file's reader keeps the
// failure for its caller.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <vector>

namespace media::detail {

class Source {
public:
    virtual ~Source() = default;
    // The number of bytes, as they were when reading began.
    virtual qint64 size() const = 0;
    // Reads up to `length` bytes at `offset`; fewer (0 included) at the end.
    virtual qint64 ReadAt(qint64 offset, char* data, qint64 length) = 0;
};

class MemorySource : public Source {
public:
    explicit MemorySource(QByteArrayView bytes) : bytes_(bytes) {}
    qint64 size() const override { return bytes_.size(); }
    qint64 ReadAt(qint64 offset, char* data, qint64 length) override;

private:
    QByteArrayView bytes_;
};

// A stretch of a source's bytes.
struct Region {
    qint64 offset = 0;
    qint64 length = 0;

    qint64 end() const { return offset + length; }
    bool empty() const { return length <= 0; }
};

// The bytes of `region`; empty where it is longer than `limit` or not all there.
QByteArray ReadRegion(Source& source, Region region, qint64 limit);

// The bytes of `regions` one after the other; empty where they are more than `limit` together or
// not all there.
QByteArray ReadRegions(Source& source, const std::vector<Region>& regions, qint64 limit);

}  // namespace media::detail
