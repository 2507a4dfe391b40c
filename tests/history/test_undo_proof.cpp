// An undo deletes and moves only what the run provably made: a copy whose source is no longer
// the file it was made of stays, a file another run (or another program) put at a target name
// stays, and a step cut off half-way is finished rather than taken for another file.

#include "history/journaledsplit.h"
#include "history/journalfile.h"
#include "history/journalwriter.h"
#include "history/runstore.h"
#include "history/undo.h"
#include "platform/copyforcing_linux.h"
#include "platform/files.h"

#include "case_names.h"
#include "history/history_testing.h"
#include "split/split_testing.h"

namespace {

using namespace historytest;

SplitRequest Settings(PlacementMode mode)
{
    SplitRequest settings;
    settings.mode = mode;
    return settings;
}

// A change made to the source of a copy after the run.
struct SourceCase {
    std::string label;
    std::function<void(const Path& source, const Path& copy)> change;
    QString reason;  // why the copy stays; empty where it goes
};

void PrintTo(const SourceCase& c, std::ostream* os)
{
    *os << c.label;
}

class CopySources : public HistoryTest, public ::testing::WithParamInterface<SourceCase> {};

// Four copies; the source of one is changed: only a copy whose source is a regular file in its
// own right with the copy's size and time goes.
TEST_P(CopySources, ACopyGoesOnlyWhileItsSourceIsWhatItWasMadeOf)
{
    const SourceCase& c = GetParam();
    MakeFiles(4);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 10, Settings(PlacementMode::Copy)),
        nullptr);
    const Path changed = source + '/' + kOddNames[1];
    const Path copy = destination + "/1/" + kOddNames[1];
    c.change(changed, copy);
    const QByteArray copied = ReadFile(copy);
    const Tree sourceBefore = Snapshot(source);

    Recorder recorder;
    const UndoOutcome outcome = UndoRun(FindRun({}), false, &recorder);
    EXPECT_EQ(Snapshot(source), sourceBefore);
    const auto kept = recorder.Of(UndoStep::Kind::Kept);
    if (c.reason.isEmpty()) {
        EXPECT_EQ(outcome.copiesDeleted, 4);
        EXPECT_TRUE(kept.empty());
        EXPECT_FALSE(Exists(destination));
        return;
    }
    EXPECT_EQ(outcome.copiesDeleted, 3);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].path, copy);
    EXPECT_EQ(kept[0].reason, c.reason);
    EXPECT_EQ(ReadFile(copy), copied);
    EXPECT_EQ(Names(Snapshot(destination)), "/1/ /1/" + S(kOddNames[1]) + ' ');
    // The folder that holds it is said to stay.
    EXPECT_EQ(recorder.Of(UndoStep::Kind::FolderKept).size(), 2u);
}

const QString kSourceChanged = QStringLiteral(
    "its source was changed after the run, so it may be the only copy of what it "
    "holds");

// Overwrites the file's first bytes in place and puts its times back, as tag editors and "keep
// the file's date" options do: only its change time tells.
void EditInPlace(const Path& path)
{
    const struct stat st = StatOf(path);
    const int fd = open(path.constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "EDIT", 4, 0), 4);
    close(fd);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    ASSERT_EQ(StatOf(path).st_size, st.st_size);
}

