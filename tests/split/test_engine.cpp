/*
 * Tests how SplitFolder spreads the top-level files of a source folder into numbered or date-named
 * subfolders of a destination, by size, by amount or by date, copying or moving, and optionally as
 * a dry run that only reports what it would do. The SplitTest fixture builds files in a temporary
 * folder, each test runs SplitFolder on a request from RequestOf, and results are compared as
 * Trees that map each folder to its file names, read back by FilesUnder or written out by T.
 * CallbackObserver records the Started, Copying and Placed calls and can run test code between
 * placements, for example to request a stop or remove a file. The dry-run cases run the same
 * request twice through DryThenReal, which uses Snapshot to show that the dry run changed nothing
 * and that both runs ended the same way.
 */
#include "core/error.h"
#include "core/text.h"
#include "platform/files.h"
#include "split/dateformat.h"
#include "split/engine.h"
#include "split/regional.h"

#include "case_names.h"
#include "platform/files_testing.h"
#include "split/split_testing.h"
#include "split_testing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace {

using namespace filetest;

using Tree = std::map<Path, std::set<Path>>;  // folder (relative) -> file names

// Every file under `root` by its folder relative to `root` ("." for the top).
Tree FilesUnder(const Path& root)
{
    Tree tree;
    // A folder that cannot be opened, including one that does not exist, gives an empty tree, so a
    // destination that was never made reads as having no files.
    DIR* dir = opendir(root.constData());
    if (dir == nullptr)
        return tree;
    std::vector<Path> folders;
    while (const dirent* entry = readdir(dir)) {
        const Path name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // Lstat does not follow links, so a link to a folder counts as a file and is never
        // descended into; an entry whose lstat fails is left out.
        struct stat st;
        if (!Lstat(root + '/' + name, st))
            continue;
        // Only files add a key, so a folder with no files anywhere below it never appears in the
        // tree; tests that need to know whether a folder exists use Exists instead.
        if (S_ISDIR(st.st_mode))
            folders.push_back(name);
        else
            tree["."].insert(name);
    }
    closedir(dir);
    // Sub-folders are walked only after closedir, so only one directory stream is open at any
    // time.
    for (const Path& folder : folders)
        for (const auto& [inner, names] : FilesUnder(root + '/' + folder)) {
            // The sub-folder's own files come back under "." and are filed under the folder's
            // name; deeper ones are prefixed, so "x" inside "1" becomes "1/x".
            const Path path = inner == "." ? folder : folder + '/' + inner;
            tree[path].insert(names.begin(), names.end());
        }
    return tree;
}

// Every entry under `root` with its type, size and mode: what a dry run must leave as it was.
QByteArrayList Snapshot(const Path& root)
{
    // nftw takes a plain function pointer, so the lambda cannot capture anything and reaches the
    // current list through this static pointer, which is set anew on each call.
    static QByteArrayList* entries;
    QByteArrayList list;
    entries = &list;
    // FTW_PHYS records links as links, with their own mode and size; 16 is the most descriptors
    // nftw may keep open. The root itself is included, and times and file contents are not
    // recorded.
    nftw(
        root.constData(),
        [](const char* path, const struct stat* st, int, struct FTW*) {
            // Each entry reads as "path mode size", with the mode in octal.
            entries->append(Path(path) + ' ' + Path::number(st->st_mode, 8) + ' ' +
                            Path::number(qint64(st->st_size)));
            return 0;
        },
        16, FTW_PHYS);
    // Sorting makes two snapshots comparable whatever order the walk returned.
    std::sort(list.begin(), list.end());
    return list;
}

// Builds an expected Tree from literals; like FilesUnder, it adds no key for a folder listed
// without names.
Tree T(std::initializer_list<std::pair<const char*, std::initializer_list<const char*>>> folders)
{
    Tree tree;
    for (const auto& [folder, names] : folders)
        for (const char* n : names)
            tree[Path(folder)].insert(Path(n));
    return tree;
}

// Each test gets its own TempDir. SetUp makes Source but not Destination, so a test can check
// whether a run made the destination.
class SplitTest : public testing::Test {
public:
    Path Root() const { return dir_.path(); }
    Path Source() const { return Root() + "/source"; }
    Path Destination() const { return Root() + "/dest"; }

protected:
    void SetUp() override { ASSERT_TRUE(MakePath(Source())); }

    // Writes `size` bytes of 'x'; with no folder given, the file goes into Source.
    void MakeFile(const Path& name, qint64 size, const Path& folder = {})
    {
        WriteFile((folder.isEmpty() ? Source() : folder) + '/' + name, QByteArray(size, 'x'));
    }

    // Files named a, b, c, ... with the given sizes; the listing's order is the name order.
    void MakeFiles(const std::vector<qint64>& sizes)
    {
        // The first file is "a"; for example, 12 sizes give "a" to "l", with sizes[i] going to the
        // i-th letter.
        for (size_t i = 0; i < sizes.size(); ++i)
            MakeFile(Path(1, char('a' + i)), sizes[i]);
    }

    Tree DestinationTree() const { return FilesUnder(Destination()); }
    // Only the top level of Source counts, so files in a sub-folder are not included; the count
    // check avoids at(), which throws when Source has no files.
    std::set<Path> SourceFiles() const
    {
        const Tree tree = FilesUnder(Source());
        return tree.count(".") ? tree.at(".") : std::set<Path>{};
    }

    TempDir dir_;
};

// Calls a function as each file is placed.
struct CallbackObserver : SplitObserver {
    // Runs after the placement is added to `placed`, so inside it placed.size() already includes
    // the file just placed.
    std::function<void(const Path&, const Path&)> onPlaced;
    std::function<void()> onStarted;
    std::vector<std::pair<Path, Path>> placed;
    QStringList events;  // "copying NAME COPIED/SIZE" and "placed NAME", in order
    // Stays at -1 if Started was never called; otherwise it holds the count the run reported.
    qint64 started = -1;
    void Started(qint64 count) override
    {
        started = count;
        if (onStarted)
            onStarted();
    }
    void Placed(const Path& source, const Path& target, qint64) override
    {
        placed.emplace_back(source, target);
        // Only the last path component is recorded, so events stay the same whatever the temporary
        // root is.
        events << QStringLiteral("placed ") + ShownPath(source.mid(source.lastIndexOf('/') + 1));
        if (onPlaced)
            onPlaced(source, target);
    }
    void Copying(const Path& source, qint64 copied, qint64 size) override
    {
        events << QStringLiteral("copying %1 %2/%3")
                      .arg(ShownPath(source.mid(source.lastIndexOf('/') + 1)))
                      .arg(copied)
                      .arg(size);
    }
};

// Joins an error text and the path it names with " @ ", the form the tests compare ErrorAndPathOf
// results against.
QString At(const QString& text, const Path& path)
{
    return text + QStringLiteral(" @ ") + QString::fromUtf8(path);
}

