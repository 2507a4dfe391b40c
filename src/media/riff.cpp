// Walks the chunks of an AVI file by their headers, into the header list only; the frames' list
// is never read.

#include "media/riff.h"

#include "media/datetext.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace media::detail {
namespace {

// More chunks than an AVI file holds before its frames, or in its header list.
constexpr int kMaxChunks = 256;
// Longer texts are no dates.
constexpr qint64 kMaxDateSize = 64;

quint32 Le32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

// The chunks from `at` to `end`: the date where one of them is IDIT, looking into the header
// list (`depth` levels of lists at most).
std::optional<CaptureTime> FindDate(Source& source, qint64 at, qint64 end, int depth)
{
    for (int i = 0; i < kMaxChunks && end - at >= 8; ++i) {
        char header[12];
        const qint64 got = source.ReadAt(at, header, sizeof header);
        if (got < 8)
            return std::nullopt;
        const qint64 size = Le32(header + 4);
        const qint64 payload = at + 8;
        if (size > end - payload)
            return std::nullopt;
        if (std::memcmp(header, "IDIT", 4) == 0) {
            char text[kMaxDateSize];
            const qint64 length = std::min(size, kMaxDateSize);
            if (source.ReadAt(payload, text, length) != length)
                return std::nullopt;
            return ParseAviDate(std::string_view(text, size_t(length)));
        }
        if (std::memcmp(header, "LIST", 4) == 0 && got == 12 && size >= 4) {
            if (std::memcmp(header + 8, "movi", 4) == 0)
                return std::nullopt;
            if (std::memcmp(header + 8, "hdrl", 4) == 0 && depth > 0)
                return FindDate(source, payload + 4, payload + size, depth - 1);
        }
        // Chunks are padded to an even length.
        at = payload + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<CaptureTime> ReadAviDate(Source& source)
{
    char header[12];
    if (source.ReadAt(0, header, sizeof header) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "AVI ", 4) != 0)
        return std::nullopt;
    const qint64 end = std::min(source.size(), 8 + qint64(Le32(header + 4)));
    return FindDate(source, 12, end, 1);
}

}  // namespace media::detail