// Changes the permission bits and back: a new change time, the same bytes.
void Touch(const Path& path)
{
    const struct stat st = StatOf(path);
    ASSERT_EQ(chmod(path.constData(), 0600), 0);
    ASSERT_EQ(chmod(path.constData(), st.st_mode & 07777), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CopySources,
    ::testing::Values(
        SourceCase{"Unchanged", [](const Path&, const Path&) {}, {}},
        SourceCase{"EditedInPlaceWithItsTimePutBack",
                   [](const Path& source, const Path&) { EditInPlace(source); }, kSourceChanged},
        SourceCase{"CopyEditedInPlaceWithItsTimePutBack",
                   [](const Path&, const Path& copy) { EditInPlace(copy); },
                   QStringLiteral("it was changed after the run")},
        // A new change time alone, the bytes the same: nothing is lost with the copy.
        SourceCase{"SourceTouched", [](const Path& source, const Path&) { Touch(source); }, {}},
        SourceCase{"CopyTouched", [](const Path&, const Path& copy) { Touch(copy); }, {}},
        SourceCase{"Edited",
                   [](const Path& source, const Path&) {
                       const QByteArray before = ReadFile(source);
                       WriteFile(source, before + "more");
                   },
                   kSourceChanged},
        // Saved as an editor saves: a new file of the same size renamed over the old one.
        SourceCase{"ReplacedByRename",
                   [](const Path& source, const Path&) {
                       const Path saved = source + ".new";
                       WriteFile(saved, Pattern(ReadFile(source).size(), 42));
                       ASSERT_EQ(rename(saved.constData(), source.constData()), 0);
                   },
                   kSourceChanged},
        SourceCase{"DeletedAndMadeAgain",
                   [](const Path& source, const Path&) {
                       const QByteArray before = ReadFile(source);
                       ASSERT_EQ(unlink(source.constData()), 0);
                       WriteFile(source, before);
                   },
                   kSourceChanged},
        SourceCase{
            "Deleted",
            [](const Path& source, const Path&) { ASSERT_EQ(unlink(source.constData()), 0); },
            QStringLiteral("its source is gone, so it may be the only copy left")},
        // As tools that remove duplicates leave it: the source a link to the copy.
        SourceCase{
            "ALinkToTheCopy",
            [](const Path& source, const Path& copy) {
                ASSERT_EQ(unlink(source.constData()), 0);
                MakeLink(copy, source);
            },
            QStringLiteral("its source is a symbolic link now, so it may be the only copy left")},
        // ... or a second name of the copy: the same size and time, the very same bytes.
        SourceCase{"AHardLinkToTheCopy",
                   [](const Path& source, const Path& copy) {
                       ASSERT_EQ(unlink(source.constData()), 0);
                       ASSERT_EQ(link(copy.constData(), source.constData()), 0);
                   },
                   QStringLiteral("its source is now another name of this very file")},
        SourceCase{"AFolder",
                   [](const Path& source, const Path&) {
                       ASSERT_EQ(unlink(source.constData()), 0);
                       ASSERT_TRUE(MakePath(source));
                   },
                   QStringLiteral("its source is no longer a regular file")}),
    ByLabel());

// A journal of the third version holds no change times: a copy goes only while it holds its
// source's bytes, so an edit that kept the size and put the time back stays.
TEST_F(HistoryTest, ACopyOfAnEarlierVersionsRunGoesOnlyWithItsSourcesBytes)
{
    MakeFiles(3);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 10, Settings(PlacementMode::Copy)),
        nullptr);
    const Path journal = FindRun({}).path;
    Path text;
    for (const Path& line : ReadFile(journal).split('\n')) {
        if (line.isEmpty() || line.startsWith("published "))
            continue;
        if (line.startsWith("plarion-journal "))
            text += "plarion-journal 3\n";
        else if (line.startsWith("publish "))
            text += line.left(line.lastIndexOf(' ')) + '\n';
        else
            text += line + '\n';
    }
    WriteFile(journal, text, 0600);
    const Path edited = destination + "/1/" + kOddNames[1];
    EditInPlace(edited);
    const QByteArray held = ReadFile(edited);

    Recorder recorder;
    const UndoOutcome outcome = UndoRun(FindRun({}), false, &recorder);
    EXPECT_EQ(outcome.copiesDeleted, 2);
    const auto kept = recorder.Of(UndoStep::Kind::Kept);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].path, edited);
    EXPECT_EQ(kept[0].reason, QStringLiteral("it no longer holds what its source holds, so it may "
                                             "be the only copy of what it holds"));
    EXPECT_EQ(ReadFile(edited), held);
}

// A file that grew before its turn (during an earlier file's copy) is copied as it is then; the
// undo knows the copy by what it was when placed.
TEST_F(HistoryTest, ACopyOfAFileThatChangedBeforeItsTurnIsUndone)
{
    MakeFiles(3);
    const std::vector<QByteArray> names = platform::ListFileNames(source);
    const Path last = source + '/' + names.back();
    struct Grower final : SplitObserver {
        Path path;
        bool grown = false;
        void Placed(const QByteArray&, const QByteArray&, qint64) override
        {
            if (!grown)
                WriteFile(path, ReadFile(path) + "appended while the first file was copied");
            grown = true;
        }
    } grower;
    grower.path = last;
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 10, Settings(PlacementMode::Copy)),
        &grower);
    ASSERT_TRUE(grower.grown);
    EXPECT_EQ(ReadFile(destination + "/1/" + names.back()), ReadFile(last));
    const Tree before = Snapshot(source);
    Recorder recorder;
    const UndoOutcome outcome = UndoRun(FindRun({}), false, &recorder);
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_EQ(outcome.copiesDeleted, 3);
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(destination));
}