// System error texts the runs are expected to report.
const QString kExists = QStringLiteral("The specified file already exists");
const QString kFileNotFound = QStringLiteral("The specified file was not found");
const QString kPathNotFound = QStringLiteral("The specified path was not found");
const QString kTooLong = QStringLiteral("The specified path is too long");
const QString kDenied = QStringLiteral("Permission denied");

// Any text other than "copy" selects Move, and all other settings keep their defaults; an empty
// request `{}` copies, as CopyKeepsSourcesAndMoveTakesThem shows.
SplitRequest Mode(const char* mode)
{
    SplitRequest settings;
    settings.mode = QByteArray(mode) == "copy" ? PlacementMode::Copy : PlacementMode::Move;
    return settings;
}

// ---- The three strategies ----

struct SizeCase {
    // Names the case in test names through ByLabel.
    const char* label;
    // Byte limit per folder; zero and negative values are tested as well.
    qint64 limit;
    std::vector<qint64> sizes;
    Tree expected;
};

void PrintTree(const Tree& tree, std::ostream* os)
{
    for (const auto& [folder, names] : tree) {
        *os << ' ' << folder.toStdString() << ":";
        for (const Path& name : names)
            *os << ' ' << name.toStdString();
    }
}

// gtest calls this to print a parameter when a case fails.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.label << ": limit " << c.limit << ", sizes";
    for (const qint64 size : c.sizes)
        *os << ' ' << size;
    *os << " ->";
    PrintTree(c.expected, os);
}

class SizeSplit : public SplitTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(SizeSplit, FillsEachFolderUpToTheLimit)
{
    MakeFiles(GetParam().sizes);
    SplitFolder(RequestOf(SplitType::BySize, Source(), Destination(), GetParam().limit, {}));
    EXPECT_EQ(DestinationTree(), GetParam().expected);
}

// Worked cases at limit 100. {60, 40, 1}: a and b total exactly 100 and stay in "1", and c opens
// "2". {150, 10, 20}: a is over the limit alone, so it goes to "2" and "1" gets no files, then b
// and c share "3". Zero limit: a and b total 0, c makes 5, which is over, and d then starts "3"
// even though it is empty. Limit -1: even an empty file is over it, so each file moves on. A limit
// of 5000000000 must not be cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeSplit,
    testing::Values(
        SizeCase{"TotalEqualToLimitStays", 100, {60, 40, 1}, T({{"1", {"a", "b"}}, {"2", {"c"}}})},
        SizeCase{"OneByteOverOpensNext", 100, {60, 41}, T({{"1", {"a"}}, {"2", {"b"}}})},
        SizeCase{
            "LargeFirstFileSkipsOne", 100, {150, 10, 20}, T({{"2", {"a"}}, {"3", {"b", "c"}}})},
        SizeCase{"ZeroLimit", 0, {0, 0, 5, 0}, T({{"1", {"a", "b"}}, {"2", {"c"}}, {"3", {"d"}}})},
        SizeCase{"NegativeLimit", -1, {0, 3}, T({{"2", {"a"}}, {"3", {"b"}}})},
        SizeCase{"BeyondThirtyTwoBits", 5000000000LL, {10, 20}, T({{"1", {"a", "b"}}})}),
    ByLabel());

struct AmountCase {
    const char* label;
    qint64 limit;
    int files;
    Tree expected;
};

void PrintTo(const AmountCase& c, std::ostream* os)
{
    *os << c.label << ": limit " << c.limit << ", " << c.files << " files ->";
    PrintTree(c.expected, os);
}

class AmountSplit : public SplitTest, public testing::WithParamInterface<AmountCase> {};

TEST_P(AmountSplit, PutsLimitFilesInEachFolder)
{
    // Every file is one byte, so only the count matters.
    MakeFiles(std::vector<qint64>(GetParam().files, 1));
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination(), GetParam().limit, {}));
    EXPECT_EQ(DestinationTree(), GetParam().expected);
}

// Two per folder splits five files 2, 2, 1. A zero or negative limit behaves like a size limit
// below the first file: "1" gets no files and each file gets its own folder from "2" on.
INSTANTIATE_TEST_SUITE_P(
    Cases, AmountSplit,
    testing::Values(AmountCase{"Two", 2, 5,
                               T({{"1", {"a", "b"}}, {"2", {"c", "d"}}, {"3", {"e"}}})},
                    AmountCase{"Zero", 0, 3, T({{"2", {"a"}}, {"3", {"b"}}, {"4", {"c"}}})},
                    AmountCase{"Negative", -3, 3, T({{"2", {"a"}}, {"3", {"b"}}, {"4", {"c"}}})}),
    ByLabel());

TEST_F(SplitTest, CounterCarriesNoLeadingZeros)
{
    // Twelve files at one per folder give folders "1" to "12".
    MakeFiles(std::vector<qint64>(12, 0));
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination(), 1, {}));
    const Tree tree = DestinationTree();
    EXPECT_EQ(tree.size(), 12u);
    // The tenth file, j, lands in "10" and not a zero-padded "01"-style name; twelve keys also
    // show that no name collided.
    EXPECT_EQ(tree.at("10"), std::set<Path>{"j"});
    EXPECT_EQ(tree.at("11"), std::set<Path>{"k"});
}

TEST_F(SplitTest, EmptySourceCreatesNothing)
{
    // The unary + turns each captureless lambda into a function pointer, so the braced list has
    // one element type.
    for (auto run : {+[](const Path&s, const Path&d) {
                         SplitFolder(RequestOf(SplitType::BySize, s, d, 10, {}));
                     },
                     +[](const Path&s, const Path&d) {
                         SplitFolder(RequestOf(SplitType::ByAmount, s, d, 10, {}));
                     },
                     +[](const Path&s, const Path&d) {
                         SplitFolder(RequestOf(SplitType::ByDate, s, d, 0, {}));
                     }}) {
        run(Source(), Destination());
        // No strategy makes the destination when there is nothing to place.
        EXPECT_FALSE(Exists(Destination()));
    }
}

TEST_F(SplitTest, CopyKeepsSourcesAndMoveTakesThem)
{
    MakeFiles({1, 2, 3});
    // With default settings the first run copies, so all three sources remain for the move that
    // follows.
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination(), 2, {}));
    EXPECT_EQ(SourceFiles().size(), 3u);

    // The move goes to a second destination so the two results can be compared side by side.
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination() + "2", 2, Mode("move")));
    EXPECT_TRUE(SourceFiles().empty());
    EXPECT_EQ(DestinationTree(), T({{"1", {"a", "b"}}, {"2", {"c"}}}));
    EXPECT_EQ(FilesUnder(Destination() + "2"), T({{"1", {"a", "b"}}, {"2", {"c"}}}));
}

