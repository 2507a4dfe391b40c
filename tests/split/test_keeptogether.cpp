// A split that keeps shots together: by size a shot weighs as one item, by amount it counts as its
// files and is never parted, by a file date it goes by its main picture's date. A name taken by
// any of its files stops the run, and its dry run, before the shot; the dry run plans what the run
// does.

#include "split/engine.h"
#include "split/plantext.h"

#include "case_names.h"
#include "platform/files_testing.h"
#include "split/split_testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace filetest;

using Placed = std::map<Path, Path>;  // name -> folder (relative to the destination)

// Every file under `root` by name, with its folder.
Placed PlacedUnder(const Path& root)
{
    Placed placed;
    for (const Path& folder : Entries(root)) {
        for (const Path& name : Entries(root + '/' + folder))
            placed[name] = folder;
    }
    return placed;
}

// The placements a run told of, as name -> folder, and the order of the names.
struct Heard final : SplitObserver {
    void Placed(const QByteArray& source, const QByteArray& target, qint64) override
    {
        const QByteArray folder = target.left(target.lastIndexOf('/'));
        names.push_back(source.mid(source.lastIndexOf('/') + 1));
        placed[names.back()] = folder.mid(folder.lastIndexOf('/') + 1);
    }
    void Summary(const PlanSummary& s) override { summary = s; }
    ::Placed placed;
    std::vector<Path> names;
    std::optional<PlanSummary> summary;
};

struct File {
    const char* name;
    qint64 size;
};

struct TogetherCase {
    std::string label;
    SplitType type;
    qint64 limit;
    std::vector<File> files;
    Placed together;  // with the shots kept together
    Placed apart;     // each file on its own
};

void PrintTo(const TogetherCase& c, std::ostream* os)
{
    *os << c.label;
}

class KeepTogether : public testing::TestWithParam<TogetherCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakePath(source_));
        for (const File& file : GetParam().files)
            WriteFile(source_ + '/' + file.name, QByteArray(file.size, 'x'));
    }

    SplitRequest Request(bool together, bool dryRun, PlacementMode mode) const
    {
        SplitRequest settings;
        settings.keepTogether = together;
        settings.dryRun = dryRun;
        settings.mode = mode;
        return RequestOf(GetParam().type, source_, destination_, GetParam().limit, settings);
    }

    TempDir dir_;
    const Path source_ = dir_.path() + "/source";
    const Path destination_ = dir_.path() + "/dest";
};

// Each case's shots together and apart; the dry run plans each run's placements in the order the
// run makes them, and a move takes every file.
TEST_P(KeepTogether, NeverPartsAShotAndTheDryRunPlansTheRun)
{
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        for (const bool together : {true, false}) {
            SCOPED_TRACE(std::string(mode == PlacementMode::Copy ? "copy" : "move") +
                         (together ? " together" : " apart"));
            Heard dry;
            SplitFolder(Request(together, true, mode), &dry);
            EXPECT_EQ(dry.placed, together ? GetParam().together : GetParam().apart);
            Heard real;
            SplitFolder(Request(together, false, mode), &real);
            EXPECT_EQ(PlacedUnder(destination_), dry.placed);
            EXPECT_EQ(real.names, dry.names);
            if (mode == PlacementMode::Move) {
                EXPECT_EQ(Entries(source_), QByteArrayList());
                for (const auto& [name, folder] : real.placed)
                    ASSERT_EQ(rename((destination_ + '/' + folder + '/' + name).constData(),
                                     (source_ + '/' + name).constData()),
                              0);
            }
            RemoveTree(destination_);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shots, KeepTogether,
    testing::Values(
        // A shot of 51 bytes does not fit beside 60: it goes whole to the next folder.
        TogetherCase{
            "BySizeAShotWeighsAsOneItem",
            SplitType::BySize,
            100,
            {{"a.txt", 60}, {"IMG_1.CR2", 30}, {"IMG_1.JPG", 20}, {"IMG_1.xmp", 1}, {"z.txt", 10}},
            {{"a.txt", "1"},
             {"IMG_1.CR2", "2"},
             {"IMG_1.JPG", "2"},
             {"IMG_1.xmp", "2"},
             {"z.txt", "2"}},
            {{"a.txt", "1"},
             {"IMG_1.CR2", "1"},
             {"IMG_1.JPG", "2"},
             {"IMG_1.xmp", "2"},
             {"z.txt", "2"}}},
        // A shot larger than the limit has a folder of its own, as a large file has; a document
        // sharing the stem is no part of it, and follows the shot.
        TogetherCase{"BySizeALargeShotHasAFolderOfItsOwn",
                     SplitType::BySize,
                     100,
                     {{"a.txt", 10},
                      {"IMG_2.CR2", 90},
                      {"IMG_2.doc", 5},
                      {"IMG_2.JPG", 20},
                      {"IMG_2.JPG.xmp", 1}},
                     {{"a.txt", "1"},
                      {"IMG_2.CR2", "2"},
                      {"IMG_2.JPG", "2"},
                      {"IMG_2.JPG.xmp", "2"},
                      {"IMG_2.doc", "3"}},
                     {{"a.txt", "1"},
                      {"IMG_2.CR2", "1"},
                      {"IMG_2.doc", "2"},
                      {"IMG_2.JPG", "2"},
                      {"IMG_2.JPG.xmp", "2"}}},
        // A shot counts as its files: where the folder has no room for all of them, the next
        // folder takes the whole shot; one of more files than the limit fills a folder alone.
        TogetherCase{"ByAmountAShotCountsAsItsFiles",
                     SplitType::ByAmount,
                     3,
                     {{"a.txt", 1},
                      {"IMG_1.CR2", 1},
                      {"IMG_1.JPG", 1},
                      {"IMG_1.xmp", 1},
                      {"IMG_2.HEIC", 1},
                      {"IMG_2.MOV", 1},
                      {"IMG_2.AAE", 1},
                      {"IMG_E2.HEIC", 1},
                      {"z.txt", 1}},
                     {{"a.txt", "1"},
                      {"IMG_1.CR2", "2"},
                      {"IMG_1.JPG", "2"},
                      {"IMG_1.xmp", "2"},
                      {"IMG_2.AAE", "3"},
                      {"IMG_2.HEIC", "3"},
                      {"IMG_2.MOV", "3"},
                      {"IMG_E2.HEIC", "3"},
                      {"z.txt", "4"}},
                     {{"a.txt", "1"},
                      {"IMG_1.CR2", "1"},
                      {"IMG_1.JPG", "1"},
                      {"IMG_1.xmp", "2"},
                      {"IMG_2.AAE", "2"},
                      {"IMG_2.HEIC", "2"},
                      {"IMG_2.MOV", "3"},
                      {"IMG_E2.HEIC", "3"},
                      {"z.txt", "3"}}}),
    ByLabel());

class ShotPlacement : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakePath(source_)); }

    TempDir dir_;
    const Path source_ = dir_.path() + "/source";
    const Path destination_ = dir_.path() + "/dest";
};