// The journal of a run killed once it had planned its placements, before it made any: its plans
// as the run writes them, and nothing else.
void PlannedOnly(PlacementMode mode, const Path& source, const Path& destination,
                 const QByteArrayList& names)
{
    RecordedRequest settings;
    settings.mode = mode;
    settings.source = source;
    settings.destination = destination;
    const auto journal = StartJournalWriter(settings);
    std::vector<PlannedPlacement> batch;
    for (const QByteArray& name : names) {
        const struct stat st = StatOf(source + '/' + name);
        PlannedPlacement& p = batch.emplace_back();
        p.source = source + '/' + name;
        p.target = destination + "/1/" + name;
        if (mode == PlacementMode::Copy) {
            p.size = st.st_size;
            p.modifiedNs = st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
        } else {
            p.device = st.st_dev;
            p.inode = st.st_ino;
        }
    }
    journal->Planned(batch);
}

class SharedDestination : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        other = tmp.path() + "/other";
        ASSERT_TRUE(MakePath(other));
        for (const char* name : {"a", "b", "c"}) {
            WriteFile(source + '/' + name, Pattern(300, name[0]));
            WriteFile(other + '/' + name, Pattern(300, name[0]));
            // The same file in both: same bytes, same time.
            SetTimes(source + '/' + name, 1700000000, 0, 1700000000, 5);
            SetTimes(other + '/' + name, 1700000000, 0, 1700000000, 5);
        }
    }

    Path other;
};

// A run of moves was cut off before it moved anything, its files were then moved away; another
// run moved files of the same names into the destination. The first run's undo moves none of
// them into its source folder.
TEST_F(SharedDestination, TheUndoOfAMoveRunLeavesAnotherRunsFiles)
{
    PlannedOnly(PlacementMode::Move, source, destination, {"a", "b", "c"});
    const HistoryEntry cutOff = FindRun({});
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(unlink((source + '/' + name).constData()), 0);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, other, destination, 10, Settings(PlacementMode::Move)),
        nullptr);
    const Tree there = Snapshot(destination);

    Recorder recorder;
    const UndoOutcome outcome = UndoRun(cutOff, false, &recorder);
    EXPECT_EQ(outcome.movedBack, 0);
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_EQ(Entries(source), QByteArrayList());
    EXPECT_EQ(Snapshot(destination), there);
    // The other run is undone as before.
    EXPECT_EQ(UndoRun(FindRun({}), false).movedBack, 3);
    EXPECT_EQ(Entries(other).size(), 3);
}

// A run of copies cut off before it copied anything; another run of the same source, and a copy
// that keeps size and time (as cp -p makes it), put the same names there. The first run's undo
// deletes none of them, nor the folder it never made.
TEST_F(SharedDestination, TheUndoOfACopyRunLeavesAnotherRunsCopies)
{
    PlannedOnly(PlacementMode::Copy, source, destination, {"a", "b", "c"});
    const HistoryEntry cutOff = FindRun({});
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, other, destination, 2, Settings(PlacementMode::Copy)),
        nullptr);
    platform::CopyFileNoReplace(source + "/c", destination + "/1/c");
    const Tree there = Snapshot(destination);
    ASSERT_EQ(Names(there), "/1/ /1/a /1/b /1/c /2/ /2/c ");

    Recorder recorder;
    const UndoOutcome outcome = UndoRun(cutOff, false, &recorder);
    EXPECT_EQ(outcome.copiesDeleted, 0);
    EXPECT_EQ(outcome.foldersRemoved, 0);
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_EQ(Snapshot(destination), there);
}

// Two real runs into one destination: each undo takes back its own files only.
TEST_F(SharedDestination, EachRunUndoesItsOwn)
{
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SCOPED_TRACE(mode == PlacementMode::Copy ? "copy" : "move");
        RemoveTree(destination);
        const Tree sourceBefore = Snapshot(source);
        const Tree otherBefore = Snapshot(other);
        SplitWithJournal(
            RequestOf(SplitType::ByAmount, source, destination + "/x", 10, Settings(mode)),
            nullptr);
        const HistoryEntry first = FindRun({});
        SplitWithJournal(
            RequestOf(SplitType::ByAmount, other, destination + "/y", 10, Settings(mode)), nullptr);
        const HistoryEntry second = FindRun({});
        EXPECT_EQ(UndoRun(first, false).kept, 0);
        EXPECT_EQ(Snapshot(source), sourceBefore);
        EXPECT_EQ(Names(Snapshot(destination)), "/y/ /y/1/ /y/1/a /y/1/b /y/1/c ");
        EXPECT_EQ(UndoRun(second, false).kept, 0);
        EXPECT_EQ(Snapshot(other), otherBefore);
        // The destination the first run made, kept by its undo for the second run's files, is
        // removed by the second run's undo.
        EXPECT_FALSE(Exists(destination));
    }
}

