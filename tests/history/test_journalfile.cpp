// The journal file as written and read back: every byte of a name kept, a torn last line
// tolerated, a damaged file refused; and undo from records whose placements are uncertain, as a
// crash leaves them.

#include "history/journalfile.h"
#include "history/journalwriter.h"
#include "history/runstore.h"
#include "history/undo.h"
#include "platform/files.h"

#include "case_names.h"
#include "history/history_testing.h"

namespace {

using namespace historytest;

// Fixture for the journal tests: SetUp fills `settings` with a run whose fields and folder names
// need escaping, and WriteSample writes a stopped run from it. The torn and damaged cases below
// search the sample for record starts such as "plan 1 ", "placed 0", "publish", "published",
// "folder" and "end ", so changing the sample's records changes what those cases cut or replace.
class JournalFile : public HistoryTest {
protected:
    // A journal of a stopped run with odd names everywhere; returns its path.
    Path WriteSample()
    {
        // A fresh writer each call; Create must come before any record is written, and it carries
        // `settings` into the journal's header.
        JournalWriter journal;
        const Path path = tmp.path() + "/sample.journal";
        EXPECT_TRUE(journal.Create(path, settings));
        // The first batch: placement 0 has a size, a time and a device and inode of 2049 and 12,
        // while placement 1 has -1 for both size and time. Their indexes, 0 and 1, follow the
        // order of this list.
        journal.Planned(
            {PlannedPlacement{In(kOddNames[0]), Out("1/" + kOddNames[0]), 10, 1700000000123456789,
                              2049, 12},
             PlannedPlacement{In(kOddNames[2]), Out(kOddNames[3] + '/' + kOddNames[2]), -1, -1}});
        // Read back as the run's only folder, run.folders[0].
        journal.MakingFolder(Out(kOddNames[4]));
        // Placement 0 is placed with identity 2049 77, which is what the reader reports as its
        // device and inode.
        journal.Placed(0, 2049, 77);
        // Placement 1 gets a publish record with device 2050, inode 78, size 1234, a modification
        // time and a source change time; it is never marked placed.
        journal.Publishing(1, {2050, 78, 1234, 1700000000987654321, 1765955700999999999});
        // The published time becomes placement 1's changedNs; placement 0 has no such record and
        // reads back -1.
        journal.Published(1, 1765955701000000001);
        // A second batch with one plan, index 2, whose time of -5 checks that negative nanoseconds
        // survive.
        journal.Planned({PlannedPlacement{In("x"), Out("2/x"), 0, -5}});
        // Finishing with false reads back as a stopped run; the failure text carries quotes,
        // carriage returns and "%20" that must come back unchanged.
        journal.Finish(false, QStringLiteral("The specified file already exists: \"x y\"\r\r%20"));
        return path;
    }

    // Paths in the sample run's source and destination.
    Path In(const Path& name) const { return settings.source + '/' + name; }
    // Out("1/x") puts x in folder 1 below the destination.
    Path Out(const Path& path) const { return settings.destination + '/' + path; }

    // The base SetUp runs first because it sets `source` and `destination`, on which the run's
    // folders are built.
    void SetUp() override
    {
        HistoryTest::SetUp();
        settings.startNs = 1765955700123456789;
        settings.mode = PlacementMode::Move;
        settings.type = SplitType::ByDate;
        settings.limit = -1;
        settings.dateKind = DateKind::Accessed;
        // A backslash, a percent sign and a non-ASCII letter, so the format needs escaping in the
        // journal.
        settings.dateFormat = QStringLiteral("yyyy mm\\%dd \u00e9");
        // The source name holds a byte that is not UTF-8, a blank and a percent sign.
        settings.source = source + "/caf\xE9 %";
        // A line break in the destination: written raw, it would split a line-based record.
        settings.destination = destination + "/line\nbreak";
    }

