// Splits by the date a picture or film was taken, over folders of pictures and films made here:
// each family in the folder of its capture date, films' UTC dates on the run's local clock, the
// modification time for every file without a capture date, and vanished and unreadable files as
// the other date kinds treat them.

#include "core/error.h"
#include "split/engine.h"
#include "split/plantext.h"

#include "case_names.h"
#include "media/fixtures.h"
#include "platform/files_testing.h"
#include "split/split_testing.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace filetest;
using namespace mediatest;

// Seconds from 1904-01-01 (films' epoch) and from 2001-01-01 (Matroska's) to 1970-01-01.
constexpr quint64 kFilmEpoch = 2082844800ULL;
constexpr qint64 kMatroskaEpoch = 978307200LL;

// The modification time every fixture gets: 2001-02-03 04:05 UTC, which is 2001-02-03 on every
// clock the tests set.
constexpr time_t kModified = 981173100;

// An XMP description of the picture, with `inside` after its about attribute.
QByteArray Description(const QByteArray& inside)
{
    return "<rdf:Description rdf:about=\"\" " + inside;
}

// Runs the tests on the clock of `zone`, and puts the clock back after them.
class ZoneClock {
public:
    explicit ZoneClock(const char* zone)
    {
        if (const char* was = std::getenv("TZ"))
            was_ = was;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneClock()
    {
        if (was_)
            setenv("TZ", was_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneClock(const ZoneClock&) = delete;
    ZoneClock& operator=(const ZoneClock&) = delete;

private:
    std::optional<std::string> was_;
};

// Every file under `root` as "folder/name" (relative), sorted.
std::map<Path, Path> PlacedUnder(const Path& root)
{
    std::map<Path, Path> placed;
    for (const Path& folder : Entries(root)) {
        for (const Path& name : Entries(root + '/' + folder))
            placed[name] = folder;
    }
    return placed;
}

// What a dry run told at its end.
struct SummaryKeeper final : SplitObserver {
    void Summary(const PlanSummary& s) override { summary = s; }
    void ReadingCaptureDates(qint64 read, qint64 files) override
    {
        reading.emplace_back(read, files);
        if (onReading)
            onReading();
    }
    void Started(qint64) override
    {
        if (onStarted)
            onStarted();
    }
    void Placed(const QByteArray&, const QByteArray&, qint64) override { ++placed; }
    std::optional<PlanSummary> summary;
    std::function<void()> onStarted;
    std::function<void()> onReading;
    int placed = 0;
    std::vector<std::pair<qint64, qint64>> reading;  // read, of files
};

class TakenSplit : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakePath(source_)); }

    void Put(const Path& name, const QByteArray& bytes)
    {
        WriteFile(source_ + '/' + name, bytes);
        SetTimes(source_ + '/' + name, kModified, 0, kModified, 0);
    }

    SplitRequest Request(const char* format, bool dryRun = false,
                         PlacementMode mode = PlacementMode::Copy) const
    {
        SplitRequest settings;
        settings.dateKind = DateKind::Taken;
        settings.dateFormat = QString::fromLatin1(format);
        settings.dryRun = dryRun;
        settings.mode = mode;
        return RequestOf(SplitType::ByDate, source_, destination_, 0, settings);
    }

    TempDir dir_;
    const Path source_ = dir_.path() + "/source";
    const Path destination_ = dir_.path() + "/dest";
};

struct FamilyCase {
    const char* name;
    std::function<QByteArray()> make;
    const char* folder;  // on the clock of Europe/Berlin
};