// A name taken by the last file of a shot stops the run before the shot's first file: the file
// before it stays placed, no file of the shot is, and the dry run stops there with the same error.
TEST_F(ShotPlacement, ANameTakenStopsTheRunBeforeTheShot)
{
    for (const char* name : {"a.txt", "IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp", "z.txt"})
        WriteFile(source_ + '/' + name, name);
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SCOPED_TRACE(mode == PlacementMode::Copy ? "copy" : "move");
        ASSERT_TRUE(MakePath(destination_ + "/1"));
        WriteFile(destination_ + "/1/IMG_1.xmp", "there before");
        SplitRequest settings;
        settings.keepTogether = true;
        settings.mode = mode;
        const QString expected =
            kExists + QStringLiteral(" @ ") + ShownPath(source_) + QStringLiteral("/IMG_1.xmp");
        settings.dryRun = true;
        Heard dry;
        EXPECT_EQ(ErrorAndPathOf([&] {
                      SplitFolder(
                          RequestOf(SplitType::ByAmount, source_, destination_, 10, settings),
                          &dry);
                  }),
                  expected);
        settings.dryRun = false;
        Heard real;
        EXPECT_EQ(ErrorAndPathOf([&] {
                      SplitFolder(
                          RequestOf(SplitType::ByAmount, source_, destination_, 10, settings),
                          &real);
                  }),
                  expected);
        EXPECT_EQ(dry.names, std::vector<Path>{"a.txt"});
        EXPECT_EQ(real.names, std::vector<Path>{"a.txt"});
        EXPECT_EQ(Entries(destination_ + "/1"), (QByteArrayList{"IMG_1.xmp", "a.txt"}));
        EXPECT_EQ(ReadFile(destination_ + "/1/IMG_1.xmp"), "there before");
        if (mode == PlacementMode::Move) {
            ASSERT_EQ(
                rename((destination_ + "/1/a.txt").constData(), (source_ + "/a.txt").constData()),
                0);
        }
        RemoveTree(destination_);
    }
}

// By a file date, a shot goes by its picture's time, whatever its raw file's, its film's and its
// sidecars' times; an orphan sidecar by its own. The dry run counts the shots it kept.
TEST_F(ShotPlacement, ByAFileDateAShotGoesByItsPicturesDate)
{
    const char* const was = std::getenv("TZ");
    const std::string kept = was ? was : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const std::pair<const char*, time_t> files[] = {
        {"IMG_1.CR2", 1609459200},      // 2021-01-01
        {"IMG_1.CR2.xmp", 1640995200},  // 2022-01-01
        {"IMG_1.JPG", 1577836800},      // 2020-01-01
        {"IMG_1.MOV", 1672531200},      // 2023-01-01
        {"orphan.xmp", 1704067200},     // 2024-01-01
    };
    for (const auto& [name, time] : files) {
        WriteFile(source_ + '/' + name, name);
        SetTimes(source_ + '/' + name, time, 0, time, 0);
    }
    SplitRequest settings;
    settings.keepTogether = true;
    settings.dateKind = DateKind::Modified;
    settings.dateFormat = QStringLiteral("yyyy");
    settings.dryRun = true;
    Heard dry;
    SplitFolder(RequestOf(SplitType::ByDate, source_, destination_, 0, settings), &dry);
    ASSERT_TRUE(dry.summary);
    EXPECT_EQ(dry.summary->shots, 1);
    EXPECT_EQ(dry.summary->shotFiles, 4);
    settings.dryRun = false;
    SplitFolder(RequestOf(SplitType::ByDate, source_, destination_, 0, settings));
    EXPECT_EQ(PlacedUnder(destination_), (Placed{{"IMG_1.CR2", "2020"},
                                                 {"IMG_1.CR2.xmp", "2020"},
                                                 {"IMG_1.JPG", "2020"},
                                                 {"IMG_1.MOV", "2020"},
                                                 {"orphan.xmp", "2024"}}));
    if (was)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