    // The run written by the fixture's journals, and the expected value of every header field read
    // back.
    RecordedRequest settings;
};

TEST_F(JournalFile, KeepsEveryByteOfARun)
{
    RecordedRun run;
    // ReadRun returns whether the header was read; the torn cases show false for a cut header.
    ASSERT_TRUE(journalfile::ReadRun(WriteSample(), true, run));
    EXPECT_EQ(run.request.startNs, settings.startNs);
    EXPECT_EQ(run.request.mode, settings.mode);
    EXPECT_EQ(run.request.type, settings.type);
    EXPECT_EQ(run.request.limit, settings.limit);
    EXPECT_EQ(run.request.dateKind, settings.dateKind);
    EXPECT_EQ(run.request.dateFormat, settings.dateFormat);
    EXPECT_EQ(run.request.source, settings.source);
    EXPECT_EQ(run.request.destination, settings.destination);
    // Two placements from the first batch and one from the second, in index order.
    ASSERT_EQ(run.placements.size(), 3u);
    EXPECT_EQ(run.placements[0].planned.source, In(kOddNames[0]));
    EXPECT_EQ(run.placements[0].planned.size, 10);
    EXPECT_EQ(run.placements[0].planned.modifiedNs, 1700000000123456789);
    EXPECT_EQ(run.placements[0].planned.device, 2049u);
    EXPECT_EQ(run.placements[0].planned.inode, 12u);
    EXPECT_TRUE(run.placements[0].placed);
    EXPECT_EQ(run.placements[0].device, 2049u);
    EXPECT_EQ(run.placements[0].inode, 77u);
    // Placed and published are kept apart: placement 0 has only the first, placement 1 only the
    // second.
    EXPECT_FALSE(run.placements[0].published);
    EXPECT_EQ(run.placements[1].planned.target, Out(kOddNames[3] + '/' + kOddNames[2]));
    EXPECT_EQ(run.placements[1].planned.size, -1);
    EXPECT_FALSE(run.placements[1].placed);
    ASSERT_TRUE(run.placements[1].published);
    EXPECT_EQ(run.placements[1].published->device, 2050u);
    EXPECT_EQ(run.placements[1].published->inode, 78u);
    EXPECT_EQ(run.placements[1].published->size, 1234);
    EXPECT_EQ(run.placements[1].published->modifiedNs, 1700000000987654321);
    EXPECT_EQ(run.placements[1].published->sourceChangedNs, 1765955700999999999);
    EXPECT_EQ(run.placements[1].changedNs, 1765955701000000001);
    EXPECT_EQ(run.placements[0].changedNs, -1);
    EXPECT_EQ(run.placements[2].planned.modifiedNs, -5);  // before 1970
    // Batch times only grow, so the second batch's is at least the first's.
    EXPECT_LE(run.placements[0].batchNs, run.placements[2].batchNs);
    ASSERT_EQ(run.folders.size(), 1u);
    EXPECT_EQ(run.folders[0].path, Out(kOddNames[4]));
    // Stopped because Finish was given false; `placed` counts only placement 0, the one with a
    // placed record.
    EXPECT_EQ(run.outcome, RunOutcome::Stopped);
    EXPECT_EQ(run.placed, 1);
    EXPECT_EQ(run.planned, 3);
    EXPECT_EQ(run.failure, QStringLiteral("The specified file already exists: \"x y\"\r\r%20"));
    EXPECT_FALSE(run.undone);
}

// A plan record holds the name and the target's folder below the destination, never the run's
// folders again, and reads back as the paths the run placed, byte for byte: also the empty and
// "." levels a date format may give.
TEST_F(JournalFile, PlansHoldTheNameAndTheFolderOnly)
{
    // Folder parts that are not normalized: a doubled slash, ".", a leading slash (giving
    // DESTINATION//x), an empty one (giving DESTINATION//NAME) and two odd names.
    const Path folders[] = {"1", "2026//12", ".", "/x", "", kOddNames[3] + '/' + kOddNames[5]};
    JournalWriter journal;
    const Path path = tmp.path() + "/plans.journal";
    ASSERT_TRUE(journal.Create(path, settings));
    std::vector<PlannedPlacement> batch;
    for (size_t i = 0; i < std::size(folders); ++i) {
        const Path name = kOddNames[i];
        // Size i, time -1, device 7 and inode i, so each placement can be told apart after
        // reading.
        batch.push_back({In(name), Out(folders[i] + '/' + name), qint64(i), -1, 7, i});
    }
    journal.Planned(batch);
    journal.Finish(true, {});
    const QByteArray text = ReadFile(path);
    // Everything from the first plan record on, leaving out the header, which does hold both
    // folders.
    const QByteArray plans = text.mid(text.indexOf("\nplan "));
    EXPECT_FALSE(plans.contains(journalfile::Escaped(settings.source)));
    EXPECT_FALSE(plans.contains(journalfile::Escaped(settings.destination)));
    RecordedRun run;
    ASSERT_TRUE(journalfile::ReadRun(path, true, run));
    // The version this writer puts in its header, after versions 1 and 2 below.
    EXPECT_EQ(run.version, 4);
    ASSERT_EQ(run.placements.size(), batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        // Each path reads back exactly as planned, doubled slashes and "." included.
        EXPECT_EQ(run.placements[i].planned.source, batch[i].source) << i;
        EXPECT_EQ(run.placements[i].planned.target, batch[i].target) << i;
        EXPECT_EQ(run.placements[i].planned.inode, quint64(i));
    }
}

// A placement that is not from SOURCE/NAME to DESTINATION/FOLDER/NAME is never recorded, and so
// never placed.
TEST_F(JournalFile, APlacementOutsideTheRunIsNotRecorded)
{
    // Each pair breaks the SOURCE/NAME to DESTINATION/FOLDER/NAME shape once: a source elsewhere,
    // a target elsewhere, another name, a source in a subfolder, "..", a destination's sibling
    // sharing its prefix, a source with no slash before its name, and ".." in the target folder.
    const std::pair<Path, Path> outside[] = {
        {"/elsewhere/a", Out("1/a")},
        {In("a"), "/elsewhere/1/a"},
        {In("a"), Out("1/b")},
        {In("b/a"), Out("1/b/a")},
        {In(".."), Out("1/..")},
        {In("a"), settings.destination + "-not/1/a"},
        {settings.source + "a", Out("1/a")},
        {In("a"), Out("1/../a")},
    };
    for (const auto& placement : outside) {
        const Path& from = placement.first;
        const Path& to = placement.second;
        SCOPED_TRACE((from + " -> " + to).toStdString());
        JournalWriter journal;
        const Path path = tmp.path() + "/outside.journal";
        ASSERT_TRUE(journal.Create(path, settings));
        EXPECT_EQ(ErrorOf([&] {
                      // Planned throws with this message, which ErrorOf catches and returns.
                      journal.Planned({PlannedPlacement{from, to, -1, -1}});
                  }),
                  QStringLiteral("A placement outside the run's folders cannot be recorded"));
        // The journal is still finished and readable, with zero plans, so the refused plan left no
        // record.
        journal.Finish(false, {});
        RecordedRun run;
        ASSERT_TRUE(journalfile::ReadRun(path, true, run));
        EXPECT_EQ(run.planned, 0);
        // Removes the journal so that every case writes a new one at the same path.
        unlink(path.constData());
    }
}

// Journals that earlier versions of the program wrote, with the plans' paths whole, still read
// and undo.
TEST_F(HistoryTest, JournalsOfEarlierVersionsStillUndo)
{
    // Versions 1 and 2 are written by hand, with whole escaped paths in their plan records.
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        // Each round starts from empty state, source and destination folders; source is made again
        // because MakeFiles writes into it.
        RemoveTree(state);
        RemoveTree(source);
        RemoveTree(destination);
        ASSERT_TRUE(MakePath(source));
        MakeFiles(3);
        const Tree before = Snapshot(source);
        const Path src = journalfile::Escaped(source);
        const Path dst = journalfile::Escaped(destination);
        // The run line of version 1 ends in one field, "-", where version 2 has "-1 -".
        Path text = "plarion-journal " + Path::number(version) +
                    "\nrun 1 move amount 10 modified x " + src + ' ' + dst +
                    (version == 1 ? " -" : " -1 -") + "\nbatch 1\n";
        ASSERT_TRUE(MakePath(destination + "/1"));
        // Folder records for the destination and its folder 1, so the undo removes both, as the
        // check that the destination is gone expects.
        text += "folder " + dst + "\nfolder " + dst + "/1\n";
        for (int i = 0; i < 3; ++i) {
            const Path name = kOddNames[i];
            const struct stat st = StatOf(source + '/' + name);
            // Index, then -1 for size and time; only version 2 adds the source's device and inode
            // before the paths.
            text += "plan " + Path::number(i) + " -1 -1 ";
            if (version == 2)
                text +=
                    Path::number(quint64(st.st_dev)) + ' ' + Path::number(quint64(st.st_ino)) + ' ';
            text += journalfile::Escaped(source + '/' + name) + ' ' +
                    journalfile::Escaped(destination + "/1/" + name) + '\n';
            // The move is really done, so the undo has files to bring back.
            platform::MoveFileNoReplace(source + '/' + name, destination + "/1/" + name);
            // The identity is the one taken from the source before its move.
            text += "placed " + Path::number(i) + ' ' + Path::number(quint64(st.st_dev)) + ' ' +
                    Path::number(quint64(st.st_ino)) + '\n';
        }
        text += "end done 3\n";
        platform::MakeFolders(RunsFolder(), 0700);
        // The journal is placed in the runs folder under a name of the store's form, so ListRuns
        // finds it as the single run.
        WriteFile(RunsFolder() + "/20261217-000000-000-1.journal", text, 0600);
        const std::vector<HistoryEntry> runs = ListRuns();
        ASSERT_EQ(runs.size(), 1u);
        // On failure the message shows the damage the listing gave.
        ASSERT_TRUE(CanUndo(runs[0])) << runs[0].damage.toStdString();
        const UndoOutcome outcome = UndoRun(runs[0], false);
        EXPECT_EQ(outcome.kept, 0);
        EXPECT_EQ(outcome.movedBack, 3);
        EXPECT_EQ(Snapshot(source), before);
        EXPECT_FALSE(Exists(destination));
    }
}

