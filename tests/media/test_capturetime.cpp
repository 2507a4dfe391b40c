// The capture time of real-shaped pictures and films: which tag wins, each format family, the
// damaged and hostile files, and the files that are no regular files.

#include "core/error.h"
#include "fixtures.h"
#include "media/capturetime.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "case_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using media::CaptureTime;
using media::ReadCaptureTime;
using namespace mediatest;

constexpr auto kAsTaken = CaptureTime::Clock::AsTaken;
constexpr auto kUtc = CaptureTime::Clock::Utc;

// Builds an expected value field by field. The millisecond defaults to 0, so cases on whole
// seconds stay short.
CaptureTime At(CaptureTime::Clock clock, int year, int month, int day, int hour, int minute,
               int second, int millisecond = 0)
{
    return CaptureTime{clock, year, month, day, hour, minute, second, millisecond};
}

// Reads from memory. The view only borrows the array, which lives for the whole call, so a
// temporary such as Jpeg(...) can be passed straight in.
std::optional<CaptureTime> Read(const QByteArray& bytes)
{
    return ReadCaptureTime(QByteArrayView(bytes));
}

// ---- Which tag wins ----

struct OrderCase {
    const char* label;
    // The seven date texts, in the order the cases fill them: Exif original and its sub-seconds,
    // Exif digitized and its sub-seconds, then the three XMP dates. An empty text means that tag
    // is not written.
    Dates dates;
    std::optional<CaptureTime> expected;
};

class TagOrder : public testing::TestWithParam<OrderCase> {};

// Each case builds a JPEG holding its dates and checks that the first usable date in tag order is
// the one read.
TEST_P(TagOrder, FirstValidDateWins)
{
    const OrderCase& c = GetParam();
    EXPECT_EQ(Read(Jpeg(c.dates)), c.expected);
}

// The candidates differ by one second each (07 to 11), so the second in the result shows which tag
// was taken.
const std::string kOriginal = "2021:03:04 05:06:07";
const std::string kDigitized = "2021:03:04 05:06:08";
const std::string kXmpOriginal = "2021-03-04T05:06:09";
const std::string kXmpCreated = "2021-03-04T05:06:10";
const std::string kXmpCreate = "2021-03-04T05:06:11";

// The first two cases traced: sub-seconds "042" are read as a fraction, 42 ms on the original.
// With the original empty, digitized wins and its "5" gives 500 ms. Zero and blank dates count as
// missing tags, as do impossible ones (2021-02-29, month 13, hour 25). An XMP offset such as
// +09:00 is dropped, its 250 ms kept, and the clock stays AsTaken.
INSTANTIATE_TEST_SUITE_P(
    Jpeg, TagOrder,
    testing::Values(
        OrderCase{"OriginalWithSubSeconds",
                  {kOriginal, "042", kDigitized, "9", kXmpOriginal, kXmpCreated, kXmpCreate},
                  At(kAsTaken, 2021, 3, 4, 5, 6, 7, 42)},
        OrderCase{"Digitized",
                  {"", "", kDigitized, "5", kXmpOriginal, kXmpCreated, kXmpCreate},
                  At(kAsTaken, 2021, 3, 4, 5, 6, 8, 500)},
        OrderCase{"XmpOriginal",
                  {"", "", "", "", kXmpOriginal, kXmpCreated, kXmpCreate},
                  At(kAsTaken, 2021, 3, 4, 5, 6, 9)},
        OrderCase{"XmpCreated",
                  {"", "", "", "", "", kXmpCreated, kXmpCreate},
                  At(kAsTaken, 2021, 3, 4, 5, 6, 10)},
        OrderCase{
            "XmpCreate", {"", "", "", "", "", "", kXmpCreate}, At(kAsTaken, 2021, 3, 4, 5, 6, 11)},
        OrderCase{"ZeroOriginalCountsAsNone",
                  {"0000:00:00 00:00:00", "", kDigitized, "", "", "", ""},
                  At(kAsTaken, 2021, 3, 4, 5, 6, 8)},
        OrderCase{"BlankOriginalCountsAsNone",
                  {"    :  :     :  :  ", "", "", "", kXmpOriginal, "", ""},
                  At(kAsTaken, 2021, 3, 4, 5, 6, 9)},
        OrderCase{"ImpossibleDatesCountAsNone",
                  {"2021:02:29 05:06:07", "", "2021:13:01 00:00:00", "", "2021-03-04T25:00", "",
                   kXmpCreate},
                  At(kAsTaken, 2021, 3, 4, 5, 6, 11)},
        OrderCase{"ZoneOfXmpLeftAsTaken",
                  {"", "", "", "", "2021-03-04T05:06:09.250+09:00", "", ""},
                  At(kAsTaken, 2021, 3, 4, 5, 6, 9, 250)},
        OrderCase{"NoDate", {}, std::nullopt}),
    ByLabel());

