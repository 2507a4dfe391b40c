// Reads the few entries that date a picture out of its TIFF directories, checking every count and
// offset against the structure's bounds before it is followed.

#include "media/exifdates.h"

#include "media/datetext.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace media::detail {
namespace {

// More entries than a directory of any camera holds; a larger count is damage.
constexpr quint32 kMaxEntries = 1024;
// Longer texts are no dates.
constexpr quint32 kMaxDateSize = 64;
// An XMP packet larger than this is not read.
constexpr quint32 kMaxXmpSize = 4 * 1024 * 1024;

constexpr quint16 kTypeByte = 1;
constexpr quint16 kTypeAscii = 2;
constexpr quint16 kTypeLong = 4;
constexpr quint16 kTypeUndefined = 7;
constexpr quint16 kTypeIfd = 13;

constexpr quint16 kXmpTag = 0x02BC;
constexpr quint16 kExifPointer = 0x8769;
constexpr quint16 kDateTimeOriginal = 0x9003;
constexpr quint16 kDateTimeDigitized = 0x9004;
constexpr quint16 kSubSecTimeOriginal = 0x9291;
constexpr quint16 kSubSecTimeDigitized = 0x9292;

struct Entry {
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    std::array<unsigned char, 4> value = {};
};

class Tiff {
public:
    Tiff(Source& source, Region bounds) : source_(source), bounds_(bounds) {}

    // The byte order and magic; false where they are not a TIFF's.
    bool Start(quint32& firstDirectory)
    {
        unsigned char header[8];
        if (!Read(0, header, sizeof header))
            return false;
        if (std::memcmp(header, "II", 2) == 0)
            little_ = true;
        else if (std::memcmp(header, "MM", 2) == 0)
            little_ = false;
        else
            return false;
        const quint16 magic = U16(header + 2);
        // TIFF, ORF (two forms) and RW2.
        if (magic != 42 && magic != 0x4F52 && magic != 0x5352 && magic != 0x55)
            return false;
        firstDirectory = U32(header + 4);
        return true;
    }

    std::vector<Entry> Directory(quint32 at)
    {
        unsigned char count[2];
        if (!Read(at, count, sizeof count))
            return {};
        const quint32 entries = U16(count);
        if (entries > kMaxEntries)
            return {};
        std::vector<unsigned char> bytes(size_t(entries) * 12);
        if (!Read(qint64(at) + 2, bytes.data(), qint64(bytes.size())))
            return {};
        std::vector<Entry> directory(entries);
        for (quint32 i = 0; i < entries; ++i) {
            const unsigned char* p = bytes.data() + size_t(i) * 12;
            directory[i].tag = U16(p);
            directory[i].type = U16(p + 2);
            directory[i].count = U32(p + 4);
            std::memcpy(directory[i].value.data(), p + 8, 4);
        }
        return directory;
    }

    // The text of an ASCII entry up to its first NUL; empty where it is no short text.
    std::string Text(const Entry& entry)
    {
        if (entry.type != kTypeAscii || entry.count == 0 || entry.count > kMaxDateSize)
            return {};
        char text[kMaxDateSize];
        if (entry.count <= 4)
            std::memcpy(text, entry.value.data(), entry.count);
        else if (!Read(Offset(entry), text, entry.count))
            return {};
        return std::string(text, strnlen(text, entry.count));
    }

    // Where a directory pointer entry points; 0 where it is none.
    quint32 Pointer(const Entry& entry) const
    {
        if ((entry.type != kTypeLong && entry.type != kTypeIfd) || entry.count != 1)
            return 0;
        return Offset(entry);
    }

    // Where the bytes of an entry of bytes lie in the source.
    Region Bytes(const Entry& entry) const
    {
        if ((entry.type != kTypeByte && entry.type != kTypeUndefined) || entry.count <= 4 ||
            entry.count > kMaxXmpSize || qint64(Offset(entry)) + entry.count > bounds_.length)
            return {};
        return {bounds_.offset + Offset(entry), entry.count};
    }

private:
    quint16 U16(const unsigned char* p) const
    {
        return little_ ? quint16(p[0] | p[1] << 8) : quint16(p[0] << 8 | p[1]);
    }
    quint32 U32(const unsigned char* p) const
    {
        return little_
                   ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24
                   : quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
    }
    quint32 Offset(const Entry& entry) const { return U32(entry.value.data()); }

    bool Read(qint64 at, void* data, qint64 length)
    {
        if (at < 0 || length > bounds_.length - at)
            return false;
        return source_.ReadAt(bounds_.offset + at, static_cast<char*>(data), length) == length;
    }

    Source& source_;
    const Region bounds_;
    bool little_ = true;
};

const Entry* Find(const std::vector<Entry>& directory, quint16 tag)
{
    for (const Entry& entry : directory) {
        if (entry.tag == tag)
            return &entry;
    }
    return nullptr;
}

std::optional<CaptureTime> Date(Tiff& tiff, const std::vector<Entry>& directory, quint16 dateTag,
                                const std::vector<Entry>& subSecondsDirectory,
                                quint16 subSecondsTag)
{
    const Entry* date = Find(directory, dateTag);
    if (date == nullptr)
        return std::nullopt;
    const Entry* subSeconds = Find(subSecondsDirectory, subSecondsTag);
    return ParseExifDate(tiff.Text(*date), subSeconds == nullptr ? "" : tiff.Text(*subSeconds));
}

}  // namespace

ExifDates ReadExifDates(Source& source, Region tiff)
{
    ExifDates dates;
    Tiff reader(source, tiff);
    quint32 first = 0;
    if (!reader.Start(first))
        return dates;
    const std::vector<Entry> ifd0 = reader.Directory(first);
    std::vector<Entry> exif;
    if (const Entry* pointer = Find(ifd0, kExifPointer)) {
        // A pointer back to the first directory reads it once more, and no further.
        if (const quint32 at = reader.Pointer(*pointer))
            exif = reader.Directory(at);
    }
    // Without a pointer the first directory is taken for the Exif directory: a CR3 keeps its
    // Exif directory as a TIFF structure of its own.
    const std::vector<Entry>& photo = exif.empty() ? ifd0 : exif;
    dates.original = Date(reader, photo, kDateTimeOriginal, photo, kSubSecTimeOriginal);
    if (!dates.original)
        dates.original = Date(reader, ifd0, kDateTimeOriginal, photo, kSubSecTimeOriginal);
    dates.digitized = Date(reader, photo, kDateTimeDigitized, photo, kSubSecTimeDigitized);
    if (const Entry* xmp = Find(ifd0, kXmpTag))
        dates.xmp = reader.Bytes(*xmp);
    return dates;
}

}  // namespace media::detail
