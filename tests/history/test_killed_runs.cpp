// Runs killed with SIGKILL at random points, then undone: the source must be exactly as it was,
// byte for byte with its times, and the destination without a trace of the run.

#include "history/journaledsplit.h"
#include "history/runstore.h"
#include "history/undo.h"

#include "case_names.h"
#include "history/history_testing.h"
#include "split/split_testing.h"

#include <csignal>
#include <functional>
#include <random>

namespace {

using namespace historytest;

constexpr int kFiles = 2000;
// On FUSE, where each operation is a round trip and placements are made several at a time.
constexpr int kFuseFiles = 150;

// Tells the parent of each placement with one byte down a pipe.
class Signaller final : public SplitObserver {
public:
    explicit Signaller(int fd) : fd_(fd) {}
    void Placed(const QByteArray&, const QByteArray&, qint64) override
    {
        const char byte = 1;
        (void)!write(fd_, &byte, 1);
    }

private:
    int fd_;
};

// Runs `work` in a child that tells each step it takes down the pipe it is given, and kills it
// once it has told `steps` of them (or has ended).
void RunAndKillAfter(int steps, const std::function<void(int fd)>& work)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        try {
            work(fds[1]);
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }
    close(fds[1]);
    char buffer[256];
    for (int seen = 0; seen < steps;) {
        const ssize_t n = read(fds[0], buffer, size_t(std::min(256, steps - seen)));
        if (n <= 0)
            break;  // the work ended first
        seen += int(n);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
}

struct KillCase {
    std::string label;
    PlacementMode mode;
    bool onFuse = false;  // source and destination on a bindfs mount
};

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.label;
}

class KilledRuns : public HistoryTest, public ::testing::WithParamInterface<KillCase> {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        if (!GetParam().onFuse)
            return;
        fuse_.emplace(tmp.path() + "/backing", tmp.path() + "/fuse");
        if (!fuse_->Mounted())
            GTEST_SKIP() << fuse_->Why();
        source = tmp.path() + "/fuse/source";
        destination = tmp.path() + "/fuse/destination";
        files_ = kFuseFiles;
    }
    void TearDown() override
    {
        fuse_.reset();
        HistoryTest::TearDown();
    }

    void MakeManyFiles()
    {
        for (int i = 0; i < files_; ++i) {
            const Path name = i < kOddNames.size() ? kOddNames[i] : "f" + QByteArray::number(i);
            WriteFile(source + '/' + name, Pattern(i % 97, i));
            SetTimes(source + '/' + name, 1700000000, 0, 1600000000 + i, i * 1000 + 7);
        }
    }

    // Starts the run in a child and kills it once it has placed `placements` files (at once for 0).
    void RunAndKill(int placements)
    {
        RunAndKillAfter(placements, [&](int fd) {
            Signaller signaller(fd);
            SplitRequest settings;
            settings.mode = GetParam().mode;
            SplitWithJournal(RequestOf(SplitType::ByAmount, source, destination, 150, settings),
                             &signaller);
        });
    }

    int files_ = kFiles;
    std::optional<Bindfs> fuse_;
};