// A journal of the first version has no identities: a placed move goes back only where the file
// at its target has the size and time the plan recorded, else it stays, and the undo says why.
TEST_F(HistoryTest, AFirstVersionMoveGoesBackOnlyAsRecorded)
{
    MakeFiles(3);
    const Path src = journalfile::Escaped(source);
    const Path dst = journalfile::Escaped(destination);
    // A version 1 run by size: plans record the source's size and modification time, and placed
    // records have identity 0 0, so nothing but size and time can match a target.
    Path text = "plarion-journal 1\nrun 1 move size 1000 modified x " + src + ' ' + dst +
                " -\nbatch 1\nfolder " + dst + "\nfolder " + dst + "/1\n";
    ASSERT_TRUE(MakePath(destination + "/1"));
    for (int i = 0; i < 3; ++i) {
        const Path name = kOddNames[i];
        const struct stat st = StatOf(source + '/' + name);
        text += "plan " + Path::number(i) + ' ' + Path::number(qint64(st.st_size)) + ' ' +
                Path::number(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec) + ' ' +
                journalfile::Escaped(source + '/' + name) + ' ' +
                journalfile::Escaped(destination + "/1/" + name) + '\n';
        platform::MoveFileNoReplace(source + '/' + name, destination + "/1/" + name);
        text += "placed " + Path::number(i) + " 0 0\n";
    }
    text += "end done 3\n";
    // Another file of another size in the place of one, the same size but another time in the
    // place of another.
    const Path resized = destination + "/1/" + kOddNames[0];
    // The first file, written by MakeFiles as 100 bytes, is swapped for a 12-byte file.
    ASSERT_EQ(unlink(resized.constData()), 0);
    WriteFile(resized, "another file");
    const Path retimed = destination + "/1/" + kOddNames[1];
    // The second file keeps its size, but its modification time no longer matches the plan's.
    SetTimes(retimed, 1700000000, 0, 1600000000, 0);
    platform::MakeFolders(RunsFolder(), 0700);
    WriteFile(RunsFolder() + "/20261217-000000-000-1.journal", text, 0600);

    Recorder recorder;
    const UndoOutcome outcome = UndoRun(FindRun({}), false, &recorder);
    // Only the untouched third file goes back; both changed targets stay.
    EXPECT_EQ(outcome.movedBack, 1);
    EXPECT_EQ(outcome.kept, 2);
    const QString why = QStringLiteral(
        "its size or modification time is not what the journal records, so it may be another "
        "file");
    const std::vector<UndoStep> kept = recorder.Of(UndoStep::Kind::Kept);
    ASSERT_EQ(kept.size(), 2u);
    // The kept steps come out second file first, then the first file; both give the same reason.
    EXPECT_EQ(kept[0].path, retimed);
    EXPECT_EQ(kept[0].reason, why);
    EXPECT_EQ(kept[1].path, resized);
    EXPECT_EQ(kept[1].reason, why);
    EXPECT_EQ(ReadFile(resized), "another file");
    EXPECT_TRUE(Exists(source + '/' + kOddNames[2]));
    // The resized file's name is not back in the source, since the file at its target stayed.
    EXPECT_FALSE(Exists(source + '/' + kOddNames[0]));
}