// Undo with no run named: the newest that can be undone, not a newer one that placed nothing.
TEST_F(HistoryTest, TheRunToUndoIsTheNewestThatPlacedSomething)
{
    MakeFiles(3);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 10, Settings(PlacementMode::Copy)),
        nullptr);
    const QByteArray meant = FindRun({}).id;
    // The same run again stops at its first file, which is there now.
    EXPECT_FALSE(ErrorOf([&] {
                     SplitWithJournal(RequestOf(SplitType::ByAmount, source, destination, 10,
                                                Settings(PlacementMode::Copy)),
                                      nullptr);
                 }).isEmpty());
    ASSERT_NE(FindRun({}).id, meant);
    EXPECT_FALSE(CanUndo(FindRun({})));
    EXPECT_EQ(FindRunToUndo().id, meant);
    EXPECT_EQ(UndoRun(FindRunToUndo(), false).copiesDeleted, 3);
    // Nothing left to undo: the newest run is named, and its undo says there is nothing to do.
    EXPECT_EQ(FindRunToUndo().id, FindRun({}).id);
}

// Undo with no run named means the newest run: one whose journal cannot be read is given, and
// its undo refuses naming it, rather than an older run undone in silence. A FIFO or a folder
// named like a journal is no run, and is passed over.
TEST_F(HistoryTest, TheRunToUndoIsNeverOneOlderThanADamagedJournal)
{
    MakeFiles(3);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 10, Settings(PlacementMode::Copy)),
        nullptr);
    const QByteArray older = FindRun({}).id;
    SplitWithJournal(RequestOf(SplitType::ByAmount, source, tmp.path() + "/second", 10,
                               Settings(PlacementMode::Copy)),
                     nullptr);
    const HistoryEntry newest = FindRun({});
    ASSERT_NE(newest.id, older);
    WriteFile(newest.path, ReadFile(newest.path) + "placed 99 0 0\n", 0600);
    const Tree first = Snapshot(destination);
    const Tree second = Snapshot(tmp.path() + "/second");

    const HistoryEntry meant = FindRunToUndo();
    EXPECT_EQ(meant.id, newest.id);
    EXPECT_TRUE(meant.damage.startsWith(QStringLiteral("The run journal is damaged at line ")))
        << meant.damage.toStdString();
    QByteArray named;
    try {
        UndoRun(meant, false);
        ADD_FAILURE() << "a damaged journal was undone";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), meant.damage);
        named = e.path();
    }
    EXPECT_EQ(named, newest.path);
    EXPECT_EQ(Snapshot(destination), first);
    EXPECT_EQ(Snapshot(tmp.path() + "/second"), second);

    EXPECT_EQ(UndoRun(FindRun(older), false).copiesDeleted, 3);
    EXPECT_FALSE(Exists(destination));
}

// An undo that kept a file may be tried again, until it leaves nothing.
TEST_F(HistoryTest, APartlyUndoneRunCanBeFinished)
{
    MakeFiles(3);
    const Tree before = Snapshot(source);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 10, Settings(PlacementMode::Move)),
        nullptr);
    const Path taken = source + '/' + kOddNames[1];
    WriteFile(taken, "in the way");
    UndoOutcome outcome = UndoRun(FindRunToUndo(), false);
    EXPECT_EQ(outcome.kept, 1);
    EXPECT_EQ(outcome.movedBack, 2);
    HistoryEntry entry = FindRun({});
    EXPECT_TRUE(entry.run.undoKept);
    EXPECT_TRUE(CanUndo(entry));

    // Still in the way: kept again.
    outcome = UndoRun(FindRunToUndo(), false);
    EXPECT_FALSE(outcome.alreadyUndone);
    EXPECT_EQ(outcome.kept, 1);

    ASSERT_EQ(unlink(taken.constData()), 0);
    outcome = UndoRun(FindRunToUndo(), false);
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_EQ(outcome.movedBack, 1);
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(destination));
    entry = FindRun({});
    EXPECT_TRUE(entry.run.undone);
    EXPECT_FALSE(CanUndo(entry));
}

// The dry run tells the steps the undo takes, the folders that stay among them.
TEST_F(HistoryTest, TheDryRunAndTheUndoTellTheSameSteps)
{
    MakeFiles(6);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 2, Settings(PlacementMode::Copy)),
        nullptr);
    // One copy is changed, and another program put a file in another folder.
    const std::vector<QByteArray> names = platform::ListFileNames(source);
    WriteFile(destination + "/1/" + names[0], "edited");
    WriteFile(destination + "/3/theirs", "not the run's");

    const auto stepsOf = [](const Recorder& recorder) {
        std::vector<std::pair<int, QByteArray>> steps;
        for (const UndoStep& step : recorder.steps)
            steps.emplace_back(int(step.kind), step.path);
        return steps;
    };
    Recorder dry;
    const UndoOutcome promised = UndoRun(FindRun({}), true, &dry);
    Recorder real;
    const UndoOutcome done = UndoRun(FindRun({}), false, &real);
    EXPECT_EQ(stepsOf(dry), stepsOf(real));
    EXPECT_EQ(promised.kept, done.kept);
    EXPECT_EQ(promised.foldersKept, 3);  // 1, 3 and the destination
    EXPECT_EQ(done.foldersKept, 3);
    EXPECT_EQ(real.Of(UndoStep::Kind::RemoveFolder).size(), 1u);  // 2
    EXPECT_EQ(Names(Snapshot(destination)), "/1/ /1/" + S(names[0]) + " /3/ /3/theirs ");
    EXPECT_TRUE(UndoSummary("r", done, false).endsWith(QStringLiteral("; 3 folders stay.")));
    EXPECT_TRUE(UndoSummary("r", promised, true)
                    .endsWith(QStringLiteral("; 1 file would stay where it is; 3 folders "
                                             "would stay.")));
}

