// Real runs over real files with their journals, undone: the source as it was, the destination
// without what the run put there, and nothing lost or overwritten on the way.

#include "history/journaledsplit.h"
#include "history/journalfile.h"
#include "history/journalwriter.h"
#include "history/runstore.h"
#include "history/undo.h"
#include "platform/files.h"

#include "case_names.h"
#include "history/history_testing.h"
#include "media/fixtures.h"
#include "split/split_testing.h"

#include <stop_token>
#include <utility>

namespace {

using namespace historytest;

SplitRequest Settings(PlacementMode mode)
{
    SplitRequest settings;
    settings.mode = mode;
    return settings;
}

UndoOutcome UndoLast(Recorder* recorder = nullptr, bool dryRun = false)
{
    return UndoRun(FindRun({}), dryRun, recorder);
}

struct RunCase {
    std::string label;
    PlacementMode mode;
    SplitType type;
    qint64 limit;
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.label;
}

class CompleteRuns : public HistoryTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(CompleteRuns, UndoLeavesSourceAsItWasAndRemovesWhatTheRunMade)
{
    const RunCase& c = GetParam();
    MakeFiles(12);
    const Tree before = Snapshot(source);
    SplitWithJournal(RequestOf(c.type, source, destination, c.limit, Settings(c.mode)), nullptr);
    ASSERT_NE(Snapshot(destination), Tree());

    Recorder recorder;
    const UndoOutcome outcome = UndoLast(&recorder);
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_EQ(c.mode == PlacementMode::Move ? outcome.movedBack : outcome.copiesDeleted, 12);
    EXPECT_EQ(Snapshot(source), before);
    // The run made the destination too: it goes with the rest.
    EXPECT_FALSE(Exists(destination)) << Names(Snapshot(destination));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CompleteRuns,
    ::testing::Values(RunCase{"MoveByAmount", PlacementMode::Move, SplitType::ByAmount, 5},
                      RunCase{"CopyByAmount", PlacementMode::Copy, SplitType::ByAmount, 5},
                      RunCase{"MoveBySize", PlacementMode::Move, SplitType::BySize, 1000},
                      RunCase{"CopyByDate", PlacementMode::Copy, SplitType::ByDate, 0}),
    ByLabel());

class Undo : public HistoryTest {};

// The journal's disk fills in the middle of a run: the run stops before the batch whose records
// could not be written, and the journal as far as it got undoes what was placed.
class JournalOnAFullDisk : public MountedTmpfs {};

TEST_F(JournalOnAFullDisk, StopsTheRunAndStillUndoesIt)
{
    std::string why;
    if (!MountTmpfs("64k", why))
        GTEST_SKIP() << why;
    setenv("XDG_STATE_HOME", Mount().constData(), 1);
    const Path source = Local() + "/source";
    const Path destination = Local() + "/destination";
    ASSERT_TRUE(MakePath(source));
    // Long names, so that the records outgrow the disk after a few batches.
    for (int i = 0; i < 1500; ++i)
        WriteFile(source + "/" + QByteArray(80, 'n') + QByteArray::number(i), "x");
    const Tree before = Snapshot(source);

    const QString error = ErrorOf([&] {
        SplitWithJournal(
            RequestOf(SplitType::ByAmount, source, destination, 100, Settings(PlacementMode::Move)),
            nullptr);
    });
    EXPECT_TRUE(error.startsWith(QStringLiteral("The run's journal could not be written")))
        << error.toStdString();
    const HistoryEntry run = FindRun({});
    EXPECT_TRUE(run.damage.isEmpty()) << run.damage.toStdString();
    // Some batches were placed, and nothing beyond what the journal holds.
    const qint64 placed = 1500 - Entries(source).size();
    EXPECT_GT(placed, 0);
    EXPECT_LE(placed, run.run.planned);
    EXPECT_LT(run.run.planned, 1500);

    // The undo's own record may not fit either; what it puts back does not depend on it.
    ErrorOf([&] { UndoRun(run, false); });
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(destination));
    unsetenv("XDG_STATE_HOME");
}