// Moves have no identity to record: the placements made in a row go out as one record, and
// read back as each placed.
TEST_F(JournalFile, MovesPlacedInARowAreOneRecord)
{
    JournalWriter journal;
    const Path path = tmp.path() + "/moves.journal";
    ASSERT_TRUE(journal.Create(path, settings));
    std::vector<PlannedPlacement> batch;
    // Six moves, none with an identity (size and time -1).
    for (int i = 0; i < 6; ++i)
        batch.push_back(
            {In("f" + QByteArray::number(i)), Out("1/f" + QByteArray::number(i)), -1, -1});
    journal.Planned(batch);
    // Indexes 0 to 2 and 4 are placed with identity 0 0; 3 is left out to break the row.
    for (const int index : {0, 1, 2, 4})
        journal.Placed(index, 0, 0);
    // A placement with a real identity is written as its own placed record, not as part of a
    // range.
    journal.Placed(5, 2049, 9);
    journal.Finish(true, {});
    const QByteArray bytes = ReadFile(path);
    // The exact expected bytes: runs 0 to 2 and 4 to 4 become ranges, then 5 on its own, then the
    // end.
    EXPECT_TRUE(
        bytes.contains("\nplaced-range 0 2\nplaced-range 4 4\nplaced 5 2049 9\nend done 5\n"))
        << bytes.toStdString();

    RecordedRun run;
    ASSERT_TRUE(journalfile::ReadRun(path, true, run));
    std::string placed;
    for (const RecordedPlacement& p : run.placements)
        placed += p.placed ? 'P' : '-';
    // One mark per placement in index order; the dash is index 3, the one never placed.
    EXPECT_EQ(placed, "PPP-PP");
    EXPECT_EQ(run.placed, 5);

    // A reversed range, one running past the last index (5), and a negative start; each must make
    // the whole journal unreadable.
    for (const QByteArray& wrong : {QByteArray("placed-range 2 1"), QByteArray("placed-range 4 6"),
                                    QByteArray("placed-range -1 0")}) {
        SCOPED_TRACE(wrong.toStdString());
        QByteArray damaged = bytes;
        // Each time the damage goes into the intact bytes, so only one range is wrong at a time.
        damaged.replace("placed-range 4 4", wrong);
        WriteFile(path, damaged);
        EXPECT_TRUE(ErrorOf([&] {
                        journalfile::ReadRun(path, true, run);
                    }).startsWith(QStringLiteral("The run journal is damaged at line")));
    }
}