// ---- One file of each family ----

struct FamilyCase {
    const char* label;
    // A factory rather than bytes, so each file is built only when its own case runs.
    std::function<QByteArray()> make;
    std::optional<CaptureTime> expected;
};

class Families : public testing::TestWithParam<FamilyCase> {};

// Each family is read twice, once from a memory view and once from a path, and both reads must
// give the same expected time.
TEST_P(Families, ReadFromBytesAndFromFile)
{
    const FamilyCase& c = GetParam();
    const QByteArray bytes = c.make();
    EXPECT_EQ(Read(bytes), c.expected);

    // The same through a real file, whose name says nothing of what it is.
    QTemporaryDir dir;
    // ReadCaptureTime takes the path as local 8-bit bytes, hence encodeName; decodeName turns it
    // back for QFile.
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("file.bin")));
    QFile file(QFile::decodeName(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The ".bin" name gives no hint of the format, so the path route must find the family from the
    // content, as the memory route does.
    EXPECT_EQ(ReadCaptureTime(path), c.expected);
}

// Seconds from 1904 to 2020-06-07 08:09:10 UTC.
constexpr quint64 kFilmTime = 2082844800ULL + 1591517350ULL;
// Nanoseconds from 2001 to 2020-06-07 08:09:10.123 UTC.
constexpr qint64 kMatroskaTime = (1591517350LL - 978307200LL) * 1000000000LL + 123456789LL;
// The EXIF-style text shared by every picture family. Each of those families must yield kTaken, a
// time kept AsTaken.
const std::string kDate = "2019:12:31 23:59:58";
const CaptureTime kTaken = At(kAsTaken, 2019, 12, 31, 23, 59, 58);
// kFilmTime counts from 1904, the film header's epoch. Its first addend is the span from 1904 to
// 1970, its second the Unix seconds of this moment, and the result is read on the Utc clock.
const CaptureTime kFilmed = At(kUtc, 2020, 6, 7, 8, 9, 10);
// The same moment as a phone in New York keeps it.
const QByteArray kCreationKey = "com.apple.quicktime.creationdate";
// Four hours behind the UTC of kFilmed, so 08:09 becomes 04:09. The offset is dropped and the
// local fields are kept AsTaken in kFilmedLocally.
const QByteArray kLocal = "2020-06-07T04:09:10-0400";
const CaptureTime kFilmedLocally = At(kAsTaken, 2020, 6, 7, 4, 9, 10);

// Matroska numbers: kMatroskaTime is nanoseconds after 2001 (Unix 978307200) plus 123456789 ns,
// read as .123 s. The value -1000000 ns is one millisecond before 2001, hence 2000-12-31
// 23:59:59.999. A zero Matroska or film time counts as no date. For films the keys date beats the
// user data day, which beats the header. A keys entry under another name, a year-only day or an
// impossible 2020-02-30 leaves the header's time.
INSTANTIATE_TEST_SUITE_P(
    All, Families,
    testing::Values(
        FamilyCase{"Jpeg", [] { return Jpeg({kDate}); }, kTaken},
        FamilyCase{"Png", [] { return Png({kDate}); }, kTaken},
        FamilyCase{"WebP", [] { return WebP({kDate}); }, kTaken},
        // DNG, NEF and ARW are TIFF files with the TIFF magic.
        FamilyCase{"Tiff", [] { return TiffWithDate(kDate); }, kTaken},
        FamilyCase{"TiffDateInFirstDirectory",
                   [] {
                       // The date tag sits in the first directory itself, with the little-endian
                       // "II" magic, and must still be found.
                       return Tiff(QByteArray("II*\0", 4), {}, {{0x9003, kDate}}, {});
                   },
                   kTaken},
        FamilyCase{"Cr2", [] { return Cr2(kDate); }, kTaken},
        FamilyCase{"Orf", [] { return Orf(kDate); }, kTaken},
        FamilyCase{"Rw2", [] { return Rw2(kDate); }, kTaken},
        FamilyCase{"Raf", [] { return Raf(kDate); }, kTaken},
        FamilyCase{"Cr3", [] { return Cr3(kDate); }, kTaken},
        FamilyCase{"Heic", [] { return Heif("heic", kDate); }, kTaken},
        FamilyCase{"Avif", [] { return Heif("avif", kDate); }, kTaken},
        FamilyCase{"Mp4", [] { return Film("mp42", kFilmTime, 0); }, kFilmed},
        FamilyCase{"MovVersion1", [] { return Film("qt  ", kFilmTime, 0, 1); }, kFilmed},
        FamilyCase{"ThreeGp", [] { return Film("3gp4", kFilmTime, 0); }, kFilmed},
        FamilyCase{"TrackHeaderWhereMovieHeaderIsZero", [] { return Film("mp42", 0, kFilmTime); },
                   kFilmed},
        FamilyCase{"FilmWithoutDate", [] { return Film("mp42", 0, 0); }, std::nullopt},
        FamilyCase{"Matroska", [] { return Matroska("matroska", kMatroskaTime); },
                   At(kUtc, 2020, 6, 7, 8, 9, 10, 123)},
        FamilyCase{"WebM", [] { return Matroska("webm", kMatroskaTime); },
                   At(kUtc, 2020, 6, 7, 8, 9, 10, 123)},
        FamilyCase{"MatroskaBefore2001", [] { return Matroska("matroska", -1000000LL); },
                   At(kUtc, 2000, 12, 31, 23, 59, 59, 999)},
        FamilyCase{"Avi", [] { return Avi(QByteArray("SUN JUN 07 08:09:10 2020\n\0", 26)); },
                   At(kAsTaken, 2020, 6, 7, 8, 9, 10)},
        FamilyCase{"AviWithExifDate", [] { return Avi("2019:12:31 23:59:58"); }, kTaken},
        FamilyCase{"MatroskaZeroDate", [] { return Matroska("matroska", 0); }, std::nullopt},
        // A phone's film: its own local time (here New York's, 4 hours behind the header's UTC)
        // stands as taken; the header's UTC time only where there is none.
        FamilyCase{"MovKeysLocalTime",
                   [] { return Film("qt  ", kFilmTime, 0, 0, 64, KeysMeta(kCreationKey, kLocal)); },
                   kFilmedLocally},
        FamilyCase{"MovUserDataDay",
                   [] { return Film("qt  ", kFilmTime, 0, 0, 64, DayUserData(kLocal)); },
                   kFilmedLocally},
        FamilyCase{"Mp4ItemListDay",
                   [] { return Film("mp42", kFilmTime, 0, 0, 64, DayUserData(kLocal, true)); },
                   kFilmedLocally},
        FamilyCase{"KeysBeforeUserData",
                   [] {
                       // The user data day comes first in the bytes and says 2001, yet the keys
                       // date wins. Preference goes by source, not by position.
                       return Film("qt  ", kFilmTime, 0, 0, 64,
                                   DayUserData("2001-01-01T00:00:00+01:00") +
                                       KeysMeta(kCreationKey, kLocal));
                   },
                   kFilmedLocally},
        FamilyCase{
            "DayInUtcIsAnInstant",
            [] { return Film("mp42", 0, 0, 0, 64, DayUserData("2020-06-07T08:09:10Z", true)); },
            kFilmed},
        FamilyCase{"OtherKeyLeavesTheHeader",
                   [] {
                       // Only the creation date key counts. A date under any other key leaves the
                       // header's UTC time standing.
                       return Film("qt  ", kFilmTime, 0, 0, 64,
                                   KeysMeta("com.apple.quicktime.location.date", kLocal));
                   },
                   kFilmed},
        FamilyCase{"DayYearOnlyLeavesTheHeader",
                   [] { return Film("mp42", kFilmTime, 0, 0, 64, DayUserData("2020", true)); },
                   kFilmed},
        FamilyCase{"ImpossibleKeysDateLeavesTheHeader",
                   [] {
                       return Film("qt  ", kFilmTime, 0, 0, 64,
                                   KeysMeta(kCreationKey, "2020-02-30T04:09:10-0400"));
                   },
                   kFilmed},
        FamilyCase{"DayLongerThanItsBox",
                   [] {
                       QByteArray day = DayUserData(kLocal);
                       day[9 + 8] = char(0x7F);  // the text's length, far past the box
                       // The local time is still expected, so an overlong text length does not
                       // make the entry's date count as none.
                       return Film("qt  ", kFilmTime, 0, 0, 64, day);
                   },
                   kFilmedLocally}),
    ByLabel());

// The same films as the real writers make them: ffmpeg's phone-style keys and its user data, and
// exiftool's keys added to a film.
TEST(RealFilms, TheirOwnLocalTimeWinsOverTheHeader)
{
    // The time all four phone-style films must yield. The plain film instead gives its
    // creation_time, 2024-03-31 00:00 on the Utc clock, which is the same instant.
    const CaptureTime local = At(kAsTaken, 2024, 3, 30, 20, 0, 0);
    // Arguments shared by every ffmpeg run: a tiny black clip of 0.1 s whose header carries
    // creation_time.
    const QStringList film = {
        QStringLiteral("-v"),        QStringLiteral("error"),
        QStringLiteral("-f"),        QStringLiteral("lavfi"),
        QStringLiteral("-i"),        QStringLiteral("color=c=black:s=16x16:d=0.1"),
        QStringLiteral("-c:v"),      QStringLiteral("mpeg4"),
        QStringLiteral("-metadata"), QStringLiteral("creation_time=2024-03-31T00:00:00Z")};
    const QString keys =
        QStringLiteral("com.apple.quicktime.creationdate=2024-03-30T20:00:00-0400");
    const QString day = QStringLiteral("date=2024-03-30T20:00:00-04:00");
    // Appends the extra arguments and the output name. MadeBy's result is read as the film's
    // bytes.
    const auto ffmpeg = [&](const QStringList& more, const QString& name) {
        return MadeBy(QStringLiteral("ffmpeg"), film + more + QStringList{name}, name);
    };
    EXPECT_EQ(Read(ffmpeg({}, QStringLiteral("a.mov"))), At(kUtc, 2024, 3, 31, 0, 0, 0));
    // use_metadata_tags has ffmpeg write arbitrary metadata keys, here the creation date key, into
    // the film's keys list.
    EXPECT_EQ(Read(ffmpeg({QStringLiteral("-metadata"), keys, QStringLiteral("-movflags"),
                           QStringLiteral("use_metadata_tags")},
                          QStringLiteral("a.mov"))),
              local);
    // The same day, written first as a mov user data entry and then as an mp4 one, must both read
    // as local.
    EXPECT_EQ(Read(ffmpeg({QStringLiteral("-metadata"), day}, QStringLiteral("a.mov"))), local);
    EXPECT_EQ(Read(ffmpeg({QStringLiteral("-metadata"), day}, QStringLiteral("a.mp4"))), local);

    // A plain film is saved to a file so exiftool can take it as input and write a copy carrying
    // the keys date as b.mov.
    const QByteArray plain = ffmpeg({}, QStringLiteral("a.mov"));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("a.mov")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(plain);
    file.close();
    const QByteArray withKeys = MadeBy(
        QStringLiteral("exiftool"),
        {QStringLiteral("-q"), QStringLiteral("-Keys:CreationDate=2024:03:30 20:00:00-04:00"),
         QStringLiteral("-o"), QStringLiteral("b.mov"), file.fileName()},
        QStringLiteral("b.mov"));
    // exiftool is given the date in colon form with an offset, and the copy still reads as the
    // same local fields.
    EXPECT_EQ(Read(withKeys), local);
}

// ---- Damaged and hostile bytes: a date or none, never a crash or a hang ----

struct HostileCase {
    const char* label;
    std::function<QByteArray()> make;
    std::optional<CaptureTime> expected;
};

class Hostile : public testing::TestWithParam<HostileCase> {};

// Every case must return, without crash or hang, exactly its expected date or none.
TEST_P(Hostile, ReadsAsDateOrNone)
{
    const HostileCase& c = GetParam();
    EXPECT_EQ(Read(c.make()), c.expected);
}

QByteArray LoopingTiff()
{
    // IFD0 (at 8, two entries) names itself as the next directory.
    QByteArray tiff = Tiff(QByteArray("II*\0", 4), {}, {{0x0110, "Loop"}}, {{0x9003, kDate}});
    // The next-directory offset follows the directory: 8 (start) + 2 (count) + 12 × 2 entries =
    // 34. Writing 8 into its low byte (little-endian "II") points IFD0 back at itself. The
    // expected kTaken shows the reader still finds the date and returns instead of circling.
    const int next = 8 + 2 + 12 * 2;
    tiff[next] = char(8);
    return tiff;
}

// Builds an ftyp box, then a "moov" header with a 32-bit size and 8 more bytes of size64, then a
// movie header right behind it. A 32-bit size of 1 means the 64-bit size follows. A size of 0
// means the box runs to the end of the file. A size of 3 is smaller than the box's own 8-byte
// header.
QByteArray HugeAtom(quint32 size32, quint64 size64)
{
    QByteArray film = Box("ftyp", QByteArray("mp42\0\0\0\0mp42", 12));
    QByteArray huge;
    // Both sizes are written big-endian, most significant byte first.
    for (int i = 3; i >= 0; --i)
        huge.append(char((size32 >> (8 * i)) & 0xFF));
    huge.append("moov");
    for (int i = 7; i >= 0; --i)
        huge.append(char((size64 >> (8 * i)) & 0xFF));
    return film + huge + MovieHeader("mvhd", 0, kFilmTime);
}

// `bytes` with the 32-bit big-endian `value` at `offset` from the first `mark`.
QByteArray Patched(QByteArray bytes, const char* mark, int offset, quint32 value)
{
    // For example, Patched(png, "IHDR", -4, 0x7FFFFFFF) overwrites the four bytes before the chunk
    // type, which hold the PNG chunk length.
    const qsizetype at = bytes.indexOf(mark) + offset;
    // Byte i takes bits 31-24, 23-16, 15-8 and 7-0 in turn, big-endian.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
    return bytes;
}

// A PNG chunk: the data's 4-byte big-endian length, the type, the data, then four zero bytes in
// the CRC field.
QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    for (int i = 3; i >= 0; --i)
        chunk.append(char((data.size() >> (8 * i)) & 0xFF));
    return chunk + type + data + QByteArray(4, '\0');
}

