// Runs and undos on a network-like file system, a FUSE pass-through (bindfs): the kernel answers
// look-ups from an attribute cache that lags behind renames and links, there is no O_TMPFILE, no
// RENAME_NOREPLACE, and to or from another file system no copy_file_range. What was just moved
// is copied at once, and both runs are undone exactly.

#include "history/journaledsplit.h"
#include "history/runstore.h"
#include "history/undo.h"

#include "case_names.h"
#include "history/history_testing.h"
#include "split/split_testing.h"

namespace {

using namespace historytest;

struct Where {
    std::string label;
    bool sourceOnFuse;
    bool destinationOnFuse;
};

void PrintTo(const Where& w, std::ostream* os)
{
    *os << w.label;
}

// A bindfs mount in the test's temporary folder.
class FuseMount : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        fuse_.emplace(tmp.path() + "/backing", tmp.path() + "/fuse");
        if (!fuse_->Mounted())
            GTEST_SKIP() << fuse_->Why();
    }
    void TearDown() override
    {
        fuse_.reset();
        HistoryTest::TearDown();
    }

    Path Fuse() const { return tmp.path() + "/fuse"; }

    std::optional<Bindfs> fuse_;
};

class OnFuse : public FuseMount, public ::testing::WithParamInterface<Where> {};

SplitRequest Request(PlacementMode mode, const Path& from, const Path& to)
{
    SplitRequest settings;
    settings.mode = mode;
    return RequestOf(SplitType::ByAmount, from, to, 100, settings);
}

TEST_P(OnFuse, WhatWasJustMovedIsCopiedAtOnceAndBothRunsAreUndoneExactly)
{
    const Where& w = GetParam();
    if (w.sourceOnFuse)
        source = Fuse() + "/source";
    const Path root = w.destinationOnFuse ? Fuse() : tmp.path();
    destination = root + "/moved";
    const Path copies = root + "/copies";
    ASSERT_TRUE(MakePath(source));
    MakeFiles(12);
    const Tree before = Snapshot(source);

    SplitWithJournal(Request(PlacementMode::Move, source, destination), nullptr);
    EXPECT_EQ(Snapshot(destination + "/1"), before);
    SplitWithJournal(Request(PlacementMode::Copy, destination + "/1", copies), nullptr);
    EXPECT_EQ(Snapshot(copies + "/1"), before);

    const UndoOutcome copyUndone = UndoRun(FindRunToUndo(), false);
    EXPECT_EQ(copyUndone.copiesDeleted, 12);
    EXPECT_EQ(copyUndone.kept, 0);
    EXPECT_FALSE(Exists(copies));
    const UndoOutcome moveUndone = UndoRun(FindRunToUndo(), false);
    EXPECT_EQ(moveUndone.movedBack, 12);
    EXPECT_EQ(moveUndone.kept, 0);
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(destination));
}

// Several placements in flight: the first placement that fails, by the listing's order, ends the
// run with its failure; those before it stay, those after it that were made meanwhile are taken
// back with the folders they made, so the outcome is the one-at-a-time run's; and the run is
// undone exactly. Tried a few times over, as the placements in flight finish in any order.
TEST_P(OnFuse, AFailureAmongPlacementsInFlightEndsTheRunAsOneAtATimeWould)
{
    const Where& w = GetParam();
    if (w.sourceOnFuse)
        source = Fuse() + "/source";
    const Path root = w.destinationOnFuse ? Fuse() : tmp.path();
    constexpr int kCount = 80;
    constexpr int kInTheWay = 37;  // the file whose target is taken: folder 4 holds 30 to 39
    const auto nameOf = [](int i) { return "f" + QByteArray::number(i).rightJustified(3, '0'); };
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        for (int trial = 0; trial < 2; ++trial) {
            SCOPED_TRACE((mode == PlacementMode::Copy ? "copy, trial " : "move, trial ") +
                         std::to_string(trial));
            RemoveTree(source);
            RemoveTree(state);
            destination = root + "/split" + QByteArray::number(trial) +
                          (mode == PlacementMode::Copy ? "c" : "m");
            ASSERT_TRUE(MakePath(source));
            ASSERT_TRUE(MakePath(destination + "/4"));
            for (int i = 0; i < kCount; ++i) {
                WriteFile(source + '/' + nameOf(i), Pattern(100 + i * 37, i));
                SetTimes(source + '/' + nameOf(i), 1700000000, 0, 1700000000 + i, 7);
            }
            WriteFile(destination + "/4/" + nameOf(kInTheWay), "in the way");
            const Tree before = Snapshot(source);
            const Tree destinationBefore = Snapshot(destination);

            SplitRequest request = Request(mode, source, destination);
            request.limit = 10;
            EXPECT_THROW(SplitWithJournal(request, nullptr), Error);

            Tree placed = destinationBefore;
            Tree left = before;
            for (int i = 0; i < kInTheWay; ++i) {
                const Path folder = '/' + QByteArray::number(i / 10 + 1);
                placed[folder] = Entry{true, {}, 0};
                placed[folder + '/' + nameOf(i)] = before.at('/' + nameOf(i));
                if (mode == PlacementMode::Move)
                    left.erase('/' + nameOf(i));
            }
            EXPECT_EQ(Names(Snapshot(destination)), Names(placed));
            EXPECT_TRUE(Snapshot(destination) == placed);
            EXPECT_TRUE(Snapshot(source) == left);

            const UndoOutcome undone = UndoRun(FindRunToUndo(), false);
            EXPECT_EQ(undone.kept, 0);
            EXPECT_TRUE(Snapshot(source) == before);
            EXPECT_EQ(Names(Snapshot(destination)), Names(destinationBefore));
        }
    }
}

