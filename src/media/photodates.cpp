// Finds each format's metadata blocks and reads the dates in them. The Exif blocks are read as
// they are found; the XMP packets only where no Exif block gave a date.

#include "media/photodates.h"

#include "media/exifdates.h"
#include "media/heifitems.h"
#include "media/isobox.h"
#include "media/pngtext.h"
#include "media/xmpdates.h"

#include <cstring>
#include <vector>

namespace media::detail {
namespace {

// The largest Exif block read into memory (where it is compressed, or in pieces); Exif read in
// place costs a few small reads however large its block.
constexpr qint64 kMaxExifBlock = 1024 * 1024;
// More segments than a JPEG has before its pixels.
constexpr int kMaxSegments = 1024;
// More chunks than a PNG or WebP of 200 MB has: the walk over pixel chunks stops here.
constexpr int kMaxChunks = 128 * 1024;

constexpr QByteArrayView kExifHeader("Exif\0\0", 6);
constexpr QByteArrayView kJpegXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr QByteArrayView kPngSignature("\x89PNG\r\n\x1a\n", 8);
// The uuid boxes of a CR3 raw: Canon's (holding the TIFF structures CMT1 to CMT4) and XMP's.
constexpr QByteArrayView kCanonUuid(
    "\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48", 16);
constexpr QByteArrayView kXmpUuid(
    "\xbe\x7a\xcf\xcb\x97\xa9\x42\xe8\x9c\x71\x99\x94\x91\xe3\xaf\xac", 16);

// Whether a file starting with `start` is an XMP sidecar: the packet alone, as raw developers and
// catalogues write it beside a picture (with or without a byte order mark and XML declaration).
bool IsXmpSidecar(QByteArrayView start)
{
    if (start.startsWith("\xEF\xBB\xBF"))
        start = start.sliced(3);
    return start.startsWith("<?xpacket") || start.startsWith("<x:xmpmeta") ||
           start.startsWith("<?xml");
}

// What the walk over a file has found so far.
class Found {
public:
    // Reads the Exif block (a TIFF structure) at `tiff` of `source`, unless a date is known.
    void Exif(Source& source, Region tiff)
    {
        if (original_)
            return;
        const ExifDates dates = ReadExifDates(source, tiff);
        original_ = dates.original;
        if (!digitized_)
            digitized_ = dates.digitized;
        if (!dates.xmp.empty())
            xmp_.push_back({dates.xmp});
    }

    // An Exif block whose TIFF structure starts after its "Exif\0\0", where it has one.
    void ExifBlock(Source& source, Region block)
    {
        char head[6];
        if (block.length >= 6 && source.ReadAt(block.offset, head, 6) == 6 &&
            kExifHeader == QByteArrayView(head, 6))
            block = {block.offset + 6, block.length - 6};
        Exif(source, block);
    }

    // An XMP packet, in one piece or several.
    void Xmp(std::vector<Region> packet) { xmp_.push_back(std::move(packet)); }

    bool dated() const { return original_.has_value(); }