// Room again after a failed write (another program freed some): the journal takes nothing more
// after the part of a record it may end in, so it stays readable.
TEST_F(JournalOnAFullDisk, TakesNoRecordAfterAFailedWrite)
{
    std::string why;
    if (!MountTmpfs("64k", why))
        GTEST_SKIP() << why;
    const Path path = Mount() + "/run.journal";
    const Path filler = Mount() + "/filler";
    WriteFile(filler, QByteArray(40000, 'f'));
    JournalWriter journal;
    RecordedRequest settings;
    settings.source = "/source";
    settings.destination = "/target";
    ASSERT_TRUE(journal.Create(path, settings));
    std::vector<PlannedPlacement> batch;
    for (int i = 0; i < 400; ++i)
        batch.push_back({"/source/" + QByteArray(60, 's') + QByteArray::number(i),
                         "/target/1/" + QByteArray(60, 's') + QByteArray::number(i), 1, 1});
    EXPECT_FALSE(ErrorOf([&] { journal.Planned(batch); }).isEmpty());
    ASSERT_EQ(unlink(filler.constData()), 0);
    EXPECT_FALSE(ErrorOf([&] { journal.Finish(false, QStringLiteral("stopped")); }).isEmpty());
    RecordedRun run;
    EXPECT_EQ(ErrorOf([&] { journalfile::ReadRun(path, true, run); }),
              QStringLiteral("(no error)"));
    EXPECT_EQ(run.outcome, RunOutcome::Unfinished);
}

// The disk fills with a move's journal and leaves its last line torn; then room comes again
// (another program frees some). The undo cuts the torn line off before it appends its own
// record, so that the undo after it, once a file in the way is gone, still reads the journal and
// finishes: every file back.
TEST_F(JournalOnAFullDisk, ATornLastLineIsCutOffBeforeTheUndoAppends)
{
    std::string why;
    if (!MountTmpfs("1m", why))
        GTEST_SKIP() << why;
    setenv("XDG_STATE_HOME", Mount().constData(), 1);
    const Path filler = Mount() + "/filler";
    WriteFile(filler, QByteArray(400 * 1024, 'f'));
    const Path source = Local() + "/source";
    const Path destination = Local() + "/destination";
    ASSERT_TRUE(MakePath(source));
    for (int i = 0; i < 3000; ++i)
        WriteFile(source + "/" + QByteArray(200, 'n') + QByteArray::number(i),
                  QByteArray::number(i));
    const Tree before = Snapshot(source);

    EXPECT_EQ(ErrorOf([&] {
                  SplitWithJournal(RequestOf(SplitType::ByAmount, source, destination, 100,
                                             Settings(PlacementMode::Move)),
                                   nullptr);
              }),
              QStringLiteral("The run's journal could not be written, so nothing more is placed: "
                             "No space left on device"));
    const HistoryEntry run = FindRun({});
    ASSERT_FALSE(ReadFile(run.path).endsWith('\n')) << "the disk filled at the end of a line";
    ASSERT_EQ(unlink(filler.constData()), 0);
    const qint64 placed = 3000 - Entries(source).size();
    ASSERT_GT(placed, 0);
    const Path blocked = source + '/' + Entries(destination + "/1")[0];
    WriteFile(blocked, "in the way");

    UndoOutcome outcome = UndoRun(FindRunToUndo(), false);
    EXPECT_EQ(outcome.kept, 1);
    EXPECT_EQ(outcome.movedBack, placed - 1);
    ASSERT_EQ(unlink(blocked.constData()), 0);
    const HistoryEntry again = FindRunToUndo();
    EXPECT_EQ(again.id, run.id);
    EXPECT_TRUE(again.damage.isEmpty()) << again.damage.toStdString();
    outcome = UndoRun(again, false);
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_EQ(outcome.movedBack, 1);
    EXPECT_EQ(Entries(source).size(), 3000);
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(destination));
    EXPECT_TRUE(FindRun({}).run.undone);
    unsetenv("XDG_STATE_HOME");
}

// A copy run stopped by the journal's full disk tells the system's reason, about the journal.
TEST_F(JournalOnAFullDisk, ACopyRunStoppedByItTellsWhyAndWhere)
{
    std::string why;
    if (!MountTmpfs("64k", why))
        GTEST_SKIP() << why;
    setenv("XDG_STATE_HOME", Mount().constData(), 1);
    const Path source = Local() + "/source";
    ASSERT_TRUE(MakePath(source));
    for (int i = 0; i < 1500; ++i)
        WriteFile(source + "/" + QByteArray(80, 'n') + QByteArray::number(i), "x");

    Error stopped(QString{});
    try {
        SplitWithJournal(RequestOf(SplitType::ByAmount, source, Local() + "/destination", 100,
                                   Settings(PlacementMode::Copy)),
                         nullptr);
    } catch (const Error& e) {
        stopped = e;
    }
    EXPECT_EQ(stopped.text(),
              QStringLiteral("The run's journal could not be written, so nothing more is placed: "
                             "No space left on device"));
    EXPECT_EQ(stopped.path(), FindRun({}).path);
    unsetenv("XDG_STATE_HOME");
}

