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
