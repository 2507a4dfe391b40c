// The sources of a date taken after a file's own metadata: its Takeout data, found by name in
// the folder's listing, and the dates that cameras and phones write into names.

#include "fixtures.h"
#include "media/namedate.h"
#include "media/takendate.h"
#include "media/takeout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "case_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using media::CaptureTime;
using namespace mediatest;

// Dates from cameras' names are on the AsTaken clock.
constexpr auto kAsTaken = CaptureTime::Clock::AsTaken;
// Takeout timestamps and names starting "PXL_" give times on the UTC clock.
constexpr auto kUtc = CaptureTime::Clock::Utc;

// The defaults let date-only cases leave out the time. For example, At(kAsTaken, 2024, 3, 31) is
// midnight of that day.
CaptureTime At(CaptureTime::Clock clock, int year, int month, int day, int hour = 0, int minute = 0,
               int second = 0, int millisecond = 0)
{
    return CaptureTime{clock, year, month, day, hour, minute, second, millisecond};
}

// ---- Dates in names ----

struct NameCase {
    const char* label;
    const char* name;
    // nullopt when the name must not yield a date.
    std::optional<CaptureTime> expected;
};

class NameDates : public testing::TestWithParam<NameCase> {};

TEST_P(NameDates, OnlyWholeRealDates)
{
    // DateInName is given the bare file name and nothing else.
    EXPECT_EQ(media::DateInName(GetParam().name), GetParam().expected);
}

// A time of nine digits after "PXL_" carries milliseconds: 003000123 is 00:30:00.123 UTC. The
// ".MP" suffix changes nothing. A name ending "-WA" plus digits yields only the day, at midnight,
// and reads as none without those digits. The dashed uploads form needs exactly three two-digit
// time parts. The following read as none: a counter, a year alone, a date without a time, 31
// February, hour 25, the year 1800, a nine-digit date run and a seven-digit time. Digits elsewhere
// in the name and suffixes like "~2" or "_BURST001" do not stop a match.
INSTANTIATE_TEST_SUITE_P(
    All, NameDates,
    testing::Values(
        NameCase{"Camera", "IMG_20240331_003000.jpg", At(kAsTaken, 2024, 3, 31, 0, 30, 0)},
        NameCase{"Film", "VID_20240331_003000.mp4", At(kAsTaken, 2024, 3, 31, 0, 30, 0)},
        NameCase{"PixelInUtc", "PXL_20240331_003000123.jpg", At(kUtc, 2024, 3, 31, 0, 30, 0, 123)},
        NameCase{"PixelMotion", "PXL_20240331_003000123.MP.jpg",
                 At(kUtc, 2024, 3, 31, 0, 30, 0, 123)},
        NameCase{"DigitsOnly", "20240331_003000.jpg", At(kAsTaken, 2024, 3, 31, 0, 30, 0)},
        NameCase{"Messenger", "IMG-20240331-WA0001.jpg", At(kAsTaken, 2024, 3, 31)},
        NameCase{"Screenshot", "Screenshot_20240331-003000.png",
                 At(kAsTaken, 2024, 3, 31, 0, 30, 0)},
        NameCase{"Uploads", "2024-03-31 00.30.00.jpg", At(kAsTaken, 2024, 3, 31, 0, 30, 0)},
        NameCase{"AfterOtherDigits", "trip 2 IMG_20240331_003000~2.jpg",
                 At(kAsTaken, 2024, 3, 31, 0, 30, 0)},
        NameCase{"BurstSuffix", "IMG_20240331_003000_BURST001.jpg",
                 At(kAsTaken, 2024, 3, 31, 0, 30, 0)},
        NameCase{"CameraCounter", "DSC_1234.JPG", std::nullopt},
        NameCase{"YearAlone", "report-2024.pdf", std::nullopt},
        NameCase{"DateWithoutTime", "20240331.jpg", std::nullopt},
        NameCase{"NoDay", "IMG_20240231_003000.jpg", std::nullopt},
        NameCase{"NoHour", "IMG_20240331_253000.jpg", std::nullopt},
        NameCase{"TooEarly", "IMG_18000101_003000.jpg", std::nullopt},
        NameCase{"LongerNumber", "IMG_120240331_003000.jpg", std::nullopt},
        NameCase{"TimeTooLong", "IMG_20240331_0030001.jpg", std::nullopt},
        NameCase{"MessengerWithoutNumber", "IMG-20240331-WA.jpg", std::nullopt},
        NameCase{"UploadsCut", "2024-03-31 00.30.jpg", std::nullopt},
        NameCase{"UploadsMoreDigits", "2024-03-31 00.30.001.jpg", std::nullopt},
        NameCase{"Empty", "", std::nullopt}),
    ByLabel());