// A crash may cut the last line anywhere: what was whole before it is read, the rest is not.
struct TornCase {
    std::string label;
    QByteArray cutBefore;  // the file ends just before this line, cut `into` bytes into it
    int into;
    bool header;
    qint64 planned;
};

void PrintTo(const TornCase& c, std::ostream* os)
{
    *os << c.label;
}

class TornJournals : public JournalFile, public ::testing::WithParamInterface<TornCase> {};

TEST_P(TornJournals, ReadUpToTheTornLine)
{
    const TornCase& c = GetParam();
    const Path path = WriteSample();
    QByteArray bytes = ReadFile(path);
    // A "\n" is put before the file so that its first line matches too; the index found in that
    // string is the offset where the line starts in `bytes`. For "A\nB", "\nB" is found at 2,
    // where B starts.
    const qsizetype at = ("\n" + bytes).indexOf("\n" + c.cutBefore);
    ASSERT_GE(at, 0);
    // For example the first plan of the first batch is whole when the second is cut 9 bytes in, so
    // one plan is read; an offset of 0 into the first line leaves an empty file.
    bytes.truncate(at + c.into);
    WriteFile(path, bytes);
    RecordedRun run;
    ASSERT_EQ(journalfile::ReadRun(path, true, run), c.header);
    EXPECT_EQ(run.planned, c.planned);
    // With the end record never whole, every cut reads as unfinished, whatever was read before it.
    EXPECT_EQ(run.outcome, RunOutcome::Unfinished);
}