// A move to another file system and its undo keep what the files carry besides their bytes:
// their extended attributes, and the names of one file as one file, both ways.
class MoveAcrossAndBack : public MountedTmpfs {};

TEST_F(MoveAcrossAndBack, KeepsAttributesAndNamesOfOneFile)
{
    std::string why;
    if (!MountTmpfs("16m", why))
        GTEST_SKIP() << why;
    setenv("XDG_STATE_HOME", (Local() + "/state").constData(), 1);
    const Path source = Local() + "/source";
    const Path destination = Mount() + "/destination";
    ASSERT_TRUE(MakePath(source));
    for (const char* name : {"a", "b", "c", "d"}) {
        WriteFile(source + '/' + name, name);
        SetAttributes(source + '/' + name, {{"user.name", name}, {"trusted.mark", "x"}});
    }
    // Two more names of one file, with its own attributes.
    WriteFile(source + "/linked1", "one file");
    SetAttributes(source + "/linked1", {{"user.name", "linked"}});
    ASSERT_EQ(link((source + "/linked1").constData(), (source + "/linked2").constData()), 0);
    const Tree before = Snapshot(source);
    const auto attributes = [](const Path& folder) {
        std::map<QByteArray, Attributes> all;
        for (const QByteArray& name : Entries(folder))
            all[name] = AttributesOf(folder + '/' + name);
        return all;
    };
    const std::map<QByteArray, Attributes> attributesBefore = attributes(source);

    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 10, Settings(PlacementMode::Move)),
        nullptr);
    EXPECT_EQ(Entries(source), QByteArrayList());
    EXPECT_EQ(attributes(destination + "/1"), attributesBefore);
    const struct stat placed1 = StatOf(destination + "/1/linked1");
    EXPECT_EQ(placed1.st_nlink, 2u);
    EXPECT_EQ(StatOf(destination + "/1/linked2").st_ino, placed1.st_ino);

    Recorder recorder;
    const UndoOutcome outcome = UndoLast(&recorder);
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_EQ(outcome.movedBack, 6);
    for (const UndoStep& step : recorder.steps)
        EXPECT_EQ(step.reason, QString()) << step.path.toStdString();
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_EQ(attributes(source), attributesBefore);
    const struct stat back1 = StatOf(source + "/linked1");
    EXPECT_EQ(back1.st_nlink, 2u);
    EXPECT_EQ(StatOf(source + "/linked2").st_ino, back1.st_ino);
    EXPECT_FALSE(Exists(destination));
    unsetenv("XDG_STATE_HOME");
}

TEST_F(Undo, KeepsTheFolderThatWasThereAndWhatOthersPutInIt)
{
    MakeFiles(4);
    ASSERT_TRUE(MakePath(destination + "/1"));
    WriteFile(destination + "/1/mine", "not the run's");
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 2, Settings(PlacementMode::Copy)),
        nullptr);
    EXPECT_EQ(UndoLast().kept, 0);
    const Tree after = Snapshot(destination);
    EXPECT_EQ(Names(after), "/1/ /1/mine ");
    EXPECT_EQ(ReadFile(destination + "/1/mine"), "not the run's");
}

// A run stopped on request ends between two placements: its journal closes as stopped, with the
// files it placed, and the undo takes exactly those back.
TEST_F(Undo, AStoppedRunIsRecordedAsStoppedAndUndone)
{
    MakeFiles(40);
    const Tree before = Snapshot(source);
    std::stop_source stop;
    struct StopAfter final : SplitObserver {
        std::stop_source& stop;
        qint64 placed = 0;
        explicit StopAfter(std::stop_source& s) : stop(s) {}
        void Placed(const QByteArray&, const QByteArray&, qint64) override
        {
            if (++placed == 25)  // within the run's second batch
                stop.request_stop();
        }
    } observer(stop);
    EXPECT_EQ(ErrorOf([&] {
                  SplitWithJournal(RequestOf(SplitType::ByAmount, source, destination, 10,
                                             Settings(PlacementMode::Move)),
                                   &observer, stop.get_token());
              }),
              QStringLiteral("The split was stopped."));
    EXPECT_EQ(observer.placed, 25);
    EXPECT_EQ(Entries(source).size(), 15);

    const HistoryEntry run = FindRunToUndo();
    EXPECT_EQ(run.run.outcome, RunOutcome::Stopped);
    EXPECT_EQ(run.run.placed, 25);
    EXPECT_EQ(run.run.failure, QStringLiteral("The split was stopped."));
    EXPECT_TRUE(CanUndo(run));
    const UndoOutcome outcome = UndoRun(run, false);
    EXPECT_EQ(outcome.movedBack, 25);
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(destination));
}

