// The run journal's write-ahead order: every placement is planned, and its record durable, before
// it is made; on real folders, with a journal that records what it hears and checks the order.

#include "core/error.h"
#include "core/text.h"
#include "platform/files.h"
#include "split/engine.h"

#include "case_names.h"
#include "platform/files_testing.h"
#include "split/split_testing.h"
#include "split_testing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <vector>

namespace {

using namespace filetest;

// Records what the run tells it, and notes every breach of the write-ahead order: a target that
// is there when its placement is planned, a placement or folder reported that was not planned or
// made, a placement out of order, an identity that is not the target's.
class RecordingJournal : public PlacementJournal {
public:
    void Planned(const std::vector<PlannedPlacement>& batch) override
    {
        // Only this thread changes what was planned.
        if (beforePlanned)
            beforePlanned(qint64(batchSizes.size()));
        const std::lock_guard lock(mutex_);
        for (const PlannedPlacement& placement : batch) {
            if (Exists(placement.target))
                Breach("planned a target that is there: " + placement.target);
        }
        if (failAtBatch == qint64(batchSizes.size()))
            throw Error(QStringLiteral("The journal cannot be written"));
        batchSizes.push_back(qint64(batch.size()));
        planned.insert(planned.end(), batch.begin(), batch.end());
        events.push_back("planned " + Path::number(qint64(batch.size())));
    }

    void MakingFolder(const Path& folder) override
    {
        const std::lock_guard lock(mutex_);
        if (Exists(folder))
            Breach("making a folder that is there: " + folder);
        making.push_back(folder);
    }

    void FolderMade(const Path& folder) override
    {
        const std::lock_guard lock(mutex_);
        if (std::find(making.begin(), making.end(), folder) == making.end())
            Breach("made a folder it did not say it was making: " + folder);
        if (!platform::DirectoryExists(folder))
            Breach("reported a folder that is not there: " + folder);
        if (std::find(folders.begin(), folders.end(), folder) != folders.end())
            Breach("reported a folder twice: " + folder);
        folders.push_back(folder);
        events.push_back("folder " + folder);
    }

    void Placed(qint64 index, quint64 device, quint64 inode) override
    {
        const std::lock_guard lock(mutex_);
        if (index < 0 || index >= qint64(planned.size())) {
            Breach("placed what was not planned: " + Path::number(index));
            return;
        }
        if (!placed.empty() && index <= placed.back())
            Breach("placed out of order: " + Path::number(index));
        placed.push_back(index);
        placedChanged.notify_all();
        const Path& target = planned[size_t(index)].target;
        struct stat st;
        if (!Lstat(target, st))
            Breach("placed but not there: " + target);
        else if ((device != 0 || inode != 0) && (device != st.st_dev || inode != st.st_ino))
            Breach("placed with another identity: " + target);
        else if (const auto file = published.find(index);
                 file != published.end() &&
                 (file->second.device != st.st_dev || file->second.inode != st.st_ino))
            Breach("placed another file than the one published: " + target);
        identities.emplace_back(device, inode);
        events.push_back("placed " + Path::number(index));
    }

    // Before the file is published: only a file with the identity recorded then is the run's.
    void Publishing(qint64 index, const platform::PublishedFile& file) override
    {
        const std::lock_guard lock(mutex_);
        if (index < 0 || index >= qint64(planned.size())) {
            Breach("publishing what was not planned: " + Path::number(index));
            return;
        }
        published[index] = file;
    }

    void Breach(const Path& what) { breaches.push_back(what); }

    // Waits until `count` placements are reported; false where that does not come about (a
    // minute is far more than any run of this test takes).
    bool AwaitPlaced(size_t count)
    {
        std::unique_lock lock(mutex_);
        return placedChanged.wait_for(lock, std::chrono::minutes(1),
                                      [&] { return placed.size() >= count; });
    }

    // Planned runs on the run's second thread, beside the other calls.
    std::mutex mutex_;
    std::condition_variable placedChanged;

    std::function<void(qint64 batch)> beforePlanned;
    qint64 failAtBatch = -1;

    std::vector<PlannedPlacement> planned;
    std::vector<qint64> batchSizes;
    std::vector<Path> folders;
    std::vector<Path> making;
    std::vector<qint64> placed;
    std::vector<std::pair<quint64, quint64>> identities;
    std::map<qint64, platform::PublishedFile> published;
    std::vector<Path> events;
    std::vector<Path> breaches;
};

// Hears the placements, and lets a test act once the file list is taken.
struct Listener : SplitObserver {
    std::function<void()> onStarted;
    std::vector<std::pair<Path, Path>> placed;
    void Started(qint64) override
    {
        if (onStarted)
            onStarted();
    }
    void Placed(const Path& source, const Path& target, qint64) override
    {
        placed.emplace_back(source, target);
    }
};

std::vector<qint64> Indices(qint64 from, qint64 to)
{
    std::vector<qint64> indices;
    for (qint64 i = from; i < to; ++i)
        indices.push_back(i);
    return indices;
}

class JournalTest : public testing::Test {
public:
    Path Source() const { return dir_.path() + "/source"; }
    Path Destination() const { return dir_.path() + "/dest"; }

protected:
    void SetUp() override { ASSERT_TRUE(MakePath(Source())); }