// One of each is counted as one, not as many.
TEST(UndoSummaryTest, CountsOneAsOne)
{
    UndoOutcome one;
    one.movedBack = one.copiesDeleted = one.foldersRemoved = one.kept = one.foldersKept = 1;
    EXPECT_EQ(UndoSummary("r", one, false),
              QStringLiteral("Run r undone: 1 file moved back, 1 copy deleted, 1 folder removed; "
                             "1 kept where it was; 1 folder stays."));
    EXPECT_EQ(UndoSummary("r", one, true),
              QStringLiteral("Run r: the steps above would undo it; 1 file would stay where it "
                             "is; 1 folder would stay."));
    UndoOutcome none;
    EXPECT_EQ(UndoSummary("r", none, false),
              QStringLiteral("Run r undone: 0 files moved back, 0 copies deleted, 0 folders "
                             "removed."));
}

// The source folder, removed once a move emptied it, comes back with its permissions.
TEST_F(HistoryTest, TheSourceFolderMadeAgainHasItsPermissions)
{
    MakeFiles(2);
    ASSERT_EQ(chmod(source.constData(), 0750), 0);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 10, Settings(PlacementMode::Move)),
        nullptr);
    ASSERT_EQ(rmdir(source.constData()), 0);
    EXPECT_EQ(UndoRun(FindRun({}), false).movedBack, 2);
    EXPECT_EQ(StatOf(source).st_mode & 07777, 0750u);
}

// A source given with "." and ".." levels is recorded as the folder the system finds by it.
TEST_F(HistoryTest, PathsWithDotLevelsAreRecordedPlain)
{
    MakeFiles(2);
    const Tree before = Snapshot(source);
    ASSERT_TRUE(MakePath(tmp.path() + "/real/deeper"));
    MakeLink(tmp.path() + "/real/deeper", tmp.path() + "/link");
    // link/.. is real, not the temporary folder.
    const Path dest = tmp.path() + "/link/../out/./x//";
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source + "/./", dest, 10, Settings(PlacementMode::Move)),
        nullptr);
    const HistoryEntry entry = FindRun({});
    EXPECT_TRUE(entry.damage.isEmpty()) << entry.damage.toStdString();
    EXPECT_EQ(entry.run.request.source, source);
    EXPECT_EQ(entry.run.request.destination, tmp.path() + "/real/out/x");
    EXPECT_EQ(Entries(tmp.path() + "/real/out/x/1").size(), 2);
    EXPECT_EQ(UndoRun(entry, false).movedBack, 2);
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(tmp.path() + "/real/out"));
}

}  // namespace

