// Whether a run's files fit on the destination's disk: the figures, the refusal before anything is
// placed, and the dry run's summary.

#include "core/error.h"
#include "core/text.h"
#include "platform/diskspace.h"
#include "split/engine.h"
#include "split/space.h"

#include "case_names.h"
#include "platform/files_testing.h"
#include "split/split_testing.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace filetest;

// A file size, the disk's block size, and the bytes the file is expected to take on that disk.
struct BlocksCase {
    const char* label;
    qint64 size;
    qint64 blockSize;
    qint64 bytes;
};

void PrintTo(const BlocksCase& c, std::ostream* os)
{
    *os << c.label;
}

class Blocks : public testing::TestWithParam<BlocksCase> {};

// Sizes are rounded up to whole blocks: 1 byte takes a full 4096-byte block, and 4097 bytes take
// two blocks, 8192. A block size of 1 leaves the size as it is. The largest qint64 stays itself
// rather than rounding past the type's range.
TEST_P(Blocks, RoundUpToWholeBlocks)
{
    EXPECT_EQ(BytesInBlocks(GetParam().size, GetParam().blockSize), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Blocks,
                         testing::Values(BlocksCase{"Empty", 0, 4096, 0},
                                         BlocksCase{"OneByte", 1, 4096, 4096},
                                         BlocksCase{"WholeBlock", 4096, 4096, 4096},
                                         BlocksCase{"OneOver", 4097, 4096, 8192},
                                         BlocksCase{"NoBlocks", 4097, 1, 4097},
                                         BlocksCase{"Largest", qint64(0x7fffffffffffffff), 4096,
                                                    qint64(0x7fffffffffffffff)}),
                         ByLabel());

// Below 1024 the exact figure stands alone, with thousands separators and the singular for 1. From
// 1024 on, one decimal in KB, MB or GB (steps of 1024) comes first. 1048575 / 1024 is 1023.999,
// which would round to 1024.0 KB, so it is shown as 1.0 MB instead. 13312000000 / 1024³ is 12.398,
// shown as 12.4 GB.
TEST(Amounts, AreToldInRoundFiguresWithTheExactOne)
{
    EXPECT_EQ(ByteAmountText(0), QStringLiteral("0 bytes"));
    EXPECT_EQ(ByteAmountText(1), QStringLiteral("1 byte"));
    EXPECT_EQ(ByteAmountText(1023), QStringLiteral("1,023 bytes"));
    EXPECT_EQ(ByteAmountText(1024), QStringLiteral("1.0 KB (1,024 bytes)"));
    EXPECT_EQ(ByteAmountText(1048575), QStringLiteral("1.0 MB (1,048,575 bytes)"));
    EXPECT_EQ(ByteAmountText(13312000000), QStringLiteral("12.4 GB (13,312,000,000 bytes)"));
    // The verb comes from the mode; the needed amount comes first and the free amount second. The
    // free amount of exactly 1 takes "byte is" rather than "bytes are".
    EXPECT_EQ(NoRoomText(PlacementMode::Copy, 13312000000, 10845000000),
              QStringLiteral("The files to copy need 12.4 GB (13,312,000,000 bytes), but only "
                             "10.1 GB (10,845,000,000 bytes) are free on the destination's disk"));
    EXPECT_EQ(NoRoomText(PlacementMode::Move, 4096, 1),
              QStringLiteral("The files to move need 4.0 KB (4,096 bytes), but only 1 byte is "
                             "free on the destination's disk"));
}

// In a window the units are the language's words, the figures its figures, the one its singular.
TEST(Amounts, AreToldInTheWordsAndFiguresOfTheLanguageShown)
{
    // Only three English phrases are translated and every other one passes through unchanged. The
    // German locale supplies "." as the thousands separator and "," as the decimal mark.
    const Wording french(
        [](const QString& english) {
            return english == QStringLiteral("1 byte")     ? QStringLiteral("1 octet")
                   : english == QStringLiteral("%1 bytes") ? QStringLiteral("%1 octets")
                   : english == QStringLiteral("%1 MB")    ? QStringLiteral("%1 Mo")
                                                           : english;
        },
        QLocale(QLocale::German, QLocale::Germany));
    // U+2068 and U+2069 are Unicode's first-strong-isolate and pop-directional-isolate marks;
    // replacing them with < and > shows which figures are wrapped.
    const auto marked = [](QString text) {
        return text.replace(QChar(0x2068), u'<').replace(QChar(0x2069), u'>');
    };
    // The singular is a whole phrase with no figure, so it carries no isolate marks.
    EXPECT_EQ(marked(ByteAmountText(1, french)), QStringLiteral("1 octet"));
    EXPECT_EQ(marked(ByteAmountText(1023, french)), QStringLiteral("<1.023> octets"));
    EXPECT_EQ(marked(ByteAmountText(1048575, french)),
              QStringLiteral("<1,0> Mo (<1.048.575> octets)"));
    // The short form gives only the rounded figure: 9300000 / 1048576 is 8.87, shown as 8,9 in the
    // German locale.
    EXPECT_EQ(marked(ShortByteAmount(9300000, french)), QStringLiteral("<8,9> Mo"));
}

// Returns the text of the Error the call throws, or an empty string if it throws none. Exceptions
// of other types pass through.
QString ErrorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Error& e) {
        return e.text();
    }
    return {};
}