// A split by the date taken is journalled, listed and undone as the other kinds are; its journal
// names the kind by its word.
TEST_F(Undo, RunByTheDateTakenIsRecordedListedAndUndone)
{
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SCOPED_TRACE(mode == PlacementMode::Copy ? "copy" : "move");
        MakeFiles(3);
        WriteFile(source + "/photo.jpg", mediatest::Jpeg({"2019:12:31 23:59:58"}));
        WriteFile(source + "/clip.mp4", mediatest::Film("mp42", 2082844800ULL + 1591517350ULL, 0));
        const Tree before = Snapshot(source);
        SplitRequest settings = Settings(mode);
        settings.dateKind = DateKind::Taken;
        settings.dateFormat = QStringLiteral("yyyy");
        SplitWithJournal(RequestOf(SplitType::ByDate, source, destination, 0, settings), nullptr);
        EXPECT_TRUE(Exists(destination + "/2019/photo.jpg"));
        EXPECT_TRUE(Exists(destination + "/2020/clip.mp4"));

        const std::vector<HistoryEntry> runs = ListRuns();
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.front().run.request.dateKind, DateKind::Taken);
        EXPECT_EQ(runs.front().run.placed, 5);
        const QByteArray journal = ReadFile(runs.front().path);
        EXPECT_TRUE(journal.contains(" taken yyyy ")) << journal.left(200).toStdString();

        const UndoOutcome outcome = UndoLast();
        EXPECT_EQ(mode == PlacementMode::Move ? outcome.movedBack : outcome.copiesDeleted, 5);
        EXPECT_EQ(Snapshot(source), before);
        EXPECT_FALSE(Exists(destination));
        RemoveTree(source);
        ASSERT_TRUE(MakePath(source));
    }
}

// A run that stopped on a file already at a target name: the file it stopped on is the same size
// and time as the source (a copy from an earlier run), and must stay.
TEST_F(Undo, RunStoppedByConflictKeepsTheFileItStoppedOn)
{
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SCOPED_TRACE(mode == PlacementMode::Copy ? "copy" : "move");
        RemoveTree(source);
        RemoveTree(destination);
        ASSERT_TRUE(MakePath(source));
        MakeFiles(8);
        const Tree before = Snapshot(source);
        // An earlier copy of the fourth file, listed third by name order below "file..." names.
        const std::vector<QByteArray> names = platform::ListFileNames(source);
        ASSERT_TRUE(MakePath(destination + "/1"));
        const Path earlier = destination + "/1/" + names[2];
        ASSERT_GE(platform::CopyFileNoReplace(source + '/' + names[2], earlier), 0);
        const Tree existing = Snapshot(destination);

        EXPECT_FALSE(ErrorOf([&] {
                         SplitWithJournal(
                             RequestOf(SplitType::ByAmount, source, destination, 5, Settings(mode)),
                             nullptr);
                     }).isEmpty());
        Recorder recorder;
        const UndoOutcome outcome = UndoLast(&recorder);
        EXPECT_EQ(outcome.kept, 0);
        EXPECT_EQ(outcome.movedBack + outcome.copiesDeleted, 2);
        EXPECT_EQ(Snapshot(source), before);
        EXPECT_EQ(Snapshot(destination), existing);
    }
}

TEST_F(Undo, KeepsACopyChangedAfterTheRun)
{
    MakeFiles(8);
    const std::vector<QByteArray> names = platform::ListFileNames(source);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 3, Settings(PlacementMode::Copy)),
        nullptr);
    // One copy rewritten, another replaced by a different file of the same size and time.
    const Path changed = destination + "/1/" + names[2];
    WriteFile(changed, "edited");
    const Path replaced = destination + "/3/" + names[6];
    struct stat st = StatOf(replaced);
    // Saved as an editor saves: a new file renamed over the old one.
    const Path saved = destination + "/saved";
    WriteFile(saved, Pattern(st.st_size, 99));
    SetTimes(saved, 0, 0, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    ASSERT_EQ(rename(saved.constData(), replaced.constData()), 0);

    Recorder recorder;
    const UndoOutcome outcome = UndoLast(&recorder);
    EXPECT_EQ(outcome.kept, 2);
    EXPECT_EQ(outcome.copiesDeleted, 6);
    const auto kept = recorder.Of(UndoStep::Kind::Kept);
    ASSERT_EQ(kept.size(), 2u);
    const QByteArrayList keptPaths{kept[0].path, kept[1].path};
    EXPECT_TRUE(keptPaths.contains(changed));
    EXPECT_TRUE(keptPaths.contains(replaced));
    EXPECT_EQ(ReadFile(changed), "edited");
    EXPECT_EQ(ReadFile(replaced), Pattern(st.st_size, 99));
}