// One file of each family (each of a stem of its own: files sharing one are a shot, which goes
// by its picture); a film's UTC time of 2020-06-07 22:30 is 2020-06-08 on Berlin's clock
// (summer time, UTC+2), which a conversion left out would miss by a day.
const FamilyCase kFamilies[] = {
    {"photo.jpg", [] { return Jpeg({"2019:12:31 23:59:58"}); }, "2019-12-31"},
    {"xmp-only.png", [] { return Png({.xmpCreated = "2018-07-01T10:00:00+09:00"}); }, "2018-07-01"},
    {"picture.webp", [] { return WebP({"2017:03:04 05:06:07"}); }, "2017-03-04"},
    {"scan.tif", [] { return TiffWithDate("2016:01:02 03:04:05"); }, "2016-01-02"},
    {"canon.cr2", [] { return Cr2("2015:05:06 07:08:09"); }, "2015-05-06"},
    {"olympus.orf", [] { return Orf("2015:05:07 07:08:09"); }, "2015-05-07"},
    {"phone.heic", [] { return Heif("heic", "2014:08:09 10:11:12"); }, "2014-08-09"},
    {"pixel.mp4", [] { return Film("mp42", kFilmEpoch + 1591569000ULL, 0); }, "2020-06-08"},
    {"camera.mov", [] { return Film("qt  ", 0, kFilmEpoch + 1591569000ULL); }, "2020-06-08"},
    {"screen.mkv",
     [] { return Matroska("matroska", (1591569000LL - kMatroskaEpoch) * 1000000000LL); },
     "2020-06-08"},
    {"old.avi", [] { return Avi("Mon Mar 09 16:52:51 2008\n"); }, "2008-03-09"},
    // The tags that win over the next: the original over the digitized time, EXIF over XMP.
    {"both.jpg",
     [] { return Jpeg({.original = "2013:01:01 00:00:00", .digitized = "2012:01:01 00:00:00"}); },
     "2013-01-01"},
    {"exif-over-xmp.jpg",
     [] { return Jpeg({.digitized = "2012:02:02 00:00:00", .xmpOriginal = "2011-01-01"}); },
     "2012-02-02"},
    // A time zone of its own (OffsetTimeOriginal's kind) leaves an XMP clock time as it is.
    {"zone.png", [] { return Png({.xmpOriginal = "2010-10-10T23:30:00-05:00"}); }, "2010-10-10"},
    // Without a usable capture date: the modification time.
    {"notes.txt", [] { return QByteArray("no pictures here\n"); }, "2001-02-03"},
    {"empty.jpg", [] { return QByteArray(); }, "2001-02-03"},
    {"zero.jpg", [] { return Jpeg({"0000:00:00 00:00:00"}); }, "2001-02-03"},
    {"blank.jpg", [] { return Jpeg({"    :  :     :  :  "}); }, "2001-02-03"},
    {"truncated.jpg",
     [] {
         const QByteArray jpeg = Jpeg({"2019:12:31 23:59:58"});
         return jpeg.left(jpeg.indexOf("Exif") + 20);
     },
     "2001-02-03"},
    {"huge-box.mp4",
     [] {
         QByteArray film = Film("mp42", kFilmEpoch + 1591569000ULL, 0);
         const qsizetype moov = film.indexOf("moov") - 4;
         film[moov] = char(0x7F);  // a movie box far larger than the file
         return film;
     },
     "2001-02-03"},
    {"magic-only.tif", [] { return QByteArray("II*\0", 4); }, "2001-02-03"},
};
constexpr int kWithoutCaptureDate = 7;

TEST_F(TakenSplit, PutsEachFamilyInTheFolderOfItsCaptureDateAndTheRestByModification)
{
    const ZoneClock berlin("Europe/Berlin");
    std::map<Path, Path> expected;
    for (const FamilyCase& c : kFamilies) {
        Put(c.name, c.make());
        expected[c.name] = c.folder;
    }

    SummaryKeeper dry;
    SplitFolder(Request("yyyy-mm-dd", true), &dry);
    ASSERT_TRUE(dry.summary);
    EXPECT_EQ(dry.summary->files, qint64(std::size(kFamilies)));
    const qint64 dated = qint64(std::size(kFamilies)) - kWithoutCaptureDate;
    EXPECT_EQ(dry.summary->takenFrom, (PlanSummary::TakenFrom{dated, 0, 0, kWithoutCaptureDate}));
    EXPECT_FALSE(Exists(destination_));

    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SCOPED_TRACE(mode == PlacementMode::Copy ? "copy" : "move");
        SplitFolder(Request("yyyy-mm-dd", false, mode));
        EXPECT_EQ(PlacedUnder(destination_), expected);
        RemoveTree(destination_);
        if (mode == PlacementMode::Copy)
            continue;
        EXPECT_EQ(Entries(source_), QByteArrayList());
    }
}