// Counts the placements it is told of and keeps every summary, so a test can check that exactly
// one summary came.
struct SummaryHeard : SplitObserver {
    std::vector<PlanSummary> summaries;
    int placed = 0;
    void Placed(const QByteArray&, const QByteArray&, qint64) override { ++placed; }
    void Summary(const PlanSummary& summary) override { summaries.push_back(summary); }
};

// A request with only the mode and the dry-run flag set; every other field keeps its default.
SplitRequest Settings(PlacementMode mode, bool dryRun = false)
{
    SplitRequest settings;
    settings.mode = mode;
    settings.dryRun = dryRun;
    return settings;
}

// Source is created for each test; the destination is left for each test to prepare.
class SpaceCheck : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakePath(Source())); }
    Path Source() const { return dir_.path() + "/source"; }
    Path Destination() const { return dir_.path() + "/dest"; }
    TempDir dir_;
};

// The summary of a dry run: the placements, their bytes, the folders that would receive them,
// new and there already, the room they take and the room there is.
TEST_F(SpaceCheck, ADryRunEndsWithItsSummary)
{
    // 5000 + 1 + 0 bytes give the 5001 checked below; the empty file counts as a file but takes no
    // block.
    WriteFile(Source() + "/a", QByteArray(5000, 'a'));
    WriteFile(Source() + "/b", "b");
    WriteFile(Source() + "/c", "");
    // With 2 files per folder, the 3 files fill folders 1 and 2. Folder 1 already exists, so the
    // summary shows one existing and one new folder.
    ASSERT_TRUE(MakePath(Destination() + "/1"));
    // The block size is read from the disk rather than assumed, so the expected room holds on any
    // file system.
    const qint64 block = platform::DiskOf(Destination())->blockSize;
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SCOPED_TRACE(mode == PlacementMode::Copy ? "copy" : "move");
        SummaryHeard observer;
        SplitFolder(
            RequestOf(SplitType::ByAmount, Source(), Destination(), 2, Settings(mode, true)),
            &observer);
        ASSERT_EQ(observer.summaries.size(), 1u);
        const PlanSummary& summary = observer.summaries[0];
        EXPECT_EQ(summary.files, 3);
        EXPECT_EQ(summary.bytes, 5001);
        EXPECT_EQ(summary.newFolders, 1);
        EXPECT_EQ(summary.existingFolders, 1);
        // A copy needs each file in whole blocks: with 4096-byte blocks, 8192 + 4096 + 0 bytes.
        // Source and destination share the temporary directory's disk, so a move needs no room.
        EXPECT_EQ(summary.neededBytes, mode == PlacementMode::Copy
                                           ? BytesInBlocks(5000, block) + BytesInBlocks(1, block)
                                           : 0);
        EXPECT_GT(summary.freeBytes, 0);
        EXPECT_TRUE(summary.Fits());
    }
    // A real run has no summary.
    SummaryHeard real;
    // A real run goes through with the same request but tells no summary.
    SplitFolder(
        RequestOf(SplitType::ByAmount, Source(), Destination(), 2, Settings(PlacementMode::Copy)),
        &real);
    EXPECT_TRUE(real.summaries.empty());
}