TEST_F(SplitTest, HiddenFilesAreSplitAndSubFoldersLeftAlone)
{
    // A dot name and a non-ASCII name are ordinary files to split.
    MakeFile(".hidden", 1);
    MakeFile("Ärger.txt", 1);
    ASSERT_TRUE(MakePath(Source() + "/sub"));
    MakeFile("inner", 1, Source() + "/sub");
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination(), 10, {}));
    // The sub-folder itself never appears in the destination.
    EXPECT_EQ(DestinationTree(), T({{"1", {".hidden", "Ärger.txt"}}}));
    // Its contents stay where they were.
    EXPECT_TRUE(Exists(Source() + "/sub/inner"));
}

// ---- A stop ----

// A stop asked for during a run ends it before the next placement, whatever the strategy, copying
// or moving, and in a dry run: what was placed stays placed, and nothing after it is touched. A
// stop asked for before the run places nothing and makes no folder.
TEST_F(SplitTest, AStopEndsTheRunBetweenTwoPlacements)
{
    struct Case {
        const char* label;
        SplitType type;
        qint64 limit;
        const char* mode;
        bool dryRun;
    };
    const Case cases[] = {{"copy by size", SplitType::BySize, 25, "copy", false},
                          {"move by amount", SplitType::ByAmount, 2, "move", false},
                          {"move by date", SplitType::ByDate, 0, "move", false},
                          {"dry run", SplitType::ByAmount, 2, "move", true}};
    // Six ten-byte files; every case below stops after the third file.
    const std::set<Path> all = {"a", "b", "c", "d", "e", "f"};
    for (const Case& c : cases) {
        // 0 requests the stop before the run starts; 3 requests it from within the third
        // placement.
        for (const size_t stopAfter : {0, 3}) {
            SCOPED_TRACE(std::string(c.label) + ", stopped after " + std::to_string(stopAfter));
            // Each case starts with no destination. MakeFiles recreates files that an earlier move
            // took away and overwrites files that a copy left in place.
            RemoveTree(Destination());
            MakeFiles(std::vector<qint64>(all.size(), 10));
            std::stop_source stop;
            if (stopAfter == 0)
                stop.request_stop();
            CallbackObserver observer;
            observer.onPlaced = [&](const Path&, const Path&) {
                // Because `placed` already counts the current file, this fires right after c, the
                // third.
                if (observer.placed.size() == stopAfter)
                    stop.request_stop();
            };
            // For "copy by size" at 25, a and b (20 bytes) fill "1" and c opens "2", so the stop
            // falls between folders; for amount 2 it falls in the middle of "2".
            SplitRequest request =
                RequestOf(c.type, Source(), Destination(), c.limit, Mode(c.mode));
            request.dryRun = c.dryRun;
            EXPECT_EQ(
                ErrorAndPathOf([&] { SplitFolder(request, &observer, nullptr, stop.get_token()); }),
                QStringLiteral("The split was stopped."));
            // The observer hears about the same placements in a dry run, even though nothing
            // moves.
            EXPECT_EQ(observer.placed.size(), stopAfter);
            std::set<Path> placed;
            for (const auto& [folder, names] : DestinationTree())
                placed.insert(names.begin(), names.end());
            const std::set<Path> first = {"a", "b", "c"};
            // A dry run creates nothing on disk, whatever it reported.
            EXPECT_EQ(placed, c.dryRun || stopAfter == 0 ? std::set<Path>() : first);
            if (stopAfter == 0 || c.dryRun) {
                EXPECT_FALSE(Exists(Destination()));
            }
            std::set<Path> left = all;
            // Only a real move takes files out of the source; copies and dry runs leave all six.
            if (!c.dryRun && QByteArray(c.mode) == "move") {
                for (const Path& name : placed)
                    left.erase(name);
            }
            EXPECT_EQ(SourceFiles(), left);
        }
    }
}

// ---- Names are bytes ----

// Names that are not UTF-8, and two names that decode alike into text, in source and destination
// folders whose own names are not UTF-8 either: every file lands under its own bytes, whole.
TEST_F(SplitTest, NamesThatAreNotUtf8ArePlacedByEveryStrategyUnderTheirOwnBytes)
{
    // The source folder name ends in a byte that is not valid UTF-8, like the destinations at 369.
    const Path source = Root() + "/in\xFF";
    const std::vector<Path> names = {"caf\xC3\xA9", "caf\xE9", "x\xEF\xBF\xBD", "x\xFF",
                                     "\xF0\x9F\x98"};
    const std::set<Path> expected(names.begin(), names.end());
    ASSERT_TRUE(mkdir(source.constData(), 0755) == 0);
    // Each file holds its own name, so reading it back at its target shows that no two names
    // merged and no bytes were changed.
    for (const Path& name : names)
        WriteFile(source + '/' + name, name);
    const std::vector<std::pair<const char*, SplitType>> runs = {
        {"size", SplitType::BySize}, {"amount", SplitType::ByAmount}, {"date", SplitType::ByDate}};
    for (const auto& [label, run] : runs) {
        SCOPED_TRACE(label);
        const Path destination = Root() + "/out\xFE" + label;
        CallbackObserver observer;
        SplitRequest settings;
        // A quoted literal, so the date split puts every file into one folder, just as limit 100
        // does for size and amount.
        settings.dateFormat = QStringLiteral("'day'");
        SplitFolder(RequestOf(run, source, destination, 100, settings), &observer);
        const Tree tree = FilesUnder(destination);
        // One folder in each run, whatever it is called; its name is taken from the tree below.
        ASSERT_EQ(tree.size(), 1u);
        EXPECT_EQ(tree.begin()->second, expected);
        for (const Path& name : names)
            EXPECT_EQ(ReadFile(destination + '/' + tree.begin()->first + '/' + name), name);
        ASSERT_EQ(observer.placed.size(), names.size());
        // The observer gets the exact source and target bytes of a name, not a version converted
        // through text.
        EXPECT_EQ(observer.placed[1].first, source + "/caf\xE9");
        EXPECT_EQ(observer.placed[1].second, destination + '/' + tree.begin()->first + "/caf\xE9");
    }
}

// The observer hears how each copy advances before the file counts as placed; a move within one
// file system copies nothing.
TEST_F(SplitTest, CopiesReportTheirBytesBeforeThePlacement)
{
    // Sizes 0, 300 and 20 << 20 = 20971520 bytes.
    MakeFiles({0, 300, 20 << 20});
    CallbackObserver copying;
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination(), 10, {}), &copying);
    // Where the file system shares blocks (a reflink), c arrives whole in one report.
    QStringList events = copying.events;
    // The partial report at 16777216 bytes of c is removed because, per the comment above, it may
    // be missing; the rest must match exactly.
    events.removeAll(QStringLiteral("copying c 16777216/20971520"));
    // The empty file a gives no copying report, b is reported whole in one step, and every report
    // comes before that file's placement.
    EXPECT_EQ(events, (QStringList{QStringLiteral("placed a"), QStringLiteral("copying b 300/300"),
                                   QStringLiteral("placed b"),
                                   QStringLiteral("copying c 20971520/20971520"),
                                   QStringLiteral("placed c")}));

    CallbackObserver moving;
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination() + "2", 10, Mode("move")),
                &moving);
    // A move within the temporary folder's file system is a rename, so no copying is reported.
    EXPECT_EQ(moving.events, (QStringList{QStringLiteral("placed a"), QStringLiteral("placed b"),
                                          QStringLiteral("placed c")}));
}