// Cuts moving through the sample: nothing, into the header, into the second plan, into the placed
// record after both plans, and into the end record after all three plans.
INSTANTIATE_TEST_SUITE_P(Cuts, TornJournals,
                         ::testing::Values(TornCase{"InFirstLine", "plarion-journal", 0, false,
                                                    0},  // an empty file
                                           TornCase{"InRunLine", "run ", 20, false, 0},
                                           TornCase{"InPlanLine", "plan 1 ", 9, true, 1},
                                           TornCase{"InPlacedLine", "placed 0", 3, true, 2},
                                           TornCase{"BeforeLastBreak", "end ", 25, true, 3}),
                         ByLabel());

// A line that is whole but wrong, anywhere but at a torn end, makes the journal unusable.
struct DamageCase {
    std::string label;
    QByteArray line;  // the line to change
    QByteArray into;  // what it becomes
    QString error;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.label;
}

class DamagedJournals : public JournalFile, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedJournals, AreRefused)
{
    const DamageCase& c = GetParam();
    const Path path = WriteSample();
    QByteArray bytes = ReadFile(path);
    // The same offset as in the torn cases; the line's break is kept, since the replacement ends
    // where the break begins.
    const qsizetype at = ("\n" + bytes).indexOf("\n" + c.line);
    ASSERT_GE(at, 0);
    const qsizetype end = bytes.indexOf('\n', at);
    QByteArray into = c.into;
    // Puts in the real run folders, so a case can describe paths inside or outside the run.
    into.replace("SRC", journalfile::Escaped(settings.source));
    into.replace("DST", journalfile::Escaped(settings.destination));
    bytes.replace(at, end - at, into);
    WriteFile(path, bytes);
    RecordedRun run;
    const QString error = ErrorOf([&] { journalfile::ReadRun(path, true, run); });
    EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
    // Listed with its damage, and never offered for undo.
    const Path stored = RunsFolder() + "/20261217-000000-000-1.journal";
    ASSERT_NO_THROW(platform::CreateDirectory(RunsFolder()));
    WriteFile(stored, bytes);
    const std::vector<HistoryEntry> runs = ListRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].damage.startsWith(c.error));
    EXPECT_FALSE(CanUndo(runs[0]));
}

// Messages go on with the line number, so the cases compare only this start.
const QString kDamaged = QStringLiteral("The run journal is damaged at line");