// The source lives under Local(), apart from the 1 MB tmpfs mounted at Mount(). Each of a, b and c
// holds 400 KiB, so all three together need 1,228,800 bytes against a disk of 1,048,576. If the
// mount cannot be made, the test is skipped with the reason.
class SmallDisk : public MountedTmpfs {
protected:
    void SetUp() override
    {
        MountedTmpfs::SetUp();
        std::string why;
        if (!MountTmpfs("1m", why))
            GTEST_SKIP() << why;
        ASSERT_TRUE(MakePath(Source()));
        for (const char* name : {"a", "b", "c"})
            WriteFile(Source() + '/' + name, QByteArray(400 << 10, 'x'));
    }
    Path Source() const { return Local() + "/source"; }
};

// 1.2 MB for a disk of 1 MB: neither a copy nor a move from another disk starts; nothing is
// placed and the sources stay.
TEST_F(SmallDisk, FilesThatDoNotFitAreNotCopiedOrMovedThere)
{
    // Asked for a folder that does not exist yet, DiskOf must still answer, as this assertion
    // requires, and the free bytes it gives are what the refusal text must name.
    const std::optional<platform::Disk> disk = platform::DiskOf(Mount() + "/dest/deeper");
    ASSERT_TRUE(disk);
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SCOPED_TRACE(mode == PlacementMode::Copy ? "copy" : "move");
        // Each mode is refused with the full 3 × 409600 bytes as the need.
        EXPECT_EQ(ErrorOf([&] {
                      SplitFolder(RequestOf(SplitType::ByAmount, Source(), Mount() + "/dest/deeper",
                                            2, Settings(mode)));
                  }),
                  NoRoomText(mode, 3 * (400 << 10), disk->freeBytes));
        // The refusal comes before any folder is made: the mount stays empty.
        EXPECT_EQ(Entries(Mount()), QByteArrayList());
        EXPECT_EQ(Entries(Source()), QByteArrayList({"a", "b", "c"}));
    }
    // The dry run says so in its summary, and stops at nothing.
    SummaryHeard observer;
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Mount() + "/dest", 2,
                          Settings(PlacementMode::Copy, true)),
                &observer);
    ASSERT_EQ(observer.summaries.size(), 1u);
    // The dry run reports the same shortfall. It still tells of all 3 placements, yet writes
    // nothing to the mount.
    EXPECT_EQ(observer.summaries[0].neededBytes, 3 * (400 << 10));
    EXPECT_FALSE(observer.summaries[0].Fits());
    EXPECT_EQ(observer.placed, 3);
    EXPECT_EQ(Entries(Mount()), QByteArrayList());
    // A move within the source's own disk needs no room.
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Local() + "/dest", 2,
                          Settings(PlacementMode::Move)));
    // A move on the source's own disk goes through although the mount could not hold the files: c
    // lands alone in folder 2, and a and b are in folder 1.
    EXPECT_EQ(Entries(Local() + "/dest/2"), QByteArrayList({"c"}));
    // Only a and b are moved back, so the next run moves 800 KiB, which fits on the 1 MB disk.
    ASSERT_EQ(rename((Local() + "/dest/1/a").constData(), (Source() + "/a").constData()), 0);
    ASSERT_EQ(rename((Local() + "/dest/1/b").constData(), (Source() + "/b").constData()), 0);
    // The other two fit.
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Mount() + "/dest", 2,
                          Settings(PlacementMode::Move)));
    EXPECT_EQ(Entries(Mount() + "/dest/1"), QByteArrayList({"a", "b"}));
}