// ---- Failures ----

// A second run into the same destination starts at "1" again and stops at the first name that
// is already there, in either mode; what was placed before stays. The error names the file.
TEST_F(SplitTest, SecondRunStopsAtTheFirstExistingTarget)
{
    for (const char* mode : {"copy", "move"}) {
        SCOPED_TRACE(mode);
        // Each mode uses its own destination, "destcopy" or "destmove".
        const Path destination = Destination() + mode;
        MakeFiles({1, 1, 1});
        // Limit 2 puts a and b in "1" and c in "2".
        SplitFolder(RequestOf(SplitType::ByAmount, Source(), destination, 2, Mode(mode)));
        // "0" sorts before "a", so it goes into "1" first and is new there.
        MakeFile("0", 1);  // lists first, new to the destination
        // After a move these recreate a, b and c; after a copy they overwrite them.
        MakeFiles({1, 1, 1});
        EXPECT_EQ(
            ErrorAndPathOf([&] {
                SplitFolder(RequestOf(SplitType::ByAmount, Source(), destination, 2, Mode(mode)));
            }),
            At(kExists, Source() + "/a"));
        // What was placed before the failure stays.
        EXPECT_TRUE(Exists(destination + "/1/0"));
        // The file that failed is neither moved nor removed.
        EXPECT_TRUE(Exists(Source() + "/a"));
        // Clears the top level of Source so the next mode starts with fresh files.
        for (const Path& name : SourceFiles())
            unlink((Source() + '/' + name).constData());
    }
}

// Copying or moving: a file gone right after the listing, in a dry run as in the real one; and in a
// real run one gone while files are placed (a dry run decides by the look-ups it made before).
TEST_F(SplitTest, FileVanishingAfterTheListingIsSkippedBySizeAndDateButStopsAmount)
{
    std::vector<SplitRequest> variants;
    // Four variants: real and dry, each copying and moving.
    for (const bool dryRun : {false, true}) {
        for (const char* mode : {"copy", "move"}) {
            variants.push_back(Mode(mode));
            variants.back().dryRun = dryRun;
        }
    }
    for (const SplitRequest& settings : variants) {
        const std::vector<std::pair<const char*, std::function<void(SplitObserver*)>>> runs = {
            {"size",
             [&](SplitObserver* o) {
                 SplitFolder(RequestOf(SplitType::BySize, Source(), Destination(), 100, settings),
                             o);
             }},
            {"date",
             [&](SplitObserver* o) {
                 SplitFolder(RequestOf(SplitType::ByDate, Source(), Destination(), 0, settings), o);
             }},
            {"amount",
             [&](SplitObserver* o) {
                 SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination(), 100, settings),
                             o);
             }},
        };
        for (const auto& labelled : runs) {
            const auto& label = labelled.first;
            const auto& run = labelled.second;
            for (const bool whilePlacing : {false, true}) {
                // Removing a file during placement only matters to a real run; a dry run has
                // already looked up every file.
                if (whilePlacing && settings.dryRun)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << label << (settings.mode == PlacementMode::Copy ? " copy" : " move")
                             << (settings.dryRun ? " dry" : "")
                             << (whilePlacing ? " while placing" : " after the listing"));
                MakeFiles({1, 1, 1});
                CallbackObserver observer;
                // Unlinking b again once it is gone just fails, so calling this after every
                // placement is harmless.
                const auto removeB = [&] { unlink((Source() + "/b").constData()); };
                if (whilePlacing)
                    observer.onPlaced = [&](const Path&, const Path& target) {
                        removeB();
                        unlink(target.constData());
                    };
                else
                    observer.onStarted = removeB;
                const QString error = ErrorAndPathOf([&] { run(&observer); });
                // By amount, a is placed and the run then stops at the missing b; by size and by
                // date, b is skipped and a and c are placed.
                if (QByteArray(label) == "amount") {
                    EXPECT_EQ(error, At(kFileNotFound, Source() + "/b"));
                    EXPECT_EQ(observer.placed.size(), 1u);
                } else {
                    EXPECT_EQ(error, QString());
                    EXPECT_EQ(observer.placed.size(), 2u);
                }
                RemoveTree(Destination());
            }
        }
    }
}

// Only a look-up that finds nothing means the file vanished; any other failure stops the run with
// its own text and names the file.
TEST_F(SplitTest, ALookUpThatFailsOtherwiseStopsTheRun)
{
    for (const char* label : {"size", "date"}) {
        SCOPED_TRACE(label);
        MakeFiles({1, 1, 1});
        CallbackObserver observer;
        // After the listing, b becomes a link that leads into itself.
        observer.onPlaced = [&](const Path&, const Path&) {
            // The swap happens only if an ordinary b was still there to unlink.
            if (unlink((Source() + "/b").constData()) == 0)
                MakeLink("b", Source() + "/b");
        };
        EXPECT_EQ(ErrorAndPathOf([&] {
                      if (QByteArray(label) == "size")
                          SplitFolder(RequestOf(SplitType::BySize, Source(), Destination() + label,
                                                100, {}),
                                      &observer);
                      else
                          SplitFolder(
                              RequestOf(SplitType::ByDate, Source(), Destination() + label, 0, {}),
                              &observer);
                  }),
                  At(QStringLiteral("Too many levels of symbolic links"), Source() + "/b"));
        EXPECT_EQ(observer.placed.size(), 1u);
        // Removes the looping link; otherwise writing b in the next round's MakeFiles would fail.
        unlink((Source() + "/b").constData());
    }
}

TEST_F(SplitTest, ASourceFolderThatCanBeListedButNotSearchedStopsEveryStrategy)
{
    // As an ordinary user (root would pass): mode 644 lets the names be read, not the files.
    MakeFiles({1, 1});
    // Root is opened to everyone so the unprivileged run could make destinations there; source at
    // 0644 lets names be listed, but no file inside can be looked up.
    ASSERT_EQ(chmod(Root().constData(), 0777), 0);
    ASSERT_EQ(chmod(Source().constData(), 0644), 0);
    // The three strategies run in order as the unprivileged user, and their outcomes are joined
    // with "|" so one comparison checks all three.
    const QString outcome = AsUnprivileged([&] {
        return ErrorAndPathOf([&] {
                   SplitFolder(
                       RequestOf(SplitType::BySize, Source(), Destination() + "size", 100, {}));
               }) +
               u'|' + ErrorAndPathOf([&] {
                   SplitFolder(
                       RequestOf(SplitType::ByDate, Source(), Destination() + "date", 0, {}));
               }) +
               u'|' + ErrorAndPathOf([&] {
                   SplitFolder(
                       RequestOf(SplitType::ByAmount, Source(), Destination() + "amount", 100, {}));
               });
    });
    // Search permission is restored before FilesUnder, which must look inside source.
    chmod(Source().constData(), 0755);
    const QString denied = At(kDenied, Source() + "/a");
    EXPECT_EQ(outcome, denied + u'|' + denied + u'|' + denied);
    // No destination folder was made, and both sources are still in place.
    EXPECT_EQ(FilesUnder(Root()), T({{"source", {"a", "b"}}}));
}