    // `count` files "f000", "f001", ... of i % 7 bytes each, listed in that order.
    void MakeFiles(int count)
    {
        for (int i = 0; i < count; ++i)
            WriteFile(Source() + '/' + Name(i), QByteArray(i % 7, 'x'));
    }
    static Path Name(int i) { return "f" + Path::number(i).rightJustified(3, '0'); }

    TempDir dir_;
};

SplitRequest Settings(PlacementMode mode)
{
    SplitRequest settings;
    settings.mode = mode;
    settings.dateFormat = QStringLiteral("'day'");
    return settings;
}

struct RunCase {
    const char* label;
    SplitType type;
    PlacementMode mode;
    bool looksUp;  // the run knows each file's size and time
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.label;
}

class EveryRun : public JournalTest, public testing::WithParamInterface<RunCase> {};

// 100 files: batches of 16, 64 and the 20 left; every placement planned, in order, before it is
// made, and reported once made with the identity of what is at its target.
TEST_P(EveryRun, PlansEachPlacementBeforeItIsMade)
{
    const RunCase& c = GetParam();
    MakeFiles(100);
    RecordingJournal journal;
    Listener listener;
    SplitFolder(RequestOf(c.type, Source(), Destination(), 40, Settings(c.mode)), &listener,
                &journal);

    EXPECT_EQ(journal.breaches, std::vector<Path>{});
    EXPECT_EQ(journal.batchSizes, (std::vector<qint64>{16, 64, 20}));
    ASSERT_EQ(journal.planned.size(), 100u);
    EXPECT_EQ(journal.placed, Indices(0, 100));
    ASSERT_EQ(listener.placed.size(), 100u);
    for (size_t i = 0; i < 100; ++i) {
        const PlannedPlacement& planned = journal.planned[i];
        EXPECT_EQ(planned.source, listener.placed[i].first);
        EXPECT_EQ(planned.target, listener.placed[i].second);
        const struct stat st = StatOf(planned.target);
        EXPECT_EQ(planned.size, c.looksUp ? qint64(st.st_size) : -1) << i;
        EXPECT_EQ(planned.modifiedNs,
                  c.looksUp ? st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec : -1)
            << i;
        // A copy is a new file, told by its identity, its size and time before it is published;
        // a move keeps the source's identity, recorded with its plan.
        EXPECT_EQ(journal.identities[i], std::make_pair(quint64(0), quint64(0)));
        if (c.mode == PlacementMode::Copy) {
            ASSERT_EQ(journal.published.count(qint64(i)), 1u) << i;
            const platform::PublishedFile& file = journal.published[qint64(i)];
            EXPECT_EQ(std::make_pair(file.device, file.inode),
                      std::make_pair(quint64(st.st_dev), quint64(st.st_ino)));
            EXPECT_EQ(file.size, qint64(st.st_size));
            EXPECT_EQ(file.modifiedNs, st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec);
            EXPECT_EQ(std::make_pair(planned.device, planned.inode),
                      std::make_pair(quint64(0), quint64(0)));
        } else {
            EXPECT_EQ(journal.published.count(qint64(i)), 0u) << i;
            EXPECT_EQ(std::make_pair(planned.device, planned.inode),
                      std::make_pair(quint64(st.st_dev), quint64(st.st_ino)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EveryRun,
    testing::Values(RunCase{"SizeCopy", SplitType::BySize, PlacementMode::Copy, true},
                    RunCase{"SizeMove", SplitType::BySize, PlacementMode::Move, true},
                    // A copy looks every file up, to know that it fits; a move looks nothing up.
                    RunCase{"AmountCopy", SplitType::ByAmount, PlacementMode::Copy, true},
                    RunCase{"AmountMove", SplitType::ByAmount, PlacementMode::Move, false},
                    RunCase{"DateCopy", SplitType::ByDate, PlacementMode::Copy, true},
                    RunCase{"DateMove", SplitType::ByDate, PlacementMode::Move, true}),
    ByLabel());

// A journal that cannot take a batch ends the run before anything of that batch is made: at the
// first batch nothing at all is placed or made; at the second, exactly the first batch stays.
TEST_F(JournalTest, AJournalThatFailsStopsTheRunBeforeThePlacementsItWasToRecord)
{
    MakeFiles(30);
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SCOPED_TRACE(mode == PlacementMode::Copy ? "copy" : "move");
        RecordingJournal first;
        first.failAtBatch = 0;
        EXPECT_EQ(ErrorAndPathOf([&] {
                      SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination(), 10,
                                            Settings(mode)),
                                  nullptr, &first);
                  }),
                  QStringLiteral("The journal cannot be written"));
        EXPECT_FALSE(Exists(Destination()));
        EXPECT_TRUE(first.events.empty());

        RecordingJournal second;
        second.failAtBatch = 1;
        Listener listener;
        EXPECT_EQ(ErrorAndPathOf([&] {
                      SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination(), 10,
                                            Settings(mode)),
                                  &listener, &second);
                  }),
                  QStringLiteral("The journal cannot be written"));
        EXPECT_EQ(second.placed, Indices(0, 16));
        EXPECT_EQ(listener.placed.size(), 16u);
        EXPECT_FALSE(Exists(Destination() + "/2/" + Name(16)));
        EXPECT_EQ(second.breaches, std::vector<Path>{});
        RemoveTree(Destination());
        if (mode == PlacementMode::Move) {
            RemoveTree(Source());
            ASSERT_TRUE(MakePath(Source()));
            MakeFiles(30);
        }
    }
}