// A file with two names takes its room once when moved (the second name is linked to the first
// one's copy), twice when copied (each name becomes a file of its own).
TEST_F(SmallDisk, AFileWithTwoNamesTakesItsRoomOnceWhenMoved)
{
    // Leaves a single 600 KiB file with a second name, b, linked to it. A copy needs 2 × 614400 =
    // 1,228,800 bytes, more than the disk holds; a move needs 614,400.
    ASSERT_EQ(unlink((Source() + "/c").constData()), 0);
    ASSERT_EQ(unlink((Source() + "/b").constData()), 0);
    WriteFile(Source() + "/a", QByteArray(600 << 10, 'x'));
    ASSERT_EQ(link((Source() + "/a").constData(), (Source() + "/b").constData()), 0);
    const std::optional<platform::Disk> disk = platform::DiskOf(Mount());
    ASSERT_TRUE(disk);
    EXPECT_EQ(ErrorOf([&] {
                  SplitFolder(RequestOf(SplitType::ByAmount, Source(), Mount() + "/dest", 2,
                                        Settings(PlacementMode::Copy)));
              }),
              NoRoomText(PlacementMode::Copy, 2 * (600 << 10), disk->freeBytes));
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Mount() + "/dest", 2,
                          Settings(PlacementMode::Move)));
    EXPECT_EQ(Entries(Source()), QByteArrayList());
    // The moved names keep sharing one inode, so the data sits on the disk once.
    EXPECT_EQ(StatOf(Mount() + "/dest/1/a").st_ino, StatOf(Mount() + "/dest/1/b").st_ino);
}

// A sparse file counts by the blocks its data takes: 1 GiB holding 8 KiB fits on a disk of 1 MB,
// copied or moved there, and arrives with its holes.
TEST_F(SmallDisk, ASparseFileCountsByTheBlocksItsDataTakes)
{
    // Cutting a to 8192 bytes keeps its first 8192 'x' bytes; extending it to 1 GiB then adds only
    // a hole.
    ASSERT_EQ(unlink((Source() + "/b").constData()), 0);
    ASSERT_EQ(unlink((Source() + "/c").constData()), 0);
    ASSERT_EQ(truncate((Source() + "/a").constData(), 8192), 0);
    ASSERT_EQ(truncate((Source() + "/a").constData(), qint64(1) << 30), 0);
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SCOPED_TRACE(mode == PlacementMode::Copy ? "copy" : "move");
        SummaryHeard dry;
        SplitFolder(
            RequestOf(SplitType::ByAmount, Source(), Mount() + "/dest", 2, Settings(mode, true)),
            &dry);
        ASSERT_EQ(dry.summaries.size(), 1u);
        EXPECT_TRUE(dry.summaries[0].Fits());
        // The need is counted from the blocks the data takes, not from the 1 GiB size.
        EXPECT_LE(dry.summaries[0].neededBytes, 64 << 10);
        SplitFolder(RequestOf(SplitType::ByAmount, Source(), Mount() + "/dest", 2, Settings(mode)));
        const Path copy = Mount() + "/dest/1/a";
        const struct stat st = StatOf(copy);
        EXPECT_EQ(st.st_size, qint64(1) << 30);
        // st_blocks counts 512-byte units, so this bounds what the copy takes on disk.
        EXPECT_LE(qint64(st.st_blocks) * 512, 64 << 10);
        char start[8192];
        const int fd = open(copy.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(read(fd, start, sizeof start), ssize_t(sizeof start));
        close(fd);
        EXPECT_EQ(QByteArray(start, sizeof start), QByteArray(8192, 'x'));
        // The copy is moved aside and the folders are removed, so the next mode starts without a
        // destination. After the copy run the kept file is deleted to free the mount; after the
        // move run it stays.
        ASSERT_EQ(rename(copy.constData(), (Mount() + "/kept").constData()), 0);
        ASSERT_EQ(rmdir((Mount() + "/dest/1").constData()), 0);
        ASSERT_EQ(rmdir((Mount() + "/dest").constData()), 0);
        if (mode == PlacementMode::Copy) {
            ASSERT_EQ(unlink((Mount() + "/kept").constData()), 0);
        }
    }
    // The move iteration took a from the source.
    EXPECT_EQ(Entries(Source()), QByteArrayList());
}

}  // namespace