namespace {

// What is done to a stored run's journal or its folder after the run.
struct TrustCase {
    std::string label;
    std::function<void(const Path& journal)> change;
    // How the history lists it, "LEVEL" standing for the state folder; empty where the journal
    // is still used.
    QString damage;
    bool wholeFolder = false;  // the folder of the journals is refused, and the history with it
};

void PrintTo(const TrustCase& c, std::ostream* os)
{
    *os << c.label;
}

class JournalTrust : public HistoryTest, public ::testing::WithParamInterface<TrustCase> {};

// A journal that another user could have written is listed as damaged and never undone; a runs
// folder of the user's that others could write is made private. A level above it that another
// user may change (one of theirs, or open to all without the sticky bit) refuses the whole
// folder, the history and new runs with it, naming the level.
TEST_P(JournalTrust, OnlyTheUsersOwnJournalIsActedOn)
{
    const TrustCase& c = GetParam();
    if (geteuid() != 0 && c.label != "OpenFolderOfTheUser")
        GTEST_SKIP() << "needs root to give a file to another user";
    MakeFiles(3);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 10, Settings(PlacementMode::Move)),
        nullptr);
    const HistoryEntry before = FindRun({});
    c.change(before.path);
    const Tree sourceBefore = Snapshot(source);
    const Tree destinationBefore = Snapshot(destination);
    const QString damage =
        QString(c.damage).replace(QStringLiteral("LEVEL"), QString::fromUtf8(state));

    std::vector<HistoryEntry> runs;
    const QString listed = ErrorOf([&] { runs = ListRuns(); });
    if (damage.isEmpty()) {
        ASSERT_EQ(runs.size(), 1u) << listed.toStdString();
        EXPECT_TRUE(runs[0].damage.isEmpty()) << runs[0].damage.toStdString();
        EXPECT_EQ(StatOf(RunsFolder()).st_mode & 0777, 0700u);
        EXPECT_EQ(UndoRun(runs[0], false).movedBack, 3);
        return;
    }
    if (c.wholeFolder) {
        EXPECT_EQ(listed, damage);
        EXPECT_EQ(ErrorOf([] { FindRunToUndo(); }), damage);
        const QString split = ErrorOf([&] {
            SplitWithJournal(RequestOf(SplitType::ByAmount, destination, tmp.path() + "/again", 10,
                                       Settings(PlacementMode::Move)),
                             nullptr);
        });
        EXPECT_EQ(
            split,
            QStringLiteral("The run's journal cannot be made, so nothing is placed: ") + damage);
    } else {
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].damage, damage);
        EXPECT_FALSE(CanUndo(runs[0]));
        EXPECT_EQ(ErrorOf([&] { UndoRun(runs[0], false); }), damage);
    }
    // Read anew, as an undo named on the command line reads it.
    EXPECT_EQ(ErrorOf([&] { UndoRun(before, false); }), damage);
    EXPECT_EQ(ErrorOf([&] { UndoRun(before, true); }), damage);
    EXPECT_EQ(Snapshot(source), sourceBefore);
    EXPECT_EQ(Snapshot(destination), destinationBefore);
}

constexpr uid_t kOtherUser = 65534;

// The state folder of a journal in its runs folder: three levels up.
Path StateFolderOf(const Path& journal)
{
    Path level = journal;
    for (int i = 0; i < 3; ++i)
        level.truncate(level.lastIndexOf('/'));
    return level;
}

const QString kOpenLevel = QStringLiteral(
    "Other users may change the folder LEVEL, above the run journals, so the journals are not "
    "used; \"chmod go-w LEVEL\" makes it private");

INSTANTIATE_TEST_SUITE_P(
    Changes, JournalTrust,
    ::testing::Values(
        TrustCase{"OpenFolderOfTheUser",
                  [](const Path& journal) {
                      ASSERT_EQ(chmod(journal.left(journal.lastIndexOf('/')).constData(), 0777), 0);
                  },
                  {}},
        TrustCase{"JournalOfAnotherUser",
                  [](const Path& journal) {
                      ASSERT_EQ(chown(journal.constData(), kOtherUser, kOtherUser), 0);
                  },
                  QStringLiteral("The run journal belongs to another user, so it is not used")},
        TrustCase{
            "JournalOthersMayWrite",
            [](const Path& journal) { ASSERT_EQ(chmod(journal.constData(), 0666), 0); },
            QStringLiteral("The run journal may be changed by other users, so it is not used")},
        TrustCase{"FolderOfAnotherUser",
                  [](const Path& journal) {
                      const Path folder = journal.left(journal.lastIndexOf('/'));
                      ASSERT_EQ(chown(folder.constData(), kOtherUser, kOtherUser), 0);
                  },
                  QStringLiteral("The folder of the run journals is not a folder of this user, "
                                 "so its journals are not used"),
                  true},
        TrustCase{"JournalIsALink",
                  [](const Path& journal) {
                      const Path real = journal + ".real";
                      ASSERT_EQ(rename(journal.constData(), real.constData()), 0);
                      MakeLink(real, journal);
                  },
                  QStringLiteral("The run journal is not a regular file, so it is not used")},
        TrustCase{"LevelAboveOpenToAll",
                  [](const Path& journal) {
                      ASSERT_EQ(chmod(StateFolderOf(journal).constData(), 0777), 0);
                  },
                  kOpenLevel, true},
        TrustCase{"LevelAboveOpenToItsGroup",
                  [](const Path& journal) {
                      ASSERT_EQ(chmod(StateFolderOf(journal).constData(), 0770), 0);
                  },
                  kOpenLevel, true},
        TrustCase{"LevelAboveOpenToAllButSticky",
                  [](const Path& journal) {
                      ASSERT_EQ(chmod(StateFolderOf(journal).constData(), 01777), 0);
                  },
                  {}},
        TrustCase{"LevelAboveOfAnotherUser",
                  [](const Path& journal) {
                      ASSERT_EQ(chown(StateFolderOf(journal).constData(), kOtherUser, kOtherUser),
                                0);
                  },
                  QStringLiteral("The folder LEVEL, above the run journals, belongs to another "
                                 "user, so the journals are not used; keep the state folder "
                                 "(XDG_STATE_HOME) in folders of your own"),
                  true}),
    ByLabel());

