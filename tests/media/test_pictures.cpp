// Pictures' metadata wherever it lies and however it is written: XMP whose namespaces carry
// different prefixes, read alike on every thread; metadata after many megabytes of pixels;
// HEIF and AVIF pictures whose Exif or XMP was added by a later edit.

#include "fixtures.h"
#include "media/capturetime.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "case_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>

namespace {

using media::CaptureTime;
using media::ReadCaptureTime;
using namespace mediatest;

// Every expected time in this file is on the AsTaken clock. None of the dates written into the
// pictures here carries a zone offset.
constexpr auto kAsTaken = CaptureTime::Clock::AsTaken;
// 4 * 1024 * 1024 = 4,194,304 bytes. The big-picture tests first assert that their metadata lies
// beyond this offset. The sidecar test appends this many spaces to push a packet past the reader's
// bound.
constexpr qsizetype kFourMiB = 4 * 1024 * 1024;

// Year 2021, month 3 and millisecond 0 are fixed, so the cases only vary day and time. For
// example, Taken(4, 5, 6, 11) is 2021-03-04 05:06:11.
CaptureTime Taken(int day, int hour, int minute, int second)
{
    return CaptureTime{kAsTaken, 2021, 3, day, hour, minute, second, 0};
}

// Reads bytes held in memory through the QByteArrayView overload of ReadCaptureTime. The file
// tests below use the path overload instead.
std::optional<CaptureTime> Read(const QByteArray& bytes)
{
    return ReadCaptureTime(QByteArrayView(bytes));
}

// Opens an rdf:Description element with an empty rdf:about and leaves it unfinished. The caller's
// text must supply the namespace declarations, the properties and then either "/>" or content with
// a closing tag.
QByteArray Description(const QByteArray& inside)
{
    return "<rdf:Description rdf:about=\"\" " + inside;
}

// ---- XMP: each property known by its namespace, whatever prefix the writer chose ----

struct XmpCase {
    const char* label;
    // One or more Description elements, placed together inside the packet that XmpPacket builds.
    QByteArray descriptions;
    // nullopt when the packet must yield no date at all.
    std::optional<CaptureTime> expected;
};

class XmpForms : public testing::TestWithParam<XmpCase> {};

// The descriptions are wrapped into a packet and then into a JPEG, and the date read from those
// bytes is compared with the case's expectation.
TEST_P(XmpForms, ReadByNamespace)
{
    EXPECT_EQ(Read(XmpJpeg(XmpPacket(GetParam().descriptions))), GetParam().expected);
}

// The first three cases bind one namespace URI to "xmp", "xap" and "q", as an attribute and as an
// element with a space on each side of its text; all read alike. The fourth puts the prefix "xmp"
// on another URI and must read as none. In PreferredOrderNotPacketOrder, exif:DateTimeOriginal
// wins although it comes last. In InvalidPreferredDateFallsBack, 30 February is no date, so
// photoshop:DateCreated, under the prefix "ps", is used. A date before truncated markup still
// stands. A value led by 100 spaces reads as none.
INSTANTIATE_TEST_SUITE_P(
    All, XmpForms,
    testing::Values(
        XmpCase{"XmpPrefix",
                Description("xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                            "xmp:CreateDate=\"2021-03-04T05:06:11\"/>"),
                Taken(4, 5, 6, 11)},
        XmpCase{"OlderXapPrefix",
                Description("xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" "
                            "xap:CreateDate=\"2021-03-04T05:06:12\"/>"),
                Taken(4, 5, 6, 12)},
        XmpCase{"AnyPrefixAsElement",
                Description("xmlns:q=\"http://ns.adobe.com/xap/1.0/\">\n"
                            "<q:CreateDate> 2021-03-04T05:06:13 </q:CreateDate>\n"
                            "</rdf:Description>"),
                Taken(4, 5, 6, 13)},
        XmpCase{"KnownPrefixOfAnotherNamespace",
                Description("xmlns:xmp=\"http://example.com/not-xmp/\" "
                            "xmp:CreateDate=\"2021-03-04T05:06:14\"/>"),
                std::nullopt},
        XmpCase{"PreferredOrderNotPacketOrder",
                Description("xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" "
                            "xap:CreateDate=\"2021-03-04T05:06:15\"/>\n") +
                    Description("xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
                                "photoshop:DateCreated=\"2021-03-04T05:06:16\"/>\n") +
                    Description("xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">"
                                "<exif:DateTimeOriginal>2021-03-04T05:06:17</exif:DateTimeOriginal>"
                                "</rdf:Description>"),
                Taken(4, 5, 6, 17)},
        XmpCase{"InvalidPreferredDateFallsBack",
                Description("xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
                            "xmlns:ps=\"http://ns.adobe.com/photoshop/1.0/\" "
                            "exif:DateTimeOriginal=\"2021-02-30T00:00:00\" "
                            "ps:DateCreated=\"2021-03-04T05:06:18\"/>"),
                Taken(4, 5, 6, 18)},
        XmpCase{"DateBeforeBrokenMarkupStands",
                Description("xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                            "xmp:CreateDate=\"2021-03-04T05:06:19\"/>\n<broken"),
                Taken(4, 5, 6, 19)},
        XmpCase{"OverlongValue",
                Description("xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreateDate=\"" +
                            QByteArray(100, ' ') + "2021-03-04T05:06:20\"/>"),
                std::nullopt}),
    ByLabel());

TEST(XmpForms, EntitiesThatExpandWithoutEndReadAsNone)
{
    QByteArray doctype = "<!DOCTYPE x [<!ENTITY a \"" + QByteArray(64, 'a') + "\">";
    // Entity a is 64 characters, and each of b through k holds 16 references to the one before it.
    // Over ten levels, &k; would expand to 64 * 16^10 = 2^46 characters. The reader must give up
    // and answer none rather than produce a date or run out of memory.
    for (char level = 'b'; level <= 'k'; ++level)
        doctype += QByteArray("<!ENTITY ") + level + " \"" +
                   QByteArray("&").append(char(level - 1)).append(';').repeated(16) + "\">";
    doctype += "]>";
    // The DOCTYPE with the entities precedes the packet, and the date element's only content is
    // the reference &k;.
    const QByteArray packet =
        doctype + XmpPacket(Description("xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
                                        "<xmp:CreateDate>&k;</xmp:CreateDate></rdf:Description>"));
    EXPECT_EQ(Read(XmpJpeg(packet)), std::nullopt);
}

// A sidecar holds the packet alone, as raw developers and catalogues write it: with the packet's
// wrapper, after an XML declaration (and a byte order mark), or bare; one beyond the packet's
// bound reads as none.
TEST(XmpForms, ASidecarIsReadLikeAPicture)
{
    // The xmpmeta element alone, with no packet wrapper. It is used for the sidecar forms that
    // lack one.
    const QByteArray inner =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" +
        Description(
            "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
            "exif:DateTimeOriginal=\"2021-03-04T05:06:21\"/>") +
        "\n</rdf:RDF>\n</x:xmpmeta>\n";
    // The packet from XmpPacket is read as the whole input, with no JPEG around it.
    EXPECT_EQ(Read(XmpPacket(Description("xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
                                         "exif:DateTimeOriginal=\"2021-03-04T05:06:21\"/>"))),
              Taken(4, 5, 6, 21));
    // The UTF-8 byte order mark and an XML declaration come before the bare xmpmeta element.
    EXPECT_EQ(Read("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + inner),
              Taken(4, 5, 6, 21));
    EXPECT_EQ(Read(inner), Taken(4, 5, 6, 21));
    // The date sits near the start, but 4 MiB of trailing spaces take the input beyond the bound,
    // so nothing is read.
    EXPECT_EQ(Read(inner + QByteArray(kFourMiB, ' ')), std::nullopt);
    // A well-formed XML document of another kind, with no XMP namespace, gives no date.
    EXPECT_EQ(Read("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), std::nullopt);
}

// Many pictures dated by XMP alone, half written with the prefix "xmp:" and half with the older
// "xap:" for the same namespace, read by several threads at once, many times over: every answer is
// the picture's own date on every read.
TEST(XmpForms, MixedPrefixesReadAlikeOnEveryThread)
{
    QTemporaryDir dir;
    // With 80 files, both prefixes are used 40 times each.
    constexpr int kFiles = 80;
    std::vector<QByteArray> paths;
    for (int i = 0; i < kFiles; ++i) {
        // Even indexes use "xmp", odd ones "xap", both bound to the same namespace URI.
        const QByteArray prefix = i % 2 == 0 ? "xmp" : "xap";
        // The day is 1 + i % 28 and the minute is i % 60, both padded to two digits. For example,
        // i = 29 gives "2021-03-02T10:29:00". The 2024 ModifyDate on every file must never be
        // taken instead of CreateDate.
        const QByteArray date = QByteArray("2021-03-") +
                                QByteArray::number(1 + i % 28).rightJustified(2, '0') +
                                "T10:" + QByteArray::number(i % 60).rightJustified(2, '0') + ":00";
        const QByteArray packet = XmpPacket(Description(
            "xmlns:" + prefix + "=\"http://ns.adobe.com/xap/1.0/\" " + prefix + ":CreateDate=\"" +
            date + "\" " + prefix + ":ModifyDate=\"2024-01-01T00:00:00\"/>"));
        const QString path = dir.filePath(QStringLiteral("picture%1.jpg").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(XmpJpeg(packet));
        // Paths are kept as bytes through QFile::encodeName, the form the path overload of
        // ReadCaptureTime takes.
        paths.push_back(QFile::encodeName(path));
    }
    std::vector<std::future<int>> readers;
    // There are four threads, each making 25 rounds over 80 files: 2000 reads per thread and 8000
    // in all.
    for (int t = 0; t < 4; ++t) {
        // paths is captured by reference. Every future's get() below waits for its thread before
        // the test returns and paths is destroyed.
        readers.push_back(std::async(std::launch::async, [&paths, t] {
            int wrong = 0;
            for (int round = 0; round < 25; ++round) {
                for (int k = 0; k < kFiles; ++k) {
                    // Each thread walks the files from another place.
                    const int i = (k + t * 20) % kFiles;
                    // The expected time is rebuilt from i with the same day and minute formulas
                    // the writing loop used.
                    if (ReadCaptureTime(paths[size_t(i)]) !=
                        CaptureTime{kAsTaken, 2021, 3, 1 + i % 28, 10, i % 60, 0, 0})
                        ++wrong;
                }
            }
            // Mismatches are counted and returned rather than asserted in the thread. The test's
            // own thread checks them through the future.
            return wrong;
        }));
    }
    // get() blocks until each reader finishes, and it rethrows anything the reader threw.
    for (auto& reader : readers)
        EXPECT_EQ(reader.get(), 0);
}

// ---- Metadata after the pixels, as the formats' writers put it ----

const QString kDate = QStringLiteral("2021:03:04 05:06:07");
// The value kDate, in the colon-separated Exif form, must read as.
const CaptureTime kTaken = Taken(4, 5, 6, 7);

// Each test gets its own temporary folder. The external tools write their files into it.
class BigPictures : public testing::Test {
protected:
    QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    // An unopenable file gives an empty array. Its lastIndexOf is then -1, so the offset
    // assertions below fail rather than pass.
    QByteArray Bytes(const char* name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A small JPEG with `tags` (exiftool's arguments) written by exiftool.
    void SmallJpeg(const char* name, const QStringList& tags) const
    {
        // The convert tool first draws an 8x8 red picture. exiftool then writes the given tags
        // into that file in place.
        ASSERT_TRUE(
            RunTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("8x8"),
                                                QStringLiteral("xc:red"), Path(name)}));
        ASSERT_TRUE(
            RunTool(QStringLiteral("exiftool"),
                    QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")} +
                        tags + QStringList{Path(name)}));
    }
    // `from` grown to 1200x1200 pixels of noise (which no encoder makes small) as `to`.
    void Grown(const char* from, const char* to, const QStringList& options = {}) const
    {
        // "1200x1200!" forces that exact size regardless of aspect, and "+noise Random" fills the
        // pixels with noise. The extra options come before the output path so that they govern how
        // it is written. Uncompressed at 8 bits and 3 channels, 1200 * 1200 * 3 = 4,320,000 bytes,
        // which is more than kFourMiB.
        ASSERT_TRUE(
            RunTool(QStringLiteral("convert"),
                    QStringList{Path(from), QStringLiteral("-resize"), QStringLiteral("1200x1200!"),
                                QStringLiteral("+noise"), QStringLiteral("Random")} +
                        options + QStringList{Path(to)}));
    }
    // Reads through the path overload, with the file name encoded as QFile expects.
    std::optional<CaptureTime> ReadFile(const char* name) const
    {
        return ReadCaptureTime(QFile::encodeName(Path(name)));
    }

    QTemporaryDir dir_;
};

TEST_F(BigPictures, LosslessWebPWithExifChunkAfterTheImage)
{
    SmallJpeg("small.jpg", {});
    // The lossless define makes the noise WebP large, since noise does not compress.
    Grown("small.jpg", "big.webp",
          {QStringLiteral("-define"), QStringLiteral("webp:lossless=true")});
    // exiftool adds the date to the finished WebP, after the image is written.
    ASSERT_TRUE(RunTool(QStringLiteral("exiftool"),
                        {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                         QStringLiteral("-DateTimeOriginal=") + kDate, Path("big.webp")}));
    // This precondition checks that the last "EXIF" lies beyond 4 MiB, so the read below has to
    // reach past the pixels.
    ASSERT_GT(Bytes("big.webp").lastIndexOf("EXIF"), kFourMiB);
    EXPECT_EQ(ReadFile("big.webp"), kTaken);
}

TEST_F(BigPictures, PngWithExifChunkAfterThePixels)
{
    // The date goes into the small JPEG. The PNG can only carry it if the conversion copies the
    // Exif into an eXIf chunk, which the assertion below checks.
    SmallJpeg("small.jpg", {QStringLiteral("-DateTimeOriginal=") + kDate});
    Grown("small.jpg", "big.png");
    ASSERT_GT(Bytes("big.png").lastIndexOf("eXIf"), kFourMiB);
    EXPECT_EQ(ReadFile("big.png"), kTaken);
}

TEST_F(BigPictures, TiffWithItsDirectoryAndXmpAfterThePixels)
{
    // ImageMagick writes through libtiff: the strips first, then the directory, whose XMP entry
    // points after them too.
    SmallJpeg("small.jpg", {QStringLiteral("-XMP-exif:DateTimeOriginal=") + kDate});
    // At 8 bits and uncompressed, the strips alone take the 4,320,000 bytes worked out for Grown.
    Grown("small.jpg", "big.tif",
          {QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("-compress"),
           QStringLiteral("none")});
    const QByteArray tiff = Bytes("big.tif");
    // "II*" starts a little-endian TIFF header.
    ASSERT_TRUE(tiff.startsWith("II*"));
    // Bytes 4 to 7 of a TIFF header hold the offset of the first directory. It must lie past 4
    // MiB, after the strips.
    ASSERT_GT(qFromLittleEndian<quint32>(tiff.constData() + 4), quint32(kFourMiB));
    EXPECT_EQ(ReadFile("big.tif"), kTaken);
}

TEST_F(BigPictures, HandBuiltTiffAndHeifWithMetadataAfterThePixels)
{
    // 4 MiB plus 100,000 gives 4,294,304 filler bytes. Every hand-built picture here places its
    // metadata beyond them.
    const QByteArray pixels(kFourMiB + 100000, '\x5A');
    const std::string date = kDate.toStdString();
    EXPECT_EQ(Read(Tiff(QByteArray("II*\0", 4), pixels, {{0x0110, "Camera"}}, {{0x9003, date}})),
              kTaken);
    // The HEIC and AVIF builders get the same date string and pixel length. Only the brand
    // differs.
    EXPECT_EQ(Read(Heif("heic", date, int(pixels.size()))), kTaken);
    EXPECT_EQ(Read(Heif("avif", date, int(pixels.size()))), kTaken);
}

TEST_F(BigPictures, HeifFromHeifEncKeepsTheJpegsExif)
{
    SmallJpeg("small.jpg", {QStringLiteral("-DateTimeOriginal=") + kDate});
    // heif-enc converts the dated JPEG at quality 50. The Exif that it carries across into the
    // HEIC is what gets read.
    ASSERT_TRUE(RunTool(QStringLiteral("heif-enc"),
                        {QStringLiteral("-q"), QStringLiteral("50"), QStringLiteral("-o"),
                         Path("small.heic"), Path("small.jpg")}));
    EXPECT_EQ(ReadFile("small.heic"), kTaken);
}

// ---- HEIF and AVIF pictures whose metadata was added afterwards ----

struct EditCase {
    const char* label;
    // The output file name in the temporary folder. Its suffix decides the format that convert
    // writes.
    const char* name;
    // An exiftool argument prefix, to which kDate is appended.
    const char* tag;
    CaptureTime expected;
};

// Reuses the BigPictures folder and its Path and ReadFile helpers.
class EditedHeif : public BigPictures, public testing::WithParamInterface<EditCase> {};

TEST_P(EditedHeif, ItemAddedByExiftoolIsRead)
{
    const EditCase& c = GetParam();
    // The 64x64 gradient is written as a PNG first and then converted. That gives a HEIF or AVIF
    // with no date of its own.
    ASSERT_TRUE(
        RunTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x64"),
                                            QStringLiteral("gradient:red-blue"), Path("x.png")}));
    ASSERT_TRUE(RunTool(QStringLiteral("convert"), {Path("x.png"), Path(c.name)}));
    // Precondition: the fresh conversion reads as none. A date found after the edit must therefore
    // come from exiftool's addition.
    ASSERT_EQ(ReadFile(c.name), std::nullopt);
    ASSERT_TRUE(RunTool(QStringLiteral("exiftool"),
                        {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                         QString::fromUtf8(c.tag) + kDate, Path(c.name)}));
    EXPECT_EQ(ReadFile(c.name), c.expected);
}

// The last case writes only the XMP form of the tag, so a HEIC whose only metadata item is XMP
// must also be read.
INSTANTIATE_TEST_SUITE_P(
    All, EditedHeif,
    testing::Values(EditCase{"HeicExif", "x.heic", "-DateTimeOriginal=", kTaken},
                    EditCase{"AvifExif", "x.avif", "-DateTimeOriginal=", kTaken},
                    EditCase{"HeicXmpOnly", "x.heic", "-XMP-exif:DateTimeOriginal=", kTaken}),
    ByLabel());

}  // namespace