TEST_F(SplitTest, AFolderRemovedDuringTheRunIsMadeAgain)
{
    for (const char* mode : {"copy", "move"}) {
        SCOPED_TRACE(mode);
        MakeFiles({1, 1, 1});
        CallbackObserver observer;
        // After each placement the target is unlinked and its folder removed; rmdir succeeds
        // because the folder is now empty.
        observer.onPlaced = [&](const Path&, const Path& target) {
            unlink(target.constData());
            rmdir(target.left(target.lastIndexOf('/')).constData());
        };
        // Limit 5 puts all three files in "1", so the run must make "1" again before each of the
        // next two files.
        SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination(), 5, Mode(mode)),
                    &observer);
        EXPECT_EQ(observer.placed.size(), 3u);
        // The last callback also removed "1", so none is left at the end.
        EXPECT_FALSE(Exists(Destination() + "/1"));
    }
}

TEST_F(SplitTest, AFileInThePlaceOfAFolderStopsTheRun)
{
    MakeFiles({1});
    ASSERT_TRUE(MakePath(Destination()));
    // A file named "1" sits where the first numbered folder would go.
    MakeFile("1", 1, Destination());
    for (const char* mode : {"copy", "move"}) {
        EXPECT_EQ(
            ErrorAndPathOf([&] {
                SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination(), 5, Mode(mode)));
            }),
            At(kPathNotFound, Source() + "/a"))
            << mode;
    }
    // Neither mode took a away.
    EXPECT_TRUE(Exists(Source() + "/a"));
}

TEST_F(SplitTest, DestinationIsCreatedWithEveryMissingLevel)
{
    MakeFiles({1});
    // Both "x" and "y" are missing and are made along with "1".
    const Path deep = Destination() + "/x/y";
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), deep, 1, {}));
    EXPECT_TRUE(Exists(deep + "/1/a"));
}

TEST_F(SplitTest, PathsAreJoinedAsGiven)
{
    MakeFiles({1});
    CallbackObserver observer;
    // Both paths are given with a trailing slash.
    SplitFolder(RequestOf(SplitType::ByAmount, Source() + '/', Destination() + '/', 1, {}),
                &observer);
    ASSERT_EQ(observer.placed.size(), 1u);
    EXPECT_EQ(observer.started, 1);
    // The source path is joined without doubling the slash.
    EXPECT_EQ(observer.placed[0].first, Source() + "/a");
    // The destination keeps it, giving "dest//1/a".
    EXPECT_EQ(observer.placed[0].second, Destination() + "//1/a");
}

TEST_F(SplitTest, MissingSourceFolderFailsNamingIt)
{
    EXPECT_EQ(ErrorAndPathOf([&] {
                  // A source that does not exist fails before anything else and is named in the
                  // error.
                  SplitFolder(RequestOf(SplitType::ByAmount, Source() + "x", Destination(), 1, {}));
              }),
              At(kPathNotFound, Source() + "x"));
}

// ---- Dry runs ----

TEST_F(SplitTest, DryRunDecidesEverythingAndTouchesNothing)
{
    // Sizes as in TotalEqualToLimitStays: 100 bytes fill "1" exactly and the byte after goes to
    // "2".
    MakeFiles({60, 40, 1});
    CallbackObserver observer;
    SplitRequest settings = Mode("move");
    settings.dryRun = true;
    // Snapshot covers the whole root, so any change to source or destination would show up.
    const QByteArrayList before = Snapshot(Root());
    SplitFolder(RequestOf(SplitType::BySize, Source(), Destination(), 100, settings), &observer);
    EXPECT_EQ(Snapshot(Root()), before);
    const std::vector<std::pair<Path, Path>> expected = {
        {Source() + "/a", Destination() + "/1/a"},
        {Source() + "/b", Destination() + "/1/b"},
        {Source() + "/c", Destination() + "/2/c"},
    };
    // The dry run still reports every placement it decided on, with full source and target paths.
    EXPECT_EQ(observer.placed, expected);
}

