// Walks the EBML elements of a Matroska file by their headers only, up to the segment's Info; the
// clusters, which hold the frames, are never read.

#include "media/matroska.h"

#include "media/datetext.h"

#include <algorithm>

namespace media::detail {
namespace {

// These ids keep their length marker bits as read: the EBML header, the segment, its Info, Info's
// DateUTC and a cluster.
constexpr quint32 kEbml = 0x1A45DFA3;
constexpr quint32 kSegment = 0x18538067;
constexpr quint32 kInfo = 0x1549A966;
constexpr quint32 kDateUtc = 0x4461;
constexpr quint32 kCluster = 0x1F43B675;
// More elements than a segment holds before its Info, or an Info holds.
constexpr int kMaxElements = 256;
// Seconds from 1970-01-01 to 2001-01-01 00:00 UTC, where DateUTC counts from.
constexpr qint64 kFrom2001 = 978307200;
constexpr qint64 kUnknownSize = -1;

struct Element {
    quint32 id = 0;
    qint64 payload = 0;
    qint64 size = 0;  // kUnknownSize where the writer left it open
};

// The length of a variable-size integer from its first byte: one more than its leading zeros.
int Length(unsigned char first)
{
    int length = 1;
    // 0x1A gives 4, since three zero bits precede the first one. A zero byte gives 9, which both
    // callers reject.
    for (unsigned char mask = 0x80; mask != 0 && (first & mask) == 0; mask >>= 1)
        ++length;
    return length;
}

bool ReadElement(Source& source, qint64 at, Element& element)
{
    unsigned char header[12];
    const qint64 got = source.ReadAt(at, reinterpret_cast<char*>(header), sizeof header);
    if (got < 2)
        return false;
    const int idLength = Length(header[0]);
    // Ids are one to four bytes, so a first byte below 0x10 fails here.
    if (idLength > 4)
        return false;
    element.id = 0;
    for (int i = 0; i < idLength; ++i)
        element.id = element.id << 8 | header[i];
    if (idLength >= got)
        return false;
    const int sizeLength = Length(header[idLength]);
    if (sizeLength > 8 || idLength + sizeLength > got)
        return false;
    // The size's first byte loses its marker bit: with sizeLength 1, 0x81 gives size 1. All value
    // bits set, as 0xFF, mean an unknown size.
    quint64 size = header[idLength] & (0xFFu >> sizeLength);
    bool allOnes = size == (0xFFu >> sizeLength);
    for (int i = 1; i < sizeLength; ++i) {
        size = size << 8 | header[idLength + i];
        allOnes = allOnes && header[idLength + i] == 0xFF;
    }
    element.payload = at + idLength + sizeLength;
    // A known size larger than the whole file fails rather than being stepped over.
    if (allOnes)
        element.size = kUnknownSize;
    else if (size > quint64(source.size()))
        return false;
    else
        element.size = qint64(size);
    return true;
}

std::optional<CaptureTime> InfoDate(Source& source, qint64 at, qint64 end)
{
    Element element;
    for (int i = 0; i < kMaxElements && at < end && ReadElement(source, at, element); ++i) {
        // An element of unknown size leaves no way to find the next one, so the search ends.
        if (element.size == kUnknownSize)
            return std::nullopt;
        if (element.id == kDateUtc) {
            unsigned char data[8];
            if (element.size != 8 ||
                source.ReadAt(element.payload, reinterpret_cast<char*>(data), 8) != 8)
                return std::nullopt;
            qint64 nanoseconds = 0;
            // The eight bytes are read as a signed big-endian count of nanoseconds. Zero is taken
            // as no date.
            for (const unsigned char byte : data)
                nanoseconds = qint64(quint64(nanoseconds) << 8 | byte);
            if (nanoseconds == 0)
                return std::nullopt;
            // Rounded down, also before 2001.
            qint64 seconds = nanoseconds / 1000000000;
            qint64 rest = nanoseconds % 1000000000;
            // Division truncates toward zero, so -1500000000 gives -1 and -500000000, adjusted
            // here to -2 seconds and 500000000.
            if (rest < 0) {
                --seconds;
                rest += 1000000000;
            }
            // Milliseconds come from the rest, dropping finer digits.
            return UtcTime(seconds + kFrom2001, int(rest / 1000000));
        }
        at = element.payload + element.size;
    }
    return std::nullopt;
}

}  // namespace

std::optional<CaptureTime> ReadMatroskaDate(Source& source)
{
    Element element;
    // The segment is read right after the EBML header, so that header's size must be known.
    if (!ReadElement(source, 0, element) || element.id != kEbml || element.size == kUnknownSize)
        return std::nullopt;
    if (!ReadElement(source, element.payload + element.size, element) || element.id != kSegment)
        return std::nullopt;
    const qint64 size = source.size();
    // A segment of unknown size runs to the file's end; a known one is clipped to it.
    const qint64 end =
        element.size == kUnknownSize ? size : std::min(size, element.payload + element.size);
    qint64 at = element.payload;
    for (int i = 0; i < kMaxElements && at < end && ReadElement(source, at, element); ++i) {
        if (element.id == kInfo)
            return InfoDate(
                source, element.payload,
                element.size == kUnknownSize ? end : std::min(end, element.payload + element.size));
        // Info is looked for only before the first cluster. An element of unknown size cannot be
        // stepped over, so it also ends the search.
        if (element.id == kCluster || element.size == kUnknownSize)
            return std::nullopt;
        at = element.payload + element.size;
    }
    return std::nullopt;
}

}  // namespace media::detail