// A journal planted to delete or move a file of the user's elsewhere is refused whole.
TEST_F(HistoryTest, APlantedJournalTouchesNothing)
{
    const Path victim = tmp.path() + "/victim";
    WriteFile(victim, "precious");
    const Path copy = tmp.path() + "/victim-copy";
    WriteFile(copy, "precious");
    const QByteArray v = journalfile::Escaped(victim);
    const QByteArray planted[] = {
        // Deletes any regular file with an equal one beside it.
        "plarion-journal 2\nrun 1 copy amount 1 modified x " + journalfile::Escaped(tmp.path()) +
            ' ' + journalfile::Escaped(tmp.path()) + " -1 -\nbatch 1\nplan 0 8 -1 0 0 " +
            journalfile::Escaped(copy) + ' ' + v + "\npublish 0 0 0 8 0\nplaced 0 0 0\n",
        "plarion-journal 1\nrun 1 copy amount 1 modified x / / -\nbatch 1\nplan 0 -1 -1 " + v +
            ' ' + v + "\nplaced 0 0 0\n",
        // Moves a file of the user's out of its folder.
        "plarion-journal 2\nrun 1 move amount 1 modified x /elsewhere " +
            journalfile::Escaped(tmp.path()) +
            " -1 -\nbatch 1\nplan 0 -1 -1 0 0 /elsewhere/victim " +
            journalfile::Escaped(tmp.path()) + "/../victim\nplaced-range 0 0\n",
    };
    for (const QByteArray& journal : planted) {
        SCOPED_TRACE(journal.toStdString());
        RemoveTree(state);
        platform::MakeFolders(RunsFolder(), 0700);
        WriteFile(RunsFolder() + "/20261217-000000-000-1.journal", journal, 0600);
        const std::vector<HistoryEntry> runs = ListRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].damage.startsWith(QStringLiteral("The run journal is damaged")))
            << runs[0].damage.toStdString();
        EXPECT_FALSE(ErrorOf([&] { UndoRun(runs[0], false); }).isEmpty());
        EXPECT_EQ(ReadFile(victim), "precious");
        EXPECT_EQ(ReadFile(copy), "precious");
    }
}

// Moves to another file system: the copy is recorded before it is published, so a move cut off
// before its source went, and an undo cut off before the run's file went, are finished.
class AcrossFileSystems : public MountedTmpfs {
protected:
    void SetUp() override
    {
        std::string why;
        if (!MountTmpfs("16m", why))
            GTEST_SKIP() << why;
        setenv("XDG_STATE_HOME", (Local() + "/state").constData(), 1);
        source = Local() + "/source";
        destination = Mount() + "/destination";
        ASSERT_TRUE(MakePath(source));
        for (int i = 0; i < 5; ++i) {
            const Path path = source + "/file" + QByteArray::number(i);
            WriteFile(path, Pattern(1000 + i * 100, i));
            SetTimes(path, 1700000000, 0, 1700000000 + i, 123456789);
        }
    }
    void TearDown() override
    {
        platform::detail::copyStageHook = nullptr;
        unsetenv("XDG_STATE_HOME");
        MountedTmpfs::TearDown();
    }

    // Throws at the published stage of the `nth` copy from now (1 for the next).
    static void FailAfterPublishing(int nth)
    {
        platform::detail::copyStageHook = [nth,
                                           seen = 0](platform::detail::CopyStage stage) mutable {
            if (stage == platform::detail::CopyStage::Published && ++seen == nth)
                throw Error(QStringLiteral("Input/output error"));
        };
    }

    Path source;
    Path destination;
};

TEST_F(AcrossFileSystems, AMoveStoppedBeforeItsSourceWentIsUndone)
{
    const Tree before = Snapshot(source);
    FailAfterPublishing(3);
    EXPECT_EQ(ErrorOf([&] {
                  SplitWithJournal(RequestOf(SplitType::ByAmount, source, destination, 10,
                                             Settings(PlacementMode::Move)),
                                   nullptr);
              }),
              QStringLiteral("Input/output error"));
    platform::detail::copyStageHook = nullptr;
    // The third file is in both places.
    EXPECT_EQ(Entries(destination + "/1").size(), 3);
    EXPECT_EQ(Entries(source).size(), 3);

    Recorder recorder;
    const UndoOutcome outcome = UndoRun(FindRun({}), false, &recorder);
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_EQ(outcome.movedBack, 2);
    EXPECT_EQ(outcome.copiesDeleted, 1);
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(destination));
    EXPECT_TRUE(FindRun({}).run.undone);
}

