#pragma once

// Where the readers of capture times take their bytes from: a file read piece by piece, or bytes
// already in memory. A failed read counts as the end of the bytes; the file's reader keeps the
// failure for its caller.

#include <QtGlobal>

namespace media::detail {

class Source {
public:
    virtual ~Source() = default;
    // The number of bytes, as they were when reading began.
    virtual qint64 size() const = 0;
    // Reads up to `length` bytes at `offset`; fewer (0 included) at the end.
    virtual qint64 ReadAt(qint64 offset, char* data, qint64 length) = 0;
};

}  // namespace media::detail