// The batch ahead is recorded while the batch before is placed: here its record waits until every
// placement before it is reported, which a run that recorded and placed in turn would never do.
// A record that then fails ends the run with the batch before placed and nothing of its own.
TEST_F(JournalTest, TheNextBatchIsRecordedWhileTheOneBeforeIsPlaced)
{
    struct {
        qint64 failAtBatch;
        qint64 placed;
    } const cases[] = {{-1, 100}, {1, 16}, {2, 80}};
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << int(mode) << " fails at " << c.failAtBatch);
            RemoveTree(Source());
            RemoveTree(Destination());
            ASSERT_TRUE(MakePath(Source()));
            MakeFiles(100);  // batches of 16, 64 and the 20 left
            RecordingJournal journal;
            journal.failAtBatch = c.failAtBatch;
            bool overlapped = true;
            journal.beforePlanned = [&](qint64 batch) {
                if (batch > 0)
                    overlapped = overlapped && journal.AwaitPlaced(journal.planned.size());
            };
            const QString error = ErrorAndPathOf([&] {
                SplitFolder(
                    RequestOf(SplitType::ByAmount, Source(), Destination(), 1000, Settings(mode)),
                    nullptr, &journal);
            });
            EXPECT_TRUE(overlapped);
            EXPECT_EQ(error, c.failAtBatch < 0 ? QString()
                                               : QStringLiteral("The journal cannot be written"));
            EXPECT_EQ(journal.placed, Indices(0, c.placed));
            EXPECT_EQ(journal.breaches, std::vector<Path>{});
            for (int i = 0; i < 100; ++i)
                EXPECT_EQ(Exists(Destination() + "/1/" + Name(i)), i < c.placed) << i;
        }
    }
}

// Each level the run makes is reported once, outermost first, before a file goes into it; a
// folder that was there already never is.
TEST_F(JournalTest, FoldersMadeAreReportedOnceOutermostFirst)
{
    MakeFiles(5);
    ASSERT_TRUE(MakePath(Destination() + "/x/y/2"));
    RecordingJournal there;
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination() + "/x/y", 2,
                          Settings(PlacementMode::Copy)),
                nullptr, &there);
    EXPECT_EQ(there.folders,
              (std::vector<Path>{Destination() + "/x/y/1", Destination() + "/x/y/3"}));

    RecordingJournal deep;
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination() + "/new/er", 2,
                          Settings(PlacementMode::Copy)),
                nullptr, &deep);
    const Path base = Destination() + "/new";
    EXPECT_EQ(deep.events,
              (std::vector<Path>{"planned 5", "folder " + base, "folder " + base + "/er",
                                 "folder " + base + "/er/1", "placed 0", "placed 1",
                                 "folder " + base + "/er/2", "placed 2", "placed 3",
                                 "folder " + base + "/er/3", "placed 4"}));
    EXPECT_EQ(deep.breaches, std::vector<Path>{});
}