// The source of a copy was deleted since the run: the copy may be the only one left, and stays.
TEST_F(Undo, KeepsACopyWhoseSourceIsGone)
{
    MakeFiles(4);
    SplitWithJournal(
        RequestOf(SplitType::BySize, source, destination, 1 << 20, Settings(PlacementMode::Copy)),
        nullptr);
    const Path gone = source + '/' + kOddNames[1];
    const QByteArray content = ReadFile(gone);
    ASSERT_EQ(unlink(gone.constData()), 0);
    Recorder recorder;
    const UndoOutcome outcome = UndoLast(&recorder);
    EXPECT_EQ(outcome.copiesDeleted, 3);
    ASSERT_EQ(outcome.kept, 1);
    EXPECT_EQ(recorder.Of(UndoStep::Kind::Kept)[0].path, destination + "/1/" + kOddNames[1]);
    EXPECT_EQ(ReadFile(destination + "/1/" + kOddNames[1]), content);
}

// A moved file that is gone from where the run put it cannot go back: said, not passed over.
TEST_F(Undo, ReportsAMovedFileThatIsGone)
{
    MakeFiles(3);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 5, Settings(PlacementMode::Move)),
        nullptr);
    const Path gone = destination + "/1/" + kOddNames[2];
    ASSERT_EQ(unlink(gone.constData()), 0);
    Recorder recorder;
    const UndoOutcome outcome = UndoLast(&recorder);
    EXPECT_EQ(outcome.movedBack, 2);
    ASSERT_EQ(outcome.kept, 1);
    EXPECT_EQ(recorder.Of(UndoStep::Kind::Kept)[0].path, gone);
    EXPECT_FALSE(Exists(destination));
}

TEST_F(Undo, KeepsBothWhenTheSourceNameIsTakenAgain)
{
    MakeFiles(5);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 10, Settings(PlacementMode::Move)),
        nullptr);
    const Path taken = source + '/' + kOddNames[0];
    WriteFile(taken, "new file by that name");
    const Path moved = destination + "/1/" + kOddNames[0];
    const QByteArray movedContent = ReadFile(moved);

    Recorder recorder;
    const UndoOutcome outcome = UndoLast(&recorder);
    EXPECT_EQ(outcome.kept, 1);
    EXPECT_EQ(outcome.movedBack, 4);
    const auto kept = recorder.Of(UndoStep::Kind::Kept);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].path, moved);
    EXPECT_EQ(kept[0].other, taken);
    EXPECT_EQ(ReadFile(taken), "new file by that name");
    EXPECT_EQ(ReadFile(moved), movedContent);
}

// The source folder, emptied by a move, was removed since: the undo makes it again.
TEST_F(Undo, MakesTheSourceFolderRemovedSince)
{
    MakeFiles(4);
    const Tree before = Snapshot(source);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 3, Settings(PlacementMode::Move)),
        nullptr);
    ASSERT_EQ(rmdir(source.constData()), 0);
    EXPECT_EQ(UndoLast().movedBack, 4);
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(destination));
}

// Relative paths given in the folder above the source, and in the root, where the working folder
// already ends in a separator.
TEST_F(Undo, RunGivenRelativePathsIsUndoneFromAnotherFolder)
{
    MakeFiles(4);
    const Tree before = Snapshot(source);
    const QByteArray parent = source.left(source.lastIndexOf('/'));
    ASSERT_EQ(parent, destination.left(destination.lastIndexOf('/')));
    char* home = getcwd(nullptr, 0);
    for (const auto& [from, undoFrom] : {std::pair<QByteArray, QByteArray>{parent, "/"},
                                         std::pair<QByteArray, QByteArray>{"/", parent}}) {
        SCOPED_TRACE(from.constData());
        const qsizetype cut = from == "/" ? 1 : from.size() + 1;
        ASSERT_EQ(chdir(from.constData()), 0);
        SplitWithJournal(RequestOf(SplitType::ByAmount, source.mid(cut), destination.mid(cut), 2,
                                   Settings(PlacementMode::Move)),
                         nullptr);
        EXPECT_EQ(FindRun({}).run.request.destination, destination);
        ASSERT_EQ(chdir(undoFrom.constData()), 0);
        const UndoOutcome outcome = UndoLast();
        ASSERT_EQ(chdir(home), 0);
        EXPECT_EQ(outcome.movedBack, 4);
        EXPECT_EQ(Snapshot(source), before);
        EXPECT_FALSE(Exists(destination));
    }
    free(home);
}