// ---- Takeout JSON ----

struct JsonCase {
    const char* label;
    const char* json;
    std::optional<CaptureTime> expected;
};

class TakeoutJson : public testing::TestWithParam<JsonCase> {};

TEST_P(TakeoutJson, PhotoTakenTimeInUtc)
{
    const auto entry = media::ParseTakeout(QByteArray(GetParam().json));
    // A failed parse and a parsed entry without a taken time both compare as nullopt, so these
    // cases do not tell the two apart.
    EXPECT_EQ(entry ? entry->taken : std::nullopt, GetParam().expected);
}

// Only photoTakenTime counts, and creationTime is ignored. 1711841400 reads as 2024-03-30 23:30:00
// UTC, -2208988800 as 1900-01-01 and "0" as the epoch. The timestamp must be a string of decimal
// digits with an optional minus sign, so a number value, an exponent and an empty string read as
// none. The 20-digit value exceeds a signed 64-bit integer. A missing brace, trailing text, a
// top-level array and bytes that are not UTF-8 also give none.
INSTANTIATE_TEST_SUITE_P(
    All, TakeoutJson,
    testing::Values(
        JsonCase{"AsExported",
                 R"({"title": "IMG_1.jpg", "creationTime": {"timestamp": "1800000000"},
                     "photoTakenTime": {"timestamp": "1711841400", "formatted": "x"}})",
                 At(kUtc, 2024, 3, 30, 23, 30, 0)},
        JsonCase{"BeforeEpoch", R"({"photoTakenTime": {"timestamp": "-2208988800"}})",
                 At(kUtc, 1900, 1, 1)},
        JsonCase{"OnlyCreationTime", R"({"creationTime": {"timestamp": "1711841400"}})",
                 std::nullopt},
        JsonCase{"Number", R"({"photoTakenTime": {"timestamp": 1711841400}})", std::nullopt},
        JsonCase{"NotDigits", R"({"photoTakenTime": {"timestamp": "17118414e0"}})", std::nullopt},
        JsonCase{"Empty", R"({"photoTakenTime": {"timestamp": ""}})", std::nullopt},
        JsonCase{"Huge", R"({"photoTakenTime": {"timestamp": "99999999999999999999"}})",
                 std::nullopt},
        JsonCase{"Zero", R"({"photoTakenTime": {"timestamp": "0"}})", At(kUtc, 1970, 1, 1)},
        JsonCase{"CutShort", R"({"photoTakenTime": {"timestamp": "1711841400"})", std::nullopt},
        JsonCase{"Trailing", R"({"photoTakenTime": {"timestamp": "1711841400"}} x)", std::nullopt},
        JsonCase{"Array", R"([{"photoTakenTime": {"timestamp": "1711841400"}}])", std::nullopt},
        JsonCase{"NotJson", "\xFF\xFE{", std::nullopt}),
    ByLabel());

// The timestamp is valid, but one string value of 1 MiB makes the whole document too large. The
// answer is none.
TEST(TakeoutJsonSize, TooLargeIsNone)
{
    QByteArray json = R"({"photoTakenTime": {"timestamp": "1711841400"}, "x": ")";
    json += QByteArray(1024 * 1024, 'a') + "\"}";
    EXPECT_EQ(media::ParseTakeout(json), std::nullopt);
}

// ---- Which JSON file is whose ----