// Every kind of bad record the reader refuses: syntax, order, numbers, missing fields, a later
// version, names and folders that leave their level, and whole paths that point outside the run,
// which version 4 plans never hold.
INSTANTIATE_TEST_SUITE_P(
    Lines, DamagedJournals,
    ::testing::Values(
        DamageCase{"UnknownRecord", "folder", "flooder x", kDamaged},
        DamageCase{"PlanOutOfOrder", "plan 1", "plan 7 1 1 a b", kDamaged},
        DamageCase{"BadEscape", "plan 1", "plan 1 1 1 0 0 SRC/a%G0 DST/1/a%G0", kDamaged},
        DamageCase{"TruncatedEscape", "plan 1", "plan 1 1 1 0 0 SRC/a DST/1/a%4", kDamaged},
        DamageCase{"NotANumber", "batch", "batch soon", kDamaged},
        DamageCase{"PlacedBeyondPlan", "placed", "placed 9 1 1", kDamaged},
        DamageCase{"MissingField", "plan 0", "plan 0 10 5 only-source", kDamaged},
        DamageCase{"OtherFormat", "plarion-journal", "some other file", kDamaged},
        DamageCase{"LaterVersion", "plarion-journal", "plarion-journal 5",
                   QStringLiteral("The run journal is of a later version (5)")},
        DamageCase{"PublishWithoutTheSourcesChangeTime", "publish",
                   "publish 1 2050 78 1234 1700000000987654321", kDamaged},
        DamageCase{"PublishedBeyondPlan", "published", "published 9 1", kDamaged},
        DamageCase{"PublishedWithoutATime", "published", "published 1", kDamaged},
        // A plan holds a name of one level and a folder below the destination.
        DamageCase{"NameWithASlash", "plan 1", "plan 1 1 1 0 0 b/a 1", kDamaged},
        DamageCase{"NameUp", "plan 1", "plan 1 1 1 0 0 .. 1", kDamaged},
        DamageCase{"NameOfTheFolder", "plan 1", "plan 1 1 1 0 0 . 1", kDamaged},
        DamageCase{"NameEmpty", "plan 1", "plan 1 1 1 0 0  1", kDamaged},
        DamageCase{"FolderUp", "plan 1", "plan 1 1 1 0 0 a ..", kDamaged},
        DamageCase{"FolderUpWithin", "plan 1", "plan 1 1 1 0 0 a 1/../../x", kDamaged},
        DamageCase{"FolderUpAtItsEnd", "plan 1", "plan 1 1 1 0 0 a x/..", kDamaged},
        DamageCase{"PlanOfTheLastVersion", "plan 1", "plan 1 1 1 0 0 SRC/a DST/1/a", kDamaged},
        // Paths the run cannot have written: never acted on.
        DamageCase{"SourceElsewhere", "plan 1", "plan 1 1 1 0 0 /victim DST/1/victim", kDamaged},
        DamageCase{"SourceInASubfolder", "plan 1", "plan 1 1 1 0 0 SRC/b/a DST/1/a", kDamaged},
        DamageCase{"SourceIsTheFolder", "plan 1", "plan 1 1 1 0 0 SRC/ DST/1/", kDamaged},
        DamageCase{"TargetElsewhere", "plan 1", "plan 1 1 1 0 0 SRC/a /victim/a", kDamaged},
        DamageCase{"TargetOfAnotherName", "plan 1", "plan 1 1 1 0 0 SRC/a DST/1/b", kDamaged},
        DamageCase{"TargetLeavesTheDestination", "plan 1", "plan 1 1 1 0 0 SRC/a DST/../a",
                   kDamaged},
        DamageCase{"SourceUpAndBack", "plan 1", "plan 1 1 1 0 0 SRC/../a DST/1/a", kDamaged},
        DamageCase{"SameFileBothWays", "plan 1", "plan 1 -1 -1 0 0 /victim /victim", kDamaged},
        DamageCase{"FolderElsewhere", "folder", "folder /victim", kDamaged},
        DamageCase{"FolderBesideTheDestination", "folder", "folder DST-not", kDamaged},
        DamageCase{"FolderUpAndBack", "folder", "folder DST/../x", kDamaged},
        DamageCase{"RelativeSource", "run ", "run 1 move date -1 accessed x a DST 448 -", kDamaged},
        DamageCase{"SourceWithDotDot", "run ", "run 1 move date -1 accessed x /a/../b DST 448 -",
                   kDamaged}),
    ByLabel());