// A move takes links as links: a link whose file the same run moved before it is decided by the
// link itself, so the dry run and the run both place it, as a link. Without a journal each file is
// decided just before it is placed: the link's file is gone by then.
TEST_F(SplitTest, AMoveTakesALinkWhoseFileItMovedBefore)
{
    using Split = std::function<void(const SplitRequest&, SplitObserver*)>;
    const std::vector<std::pair<const char*, Split>> splits = {
        {"size",
         [&](const SplitRequest& s, SplitObserver* o) {
             SplitFolder(RequestOf(SplitType::BySize, Source(), Destination(), 1000, s), o);
         }},
        {"date",
         [&](const SplitRequest& s, SplitObserver* o) {
             SplitFolder(RequestOf(SplitType::ByDate, Source(), Destination(), 0, s), o);
         }},
    };
    for (const auto& [label, split] : splits) {
        SCOPED_TRACE(label);
        RemoveTree(Source());
        RemoveTree(Destination());
        ASSERT_TRUE(MakePath(Source()));
        // rightJustified pads the numbers to f00 to f19, so name order matches numeric order.
        for (int i = 0; i < 20; ++i)
            MakeFile("f" + Path::number(i).rightJustified(2, '0'), 10);
        // A link to f00 named "link", which sorts after every f-name, so it is placed last, after
        // f00 has already moved.
        MakeLink("f00", Source() + "/link");
        SplitRequest settings = Mode("move");
        // A quoted literal keeps the date split in one folder; at limit 1000, 21 small entries
        // also stay in one folder by size.
        settings.dateFormat = QStringLiteral("'day'");
        settings.dryRun = true;
        CallbackObserver dry;
        split(settings, &dry);
        settings.dryRun = false;
        CallbackObserver real;
        split(settings, &real);
        EXPECT_EQ(dry.placed.size(), 21u);
        // The real run must make the same placements, in the same order, as the dry run.
        EXPECT_EQ(real.placed, dry.placed);
        EXPECT_TRUE(SourceFiles().empty());
        struct stat st;
        ASSERT_TRUE(Lstat(real.placed.back().second, st));
        // The last target is the link itself, not a copy of the file it pointed to.
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
}

// A move by size counts a link by its own size, not by the size of the file it leads to.
TEST_F(SplitTest, AMoveBySizeCountsALinkAsTheLink)
{
    // big is 5000 bytes and sits in Root, outside the source.
    MakeFile("big", 5000, Root());
    MakeFiles({60});
    // The link's own size is the length of "../big", 6 bytes, so a and b total 66, within 100;
    // counting big's 5000 bytes would push b into "2".
    MakeLink("../big", Source() + "/b");
    SplitFolder(RequestOf(SplitType::BySize, Source(), Destination(), 100, Mode("move")));
    EXPECT_EQ(DestinationTree(), T({{"1", {"a", "b"}}}));
}

// What a dry run and the real run must both end with: the error (with the file it names), and
// the number of files placed before it.
struct Expected {
    QString error;
    // How many files must be placed before the run ends.
    int placed;
};

struct DryCase {
    const char* label;
    // Runs after the three one-byte files exist and any permissions are opened.
    std::function<void(const SplitTest&)> prepare;
    // Builds the expected ending for a copy; `move` does the same for a move.
    Expected (*copy)(const SplitTest&);
    Expected (*move)(const SplitTest&);
    // Both root and source are made 0777 first, so that user can make and remove entries there.
    bool unprivileged = false;  // run as an ordinary user, for whom permissions count
    // A date format; the default quoted literal puts every file in the folder "day".
    QString format = QStringLiteral("'day'");  // splits by date with this format
};

void PrintTo(const DryCase& c, std::ostream* os)
{
    *os << c.label;
}

// "<error>|<placed>" of one date split by `format` from `source` to `destination`.
QString RunDate(const Path& source, const Path& destination, const QString& format, bool copy,
                bool dryRun)
{
    CallbackObserver observer;
    SplitRequest settings = Mode(copy ? "copy" : "move");
    settings.dryRun = dryRun;
    settings.dateFormat = format;
    const QString error = ErrorAndPathOf([&] {
        SplitFolder(RequestOf(SplitType::ByDate, source, destination, 0, settings), &observer);
    });
    // Gives, for example, "|3" for a run with no error that placed three files.
    return error + u'|' + QString::number(observer.placed.size());
}

// A dry run, whether it left everything under `root` as it was, then the real run:
// "<dry error>|<placed>|untouched|<real error>|<placed>".
QString DryThenReal(const Path& root, const Path& source, const Path& destination,
                    const QString& format, bool copy)
{
    // The snapshot is taken before the dry run and compared after it, before the real run starts.
    const QByteArrayList before = Snapshot(root);
    const QString dry = RunDate(source, destination, format, copy, true);
    const bool untouched = Snapshot(root) == before;
    // The real run follows the dry run with the same request, so it meets the same state.
    return dry + (untouched ? QStringLiteral("|untouched|") : QStringLiteral("|changed|")) +
           RunDate(source, destination, format, copy, false);
}

QString BothEnd(const Expected& expected)
{
    const QString ending = expected.error + u'|' + QString::number(expected.placed);
    // Both runs must end the same way, and the dry run must have changed nothing.
    return ending + QStringLiteral("|untouched|") + ending;
}

class DryRunForesees : public SplitTest, public testing::WithParamInterface<DryCase> {};

// A dry run stops at the file where the real run stops, with the same text, and changes nothing.
TEST_P(DryRunForesees, TheRealRunsFirstFailure)
{
    const DryCase& c = GetParam();
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        // Each mode starts again from empty folders and fresh files.
        RemoveTree(Source());
        RemoveTree(Destination());
        ASSERT_TRUE(MakePath(Source()));
        MakeFiles({1, 1, 1});
        if (c.unprivileged) {
            ASSERT_EQ(chmod(Root().constData(), 0777), 0);
            ASSERT_EQ(chmod(Source().constData(), 0777), 0);
        }
        c.prepare(*this);
        const auto both = [&] {
            return DryThenReal(Root(), Source(), Destination(), c.format, copy);
        };
        // Under AsUnprivileged, both runs and the snapshots use that user's permissions.
        const QString outcome = c.unprivileged ? AsUnprivileged(both) : both();
        EXPECT_EQ(outcome, BothEnd((copy ? c.copy : c.move)(*this)));
    }
}

std::string DryCaseName(const testing::TestParamInfo<DryCase>& param)
{
    return param.param.label;
}

Expected FailsAt(const QString& error, const SplitTest& t, const char* name, int placed)
{
    // Names a file in Source, with the number of files placed before it.
    return {At(error, t.Source() + '/' + name), placed};
}

Expected Completes(const SplitTest&)
{
    // No error, and all three files placed.
    return {QString(), 3};
}

Expected FolderCannotBeUsed(const SplitTest& t)
{
    // The run cannot use a folder, fails at the first file and places nothing.
    return FailsAt(kPathNotFound, t, "a", 0);
}

// The folder the run cannot make is named, with the system's reason.
Expected NotMade(const Path& folder, const QString& reason)
{
    // Names the folder and gives the system's reason, before any file is placed.
    return {At(QStringLiteral("The folder could not be made: ") + reason, folder), 0};
}

const QString kLeadsNowhere = QStringLiteral("a symbolic link that leads nowhere has its name");

Expected TooLong(const SplitTest& t)
{
    return FailsAt(kTooLong, t, "a", 0);
}

Expected LinkAtDestination(const SplitTest& t)
{
    return NotMade(t.Destination(), kLeadsNowhere);
}

Expected LinkAtDay(const SplitTest& t)
{
    return NotMade(t.Destination() + "/day", kLeadsNowhere);
}

Expected DeniedDay(const SplitTest& t)
{
    return NotMade(t.Destination() + "/day", QStringLiteral("Permission denied"));
}

