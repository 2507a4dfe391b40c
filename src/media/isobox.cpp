/*
 * Decodes big-endian integers and ISO box headers. ReadBox reads up to 16 bytes at a box's start
 * and fills in where its content starts and where the next box begins. Every size is checked
 * against `limit`.
 */
#include "media/isobox.h"

#include <cstring>

namespace media::detail {

quint16 Be16(const unsigned char* p)
{
    return quint16(p[0] << 8 | p[1]);
}

quint32 Be32(const unsigned char* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

quint64 Be64(const unsigned char* p)
{
    return quint64(Be32(p)) << 32 | Be32(p + 4);
}

bool ReadBox(Source& source, qint64 at, qint64 limit, Box& box)
{
    unsigned char header[16];
    const qint64 got = source.ReadAt(at, reinterpret_cast<char*>(header), sizeof header);
    if (got < 8 || limit - at < 8)
        return false;
    std::memcpy(box.type, header + 4, 4);
    const quint32 size32 = Be32(header);
    quint64 size = size32;
    qint64 headerSize = 8;
    // A size of 1 puts a 64-bit size after the type, making the header 16 bytes. A size of 0 makes
    // the box run to `limit`.
    if (size32 == 1) {
        if (got < 16)
            return false;
        size = Be64(header + 8);
        headerSize = 16;
    } else if (size32 == 0) {
        size = quint64(limit - at);  // runs to the end
    }
    if (size < quint64(headerSize) || size > quint64(limit - at))
        return false;
    box.payload = at + headerSize;
    box.end = at + qint64(size);
    return true;
}

bool Is(const Box& box, const char* type)
{
    return std::memcmp(box.type, type, 4) == 0;
}

}  // namespace media::detail