// A film's UTC time on Berlin's clock on the nights the clock changes (the last Sundays of March
// and October 2024, at 01:00 UTC); a picture's time as taken stands even where that clock time
// never was in Berlin.
TEST_F(TakenSplit, FilmsTakeTheRunsClockAcrossDaylightSavingChanges)
{
    const ZoneClock berlin("Europe/Berlin");
    const auto film = [](const char* utc) {
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate);
        return Film("mp42", kFilmEpoch + quint64(at.toSecsSinceEpoch()), 0);
    };
    const std::map<Path, Path> expected = {
        {"a.mp4", "2024-03-31 00.30"},  // 2024-03-30 23:30 UTC, winter time: the next day
        {"b.mp4", "2024-03-31 01.30"},  // 00:30 UTC, still winter time
        {"c.mp4", "2024-03-31 03.30"},  // 01:30 UTC, summer time
        {"d.mp4", "2024-10-27 02.30"},  // 00:30 UTC, still summer time
        {"e.mp4", "2024-10-27 02.30"},  // 01:30 UTC, winter time again: the same clock time
        {"f.jpg", "2024-03-31 02.30"},  // as taken: the hour Berlin skipped
    };
    Put("a.mp4", film("2024-03-30T23:30:00Z"));
    Put("b.mp4", film("2024-03-31T00:30:00Z"));
    Put("c.mp4", film("2024-03-31T01:30:00Z"));
    Put("d.mp4", film("2024-10-27T00:30:00Z"));
    Put("e.mp4", film("2024-10-27T01:30:00Z"));
    Put("f.jpg", Jpeg({"2024:03:31 02:30:00"}));
    SplitFolder(Request("yyyy-mm-dd hh.nn"));
    EXPECT_EQ(PlacedUnder(destination_), expected);
}

TEST_F(TakenSplit, TheDryRunSummarySaysWhereTheFilesTookTheirDates)
{
    PlanSummary summary;
    summary.files = 1204;
    summary.bytes = 1;
    summary.newFolders = 1;
    summary.freeBytes = 2048;
    const QString first = QStringLiteral(
        "1,204 files, 1 byte in 1 folder (1 new, 0 existing); 2.0 KB free on the destination");
    EXPECT_EQ(SummaryText(summary), first);
    summary.takenFrom = {1180, 12, 9, 3};
    const QString taken = QStringLiteral(
        "\n1,180 by their metadata, 12 by their Takeout data, 9 "
        "by their names, 3 by their modification time");
    EXPECT_EQ(SummaryText(summary), first + taken);
    summary.shots = 1;
    summary.shotFiles = 3;
    EXPECT_EQ(SummaryText(summary),
              first + taken + QStringLiteral("\n1 shot kept together (3 files)"));
    summary.shots = 1204;
    summary.shotFiles = 3611;
    EXPECT_EQ(SummaryText(summary),
              first + taken + QStringLiteral("\n1,204 shots kept together (3,611 files)"));
}

// A phone's photo and its film of the same moment, 20:00 in New York on 2024-03-30: the film's
// header says 2024-03-31 00:00 UTC, its own metadata 20:00 with New York's offset. Both go to the
// photo's day on every run's clock; a film without its own time still takes the run's clock.
TEST_F(TakenSplit, APhonesPhotoAndFilmShareTheirDayInEveryZone)
{
    const QStringList ffmpeg = {
        QStringLiteral("-v"),        QStringLiteral("error"),
        QStringLiteral("-f"),        QStringLiteral("lavfi"),
        QStringLiteral("-i"),        QStringLiteral("color=c=black:s=16x16:d=0.1"),
        QStringLiteral("-c:v"),      QStringLiteral("mpeg4"),
        QStringLiteral("-metadata"), QStringLiteral("creation_time=2024-03-31T00:00:00Z")};
    Put("photo.jpg", Jpeg({"2024:03:30 20:00:00"}));
    Put("film.mov",
        MadeBy(QStringLiteral("ffmpeg"),
               ffmpeg + QStringList{QStringLiteral("-metadata"),
                                    QStringLiteral("com.apple.quicktime.creationdate=2024-03-30T"
                                                   "20:00:00-0400"),
                                    QStringLiteral("-movflags"),
                                    QStringLiteral("use_metadata_tags"), QStringLiteral("a.mov")},
               QStringLiteral("a.mov")));
    Put("header-only.mov",
        MadeBy(QStringLiteral("ffmpeg"), ffmpeg + QStringList{QStringLiteral("a.mov")},
               QStringLiteral("a.mov")));
    for (const auto& [zone, headerOnly] :
         {std::pair("Europe/Berlin", "2024-03-31"), std::pair("UTC", "2024-03-31"),
          std::pair("America/New_York", "2024-03-30")}) {
        SCOPED_TRACE(zone);
        const ZoneClock clock(zone);
        SplitFolder(Request("yyyy-mm-dd"));
        EXPECT_EQ(PlacedUnder(destination_), (std::map<Path, Path>{{"film.mov", "2024-03-30"},
                                                                   {"header-only.mov", headerOnly},
                                                                   {"photo.jpg", "2024-03-30"}}));
        RemoveTree(destination_);
    }
}