    std::optional<CaptureTime> Time(Source& source) const
    {
        if (original_)
            return original_;
        if (digitized_)
            return digitized_;
        for (const std::vector<Region>& packet : xmp_) {
            if (auto time = ReadXmpDate(ReadRegions(source, packet, kMaxXmpPacket)))
                return time;
        }
        return std::nullopt;
    }

private:
    std::optional<CaptureTime> original_;
    std::optional<CaptureTime> digitized_;
    std::vector<std::vector<Region>> xmp_;
};

bool StartsWith(Source& source, qint64 at, QByteArrayView start)
{
    char bytes[32];
    return start.size() <= qsizetype(sizeof bytes) &&
           source.ReadAt(at, bytes, start.size()) == start.size() &&
           QByteArrayView(bytes, start.size()) == start;
}

quint32 Le32(const unsigned char* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The segments of the JPEG in `jpeg` up to its pixels, or up to the Exif block that dates it:
// APP1 holds Exif or XMP.
void Jpeg(Source& source, Region jpeg, Found& found)
{
    qint64 at = jpeg.offset + 2;
    for (int i = 0; i < kMaxSegments && !found.dated(); ++i) {
        unsigned char marker[4];
        if (jpeg.end() - at < 2 ||
            source.ReadAt(at, reinterpret_cast<char*>(marker), sizeof marker) < 2 ||
            marker[0] != 0xFF)
            return;
        const unsigned char type = marker[1];
        if (type == 0xFF) {  // fill byte
            at += 1;
            continue;
        }
        if (type == 0x01 || (type >= 0xD0 && type <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        // The pixels, or the end of the picture.
        if (type == 0xDA || type == 0xD9 || jpeg.end() - at < 4)
            return;
        const Region segment{at + 4, Be16(marker + 2) - 2};
        if (segment.length < 0 || segment.end() > jpeg.end())
            return;
        if (type == 0xE1) {
            if (StartsWith(source, segment.offset, kExifHeader))
                found.Exif(source, {segment.offset + 6, segment.length - 6});
            else if (StartsWith(source, segment.offset, kJpegXmpHeader))
                found.Xmp({{segment.offset + 29, segment.length - 29}});
        }
        at = segment.end();
    }
}

void Png(Source& source, Found& found)
{
    const qint64 size = source.size();
    qint64 at = kPngSignature.size();
    for (int i = 0; i < kMaxChunks && size - at >= 12; ++i) {
        unsigned char header[8];
        if (source.ReadAt(at, reinterpret_cast<char*>(header), 8) != 8)
            return;
        const QByteArrayView type(reinterpret_cast<const char*>(header + 4), 4);
        const Region chunk{at + 8, Be32(header)};
        if (chunk.length > size - chunk.offset)
            return;
        if (type == "eXIf") {
            found.ExifBlock(source, chunk);
        } else if ((type == "zTXt" || type == "tEXt") && !found.dated()) {
            // Old writers' hex Exif: read whole, within its bound.
            const QByteArray text = ReadRegion(source, chunk, kMaxExifBlock * 3);
            const QByteArray exif = RawProfileExif(type, text, kMaxExifBlock);
            MemorySource block(exif);
            if (!exif.isEmpty())
                found.Exif(block, {0, exif.size()});
        } else if (type == "iTXt") {
            const QByteArray start =
                ReadRegion(source, {chunk.offset, std::min<qint64>(chunk.length, 1024)}, 1024);
            const qsizetype packet = XmpTextStart(start);
            if (packet >= 0)
                found.Xmp({{chunk.offset + packet, chunk.length - packet}});
        } else if (type == "IEND") {
            return;
        }
        at = chunk.end() + 4;  // and its CRC
    }
}

void WebP(Source& source, Found& found)
{
    unsigned char riff[8];
    if (source.ReadAt(0, reinterpret_cast<char*>(riff), 8) != 8)
        return;
    const qint64 end = std::min(source.size(), 8 + qint64(Le32(riff + 4)));
    qint64 at = 12;
    for (int i = 0; i < kMaxChunks && end - at >= 8; ++i) {
        unsigned char header[8];
        if (source.ReadAt(at, reinterpret_cast<char*>(header), 8) != 8)
            return;
        const QByteArrayView type(reinterpret_cast<const char*>(header), 4);
        const Region chunk{at + 8, Le32(header + 4)};
        if (chunk.length > end - chunk.offset)
            return;
        if (type == "EXIF")
            found.ExifBlock(source, chunk);
        else if (type == "XMP ")
            found.Xmp({chunk});
        // Chunks are padded to an even length.
        at = chunk.end() + (chunk.length & 1);
    }
}

void Raf(Source& source, Found& found)
{
    // The header names where the embedded JPEG, which holds the Exif, lies.
    unsigned char where[8];
    if (source.ReadAt(84, reinterpret_cast<char*>(where), 8) != 8)
        return;
    const Region jpeg{Be32(where), Be32(where + 4)};
    if (jpeg.end() <= source.size() && StartsWith(source, jpeg.offset, "\xFF\xD8"))
        Jpeg(source, jpeg, found);
}

// HEIF and AVIF pictures (their meta box's items), CR3 raws (Canon's boxes in the movie box).
void IsoMedia(Source& source, Found& found)
{
    const qint64 size = source.size();
    Box box;
    qint64 at = 0;
    for (int i = 0; i < kMaxBoxes && ReadBox(source, at, size, box); ++i, at = box.end) {
        if (Is(box, "meta")) {
            for (const HeifItem& item : ReadHeifItems(source, box)) {
                if (item.kind == HeifItem::Kind::Xmp) {
                    found.Xmp(item.extents);
                    continue;
                }
                // The offset of its TIFF structure, after these four bytes.
                const QByteArray exif = ReadRegions(source, item.extents, kMaxExifBlock);
                if (exif.size() < 4)
                    continue;
                const qint64 tiff =
                    4 + qint64(Be32(reinterpret_cast<const unsigned char*>(exif.constData())));
                MemorySource block(exif);
                if (tiff < exif.size())
                    found.Exif(block, {tiff, exif.size() - tiff});
            }
        } else if (Is(box, "moov")) {
            Box uuid;
            qint64 in = box.payload;
            for (int u = 0; u < kMaxBoxes && ReadBox(source, in, box.end, uuid);
                 ++u, in = uuid.end) {
                if (Is(uuid, "uuid") && StartsWith(source, uuid.payload, kCanonUuid)) {
                    Box tiff;
                    qint64 t = uuid.payload + 16;
                    for (int c = 0; c < kMaxBoxes && ReadBox(source, t, uuid.end, tiff);
                         ++c, t = tiff.end) {
                        if (Is(tiff, "CMT1") || Is(tiff, "CMT2"))
                            found.Exif(source, tiff.content());
                    }
                }
            }
        } else if (Is(box, "uuid") && StartsWith(source, box.payload, kXmpUuid)) {
            found.Xmp({{box.payload + 16, box.end - box.payload - 16}});
        }
    }
}

}  // namespace

std::optional<CaptureTime> ReadPhotoDates(Source& source)
{
    char head[16] = {};
    const qint64 got = source.ReadAt(0, head, sizeof head);
    const QByteArrayView start(head, std::max<qint64>(got, 0));
    Found found;
    if (start.startsWith("\xFF\xD8\xFF"))
        Jpeg(source, {0, source.size()}, found);
    else if (start.startsWith(kPngSignature))
        Png(source, found);
    else if (start.startsWith("RIFF") && start.size() >= 12 && start.sliced(8, 4) == "WEBP")
        WebP(source, found);
    else if (start.startsWith("FUJIFILMCCD-RAW "))
        Raf(source, found);
    else if (start.startsWith("II") || start.startsWith("MM"))
        found.Exif(source, {0, source.size()});
    else if (start.size() >= 8 && start.sliced(4, 4) == "ftyp")
        IsoMedia(source, found);
    else if (IsXmpSidecar(start))
        return ReadXmpDate(ReadRegion(source, {0, source.size()}, kMaxXmpPacket));
    else
        return std::nullopt;
    return found.Time(source);
}

}  // namespace media::detail