// A target that is taken in the middle of a batch ends the run there: the placements planned
// after it are neither made nor reported.
TEST_F(JournalTest, AConflictInTheMiddleOfABatchStopsTheRunThere)
{
    MakeFiles(40);
    ASSERT_TRUE(MakePath(Destination() + "/1"));
    WriteFile(Destination() + "/1/" + Name(20), "taken");
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SCOPED_TRACE(mode == PlacementMode::Copy ? "copy" : "move");
        RecordingJournal journal;
        EXPECT_EQ(ErrorAndPathOf([&] {
                      SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination(), 100,
                                            Settings(mode)),
                                  nullptr, &journal);
                  }),
                  QStringLiteral("The specified file already exists @ ") +
                      ShownPath(Source() + '/' + Name(20)));
        EXPECT_EQ(journal.batchSizes, (std::vector<qint64>{16, 24}));
        EXPECT_EQ(journal.placed, Indices(0, 20));
        EXPECT_EQ(ReadFile(Destination() + "/1/" + Name(20)), "taken");
        EXPECT_FALSE(Exists(Destination() + "/1/" + Name(21)));
        EXPECT_TRUE(Exists(Source() + '/' + Name(20)));
        // Only the file in the way was there when its placement was planned.
        EXPECT_EQ(journal.breaches, std::vector<Path>{"planned a target that is there: " +
                                                      Destination() + "/1/" + Name(20)});
        for (int i = 0; i < 20; ++i)
            unlink((Destination() + "/1/" + Name(i)).constData());
    }
}

// A file that vanishes once its placement is planned is passed over by the splits that look
// files up, as one that vanished before; the split by amount ends there, as it always does.
TEST_F(JournalTest, AFileThatVanishesAfterItWasPlanned)
{
    const std::vector<std::pair<SplitType, QString>> runs = {
        {SplitType::BySize, QString()},
        {SplitType::ByDate, QString()},
        {SplitType::ByAmount, QStringLiteral("The specified file was not found @ ") +
                                  ShownPath(Source() + '/' + Name(3))}};
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        for (const auto& expected : runs) {
            const SplitType type = expected.first;
            const QString& error = expected.second;
            SCOPED_TRACE(int(type) * 2 + int(mode));
            RemoveTree(Source());
            RemoveTree(Destination());
            ASSERT_TRUE(MakePath(Source()));
            MakeFiles(6);
            RecordingJournal journal;
            journal.beforePlanned = [&](qint64) { unlink((Source() + '/' + Name(3)).constData()); };
            EXPECT_EQ(ErrorAndPathOf([&] {
                          SplitFolder(RequestOf(type, Source(), Destination(), 100, Settings(mode)),
                                      nullptr, &journal);
                      }),
                      error);
            EXPECT_EQ(journal.placed,
                      error.isEmpty() ? (std::vector<qint64>{0, 1, 2, 4, 5}) : Indices(0, 3));
            EXPECT_EQ(journal.breaches, std::vector<Path>{});
        }
    }
}

// A failure met while deciding (here a look-up that fails) ends the run after the placements
// decided before it, with the same text, whether the file was looked up ahead (a copy) or just
// before its placement (a move).
TEST_F(JournalTest, AFailureWhileDecidingComesAfterThePlacementsBeforeIt)
{
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SCOPED_TRACE(mode == PlacementMode::Copy ? "copy" : "move");
        RemoveTree(Source());
        RemoveTree(Destination());
        ASSERT_TRUE(MakePath(Source()));
        MakeFiles(5);
        Listener listener;
        // Once the list is taken, f002 becomes a link that leads into itself.
        listener.onStarted = [&] {
            const Path path = Source() + '/' + Name(2);
            unlink(path.constData());
            MakeLink(Name(2), path);
        };
        RecordingJournal journal;
        const QString error = ErrorAndPathOf([&] {
            SplitFolder(RequestOf(SplitType::BySize, Source(), Destination(), 100, Settings(mode)),
                        &listener, &journal);
        });
        if (mode == PlacementMode::Copy) {
            EXPECT_EQ(error, QStringLiteral("Too many levels of symbolic links @ ") +
                                 ShownPath(Source() + '/' + Name(2)));
            EXPECT_EQ(journal.batchSizes, std::vector<qint64>{2});
            EXPECT_EQ(journal.placed, Indices(0, 2));
            EXPECT_EQ(listener.placed.size(), 2u);
        } else {
            // A move takes the link as it is, where it leads nowhere too.
            EXPECT_EQ(error, QString());
            EXPECT_EQ(journal.placed, Indices(0, 5));
            ASSERT_EQ(listener.placed.size(), 5u);
            struct stat st;
            ASSERT_TRUE(Lstat(listener.placed[2].second, st));
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
    }
}

// A dry run records nothing, even where a journal is given.
TEST_F(JournalTest, ADryRunRecordsNothing)
{
    MakeFiles(3);
    RecordingJournal journal;
    SplitRequest settings = Settings(PlacementMode::Move);
    settings.dryRun = true;
    SplitFolder(RequestOf(SplitType::ByAmount, Source(), Destination(), 2, settings), nullptr,
                &journal);
    EXPECT_TRUE(journal.events.empty());
    EXPECT_FALSE(Exists(Destination()));
}

}  // namespace