// A stop asked while placements are in flight (here as the 25th placement is told of) ends the
// run where one placement at a time would have: the placements told of stay, any made after them
// are taken back, and the undo takes exactly those told of back.
TEST_P(OnFuse, AStopAmongPlacementsInFlightEndsTheRunAsOneAtATimeWould)
{
    const Where& w = GetParam();
    if (w.sourceOnFuse)
        source = Fuse() + "/source";
    destination = (w.destinationOnFuse ? Fuse() : tmp.path()) + "/split";
    ASSERT_TRUE(MakePath(source));
    MakeFiles(60);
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
    SplitRequest request = Request(PlacementMode::Copy, source, destination);
    request.limit = 10;
    EXPECT_THROW(SplitWithJournal(request, &observer, stop.get_token()), Stopped);
    EXPECT_EQ(observer.placed, 25);
    qsizetype files = 0;
    for (const auto& [name, entry] : Snapshot(destination))
        files += entry.folder ? 0 : 1;
    EXPECT_EQ(files, 25);
    EXPECT_EQ(Entries(destination).size(), 3) << "folders 1 to 3, no more";

    const HistoryEntry run = FindRunToUndo();
    EXPECT_EQ(run.run.placed, 25);
    const UndoOutcome undone = UndoRun(run, false);
    EXPECT_EQ(undone.copiesDeleted, 25);
    EXPECT_EQ(undone.kept, 0);
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_FALSE(Exists(destination));
}

// A deleted file that a process still holds open stays on FUSE under a hidden name of the file
// system's (".fuse_hidden..."): it is no file of the user's, and a run passes over it. On a local
// disk a file of that name is the user's, and is placed.
TEST_F(FuseMount, PassesOverADeletedFileStillHeldOpen)
{
    source = Fuse() + "/source";
    ASSERT_TRUE(MakePath(source));
    MakeFiles(3);
    const Tree before = Snapshot(source);
    WriteFile(source + "/deleted", "held open");
    const int held = open((source + "/deleted").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(unlink((source + "/deleted").constData()), 0);
    const QByteArrayList hidden = Entries(source);
    ASSERT_EQ(hidden.size(), 4) << "bindfs keeps a deleted open file under a hidden name";
    const Path local = tmp.path() + "/local";
    ASSERT_TRUE(MakePath(local));
    WriteFile(local + "/.fuse_hidden0000000100000002", "a user's file");

    SplitWithJournal(Request(PlacementMode::Move, source, destination), nullptr);
    SplitWithJournal(Request(PlacementMode::Move, local, destination + "-local"), nullptr);
    close(held);

    EXPECT_EQ(Snapshot(destination + "/1"), before);
    EXPECT_EQ(Entries(destination + "-local/1"),
              QByteArrayList{QByteArrayLiteral(".fuse_hidden0000000100000002")});
}

INSTANTIATE_TEST_SUITE_P(Runs, OnFuse,
                         ::testing::Values(Where{"WithinFuse", true, true},
                                           Where{"FromFuseToLocal", true, false},
                                           Where{"FromLocalToFuse", false, true}),
                         ByLabel());

}  // namespace