TEST_F(Undo, SecondUndoDoesNothing)
{
    MakeFiles(4);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 2, Settings(PlacementMode::Move)),
        nullptr);
    EXPECT_FALSE(UndoLast().alreadyUndone);
    EXPECT_FALSE(CanUndo(FindRun({})));
    // The same split again would be there to undo a second time; a second undo leaves it.
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 2, Settings(PlacementMode::Copy)),
        nullptr);
    const HistoryEntry copyRun = FindRun({});
    const HistoryEntry moveRun = ListRuns()[1];
    const Tree now = Snapshot(destination);
    Recorder recorder;
    EXPECT_TRUE(UndoRun(moveRun, false, &recorder).alreadyUndone);
    EXPECT_TRUE(recorder.steps.empty());
    EXPECT_EQ(Snapshot(destination), now);
    EXPECT_TRUE(CanUndo(copyRun));
}

TEST_F(Undo, DryRunTellsEveryStepAndChangesNothing)
{
    MakeFiles(5);
    SplitWithJournal(
        RequestOf(SplitType::ByAmount, source, destination, 2, Settings(PlacementMode::Move)),
        nullptr);
    const Tree sourceAfter = Snapshot(source);
    const Tree destinationAfter = Snapshot(destination);
    Recorder recorder;
    const UndoOutcome outcome = UndoLast(&recorder, true);
    EXPECT_EQ(recorder.Of(UndoStep::Kind::MoveBack).size(), 5u);
    EXPECT_EQ(recorder.Of(UndoStep::Kind::RemoveFolder).size(), 4u);  // 1, 2, 3 and the destination
    EXPECT_EQ(outcome.movedBack, 0);
    EXPECT_EQ(Snapshot(source), sourceAfter);
    EXPECT_EQ(Snapshot(destination), destinationAfter);
    EXPECT_TRUE(CanUndo(FindRun({})));
    EXPECT_EQ(UndoLast().movedBack, 5);
}

TEST_F(Undo, RunStillGoingIsNotUndone)
{
    MakeFiles(2);
    RecordedRequest settings;
    settings.source = source;
    settings.destination = destination;
    const auto journal = StartJournalWriter(settings);
    journal->Planned({PlannedPlacement{source + "/file1", destination + "/1/file1", 1, 1}});
    const HistoryEntry entry = FindRun({});
    EXPECT_TRUE(entry.going);
    EXPECT_FALSE(CanUndo(entry));
    EXPECT_TRUE(ErrorOf([&] { UndoRun(entry, false); }).contains(QStringLiteral("still going")));
}

// A journal that cannot be made ends the run before it touches anything.
TEST_F(Undo, RunWithoutAJournalPlacesNothing)
{
    MakeFiles(3);
    const Tree before = Snapshot(source);
    WriteFile(state, "a file where the state folder should be");
    const QString error = ErrorOf([&] {
        SplitWithJournal(
            RequestOf(SplitType::ByAmount, source, destination, 2, Settings(PlacementMode::Move)),
            nullptr);
    });
    EXPECT_TRUE(error.startsWith(QStringLiteral("The run's journal cannot be made")))
        << error.toStdString();
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(destination));
}

TEST_F(Undo, KeepsTheLastRunsOnly)
{
    RecordedRequest settings;
    std::vector<QByteArray> ids;
    for (int i = 0; i < kKeptRuns + 3; ++i) {
        const auto journal = StartJournalWriter(settings);
        journal->Finish(true, {});
        ids.push_back(FindRun({}).id);
    }
    const std::vector<HistoryEntry> runs = ListRuns();
    ASSERT_EQ(runs.size(), size_t(kKeptRuns));
    EXPECT_EQ(runs.front().id, ids.back());
    EXPECT_EQ(runs.back().id, ids[3]);
}

}  // namespace