class TakeoutFolder : public testing::Test {
protected:
    // Writes the bytes under the given name inside the temporary folder, replacing any earlier
    // file.
    void Put(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Builds the smallest companion the tests need: a title and a photoTakenTime. The title is
    // inserted unescaped, so it must contain no quote or backslash.
    static QByteArray Json(const char* title, qint64 seconds)
    {
        return QByteArray(R"({"title": ")") + title + R"(", "photoTakenTime": {"timestamp": ")" +
               QByteArray::number(seconds) + "\"}}";
    }
    // The listing holds bare names, not paths, and skips "." and "..". QDir::System is needed so
    // that the fifo and other special entries appear in it.
    std::vector<QByteArray> Listing() const
    {
        std::vector<QByteArray> names;
        for (const QString& name :
             QDir(dir_.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            names.push_back(QFile::encodeName(name));
        return names;
    }
    std::optional<CaptureTime> TakenOf(const char* name) const
    {
        // A fresh TakeoutFiles is built from the current listing on every call. The folder is
        // given with a trailing '/'.
        const media::TakeoutFiles files(QFile::encodeName(dir_.path()) + '/', Listing());
        return files.TakenOf(name);
    }

    QTemporaryDir dir_;
};

TEST_F(TakeoutFolder, FindsTheCompanionByItsNamesAndCutNamesByTitle)
{
    // 1709251200 is midnight of 2024-03-01 UTC.
    const CaptureTime day1 = At(kUtc, 2024, 3, 1);
    // 1709337600 is 86,400 seconds later, midnight of the next day.
    const CaptureTime day2 = At(kUtc, 2024, 3, 2);
    // The plainest companion: the picture's full name plus ".json".
    Put(QStringLiteral("a.jpg.json"), Json("a.jpg", 1709251200));
    // The export's longer form: ".supplemental-metadata.json" after the picture's name.
    Put(QStringLiteral("b.jpg.supplemental-metadata.json"), Json("b.jpg", 1709251200));
    // The second "c.jpg" of an album: "c(1).jpg", whose data the export names "c.jpg(1).json".
    Put(QStringLiteral("c.jpg(1).json"), Json("c.jpg", 1709337600));
    // Long names cut short, whole file name and suffix; the title says whose they are.
    Put(QStringLiteral("Screenshot_2024-03-01-09-00-00-12_a1b2c3d4e5f6.json"),
        Json("Screenshot_2024-03-01-09-00-00-12_a1b2c3d4e5f6a7b8.png", 1709251200));
    // Here the ".supplemental-metadata" part itself is cut short.
    Put(QStringLiteral("holiday-in-the-mountains-long.jpg.supplemental-met.json"),
        Json("holiday-in-the-mountains-long.jpg", 1709337600));
    // A cut name with another title is another file's.
    Put(QStringLiteral("holiday-in-the-mount.json"), Json("holiday-in-the-mountains.png", 1));
    Put(QStringLiteral("broken.jpg.json"), "{\"photoTakenTime\": {");
    Put(QStringLiteral("no-time.jpg.json"), R"({"title": "no-time.jpg"})");
    // The JSON itself is valid, but 1,048,576 trailing spaces put the file past the size bound.
    Put(QStringLiteral("big.jpg.json"), Json("big.jpg", 1709251200) + QByteArray(1 << 20, ' '));

    EXPECT_EQ(TakenOf("a.jpg"), day1);
    EXPECT_EQ(TakenOf("b.jpg"), day1);
    // "c(1).jpg" takes its date from "c.jpg(1).json", while plain "c.jpg" has no companion of its
    // own.
    EXPECT_EQ(TakenOf("c(1).jpg"), day2);
    EXPECT_EQ(TakenOf("c.jpg"), std::nullopt);
    EXPECT_EQ(TakenOf("Screenshot_2024-03-01-09-00-00-12_a1b2c3d4e5f6a7b8.png"), day1);
    EXPECT_EQ(TakenOf("holiday-in-the-mountains-long.jpg"), day2);
    EXPECT_EQ(TakenOf("holiday-in-the-mountains.jpg"), std::nullopt);
    EXPECT_EQ(TakenOf("broken.jpg"), std::nullopt);
    EXPECT_EQ(TakenOf("no-time.jpg"), std::nullopt);
    EXPECT_EQ(TakenOf("big.jpg"), std::nullopt);
    // A JSON file is not given a companion of its own.
    EXPECT_EQ(TakenOf("a.jpg.json"), std::nullopt);
    EXPECT_EQ(TakenOf("missing.jpg"), std::nullopt);
}

// A companion that is no regular file is never waited for nor followed, and one gone since the
// listing is none.
TEST_F(TakeoutFolder, SpecialAndVanishedCompanions)
{
    const QByteArray folder = QFile::encodeName(dir_.path()) + '/';
    // Opening a fifo for reading could block, so the reader must not try to read it.
    ASSERT_EQ(mkfifo((folder + "fifo.jpg.json").constData(), 0600), 0);
    ASSERT_EQ(mkdir((folder + "dir.jpg.json").constData(), 0700), 0);
    Put(QStringLiteral("target.json"), Json("x", 1709251200));
    // The link's target holds a valid date under the title "x". The link is still not followed.
    ASSERT_EQ(symlink("target.json", (folder + "link.jpg.json").constData()), 0);
    Put(QStringLiteral("gone.jpg.json"), Json("gone.jpg", 1709251200));
    // The listing is taken while "gone.jpg.json" still exists. It is removed only after
    // TakeoutFiles has been built, so the name is listed but the file is absent.
    const media::TakeoutFiles files(folder, Listing());
    ASSERT_EQ(unlink((folder + "gone.jpg.json").constData()), 0);
    for (const char* name : {"fifo.jpg", "dir.jpg", "link.jpg", "gone.jpg"}) {
        // Tags any failure with the picture's name, because all four names share one expectation.
        SCOPED_TRACE(name);
        EXPECT_EQ(files.TakenOf(name), std::nullopt);
    }
}

// The order of the sources: the file's own metadata, its Takeout data, its name.
TEST_F(TakeoutFolder, MetadataThenTakeoutThenName)
{
    // The picture's own metadata dates it to 2019. That wins over both its companion and its name.
    Put(QStringLiteral("IMG_20240331_003000.jpg"), Jpeg({"2019:01:02 03:04:05"}));
    // The companions have empty titles, since each is found by its full name.
    Put(QStringLiteral("IMG_20240331_003000.jpg.json"), Json("", 1709251200));
    // With no readable metadata, the companion's UTC midnight of 2024-03-01 wins over the name's
    // date.
    Put(QStringLiteral("IMG_20240331_003001.jpg"), "no metadata");
    Put(QStringLiteral("IMG_20240331_003001.jpg.json"), Json("", 1709251200));
    // With neither metadata nor companion, the name gives 00:30:02 on the AsTaken clock.
    Put(QStringLiteral("IMG_20240331_003002.jpg"), "no metadata");
    Put(QStringLiteral("notes.txt"), "no date");
    // The listing is taken after every Put, so TakenDates sees all six files.
    const std::vector<QByteArray> names = Listing();
    const media::TakenDates dates(QFile::encodeName(dir_.path()) + '/', names,
                                  platform::Links::AsLinks);
    using media::DateSource;
    // Reduces each result to its time and source. A file with no date passes through as nullopt.
    const auto of = [&](const char* name) -> std::optional<std::pair<CaptureTime, DateSource>> {
        if (const auto date = dates.Of(name))
            return std::pair(date->time, date->source);
        return std::nullopt;
    };
    EXPECT_EQ(of("IMG_20240331_003000.jpg"),
              std::pair(At(kAsTaken, 2019, 1, 2, 3, 4, 5), DateSource::Metadata));
    EXPECT_EQ(of("IMG_20240331_003001.jpg"), std::pair(At(kUtc, 2024, 3, 1), DateSource::Takeout));
    EXPECT_EQ(of("IMG_20240331_003002.jpg"),
              std::pair(At(kAsTaken, 2024, 3, 31, 0, 30, 2), DateSource::Name));
    EXPECT_EQ(of("notes.txt"), std::nullopt);
}

}  // namespace