// Old photographs, scanned with the date they were taken, go to their years; a date before the
// first photograph is a broken clock's, and the modification time stands in.
TEST_F(TakenSplit, OldPhotographsKeepTheirYears)
{
    const ZoneClock utc("UTC");
    Put("1895.jpg", Jpeg({"1895:06:01 12:00:00"}));
    Put("1826.tif", TiffWithDate("1826:01:01 00:00:00"));
    Put("1825.jpg", Jpeg({"1825:12:31 23:59:59"}));
    SplitFolder(Request("yyyy-mm-dd ddd"));
    EXPECT_EQ(PlacedUnder(destination_), (std::map<Path, Path>{{"1825.jpg", "2001-02-03 Sat"},
                                                               {"1826.tif", "1826-01-01 Sun"},
                                                               {"1895.jpg", "1895-06-01 Sat"}}));
}

// A copy copies what a link leads to: the link to a photo goes to the photo's day. A move takes
// the link itself, which has no capture date: its own modification time stands in.
TEST_F(TakenSplit, ACopyDatesALinkByThePhotoItLeadsTo)
{
    const ZoneClock utc("UTC");
    const Path photo = dir_.path() + "/photo.jpg";
    WriteFile(photo, Jpeg({"2019:05:06 07:08:09"}));
    MakeLink(photo, source_ + "/link.jpg");
    const struct timespec linkTimes[2] = {{kModified, 0}, {kModified, 0}};
    ASSERT_EQ(
        utimensat(AT_FDCWD, (source_ + "/link.jpg").constData(), linkTimes, AT_SYMLINK_NOFOLLOW),
        0);

    SummaryKeeper dry;
    SplitFolder(Request("yyyy-mm-dd", true), &dry);
    ASSERT_TRUE(dry.summary);
    EXPECT_EQ(dry.summary->takenFrom.metadata, 1);
    SplitFolder(Request("yyyy-mm-dd", false), nullptr);
    const struct stat copied = StatOf(destination_ + "/2019-05-06/link.jpg");
    EXPECT_TRUE(S_ISREG(copied.st_mode));
    RemoveTree(destination_);

    SplitFolder(Request("yyyy-mm-dd", false, PlacementMode::Move));
    struct stat moved {};
    ASSERT_EQ(lstat((destination_ + "/2001-02-03/link.jpg").constData(), &moved), 0);
    EXPECT_TRUE(S_ISLNK(moved.st_mode));
}