// After a crash, the records of the last batch may describe placements that never happened.
class Interrupted : public HistoryTest {};

// Folder 1 and its copy of a exist before the run, and the run records a publish only for b, so
// the undo deletes b's copy and folder 2 and leaves the earlier copy.
TEST_F(Interrupted, CopyRecordOverAFileThatWasThereKeepsIt)
{
    WriteFile(source + "/a", Pattern(50));
    WriteFile(source + "/b", Pattern(60, 2));
    // The copy of an earlier run: same size, same time, same content as the run's would be.
    ASSERT_TRUE(MakePath(destination + "/1"));
    platform::CopyFileNoReplace(source + "/a", destination + "/1/a");
    const Tree before = Snapshot(destination);

    RecordedRequest settings;
    settings.mode = PlacementMode::Copy;
    settings.source = source;
    settings.destination = destination;
    {
        // The block ends without Finish, as a run that was killed would leave its journal.
        const auto journal = StartJournalWriter(settings);
        journal->Planned({PlannedPlacement{source + "/a", destination + "/1/a", -1, -1},
                          PlannedPlacement{source + "/b", destination + "/2/b", -1, -1}});
        // The run made folder 2 and the second copy, and was killed before it could say it was
        // placed: the records it writes as it goes are there.
        journal->MakingFolder(destination + "/2");
        platform::CreateDirectory(destination + "/2");
        // The writer is handed the published file by the copy itself, so its publish record is
        // there even though no placed record follows.
        platform::CopyFileNoReplace(
            source + "/b", destination + "/2/b", {},
            [&](const platform::PublishedFile& file) { journal->Publishing(1, file); });
    }
    // A journal with no end is still offered for undo.
    EXPECT_TRUE(CanUndo(FindRun({})));
    Recorder recorder;
    const UndoOutcome outcome = UndoRun(FindRun({}), false, &recorder);
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_EQ(outcome.copiesDeleted, 1);
    // Only folder 2 is removed: folder 1 was never recorded as made by the run.
    EXPECT_EQ(outcome.foldersRemoved, 1);
    EXPECT_EQ(Snapshot(destination), before);
}

TEST_F(Interrupted, MoveRecordsAreUndoneWhereTheyHappened)
{
    WriteFile(source + "/a", Pattern(50));
    WriteFile(source + "/b", Pattern(60, 2));
    WriteFile(source + "/c", Pattern(70, 3));
    const Tree before = Snapshot(source);
    RecordedRequest settings;
    settings.mode = PlacementMode::Move;
    settings.source = source;
    settings.destination = destination;
    {
        const auto journal = StartJournalWriter(settings);
        std::vector<PlannedPlacement> batch;
        for (const char* name : {"a", "b", "c"}) {
            // Each plan carries the source file's device and inode, taken before any move.
            const struct stat st = StatOf(source + '/' + name);
            batch.push_back({source + '/' + name, destination + "/1/" + name, -1, -1,
                             quint64(st.st_dev), quint64(st.st_ino)});
        }
        journal->Planned(batch);
        journal->MakingFolder(destination);
        journal->MakingFolder(destination + "/1");
        platform::CreateDirectory(destination + "/1");
        platform::MoveFileNoReplace(source + "/a", destination + "/1/a");
        // Only a's move is recorded as placed; b's move is not recorded and c never moves.
        journal->Placed(0, 0, 0);
        platform::MoveFileNoReplace(source + "/b", destination + "/1/b");
        // Killed here: the placed record of a never got out, b was moved, c was not.
    }
    const UndoOutcome outcome = UndoRun(FindRun({}), false);
    EXPECT_EQ(outcome.kept, 0);
    // Two moved back: a by its placed record and b, whose move was never recorded, while c was
    // still in the source.
    EXPECT_EQ(outcome.movedBack, 2);
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(destination));
}

}  // namespace