Expected DeniedAtTheFirst(const SplitTest& t)
{
    return FailsAt(kDenied, t, "a", 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DryRunForesees,
    testing::Values(
        DryCase{"TargetTaken",
                [](const SplitTest& split) {
                    // The folder exists and b's target is already taken, so a is placed and the
                    // run stops at b.
                    ASSERT_TRUE(MakePath(split.Destination() + "/day"));
                    WriteFile(split.Destination() + "/day/b", "taken");
                },
                [](const SplitTest& split) { return FailsAt(kExists, split, "b", 1); },
                [](const SplitTest& split) { return FailsAt(kExists, split, "b", 1); }},
        DryCase{"FileWhereAFolderGoes",
                [](const SplitTest& split) {
                    ASSERT_TRUE(MakePath(split.Destination() + "/day"));
                    // With the format 'day\x', the backslash makes "x" a folder under "day", but x
                    // is an ordinary file.
                    WriteFile(split.Destination() + "/day/x", "a file");
                },
                FolderCannotBeUsed, FolderCannotBeUsed, false, QStringLiteral("'day\\x'")},
        DryCase{"DestinationIsAFile",
                [](const SplitTest& split) { WriteFile(split.Destination(), "a file"); },
                FolderCannotBeUsed, FolderCannotBeUsed},
        DryCase{"DestinationIsALinkThatLeadsNowhere",
                [](const SplitTest& split) { MakeLink("nowhere", split.Destination()); },
                LinkAtDestination, LinkAtDestination},
        DryCase{"LevelOfTheFolderIsALinkThatLeadsNowhere",
                [](const SplitTest& split) {
                    ASSERT_TRUE(MakePath(split.Destination()));
                    // "day" is a link to a path that does not exist, so the error names "day" with
                    // the leads-nowhere reason.
                    MakeLink(split.Root() + "/nowhere", split.Destination() + "/day");
                },
                LinkAtDay, LinkAtDay, false, QStringLiteral("'day\\x'")},
        DryCase{"LevelLongerThanTheSystemAllows", [](const SplitTest&) {}, TooLong, TooLong, false,
                u'"' + QString(300, u'n') + u'"'},
        DryCase{"PathLongerThanTheSystemAllows", [](const SplitTest&) {}, TooLong, TooLong, false,
                (u'"' + QString(200, u'n') + QStringLiteral("\"\\")).repeated(21)},
        // A move renames the file, which needs no reading.
        DryCase{"UnreadableSource",
                [](const SplitTest& split) {
                    // Mode 0 on a: a copy must read it and is denied, while a move completes.
                    ASSERT_EQ(chmod((split.Source() + "/a").constData(), 0), 0);
                },
                DeniedAtTheFirst, Completes, true},
        // The owner's read bit is read for the owner alone.
        DryCase{"ReadableByItsOwnerOnly",
                [](const SplitTest& split) {
                    // Mode 0400 allows only the owner to read; for the unprivileged user, copying
                    // is denied.
                    ASSERT_EQ(chmod((split.Source() + "/a").constData(), 0400), 0);
                },
                DeniedAtTheFirst, Completes, true},
        DryCase{"OwnFileWithoutTheReadBit",
                [](const SplitTest& split) {
                    const Path a = split.Source() + "/a";
                    // With 0244 the owner may only write while group and others may read; for a
                    // reader that owns the file, only the owner bits count.
                    ASSERT_EQ(chown(a.constData(), 65534, 65534), 0);
                    ASSERT_EQ(chmod(a.constData(), 0244), 0);
                },
                DeniedAtTheFirst, Completes, true},
        DryCase{"ReadOnlyFolder",
                [](const SplitTest& split) {
                    ASSERT_TRUE(MakePath(split.Destination() + "/day"));
                    // "day" exists but cannot be written, so both modes are denied at a, not at
                    // the folder.
                    ASSERT_EQ(chmod((split.Destination() + "/day").constData(), 0555), 0);
                },
                DeniedAtTheFirst, DeniedAtTheFirst, true},
        DryCase{"FolderThatCannotBeMade",
                [](const SplitTest& split) {
                    ASSERT_TRUE(MakePath(split.Destination()));
                    // The destination cannot be written, so "day" cannot be made, and the error
                    // names it.
                    ASSERT_EQ(chmod(split.Destination().constData(), 0555), 0);
                },
                DeniedDay, DeniedDay, true},
        // A move takes the name out of the source folder, which needs writing there.
        DryCase{
            "SourceFolderThatKeepsItsFiles",
            [](const SplitTest& split) { ASSERT_EQ(chmod(split.Source().constData(), 0555), 0); },
            Completes, DeniedAtTheFirst, true}),
    DryCaseName);

class DryRunAcross : public MountedTmpfs {
protected:
    void SetUp() override
    {
        // A tmpfs of 4m is mounted; if mounting is not possible the whole test is skipped with the
        // reason.
        MountedTmpfs::SetUp();
        std::string why;
        if (!MountTmpfs("4m", why))
            GTEST_SKIP() << why;
        source_ = Local() + "/source";
        ASSERT_TRUE(MakePath(source_));
        // Each file holds its own name.
        for (const char* name : {"a", "b"})
            WriteFile(source_ + '/' + name, name);
    }
    // The folder holding Local(), which is where the snapshots are taken.
    Path Root() const { return Local().left(Local().lastIndexOf('/')); }
    QString AtSource(const QString& error, const char* name) const
    {
        return At(error, source_ + '/' + name);
    }
    Path source_;
};

// A move to another file system reads the source like a copy.
TEST_F(DryRunAcross, AMoveThatMustReadTheSource)
{
    // Root, source and mount are opened to everyone, so that only a's mode 0 blocks the
    // unprivileged user.
    ASSERT_EQ(chmod(Root().constData(), 0777), 0);
    ASSERT_EQ(chmod(source_.constData(), 0777), 0);
    ASSERT_EQ(chmod(Mount().constData(), 0777), 0);
    ASSERT_EQ(chmod((source_ + "/a").constData(), 0), 0);
    for (const bool copy : {true, false}) {
        EXPECT_EQ(AsUnprivileged([&] {
                      // Mount() is on a separate file system, so a move must copy, and both the
                      // dry and real runs are denied reading a before placing anything.
                      return DryThenReal(Root(), source_, Mount() + "/dest", QStringLiteral("'d'"),
                                         copy);
                  }),
                  BothEnd({AtSource(kDenied, "a"), 0}))
            << copy;
    }
}

// Into a folder that is there or one to be made, and into a destination still to be made: the
// error names the destination and says why, before anything is placed.
TEST_F(DryRunAcross, AReadOnlyFileSystem)
{
    // "dest/there" is made before the remount, so the first case below finds its folder already in
    // place.
    ASSERT_TRUE(MakePath(Mount() + "/dest/there"));
    ASSERT_TRUE(RemountReadOnly()) << std::strerror(errno);
    const auto readOnly = [](const Path& destination) {
        return QStringLiteral("The destination \"%1\" is on a read-only file system.")
            .arg(QString::fromUtf8(destination));
    };
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        // Format 'there' uses a folder that already exists, 'new' needs one made, and the third
        // needs the destination itself made; every error names the destination.
        EXPECT_EQ(DryThenReal(Root(), source_, Mount() + "/dest", QStringLiteral("'there'"), copy),
                  BothEnd({readOnly(Mount() + "/dest"), 0}));
        EXPECT_EQ(DryThenReal(Root(), source_, Mount() + "/dest", QStringLiteral("'new'"), copy),
                  BothEnd({readOnly(Mount() + "/dest"), 0}));
        EXPECT_EQ(
            DryThenReal(Root(), source_, Mount() + "/new/deeper", QStringLiteral("'d'"), copy),
            BothEnd({readOnly(Mount() + "/new/deeper"), 0}));
    }
}

// ---- Date splits ----

class DateSplit : public SplitTest {
protected:
    // Sets the file's modification and access times (local times).
    void SetTimes(const Path& name, const QDateTime& modified, const QDateTime& accessed)
    {
        // Seconds go to the access and modification times, with 0 nanoseconds.
        filetest::SetTimes(Source() + '/' + name, accessed.toSecsSinceEpoch(), 0,
                           modified.toSecsSinceEpoch(), 0);
    }

    // Built without a time zone, so in local time; the date folders are expected from the local
    // date.
    const QDateTime jan3_ = QDateTime(QDate(2023, 1, 3), QTime(14, 22));
    const QDateTime may2020_ = QDateTime(QDate(2020, 5, 17), QTime(8, 0));
};