// Shared with the Messages test, which replays every case while stderr is captured.
const HostileCase kHostileCases[] = {
    HostileCase{"Empty", [] { return QByteArray(); }, std::nullopt},
    HostileCase{"NotAPicture", [] { return QByteArray("just some text\n"); }, std::nullopt},
    HostileCase{"TruncatedJpegInsideExif",
                [] {
                    const QByteArray jpeg = Jpeg({kDate});
                    // Keeps only 20 bytes past "Exif", which cuts the block before its date, so
                    // none is read.
                    return jpeg.left(jpeg.indexOf("Exif") + 20);
                },
                std::nullopt},
    HostileCase{"TruncatedJpegAfterExif",
                [] {
                    const QByteArray jpeg = Jpeg({kDate});
                    // Dropping the last 40 bytes leaves the Exif date whole. The expected kTaken
                    // shows that a file cut short after its metadata still reads.
                    return jpeg.left(jpeg.size() - 40);
                },
                kTaken},
    HostileCase{"LoopingTiffDirectories", LoopingTiff, kTaken},
    HostileCase{"TruncatedTiff", [] { return TiffWithDate(kDate).left(40); }, std::nullopt},
    HostileCase{"MovieBoxLargerThanFile", [] { return HugeAtom(1, 0x7FFFFFFFFFFFFFFFULL); },
                std::nullopt},
    HostileCase{"MovieBoxOf64BitMaximum", [] { return HugeAtom(1, ~0ULL); }, std::nullopt},
    HostileCase{"MovieBoxOfSizeZeroRunsToEnd", [] { return HugeAtom(0, 0); },
                std::nullopt},  // the 8 bytes of "size64" are then its first child's header
    HostileCase{"MovieBoxOfSizeBelowHeader", [] { return HugeAtom(3, 0); }, std::nullopt},
    HostileCase{"FilmDateOutOfRange", [] { return Film("mp42", ~0ULL, 0, 1); }, std::nullopt},
    HostileCase{"TruncatedFilm",
                [] {
                    const QByteArray film = Film("mp42", kFilmTime, 0);
                    // Ends 8 bytes after the "mvhd" type, short of the header's time fields.
                    return film.left(film.indexOf("mvhd") + 8);
                },
                std::nullopt},
    HostileCase{"TinyBoxes",
                [] {
                    QByteArray film = Box("ftyp", QByteArray("mp42\0\0\0\0", 8));
                    // 5000 empty 8-byte "free" boxes come before the movie box. The expected none
                    // shows the reader does not walk that many boxes to reach the date.
                    for (int i = 0; i < 5000; ++i)
                        film.append(Box("free", {}));
                    return film + Box("moov", MovieHeader("mvhd", 0, kFilmTime));
                },
                std::nullopt},
    HostileCase{"MatroskaOfHugeSizes",
                [] {
                    QByteArray mkv = Matroska("matroska", kMatroskaTime);
                    // The Segment's size: all bytes 0xFE, beyond any file.
                    const int segment = mkv.indexOf("\x18\x53\x80\x67");
                    // Keeps the byte right after the 4-byte ID and sets the next seven bytes to
                    // 0xFE.
                    for (int i = 1; i < 8; ++i)
                        mkv[segment + 4 + i] = char(0xFE);
                    return mkv;
                },
                std::nullopt},
    HostileCase{"TruncatedMatroska",
                [] {
                    const QByteArray mkv = Matroska("matroska", kMatroskaTime);
                    // Cut 6 bytes past the first occurrence of that two-byte mark.
                    return mkv.left(mkv.indexOf("\x44\x61") + 6);
                },
                std::nullopt},
    HostileCase{"AviChunkLargerThanFile",
                [] {
                    QByteArray avi = Avi("2019:12:31 23:59:58");
                    const int list = avi.indexOf("LIST");
                    // RIFF sizes are little-endian, so offset 7 from "LIST" is the top byte of its
                    // size, which makes the size at least 0x7F000000.
                    avi[list + 7] = char(0x7F);
                    return avi;
                },
                std::nullopt},
    HostileCase{"AviDateOfHugeLength", [] { return Avi(QByteArray(100000, '7')); }, std::nullopt},
    HostileCase{"TiffDirectoryOfHugeCount",
                [] {
                    QByteArray tiff = TiffWithDate(kDate);
                    // Both bytes at offset 8 become 0xFF, which read as a count gives 65535
                    // entries. At 12 bytes each that is 786420 bytes, in a file far shorter.
                    tiff[8] = char(0xFF);
                    tiff[9] = char(0xFF);
                    return tiff;
                },
                std::nullopt},
    HostileCase{"HeifItemBeyondTheFile",
                [] { return Patched(Heif("heic", kDate), "iloc", 22, 0xFFFFFFF0); }, std::nullopt},
    HostileCase{"HeifItemCountBeyondItsBox",
                [] { return Patched(Heif("heic", kDate), "iloc", 8, 0x0001FFFF); }, std::nullopt},
    HostileCase{"HeifExifOffsetBeyondItsItem",
                [] { return Patched(Heif("heic", kDate), "mdat", 4, 0x7FFFFFFF); }, std::nullopt},
    HostileCase{"PngChunkLargerThanFile",
                [] { return Patched(Png({kDate}), "IHDR", -4, 0x7FFFFFFF); }, std::nullopt},
    HostileCase{"PngHexExifInflatingBeyondItsBound",
                [] {
                    // 16 MB of hex digits in a few kilobytes.
                    const QByteArray text = "\nexif\n 8000000\n" + QByteArray(16000000, '0');
                    // The PNG signature, then a zTXt chunk holding its keyword, a NUL and
                    // compression method 0. qCompress puts a 4-byte length before its zlib stream,
                    // so mid(4) leaves the bare stream that zTXt holds.
                    return QByteArray("\x89PNG\r\n\x1a\n", 8) +
                           PngChunk("zTXt", QByteArray("Raw profile type exif\0\0", 23) +
                                                qCompress(text).mid(4)) +
                           PngChunk("IEND", {});
                },
                std::nullopt},
    HostileCase{"WebPChunkLargerThanFile",
                [] { return Patched(WebP({kDate}), "VP8L", 4, 0x7FFFFFFF); }, std::nullopt},
    HostileCase{"TiffMagicAlone", [] { return QByteArray("II*\0", 4); }, std::nullopt},
    HostileCase{"JpegMarkersAlone", [] { return QByteArray("\xFF\xD8\xFF", 3); }, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(All, Hostile, testing::ValuesIn(kHostileCases), ByLabel());

TEST(Messages, DamagedMetadataSaysNothingOnTheTerminal)
{
    // exiv2 warns on std::cerr about what it finds damaged; a split must not.
    QTemporaryDir dir;
    const QByteArray captured = QFile::encodeName(dir.filePath(QStringLiteral("stderr")));
    // The old stderr descriptor is kept so it can be put back after the reads.
    const int saved = dup(STDERR_FILENO);
    // O_CLOEXEC keeps the capture file out of any program started meanwhile.
    const int file = open(captured.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    // From here, everything written to descriptor 2, std::cerr included, goes to the file.
    ASSERT_GE(dup2(file, STDERR_FILENO), 0);
    for (const HostileCase& c : kHostileCases)
        Read(c.make());
    // Pushes buffered stdio output into the file before descriptor 2 is restored, so nothing
    // reaches the terminal later.
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    QFile written(QFile::decodeName(captured));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // An empty file means no case wrote anything to stderr.
    EXPECT_EQ(written.readAll(), QByteArray());
}

// ---- What is no regular file, and what cannot be opened ----

class Files : public testing::Test {
protected:
    // A name inside the test's temporary directory, as the local 8-bit bytes ReadCaptureTime
    // takes.
    QByteArray Path(const char* name) const
    {
        return QFile::encodeName(dir_.filePath(QString::fromUtf8(name)));
    }
    QByteArray Write(const char* name, const QByteArray& bytes) const
    {
        const QByteArray path = Path(name);
        QFile file(QFile::decodeName(path));
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function and
        // this one returns the path. The QFile closes when it leaves scope at return, so the bytes
        // are on disk before the path is read.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Removed with its contents when each test's fixture ends.
    QTemporaryDir dir_;
};

TEST_F(Files, SpecialFilesAndLinksReadAsNone)
{
    const QByteArray picture = Write("picture.jpg", Jpeg({kDate}));
    // Asserted first, so the checks below stand against a picture that does read.
    ASSERT_EQ(ReadCaptureTime(picture), kTaken);
    // A FIFO is not waited for: the call returns although no one writes to it.
    const QByteArray fifo = Path("fifo.jpg");
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    EXPECT_EQ(ReadCaptureTime(fifo), std::nullopt);
    // A link is never followed, not even to a picture.
    const QByteArray link = Path("link.jpg");
    ASSERT_EQ(symlink(picture.constData(), link.constData()), 0);
    // Without Links::Follow a link reads as none, even this one, whose target reads as kTaken
    // above.
    EXPECT_EQ(ReadCaptureTime(link), std::nullopt);
    const QByteArray dangling = Path("dangling.jpg");
    ASSERT_EQ(symlink("nowhere.jpg", dangling.constData()), 0);
    EXPECT_EQ(ReadCaptureTime(dangling), std::nullopt);
    // A directory reads as none, and so does an empty file on the next line.
    EXPECT_EQ(ReadCaptureTime(QFile::encodeName(dir_.path())), std::nullopt);
    EXPECT_EQ(ReadCaptureTime(Write("empty.jpg", {})), std::nullopt);
    // A picture whose name says it is a film.
    EXPECT_EQ(ReadCaptureTime(Write("picture.mp4", Jpeg({kDate}))), kTaken);
}

// Followed, as a copy asks: a link reads as what it leads to, a link to a FIFO is not waited for
// either, and one that leads nowhere is gone.
TEST_F(Files, FollowedLinksReadAsTheirTargets)
{
    // Relative link targets resolve from the link's own directory, so "link.jpg" and "fifo" name
    // files beside the links.
    const auto follow = platform::Links::Follow;
    const QByteArray picture = Write("picture.jpg", Jpeg({kDate}));
    const QByteArray link = Path("link.jpg");
    ASSERT_EQ(symlink(picture.constData(), link.constData()), 0);
    EXPECT_EQ(ReadCaptureTime(link, follow), kTaken);
    const QByteArray chain = Path("chain.jpg");
    ASSERT_EQ(symlink("link.jpg", chain.constData()), 0);
    // A chain of two links is followed to the picture at its end.
    EXPECT_EQ(ReadCaptureTime(chain, follow), kTaken);
    ASSERT_EQ(mkfifo(Path("fifo").constData(), 0600), 0);
    const QByteArray toFifo = Path("to-fifo.jpg");
    ASSERT_EQ(symlink("fifo", toFifo.constData()), 0);
    EXPECT_EQ(ReadCaptureTime(toFifo, follow), std::nullopt);
    const QByteArray loop = Path("loop.jpg");
    ASSERT_EQ(symlink("loop.jpg", loop.constData()), 0);
    // A link to itself gives no date and throws nothing, unlike the dangling link below, which
    // throws MissingFile.
    EXPECT_EQ(ReadCaptureTime(loop, follow), std::nullopt);
    const QByteArray dangling = Path("dangling.jpg");
    ASSERT_EQ(symlink("nowhere.jpg", dangling.constData()), 0);
    EXPECT_THROW(ReadCaptureTime(dangling, follow), platform::MissingFile);
}

TEST_F(Files, VanishedFileStopsAsTheOtherTimesDo)
{
    // The name is never written, so the path does not exist.
    const QByteArray path = Path("gone.jpg");
    try {
        ReadCaptureTime(path);
        // Reached only when nothing is thrown.
        FAIL() << "no error";
    } catch (const platform::MissingFile& e) {
        EXPECT_EQ(e.text(), QStringLiteral("The specified file was not found"));
        EXPECT_EQ(e.path(), path);
    }
}

// What reading `path` throws, as "text|path"; empty when nothing is thrown.
std::string Failure(const QByteArray& path)
{
    // Catches any Error, so each kind of failure comes back as text and path.
    try {
        ReadCaptureTime(path);
    } catch (const Error& e) {
        return e.text().toStdString() + "|" + e.path().toStdString();
    }
    // The empty string means nothing was thrown, and it never equals an expected "text|path".
    return {};
}

TEST_F(Files, UnreadableFileStopsWithItsError)
{
    const QByteArray path = Write("locked.jpg", Jpeg({kDate}));
    // Mode 0 refuses reading to everyone except root.
    ASSERT_EQ(chmod(path.constData(), 0), 0);
    const std::string expected = "Permission denied|" + path.toStdString();
    // A process that is not root sees the refusal directly.
    if (geteuid() != 0) {
        EXPECT_EQ(Failure(path), expected);
        return;
    }
    // Root reads every file: a child that has become another user tries instead.
    const pid_t child = fork();
    // The child runs the read under a changed identity; the parent only waits for its result.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because once the user id is no longer root, setgid would be
        // refused. If either call fails, the child reports failure.
        const bool asNobody = setgid(65534) == 0 && setuid(65534) == 0;
        // _exit ends the child without the parent's exit handlers or gtest's teardown running
        // twice. The exit status 0 or 1 is the only result the parent sees.
        _exit(asNobody && Failure(path) == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Passes only when the child exited normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The file is read some kilobytes at a time: a picture whose segment headers, directories and
// date lie across the edge between two such reads, at every byte around it, reads the same. A
// filler segment before the Exif block moves it there.
TEST_F(Files, MetadataAcrossTheEdgeOfARead)
{
    // Sub-seconds "5" add 500 ms, which the expected time below carries.
    const QByteArray jpeg = Jpeg({kDate, "5"});
    // From the Exif segment's marker to the end of its last date, each byte comes to lie on
    // either side of the edge.
    const qsizetype last = jpeg.lastIndexOf(kDate.c_str()) + qsizetype(kDate.size());
    // last counts from the start of the file, so last - 2 is the span from the Exif marker, right
    // after SOI, to the end of the date.
    ASSERT_GT(last, 2);
    // at is where the Exif marker lands. At the lowest at, at + (last - 2) = 16383, so the whole
    // span sits just before the 16 KiB edge. At the highest, 16385, the marker starts one byte
    // past it. If last were 202, at would run from 16183 to 16385.
    for (qsizetype at = 16 * 1024 - (last - 2) - 1; at <= 16 * 1024 + 1; ++at) {
        // At at = 16183 the filler holds 16177 zero bytes, and the Exif marker lands at 2 + 4 +
        // 16177 = 16183.
        const qsizetype filler = at - 2 - 4;  // after SOI, without the filler's marker and length
        QByteArray bytes = jpeg.first(2);
        bytes += char(0xFF);
        // 0xFF 0xE2 opens an APP2 segment, which serves only as filler.
        bytes += char(0xE2);
        // A JPEG segment length counts its own two bytes, hence filler + 2, written big-endian.
        bytes += char((filler + 2) >> 8);
        bytes += char((filler + 2) & 0xFF);
        bytes += QByteArray(filler, '\0');
        // The original file after its SOI, Exif segment first.
        bytes += jpeg.sliced(2);
        ASSERT_EQ(ReadCaptureTime(Write("edge.jpg", bytes)),
                  At(kAsTaken, 2019, 12, 31, 23, 59, 58, 500))
            << "Exif segment at " << at;
    }
}

TEST_F(Files, ThreadsReadAtOnce)
{
    // The original date with sub-seconds "5" beats the XMP date, giving .500. The film gives
    // kFilmed.
    const QByteArray jpeg = Write("a.jpg", Jpeg({kDate, "5", "", "", "", "", kXmpCreate}));
    const QByteArray film = Write("b.mp4", Film("mp42", kFilmTime, 0));
    std::vector<std::future<bool>> readers;
    for (int t = 0; t < 4; ++t) {
        // Four tasks share both paths by reference. Every future is waited on before the test
        // returns, so the paths outlive the tasks.
        readers.push_back(std::async(std::launch::async, [&] {
            bool same = true;
            for (int i = 0; i < 50; ++i) {
                // Once a read differs, && skips the task's remaining reads, and the task reports
                // false.
                same = same &&
                       ReadCaptureTime(jpeg) == At(kAsTaken, 2019, 12, 31, 23, 59, 58, 500) &&
                       ReadCaptureTime(film) == kFilmed;
            }
            return same;
        }));
    }
    for (auto& reader : readers)
        EXPECT_TRUE(reader.get());
}

}  // namespace