// A link is made again on the other file system, then the source link goes: cut off between the
// two, the undo removes the link made while the source link is still the one the run moved.
TEST_F(AcrossFileSystems, ALinkMovedUpToItsSourcesRemovalIsUndone)
{
    MakeLink(Path("file0"), source + "/link");
    const Tree before = Snapshot(source);
    FailAfterPublishing(6);  // file0 to file4, then the link
    EXPECT_EQ(ErrorOf([&] {
                  SplitWithJournal(RequestOf(SplitType::ByAmount, source, destination, 10,
                                             Settings(PlacementMode::Move)),
                                   nullptr);
              }),
              QStringLiteral("Input/output error"));
    platform::detail::copyStageHook = nullptr;
    struct stat st;
    ASSERT_TRUE(Lstat(destination + "/1/link", st));
    ASSERT_TRUE(Lstat(source + "/link", st));

    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "undo");
        Recorder recorder;
        const UndoOutcome outcome = UndoRun(FindRun({}), dryRun, &recorder);
        EXPECT_EQ(outcome.kept, 0);
        EXPECT_EQ(recorder.Of(UndoStep::Kind::DeleteCopy).size(), 1u);
        EXPECT_EQ(recorder.Of(UndoStep::Kind::MoveBack).size(), 5u);
    }
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_TRUE(Lstat(source + "/link", st) && S_ISLNK(st.st_mode));
    EXPECT_FALSE(Exists(destination));
    EXPECT_TRUE(FindRun({}).run.undone);
}

// Two names of one file, the move stopped between them by a taken name: the name moved goes back
// as a second name of the one that stayed, not as a file of its own.
TEST_F(AcrossFileSystems, ANameMovedBeforeTheRunStoppedGoesBackToItsFile)
{
    WriteFile(source + "/hard-a", Pattern(3000, 9));
    ASSERT_EQ(link((source + "/hard-a").constData(), (source + "/hard-c").constData()), 0);
    WriteFile(source + "/hard-b", "b");
    ASSERT_TRUE(MakePath(destination + "/1"));
    WriteFile(destination + "/1/hard-b", "in the way");
    const Tree before = Snapshot(source);
    EXPECT_EQ(ErrorOf([&] {
                  SplitWithJournal(RequestOf(SplitType::ByAmount, source, destination, 10,
                                             Settings(PlacementMode::Move)),
                                   nullptr);
              }),
              QStringLiteral("The specified file already exists"));
    ASSERT_TRUE(Exists(destination + "/1/hard-a"));

    const UndoOutcome outcome = UndoRun(FindRun({}), false);
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_EQ(outcome.movedBack, 6);
    EXPECT_EQ(Snapshot(source), before);
    const struct stat a = StatOf(source + "/hard-a");
    const struct stat c = StatOf(source + "/hard-c");
    EXPECT_EQ(a.st_ino, c.st_ino);
    EXPECT_EQ(a.st_nlink, 2u);
    EXPECT_EQ(Entries(destination + "/1"), QByteArrayList{"hard-b"});
}

TEST_F(AcrossFileSystems, AnUndoCutOffBeforeTheRunsFileWentIsFinished)
{
    const Tree before = Snapshot(source);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 10, Settings(PlacementMode::Move)),
        nullptr);
    FailAfterPublishing(2);
    UndoOutcome outcome = UndoRun(FindRun({}), false);
    platform::detail::copyStageHook = nullptr;
    EXPECT_EQ(outcome.kept, 1);
    EXPECT_EQ(outcome.movedBack, 4);
    EXPECT_EQ(Entries(destination + "/1").size(), 1);  // and its copy back at the source

    outcome = UndoRun(FindRunToUndo(), false);
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_EQ(outcome.movedBack, 1);
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(destination));
}

}  // namespace

namespace {

// A date format may give empty and "." levels: the journal of such a run is read and undone.
TEST_F(HistoryTest, DateFoldersWithEmptyLevelsAreUndone)
{
    MakeFiles(3);
    const Tree before = Snapshot(source);
    SplitRequest settings = Settings(PlacementMode::Move);
    settings.dateFormat = QStringLiteral("yyyy//./mm");
    SplitWithJournal(RequestOf(SplitType::ByDate, source, destination, 0, settings), nullptr);
    const HistoryEntry entry = FindRun({});
    EXPECT_TRUE(entry.damage.isEmpty()) << entry.damage.toStdString();
    EXPECT_EQ(UndoRun(entry, false).movedBack, 3);
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(destination));
}

}  // namespace