TEST_F(DateSplit, NamesTheFolderByTheChosenFileTime)
{
    struct Case {
        const char* format;
        DateKind kind;
        const char* folder;
    };
    // "mm" is the month here (01), a backslash and a quoted '/' both make a nested level, and
    // Accessed takes the May 2020 time.
    const Case cases[] = {Case{"yyyy-mm-dd", DateKind::Modified, "2023-01-03"},
                          Case{"yyyy-mm-dd", DateKind::Accessed, "2020-05-17"},
                          Case{"yyyy\\mm", DateKind::Modified, "2023/01"},
                          Case{"yyyy'/'mm", DateKind::Modified, "2023/01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The case's index makes each destination its own, like "dest0".
        const Path destination = Destination() + Path::number(int(&c - cases));
        // The file is written again each round, so its times are set again below.
        MakeFile("photo.jpg", 3);
        SetTimes("photo.jpg", jan3_, may2020_);
        SplitRequest settings;
        settings.dateFormat = QString::fromUtf8(c.format);
        settings.dateKind = c.kind;
        SplitFolder(RequestOf(SplitType::ByDate, Source(), destination, 0, settings));
        EXPECT_EQ(FilesUnder(destination), T({{c.folder, {"photo.jpg"}}}));
    }
}

TEST_F(DateSplit, CreatedTimeIsTheBirthTimeOrZero)
{
    MakeFile("a", 1);
    SplitRequest settings;
    settings.dateKind = DateKind::Created;
    settings.dateFormat = QStringLiteral("yyyy");
    // The year of the birth time in local time, or of 30 December 1899 where there is none.
    struct statx stx {};
    // Only a file system that reports STATX_BTIME sets that bit in stx_mask.
    ASSERT_EQ(statx(AT_FDCWD, (Source() + "/a").constData(), 0, STATX_BTIME, &stx), 0);
    const int year = (stx.stx_mask & STATX_BTIME)
                         ? QDateTime::fromSecsSinceEpoch(stx.stx_btime.tv_sec).date().year()
                         : 1899;
    const Path expected = Path::number(year);
    SplitFolder(RequestOf(SplitType::ByDate, Source(), Destination(), 0, settings));
    EXPECT_EQ(DestinationTree(), T({{expected.constData(), {"a"}}}));
}

TEST_F(DateSplit, EmptyFormatIsTheRegionalDateAndTime)
{
    MakeFile("a", 1);
    SetTimes("a", jan3_, jan3_);
    SplitRequest settings;
    settings.dateFormat = QString();
    SplitFolder(RequestOf(SplitType::ByDate, Source(), Destination(), 0, settings));
    // The expected name is rendered from format "c" and the current regional settings, in the same
    // local time the run uses.
    QString folder =
        DateFolderFormatter(QStringLiteral("c"), CurrentRegionalSettings()).Render(jan3_);
    // A backslash in the rendered text stands for a folder level, so it becomes a path separator.
    folder.replace(u'\\', u'/');
    EXPECT_TRUE(Exists(Destination() + '/' + folder.toUtf8() + "/a")) << folder.toStdString();
}

TEST_F(DateSplit, FilesOfTheSameDayShareAFolder)
{
    MakeFiles({1, 1, 1});
    SetTimes("a", jan3_, jan3_);
    // One hour later on the same day, so b shares a's folder.
    SetTimes("b", jan3_.addSecs(3600), jan3_);
    // Only c's modification time is in 2020, and c goes to "2020-05-17", so without a dateKind the
    // split uses the modified time in yyyy-mm-dd form.
    SetTimes("c", may2020_, jan3_);
    SplitFolder(RequestOf(SplitType::ByDate, Source(), Destination(), 0, {}));
    EXPECT_EQ(DestinationTree(), T({{"2023-01-03", {"a", "b"}}, {"2020-05-17", {"c"}}}));
}

// A folder level ".." would put files beside or above the destination: refused, in a dry run
// too, before anything is placed or made.
TEST_F(DateSplit, AFormatThatLeadsOutOfTheDestinationIsRefused)
{
    struct Case {
        const char* format;
        const char* name;  // what the format gives
    };
    // Each case pairs a format with the name it gives; backslashes stay in the name shown in the
    // error, and a literal "/" inside quotes also counts as a level.
    for (const Case& c : {Case{"'..'", ".."}, Case{"'..\\..\\..\\escaped'", "..\\..\\..\\escaped"},
                          Case{"yyyy'\\..'", "2023\\.."}, Case{"'x/../y'", "x/../y"},
                          Case{"'..'\\yyyy", "..\\2023"}}) {
        for (const bool dryRun : {true, false}) {
            SCOPED_TRACE(std::string(c.format) + (dryRun ? " dry" : " real"));
            // Rewrites a and b each round; only a needs its time, because the run is refused at a,
            // the first file.
            MakeFiles({1, 1});
            SetTimes("a", jan3_, jan3_);
            SplitRequest settings;
            settings.dateFormat = QString::fromUtf8(c.format);
            settings.dryRun = dryRun;
            const QByteArrayList before = Snapshot(Root());
            EXPECT_EQ(ErrorAndPathOf([&] {
                          // The destination "/in" leaves room for a ".." to reach a folder that
                          // exists.
                          SplitFolder(RequestOf(SplitType::ByDate, Source(), Destination() + "/in",
                                                0, settings));
                      }),
                      At(QStringLiteral("The date folder format \"%1\" gives the folder name "
                                        "\"%2\", which leads out of the destination folder")
                             .arg(QString::fromUtf8(c.format), QString::fromUtf8(c.name)),
                         Source() + "/a"));
            // In both the dry and real runs, nothing under root changed.
            EXPECT_EQ(Snapshot(Root()), before);
        }
    }
}

TEST_F(DateSplit, DotsThatStayInsideTheDestinationAreKept)
{
    MakeFile("a", 1);
    SetTimes("a", jan3_, jan3_);
    // These formats give "." or empty levels, which are dropped, and names that only contain dots,
    // which are kept.
    for (const char* format : {"'.'\\yyyy", "yyyy\\\\mm", "'..x'", "'...'", "'x..'\\yyyy"}) {
        SCOPED_TRACE(format);
        SplitRequest settings;
        settings.dateFormat = QString::fromUtf8(format);
        EXPECT_EQ(ErrorAndPathOf([&] {
                      // Each destination is named after its format, so the runs do not overlap.
                      SplitFolder(RequestOf(SplitType::ByDate, Source(), Destination() + format, 0,
                                            settings));
                  }),
                  QString());
    }
    // "." and the empty level between two backslashes are dropped, giving "2023" and "2023/01";
    // "..x", "..." and "x.." stay as folder names, and a stays in source because the runs copy.
    EXPECT_EQ(FilesUnder(Root()), T({{"source", {"a"}},
                                     {"dest'.'\\yyyy/2023", {"a"}},
                                     {"destyyyy\\\\mm/2023/01", {"a"}},
                                     {"dest'..x'/..x", {"a"}},
                                     {"dest'...'/...", {"a"}},
                                     {"dest'x..'\\yyyy/x../2023", {"a"}}}));
}

}  // namespace