// A photographer's folder: RAW+JPEG with the sidecars of raw developers, a Live Photo with its
// edits and edited copy, a film with its thumbnail, a picture with its Takeout data, and orphans.
// Every file of a shot goes to the folder of its picture (else its film) in every zone, also
// where the raw, the film or the edited copy would give another day; an orphan goes by its own
// date (an XMP sidecar's own date, read like a picture's). The dry run plans what the run does,
// and counts the shots.
TEST_F(TakenSplit, EverySidecarGoesWithItsMainFileInEveryZone)
{
    const auto utcFilm = [](const char* utc) {
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate);
        return Film("qt  ", kFilmEpoch + quint64(at.toSecsSinceEpoch()), 0);
    };
    const QByteArray noDate = XmpPacket("");
    Put("IMG_0001.CR2", Cr2("2024:03:30 23:30:00"));
    Put("IMG_0001.CR2.xmp", XmpPacket(Description("xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                                                  "xmp:CreateDate=\"2020-01-01T00:00:00\"/>")));
    Put("IMG_0001.CR2.pp3", "[Version]\nAppVersion=5.9\n");
    Put("IMG_0001.JPG", Jpeg({"2024:03:31 00:10:00"}));
    Put("img_0001.xmp", noDate);
    Put("IMG_0002.AAE", "<plist/>");
    Put("IMG_0002.HEIC", Heif("heic", "2024:06:30 23:59:59"));
    Put("IMG_0002.MOV", utcFilm("2024-07-01T03:00:10Z"));
    Put("IMG_E0002.HEIC", Heif("heic", "2024:07:01 00:00:05"));
    Put("IMG_O0002.AAE", "<plist/>");
    Put("MVI_0003.MOV", utcFilm("2024-01-01T02:00:00Z"));
    Put("MVI_0003.THM", Jpeg({"2023:06:06 06:06:06"}));
    Put("pic.jpg", "metadata lost");
    Put("pic.jpg.json", R"({"title": "pic.jpg", "photoTakenTime": {"timestamp": "1704070800"}})");
    Put("orphan.xmp", XmpPacket(Description("xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
                                            "exif:DateTimeOriginal=\"2019-05-05T10:00:00\"/>")));
    Put("IMG_0009.CR2.xmp", noDate);
    Put("lonely.AAE", "<plist/>");

    // The zone, the day of 2024-01-01 01:00 UTC and of the modification time (2001-02-03 04:05
    // UTC) on its clock.
    for (const auto& [zone, newYear, modified] :
         {std::tuple("UTC", "2024-01-01", "2001-02-03"),
          std::tuple("Europe/Berlin", "2024-01-01", "2001-02-03"),
          std::tuple("America/New_York", "2023-12-31", "2001-02-02"),
          std::tuple("Asia/Tokyo", "2024-01-01", "2001-02-03"),
          std::tuple("Pacific/Honolulu", "2023-12-31", "2001-02-02")}) {
        SCOPED_TRACE(zone);
        const ZoneClock clock(zone);
        const std::map<Path, Path> expected = {
            {"IMG_0001.CR2", "2024-03-31"},
            {"IMG_0001.CR2.pp3", "2024-03-31"},
            {"IMG_0001.CR2.xmp", "2024-03-31"},
            {"IMG_0001.JPG", "2024-03-31"},
            {"img_0001.xmp", "2024-03-31"},
            {"IMG_0002.AAE", "2024-06-30"},
            {"IMG_0002.HEIC", "2024-06-30"},
            {"IMG_0002.MOV", "2024-06-30"},
            {"IMG_E0002.HEIC", "2024-06-30"},
            {"IMG_O0002.AAE", "2024-06-30"},
            {"MVI_0003.MOV", newYear},
            {"MVI_0003.THM", newYear},
            {"pic.jpg", newYear},
            {"pic.jpg.json", newYear},
            {"orphan.xmp", "2019-05-05"},
            {"IMG_0009.CR2.xmp", modified},
            {"lonely.AAE", modified},
        };
        SummaryKeeper dry;
        SplitFolder(Request("yyyy-mm-dd", true), &dry);
        ASSERT_TRUE(dry.summary);
        EXPECT_EQ(dry.summary->shots, 4);
        EXPECT_EQ(dry.summary->shotFiles, 14);
        for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
            SCOPED_TRACE(mode == PlacementMode::Copy ? "copy" : "move");
            SplitFolder(Request("yyyy-mm-dd", false, mode));
            EXPECT_EQ(PlacedUnder(destination_), expected);
            if (mode == PlacementMode::Move) {
                for (const auto& [name, folder] : expected)
                    ASSERT_EQ(rename((destination_ + '/' + folder + '/' + name).constData(),
                                     (source_ + '/' + name).constData()),
                              0);
            }
            RemoveTree(destination_);
        }
    }
}

// After a file's own metadata, its Takeout data (on the run's clock), then a date in its name,
// then its modification time; the dry run counts each. The Takeout data go with their pictures.
TEST_F(TakenSplit, TakeoutDataAndNamesBeforeTheModificationTime)
{
    const ZoneClock berlin("Europe/Berlin");
    // 2024-03-30 23:30 UTC: 2024-03-31 00:30 in Berlin.
    const auto json = [](const char* title) {
        return QByteArray(R"({"title": ")") + title +
               R"(", "photoTakenTime": {"timestamp": "1711841400"}})";
    };
    Put("dated.jpg", Jpeg({"2019:12:31 23:59:58"}));
    Put("dated.jpg.json", json("dated.jpg"));
    Put("exported.jpg", "metadata lost");
    Put("exported.jpg.supplemental-metadata.json", json("exported.jpg"));
    Put("IMG_20240101_120000.jpg", "metadata lost");
    Put("IMG_20240101_120000.jpg.json", json("IMG_20240101_120000.jpg"));
    Put("VID_20220202_120000.mp4", "metadata lost");
    Put("PXL_20240330_233000000.jpg", "metadata lost");
    Put("DSC_1234.jpg", "metadata lost");
    const std::map<Path, Path> expected = {
        {"dated.jpg", "2019-12-31"},
        {"dated.jpg.json", "2019-12-31"},
        {"exported.jpg", "2024-03-31"},
        {"exported.jpg.supplemental-metadata.json", "2024-03-31"},
        {"IMG_20240101_120000.jpg", "2024-03-31"},
        {"IMG_20240101_120000.jpg.json", "2024-03-31"},
        {"VID_20220202_120000.mp4", "2022-02-02"},
        {"PXL_20240330_233000000.jpg", "2024-03-31"},
        {"DSC_1234.jpg", "2001-02-03"},
    };

    SummaryKeeper dry;
    SplitFolder(Request("yyyy-mm-dd", true), &dry);
    ASSERT_TRUE(dry.summary);
    EXPECT_EQ(dry.summary->takenFrom, (PlanSummary::TakenFrom{2, 4, 2, 1}));
    SplitFolder(Request("yyyy-mm-dd"));
    EXPECT_EQ(PlacedUnder(destination_), expected);
}

