// Builds the fixtures of the capture-time tests.

#include "fixtures.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdio>

namespace mediatest {
namespace {

// Writes the low byte first, so 0x1234 appends 0x34 then 0x12. The Le helpers serve the
// little-endian TIFF ("II") and RIFF layouts. The Be helpers serve ISO boxes, JPEG segment
// lengths, the RAF header and EBML.
void Le16(QByteArray& out, quint16 value)
{
    out.append(char(value & 0xFF)).append(char(value >> 8));
}

void Le32(QByteArray& out, quint32 value)
{
    // Byte i comes from bits 8*i and up, so the least significant byte goes first.
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

void Be32(QByteArray& out, quint32 value)
{
    // Counts down from the top byte, so 0x01020304 appends 01 02 03 04.
    for (int i = 3; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

void Be64(QByteArray& out, quint64 value)
{
    // Writing the high word before the low word keeps the whole 64-bit value big-endian.
    Be32(out, quint32(value >> 32));
    Be32(out, quint32(value));
}

void Be16(QByteArray& out, quint16 value)
{
    out.append(char(value >> 8)).append(char(value & 0xFF));
}

// Bytes a directory of `tags` takes with its values.
quint32 DirectorySize(const std::vector<Tag>& tags, bool pointer)
{
    // The size matches AppendDirectory's layout: a 2-byte count, 12 bytes per entry (one more
    // entry for the EXIF pointer), a 4-byte next-directory offset, then each text too long to sit
    // inline. Example: "Camera" plus a pointer gives 2+24+4 = 30, and "Camera\0" adds 7, for 37.
    quint32 size = 2 + 12 * quint32(tags.size() + (pointer ? 1 : 0)) + 4;
    for (const Tag& tag : tags) {
        // Text that fits in 4 bytes with its NUL sits in the entry's value field and adds nothing.
        if (tag.text.size() + 1 > 4)
            size += quint32(tag.text.size() + 1);
    }
    return size;
}

// Appends a directory at `out`'s end; `pointer`, where not 0, is the offset of an EXIF directory.
void AppendDirectory(QByteArray& out, std::vector<Tag> tags, quint32 pointer)
{
    // Type 2 is TIFF ASCII and type 4 is LONG; count is in units of the type.
    struct Entry {
        quint16 id;
        quint16 type;
        quint32 count;
        QByteArray value;
    };
    std::vector<Entry> entries;
    // The count and value include the terminating NUL.
    for (const Tag& tag : tags)
        entries.push_back({tag.id, 2, quint32(tag.text.size() + 1),
                           QByteArray(tag.text.data(), qsizetype(tag.text.size())) + '\0'});
    // Tag 0x8769 holds the EXIF directory's offset as one LONG, which is short enough to sit
    // inline.
    if (pointer != 0) {
        QByteArray value;
        Le32(value, pointer);
        entries.push_back({0x8769, 4, 1, value});
    }
    // Sorting by id puts the pointer entry in id order among the text tags.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.id < b.id; });
    // `data` is the offset, from the start of `out`, of the first value past this directory. So
    // `out` must begin at the TIFF header. Example: IFD0 at 8 with two entries gives 8+2+24+4 =
    // 38.
    quint32 data = quint32(out.size()) + 2 + 12 * quint32(entries.size()) + 4;
    QByteArray values;
    Le16(out, quint16(entries.size()));
    for (const Entry& entry : entries) {
        Le16(out, entry.id);
        Le16(out, entry.type);
        Le32(out, entry.count);
        // Short values are padded with NULs into the 4-byte field. Longer ones are queued in
        // `values`, and the field gets their offset.
        if (entry.value.size() <= 4) {
            out.append(entry.value.leftJustified(4, '\0'));
        } else {
            Le32(out, data + quint32(values.size()));
            values.append(entry.value);
        }
    }
    // A next-directory offset of 0 ends the chain.
    Le32(out, 0);
    // The values follow the directory directly; DirectorySize counts them the same way.
    out.append(values);
}

// With an empty `blank`, exiv2 creates its own blank image of `type`. Otherwise it opens `blank`
// from memory, and `type` is unused.
QByteArray Picture(int type, const QByteArray& blank, const Dates& dates)
{
    Exiv2::Image::AutoPtr image =
        blank.isEmpty()
            ? Exiv2::ImageFactory::create(type)
            : Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(blank.data()),
                                        long(blank.size()));
    Exiv2::ExifData exif;
    const std::pair<const char*, const std::string*> exifTags[] = {
        {"Exif.Photo.DateTimeOriginal", &dates.original},
        {"Exif.Photo.SubSecTimeOriginal", &dates.subSecOriginal},
        {"Exif.Photo.DateTimeDigitized", &dates.digitized},
        {"Exif.Photo.SubSecTimeDigitized", &dates.subSecDigitized},
    };
    // Empty strings are skipped, so a test leaves a tag out simply by not setting it.
    for (const auto& [key, value] : exifTags) {
        if (!value->empty())
            exif[key] = *value;
    }
    Exiv2::XmpData xmp;
    const std::pair<const char*, const std::string*> xmpTags[] = {
        {"Xmp.exif.DateTimeOriginal", &dates.xmpOriginal},
        {"Xmp.photoshop.DateCreated", &dates.xmpCreated},
        {"Xmp.xmp.CreateDate", &dates.xmpCreate},
    };
    for (const auto& [key, value] : xmpTags) {
        if (!value->empty())
            xmp[key] = *value;
    }
    // Both blocks are set even when empty, replacing whatever metadata `blank` carried.
    image->setExifData(exif);
    image->setXmpData(xmp);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    // The io is opened again before the whole written image is read back.
    io.open();
    const Exiv2::DataBuf bytes = io.read(long(io.size()));
    return QByteArray(reinterpret_cast<const char*>(bytes.pData_), qsizetype(bytes.size_));
}

// A JPEG's APP1 segment with `tiff` as its EXIF.
QByteArray ExifSegment(const QByteArray& tiff)
{
    // The length counts its own 2 bytes, the 6 of "Exif\0\0" and the TIFF, but not the marker. A
    // 63-byte TIFF gives 71.
    QByteArray segment("\xFF\xE1", 2);
    Be16(segment, quint16(2 + 6 + tiff.size()));
    segment.append(QByteArray("Exif\0\0", 6)).append(tiff);
    return segment;
}

QByteArray FullBox(const char* type, const QByteArray& payload)
{
    // The four zero bytes are version 0 and flags 0.
    return Box(type, QByteArray(4, '\0') + payload);
}

}  // namespace

QByteArray Jpeg(const Dates& dates)
{
    return Picture(Exiv2::ImageType::jpeg, {}, dates);
}

QByteArray Png(const Dates& dates)
{
    return Picture(Exiv2::ImageType::png, {}, dates);
}

QByteArray WebP(const Dates& dates)
{
    // A lossless 1x1 picture.
    static const char blank[] =
        "RIFF\x1a\0\0\0WEBPVP8L\x0d\0\0\0\x2f\0\0\0\x10\x07\x10\x11\x11"
        "\x88\x88\xfe\x07\0";
    // `sizeof blank - 1` drops the literal's own terminating NUL. The type 0 is never used because
    // `blank` is not empty.
    return Picture(0, QByteArray(blank, sizeof blank - 1), dates);
}

QByteArray Tiff(const QByteArray& magic, const QByteArray& filler, const std::vector<Tag>& ifd0,
                const std::vector<Tag>& exif)
{
    QByteArray out = magic;
    // The magic fills bytes 0-3 and the IFD0 offset bytes 4-7; the filler then runs up to IFD0. An
    // 8-byte filler puts IFD0 at 16.
    const quint32 first = quint32(8 + filler.size());
    Le32(out, first);
    out.append(filler);
    // The EXIF directory goes right after IFD0 and its values. That works only because the first
    // AppendDirectory writes exactly DirectorySize bytes. Example with no filler: 8 + 37 = 45.
    const quint32 exifAt = exif.empty() ? 0 : first + DirectorySize(ifd0, true);
    AppendDirectory(out, ifd0, exifAt);
    // At this point `out` holds exactly `exifAt` bytes, so this directory's value offsets start at
    // 45+2+12+4 = 63.
    if (!exif.empty())
        AppendDirectory(out, exif, 0);
    return out;
}

QByteArray TiffWithDate(const std::string& date)
{
    // Tag 0x0110 in IFD0 carries the camera text; the date goes in the EXIF directory through the
    // pointer.
    return Tiff(QByteArray("II*\0", 4), {}, {{0x0110, "Camera"}}, {{0x9003, date}});
}

QByteArray Cr2(const std::string& date)
{
    // "CR", version 2.0, and the offset of the raw directory.
    return Tiff(QByteArray("II*\0", 4), QByteArray("CR\x02\0\0\0\0\0", 8), {{0x0110, "Canon"}},
                {{0x9003, date}});
}

QByteArray Orf(const std::string& date)
{
    // Only the magic differs from TiffWithDate; IFD0 is still at 8.
    return Tiff(QByteArray("IIRO", 4), {}, {{0x0110, "Olympus"}}, {{0x9003, date}});
}

QByteArray Rw2(const std::string& date)
{
    return Tiff(QByteArray("IIU\0", 4), {}, {{0x0110, "Panasonic"}}, {{0x9003, date}});
}

QByteArray Raf(const std::string& date)
{
    // The header names where the embedded JPEG lies; its APP1 holds the EXIF.
    QByteArray jpeg("\xFF\xD8", 2);
    // The embedded JPEG is just SOI, the EXIF APP1 and EOI.
    jpeg.append(ExifSegment(TiffWithDate(date))).append("\xFF\xD9", 2);
    // These pieces come to 64 bytes, padded to 84. The big-endian JPEG offset and length fill
    // bytes 84-91. Padding to 108 puts the JPEG exactly where `at` says.
    QByteArray raf("FUJIFILMCCD-RAW 0201FF383501");
    raf.append(QByteArray(32, '\0')).append("0100");
    raf = raf.leftJustified(84, '\0');
    const quint32 at = 108;
    Be32(raf, at);
    Be32(raf, quint32(jpeg.size()));
    raf = raf.leftJustified(at, '\0');
    return raf + jpeg;
}

QByteArray Cr3(const std::string& date)
{
    // The ftyp payload is the major brand, minor version 1, then the compatible brands.
    QByteArray ftyp("crx ");
    Be32(ftyp, 1);
    ftyp.append("crx isom");
    const QByteArray canon("\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48", 16);
    // Each CMTn payload is a whole TIFF. CMT2 has the date in its first directory and no EXIF
    // pointer.
    const QByteArray cmt1 = Box("CMT1", Tiff(QByteArray("II*\0", 4), {}, {{0x0110, "Canon"}}, {}));
    const QByteArray cmt2 = Box("CMT2", Tiff(QByteArray("II*\0", 4), {}, {{0x9003, date}}, {}));
    // The 16 bytes of `canon` follow the uuid box's header as its user type.
    return Box("ftyp", ftyp) + Box("moov", Box("uuid", canon + cmt1 + cmt2));
}

QByteArray Heif(const char* brand, const std::string& date, int pixelBytes)
{
    // The major brand, minor version 0, then mif1 and the brand as compatible brands.
    QByteArray ftyp(brand);
    Be32(ftyp, 0);
    ftyp.append("mif1").append(brand);
    QByteArray hdlr(4, '\0');
    hdlr.append("pict").append(QByteArray(13, '\0'));
    QByteArray infe;
    Be16(infe, 1);  // item
    Be16(infe, 0);
    infe.append("Exif").append('\0');
    QByteArray iinf;
    Be16(iinf, 1);
    // The byte 0x02 is infe version 2 with zero flags. It is followed by item id 1, protection
    // index 0, type "Exif" and an empty NUL-ended name.
    iinf.append(Box("infe", QByteArray("\x02\0\0\0", 4) + infe));
    // The Exif item's data: the offset of its TIFF header, then the TIFF.
    QByteArray item;
    // A zero offset means the TIFF header starts right after these 4 bytes.
    Be32(item, 0);
    item.append(TiffWithDate(date));
    const QByteArray head = Box("ftyp", ftyp);
    auto meta = [&](quint32 itemAt) {
        // 0x44 sets 4-byte extent offsets and lengths; 0x00 sets no base offset. FullBox adds
        // version 0.
        QByteArray iloc("\x44\x00", 2);
        Be16(iloc, 1);  // items
        Be16(iloc, 1);  // item 1
        Be16(iloc, 0);  // in this file
        Be16(iloc, 1);  // one extent
        Be32(iloc, itemAt);
        Be32(iloc, quint32(item.size()));
        return FullBox("meta", Box("hdlr", hdlr) + FullBox("iinf", iinf) + FullBox("iloc", iloc));
    };
    // The extent offset always takes 4 bytes, so the meta size does not depend on `itemAt`.
    // Building it once with 0 measures it.
    const qsizetype metaSize = meta(0).size();
    // The item lies after ftyp (24 bytes), meta, mdat's 8-byte header and the picture bytes.
    // Reordering the boxes in the return would break this sum.
    const quint32 itemAt = quint32(head.size() + metaSize + 8 + pixelBytes);
    return head + meta(itemAt) + Box("mdat", QByteArray(pixelBytes, '\x5A') + item);
}

QByteArray XmpJpeg(const QByteArray& packet)
{
    // The length counts its own 2 bytes, the 29-byte identifier with its NUL, and the packet. It
    // is 16 bits wide, so a larger packet wraps in the cast.
    QByteArray jpeg("\xFF\xD8\xFF\xE1", 4);
    const QByteArray header("http://ns.adobe.com/xap/1.0/\0", 29);
    Be16(jpeg, quint16(2 + header.size() + packet.size()));
    return jpeg + header + packet + QByteArray("\xFF\xD9", 2);
}

QByteArray XmpPacket(const QByteArray& descriptions)
{
    // The 256 spaces are the padding writers leave before the closing instruction.
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" +
           descriptions + "\n</rdf:RDF>\n</x:xmpmeta>\n" + QByteArray(256, ' ') +
           "\n<?xpacket end=\"w\"?>";
}

bool RunTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    // Merging the channels lets readAll report stdout and stderr together. A program that never
    // starts makes waitForFinished return false, so it is reported too.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    const bool ran = tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit &&
                     tool.exitCode() == 0;
    if (!ran)
        std::fprintf(stderr, "%s %s: %s\n", qPrintable(program), qPrintable(arguments.join(u' ')),
                     tool.readAll().constData());
    return ran;
}

QByteArray Box(const char* type, const QByteArray& payload)
{
    QByteArray box;
    // The size counts the 8-byte header. Exactly 4 bytes of `type` are copied, even zero bytes.
    Be32(box, quint32(8 + payload.size()));
    box.append(type, 4).append(payload);
    return box;
}

QByteArray MovieHeader(const char* type, int version, quint64 created)
{
    QByteArray payload;
    // The version byte comes first, then 3 flag bytes. Version 1 stores creation and modification
    // as 64 bits; any other version truncates them to 32. Zeros fill the remaining fields.
    payload.append(char(version)).append(QByteArray(3, '\0'));
    if (version == 1) {
        Be64(payload, created);
        Be64(payload, created);
    } else {
        Be32(payload, quint32(created));
        Be32(payload, quint32(created));
    }
    payload.append(QByteArray(80, '\0'));
    return Box(type, payload);
}

QByteArray Film(const char* brand, quint64 movieCreated, quint64 trackCreated, int version,
                int mediaBytes, const QByteArray& movieBoxes)
{
    QByteArray ftyp(brand);
    Be32(ftyp, 0);
    ftyp.append(brand).append("isom");
    // mdat comes before moov, so readers must walk past the media data. `movieBoxes` goes inside
    // moov after the trak.
    return Box("ftyp", ftyp) + Box("mdat", QByteArray(mediaBytes, 'x')) +
           Box("moov", MovieHeader("mvhd", version, movieCreated) +
                           Box("trak", MovieHeader("tkhd", version, trackCreated)) + movieBoxes);
}

QByteArray KeysMeta(const QByteArray& key, const QByteArray& date)
{
    const auto entry = [](const QByteArray& name) {
        QByteArray bytes;
        // Each key entry holds its size including the 8-byte header, then "mdta", then the name.
        Be32(bytes, quint32(8 + name.size()));
        return bytes + "mdta" + name;
    };
    QByteArray keys(4, '\0');
    // The 4 zero bytes are version and flags; 2 is the key count.
    Be32(keys, 2);
    keys += entry("com.apple.quicktime.make") + entry(key);
    const auto item = [](quint32 number, const QByteArray& text) {
        QByteArray data;
        Be32(data, 1);  // UTF-8
        Be32(data, 0);  // locale
        QByteArray type;
        Be32(type, number);
        // Each item's box type is its 1-based key index as 4 big-endian bytes, so item 2 pairs
        // `date` with `key`. Box copies those 4 bytes even when they hold zeros.
        return Box(type.constData(), Box("data", data + text));
    };
    QByteArray handler(8, '\0');
    // 8 zero bytes, the "mdta" handler type, then 12 zero bytes.
    handler += "mdta" + QByteArray(12, '\0');
    return Box("meta", Box("hdlr", handler) + Box("keys", keys) +
                           Box("ilst", item(1, "Apple") + item(2, date)));
}

QByteArray DayUserData(const QByteArray& date, bool itemList)
{
    if (itemList) {
        QByteArray data;
        Be32(data, 1);
        Be32(data, 0);
        // In the item-list form, meta is a full box, unlike KeysMeta's. Data type 1 and locale 0
        // match KeysMeta's items.
        return Box("udta", FullBox("meta", Box("ilst", Box("\xA9"
                                                           "day",
                                                           Box("data", data + date)))));
    }
    QByteArray text;
    // A 16-bit big-endian length, then 2 language bytes, then the text with no terminator. Lengths
    // above 65535 wrap.
    text.append(char(date.size() >> 8)).append(char(date.size())).append("\x55\xC4");
    return Box("udta", Box("\xA9"
                           "day",
                           text + date));
}

QByteArray MadeBy(const QString& program, const QStringList& arguments, const QString& output)
{
    // The folder is removed when `dir` is destroyed. `file` is declared later, so it closes first.
    QTemporaryDir dir;
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // The run is limited to 60 seconds. ADD_FAILURE does not stop the test, which goes on with the
    // empty result.
    const bool ran = process.waitForFinished(60000) &&
                     process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    QFile file(dir.filePath(output));
    if (!ran || !file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << qPrintable(program) << " did not make " << qPrintable(output);
        return {};
    }
    return file.readAll();
}

QByteArray Element(quint32 id, const QByteArray& payload)
{
    QByteArray element;
    bool started = false;
    // Leading zero bytes of the id are dropped, so 0x4282 gives 42 82 and 0xEC gives EC.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char byte = char((id >> shift) & 0xFF);
        started = started || byte != 0;
        if (started)
            element.append(byte);
    }
    // The size in eight bytes: 0x01 then seven bytes of it.
    element.append('\x01');
    // A 16-byte payload gives the size bytes 01 00 00 00 00 00 00 10.
    for (int shift = 48; shift >= 0; shift -= 8)
        element.append(char((quint64(payload.size()) >> shift) & 0xFF));
    return element + payload;
}

QByteArray Matroska(const char* docType, qint64 nanoseconds)
{
    QByteArray date;
    // The signed count is cast without changing its bits, so negative dates keep their
    // two's-complement form.
    Be64(date, quint64(nanoseconds));
    const QByteArray header = Element(0x1A45DFA3, Element(0x4282, docType));
    const QByteArray info = Element(
        0x1549A966, Element(0x2AD7B1, QByteArray("\x0f\x42\x40", 3)) + Element(0x4461, date));
    const QByteArray tracks = Element(0x1654AE6B, {});
    return header + Element(0x18538067, Element(0xEC, QByteArray(16, '\0')) + info + tracks +
                                            Element(0x1F43B675, QByteArray(64, 'f')));
}

QByteArray Chunk(const char* id, const QByteArray& payload)
{
    // The size counts only the payload, never the pad byte. A 33-byte payload gives size 33 and a
    // 42-byte chunk.
    QByteArray chunk(id, 4);
    Le32(chunk, quint32(payload.size()));
    chunk.append(payload);
    if (payload.size() % 2 != 0)
        chunk.append('\0');
    return chunk;
}

QByteArray Avi(const QByteArray& date)
{
    // The IDIT text is written as given, with no added NUL. An odd length gets a pad byte outside
    // its size.
    const QByteArray header = Chunk("avih", QByteArray(56, '\0')) +
                              Chunk("LIST", "strl" + Chunk("strh", QByteArray(56, '\0'))) +
                              Chunk("IDIT", date);
    const QByteArray body =
        Chunk("LIST", "hdrl" + header) + Chunk("LIST", "movi" + Chunk("00dc", QByteArray(33, 'x')));
    return Chunk("RIFF", "AVI " + body);
}

}  // namespace mediatest