TEST_P(KilledRuns, UndoRestoresTheSourceExactly)
{
    std::random_device seed;
    std::mt19937 random(seed());
    // At once, early, and at random points after that.
    std::vector<int> points{0, 1};
    for (int i = 0; i < 3; ++i)
        points.push_back(std::uniform_int_distribution<int>(2, files_ - 1)(random));
    for (const int point : points) {
        SCOPED_TRACE("killed after " + std::to_string(point) + " placements");
        RemoveTree(source);
        RemoveTree(destination);
        RemoveTree(state);
        ASSERT_TRUE(MakePath(source));
        MakeManyFiles();
        const Tree before = Snapshot(source);

        RunAndKill(point);
        const std::vector<HistoryEntry> runs = ListRuns();
        if (!runs.empty()) {
            ASSERT_EQ(runs.size(), 1u);
            // A kill late in a fast move may land after the run has ended.
            EXPECT_TRUE(runs[0].run.outcome == RunOutcome::Unfinished ||
                        runs[0].run.outcome == RunOutcome::Done);
            EXPECT_FALSE(runs[0].going);
            const UndoOutcome outcome = UndoRun(runs[0], false);
            EXPECT_EQ(outcome.kept, 0);
        }
        const Tree after = Snapshot(source);
        EXPECT_EQ(after.size(), before.size());
        EXPECT_TRUE(after == before);
        // Without O_TMPFILE (FUSE) a copy cut off leaves its named temporary file, which no
        // record names; nothing else of the run may be left.
        for (const auto& [name, entry] : Snapshot(destination)) {
            const bool temporary = name.contains("/.plarion-") && name.endsWith(".tmp");
            EXPECT_TRUE(GetParam().onFuse && (entry.folder || temporary)) << name.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, KilledRuns,
                         ::testing::Values(KillCase{"Move", PlacementMode::Move},
                                           KillCase{"Copy", PlacementMode::Copy},
                                           KillCase{"MoveOnFuse", PlacementMode::Move, true},
                                           KillCase{"CopyOnFuse", PlacementMode::Copy, true}),
                         ByLabel());

// Tells the parent of each step of an undo with one byte down a pipe.
class StepSignaller final : public UndoObserver {
public:
    explicit StepSignaller(int fd) : fd_(fd) {}
    void Step(const UndoStep&, qint64) override
    {
        const char byte = 1;
        (void)!write(fd_, &byte, 1);
    }

private:
    int fd_;
};

// Moves to another file system, where each file is copied, published and only then removed from
// the source; and their undos, which copy each file back. Killed anywhere, the undo (run again
// where it was the undo that was killed) leaves the source exact and the destination empty.
class KilledAcrossFileSystems : public MountedTmpfs {
protected:
    static constexpr int kMovedFiles = 60;

    void SetUp() override
    {
        std::string why;
        if (!MountTmpfs("16m", why))
            GTEST_SKIP() << why;
        state = Local() + "/state";
        source = Local() + "/source";
        destination = Mount() + "/destination";
        setenv("XDG_STATE_HOME", state.constData(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_STATE_HOME");
        MountedTmpfs::TearDown();
    }

    Tree Fresh()
    {
        RemoveTree(source);
        RemoveTree(destination);
        RemoveTree(state);
        EXPECT_TRUE(MakePath(source));
        for (int i = 0; i < kMovedFiles; ++i) {
            const Path name = i < kOddNames.size() ? kOddNames[i] : "f" + QByteArray::number(i);
            WriteFile(source + '/' + name, Pattern(i * 301 % 5000, i));
            SetTimes(source + '/' + name, 1700000000, 0, 1600000000 + i, i * 1000 + 7);
        }
        return Snapshot(source);
    }

    void Split(int fd) const
    {
        Signaller signaller(fd);
        SplitRequest settings;
        settings.mode = PlacementMode::Move;
        SplitWithJournal(RequestOf(SplitType::ByAmount, source, destination, 7, settings),
                         &signaller);
    }

    // Undoes the one recorded run, if any; the history says it is undone then.
    void UndoTheRun()
    {
        const std::vector<HistoryEntry> runs = ListRuns();
        if (runs.empty())
            return;
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_FALSE(runs[0].going);
        const UndoOutcome outcome = UndoRun(FindRunToUndo(), false);
        EXPECT_EQ(outcome.kept, 0);
        EXPECT_TRUE(FindRun({}).run.undone);
    }

    void ExpectRestored(const Tree& before)
    {
        const Tree after = Snapshot(source);
        EXPECT_EQ(after.size(), before.size());
        EXPECT_TRUE(after == before);
        EXPECT_FALSE(Exists(destination)) << Names(Snapshot(destination)).substr(0, 500);
    }

    Path state;
    Path source;
    Path destination;
};

TEST_F(KilledAcrossFileSystems, KilledMovesAreUndoneExactly)
{
    std::mt19937 random(std::random_device{}());
    for (int trial = 0; trial < 30; ++trial) {
        const int point =
            trial < 2 ? trial : std::uniform_int_distribution<int>(2, kMovedFiles - 1)(random);
        SCOPED_TRACE("killed after " + std::to_string(point) + " placements");
        const Tree before = Fresh();
        RunAndKillAfter(point, [&](int fd) { Split(fd); });
        UndoTheRun();
        ExpectRestored(before);
    }
}

TEST_F(KilledAcrossFileSystems, KilledUndosAreFinishedExactly)
{
    std::mt19937 random(std::random_device{}());
    for (int trial = 0; trial < 10; ++trial) {
        const int point = std::uniform_int_distribution<int>(0, kMovedFiles)(random);
        SCOPED_TRACE("undo killed after " + std::to_string(point) + " steps");
        const Tree before = Fresh();
        Split(-1);
        RunAndKillAfter(point, [&](int fd) {
            StepSignaller signaller(fd);
            UndoRun(FindRunToUndo(), false, &signaller);
        });
        UndoTheRun();
        ExpectRestored(before);
    }
}

}  // namespace