// The reading of the capture dates, before the first placement, tells how far it is: from none
// read on, never backwards, to all of them. A stop during the reading ends it at once: nothing is
// placed, and the run ends with the stop.
TEST_F(TakenSplit, TheReadingOfCaptureDatesTellsItsProgressAndStopsAtOnce)
{
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i)
        Put("p" + Path::number(i) + ".jpg", Jpeg({"2019:01:01 10:00:00"}));
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry" : "real");
        SummaryKeeper observer;
        SplitFolder(Request("yyyy-mm-dd", dryRun), &observer);
        ASSERT_GE(observer.reading.size(), 2U);
        EXPECT_EQ(observer.reading.front(), std::make_pair(qint64(0), qint64(kFiles)));
        EXPECT_EQ(observer.reading.back(), std::make_pair(qint64(kFiles), qint64(kFiles)));
        for (size_t i = 1; i < observer.reading.size(); ++i) {
            EXPECT_LE(observer.reading[i - 1].first, observer.reading[i].first);
            EXPECT_EQ(observer.reading[i].second, kFiles);
        }
        EXPECT_EQ(observer.placed, kFiles);
        RemoveTree(destination_);

        std::stop_source stop;
        SummaryKeeper stopped;
        stopped.onReading = [&] { stop.request_stop(); };
        EXPECT_EQ(ErrorAndPathOf([&] {
                      SplitFolder(Request("yyyy-mm-dd", dryRun), &stopped, nullptr,
                                  stop.get_token());
                  }),
                  QStringLiteral("The split was stopped."));
        // Each reader ends before its next file: the one that told of the start reads none.
        EXPECT_EQ(stopped.reading.size(), 1U);
        EXPECT_EQ(stopped.placed, 0);
        EXPECT_FALSE(Exists(destination_));
    }
}

// A file gone after the listing is passed over, as by the other date kinds; one that cannot be
// read stops the run at that file with the system's text, after the files before it.
TEST_F(TakenSplit, AVanishedFileIsSkippedAndAnUnreadableOneStopsTheRun)
{
    const ZoneClock utc("UTC");
    Put("a.jpg", Jpeg({"2019:01:01 10:00:00"}));
    Put("b.jpg", Jpeg({"2019:01:02 10:00:00"}));
    Put("c.jpg", Jpeg({"2019:01:03 10:00:00"}));
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry" : "real");
        SummaryKeeper observer;
        observer.onStarted = [&] { unlink((source_ + "/b.jpg").constData()); };
        EXPECT_EQ(ErrorAndPathOf([&] { SplitFolder(Request("yyyy-mm-dd", dryRun), &observer); }),
                  QString());
        EXPECT_EQ(observer.placed, 2);
        Put("b.jpg", Jpeg({"2019:01:02 10:00:00"}));
    }
    EXPECT_EQ(PlacedUnder(destination_),
              (std::map<Path, Path>{{"a.jpg", "2019-01-01"}, {"c.jpg", "2019-01-03"}}));
    RemoveTree(destination_);

    // Root reads every file: the run goes as another user, for whom b cannot be opened.
    ASSERT_EQ(chmod(dir_.path().constData(), 0777), 0);
    ASSERT_EQ(chmod(source_.constData(), 0777), 0);
    ASSERT_EQ(chmod((source_ + "/b.jpg").constData(), 0), 0);
    const QString outcome = AsUnprivileged([&] {
        SummaryKeeper observer;
        const QString error =
            ErrorAndPathOf([&] { SplitFolder(Request("yyyy-mm-dd"), &observer); });
        return error + QStringLiteral(" | placed ") + QString::number(observer.placed);
    });
    EXPECT_EQ(outcome, QStringLiteral("Permission denied @ ") + ShownPath(source_ + "/b.jpg") +
                           QStringLiteral(" | placed 1"));
}

}  // namespace
