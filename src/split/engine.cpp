#include "split/engine.h"

#include "core/bytepath.h"
#include "core/error.h"
#include "core/text.h"
#include "media/capturetime.h"
#include "media/takendate.h"
#include "platform/diskspace.h"
#include "platform/files.h"
#include "platform/journalfiles.h"
#include "platform/localclock.h"
#include "split/datefolders.h"
#include "split/regional.h"
#include "split/shots.h"
#include "split/space.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Runs `step`; an Error it throws is about `path`, unless it already names a path of its own.
template <typename Step>
auto About(const QByteArray& path, Step&& step)
{
    try {
        return step();
    } catch (Error& e) {
        if (e.path().isEmpty())
            e.SetPath(path);
        throw;
    }
}

// The source folder's files, taken once before the first placement.
struct FileList {
    QByteArray prefix;  // source folder with exactly one separator added when it has none
    std::vector<QByteArray> names;
    // A real move's: each file's identity where the listing tells it (see platform::ListFiles).
    std::vector<quint64> inodes;
    quint64 device = 0;

    QByteArray PathOf(const QByteArray& name) const { return prefix + name; }
};

// Takes the file list and tells the observer how many files the run has.
FileList TakeFileList(const SplitRequest& request, SplitObserver* observer)
{
    const QByteArray& source = request.source;
    FileList list;
    list.prefix = bytepath::AsFolder(source);
    platform::ListedFiles listed = About(source, [&] {
        return platform::ListFiles(source, request.mode == PlacementMode::Move && !request.dryRun);
    });
    list.names = std::move(listed.names);
    list.inodes = std::move(listed.inodes);
    list.device = listed.device;
    if (observer)
        observer->Started(qint64(list.names.size()));
    return list;
}

// Counter of the numbered folders: "1", "2", ... "10", "11", never with leading zeros.
class FolderCounter {
public:
    const QString& Text() const { return text_; }
    void Advance() { text_ = QString::number(++value_); }

private:
    qint64 value_ = 1;
    QString text_ = QStringLiteral("1");
};

// Batches of a journalled run: the first small, so that a run starts at once; each next one
// kBatchGrowth times the one before, up to kMostBatch, as many as can be decided within
// kMostPlanning (a slow disk closes a batch early, so that placements begin soon). A batch goes to
// disk while the one before is placed: growing, its flush has about as long as it takes; capped,
// the decided placements are still in the processor's caches when they are made.
constexpr qsizetype kFirstBatch = 16;
constexpr qsizetype kBatchGrowth = 4;
constexpr qsizetype kMostBatch = 4096;
constexpr auto kMostPlanning = std::chrono::milliseconds(250);

// Placements in flight at once in a journalled run where a file system answers each operation
// after a round trip to its server: each placement mostly waits, and several waiting side by
// side take about as long as one. Measured on a FUSE file system with 1 ms a request
// (docs/performance.md): 16 were no faster than 8.
constexpr size_t kInFlight = 8;

// Where a split by the date taken found a file's date.
enum class TakenFrom : quint8 { NotTaken, Metadata, Takeout, Name, Modification };

// Where a decided placement goes, and what the look-up before the run found of its source (in a
// dry run; nothing otherwise).
struct PlacementAim {
    QByteArray folder;
    std::optional<platform::FileFacts> seen;
    TakenFrom takenFrom = TakenFrom::NotTaken;
    // The placements of the unit that starts here: 1 for a file on its own, a shot's at its first
    // file, 0 at its later ones.
    qint32 unit = 1;
};

qint64 AddCapped(qint64 a, qint64 b)
{
    return b > std::numeric_limits<qint64>::max() - a ? std::numeric_limits<qint64>::max() : a + b;
}

// Places one file in a sub-folder of the destination, as the settings say; in a dry run, checks
// the placement and counts it for the summary instead.
class Placer {
public:
    Placer(const SplitRequest& request, SplitObserver* observer, PlacementJournal* journal,
           bool skipsVanished)
        : destination_(request.destination),
          observer_(observer),
          journal_(journal),
          copy_(request.mode == PlacementMode::Copy),
          skipsVanished_(skipsVanished)
    {
        if (request.dryRun)
            check_.emplace(copy_);
    }
    Placer(const Placer&) = delete;
    Placer& operator=(const Placer&) = delete;

    // The folder and the target path of the file `name` in the sub-folder `folderName`.
    void Aim(const QByteArray& folderName, const QByteArray& name, QByteArray& folder,
             QByteArray& target)
    {
        // Runs of files share a folder: its path is built once for the run of them.
        if (folderName != folderName_ || folder_.isNull()) {
            folderName_ = folderName;
            folder_ = bytepath::SplitFolder(destination_, folderName);
        }
        folder = folder_;
        target = bytepath::SplitTarget(folder_, name);
    }

    // Makes `placement` number `index` of the run, whose target lies in `folder`; `made`, where
    // given, gets the identity of the copy it publishes. Returns the bytes to report (see
    // Report), nothing where the source is gone and the run passes over it. Placements may be
    // made on several threads at once.
    std::optional<qint64> Place(qint64 index, const PlannedPlacement& placement,
                                const PlacementAim& aim, platform::PublishedFile* made = nullptr)
    {
        const QByteArray& folder = aim.folder;
        const QByteArray& source = placement.source;
        qint64 bytes = placement.size;
        try {
            if (check_) {
                About(source, [&] {
                    check_->Check(source, folder, placement.target,
                                  aim.seen ? &*aim.seen : nullptr);
                });
                Count(folder, bytes, aim);
            } else {
                // The placement itself finds out whether the folder is there: a missing folder
                // (the first file of a folder, or one removed during the run) is made, then the
                // file placed. That spares a look-up per file, which costs as much as a tenth of
                // a move.
                try {
                    bytes = About(source, [&] { return Put(index, placement, made); });
                } catch (const platform::MissingFolder&) {
                    MakeFolder(index, source, folder);
                    bytes = About(source, [&] { return Put(index, placement, made); });
                }
            }
        } catch (const platform::MissingFile&) {
            if (!skipsVanished_)
                throw;
            return std::nullopt;  // vanished since its look-up, as if it had vanished before
        }
        return bytes;
    }

    // Tells the observer that `placement` was made, `bytes` as Place returned them.
    void Report(const PlannedPlacement& placement, qint64 bytes)
    {
        if (observer_) {
            const std::lock_guard lock(observing_);
            observer_->Placed(placement.source, placement.target, bytes < 0 ? 0 : bytes);
        }
    }

    // Takes back `placement`, made in flight after a placement that failed: a move goes back to
    // its source, a copy (`made`) is deleted; each only while the target is still the file the
    // run placed. False where it cannot be, and the file stays where the run put it.
    bool TakeBack(const PlannedPlacement& placement, const platform::PublishedFile& made) const
    {
        platform::FileState there;
        try {
            if (!platform::LookUpState(placement.target, false, there))
                return false;
            if (copy_) {
                if (there.device != made.device || there.inode != made.inode)
                    return false;
                platform::RemoveFile(placement.target);
            } else {
                if (placement.inode == 0 || there.device != placement.device ||
                    there.inode != placement.inode)
                    return false;
                platform::MoveFileNoReplace(placement.target, placement.source);
            }
        } catch (const Error&) {
            return false;
        }
        return true;
    }

    // Removes the folders that placements after number `index` made, where they are empty, but
    // for `kept` and its levels (the folder of a placement that failed, which it would have made
    // itself).
    void RemoveFoldersMadeAfter(qint64 index, const QByteArray& kept)
    {
        for (auto level = madeFolders_.rbegin(); level != madeFolders_.rend(); ++level) {
            if (level->first <= index || kept == level->second ||
                kept.startsWith(level->second + '/'))
                continue;
            try {
                platform::RemoveEmptyFolder(level->second);
            } catch (const Error&) {
                // Left where it is, as the journal records it: the run's undo removes it.
            }
        }
    }

    // Checks, before the first of the `count` placements of a shot from `first` on is made, that
    // no name they are to take is taken: a conflict ends the run before the shot, not within it.
    void CheckFree(const PlannedPlacement* first, qint32 count) const
    {
        for (const PlannedPlacement& placement : std::span(first, size_t(count)))
            About(placement.source, [&] { platform::CheckNameFree(placement.target); });
    }

    // What a dry run counted.
    PlanSummary summary;

private:
    qint64 Put(qint64 index, const PlannedPlacement& placement, platform::PublishedFile* made)
    {
        platform::CopyProgress progress;
        if (observer_) {
            progress = [this, &placement](qint64 copied, qint64 size) {
                const std::lock_guard lock(observing_);
                observer_->Copying(placement.source, copied, size);
            };
        }
        // The journal hears of each file a copy is about to publish: only a file with the
        // identity recorded then can be the run's.
        platform::PublishListener publishing;
        if (journal_) {
            publishing = [this, index, made](const platform::PublishedFile& file) {
                journal_->Publishing(index, file);
                if (made)
                    *made = file;
            };
        }
        if (copy_) {
            // The copy's change time once published: no program can set it, so an undo that
            // finds it unchanged knows the copy untouched, even by an edit that kept its size and
            // put its modification time back.
            qint64 changed = -1;
            const qint64 bytes =
                platform::CopyFileNoReplace(placement.source, placement.target, progress,
                                            publishing, journal_ ? &changed : nullptr);
            if (journal_)
                journal_->Published(index, changed);
            return bytes;
        }
        const QString notKept = platform::MoveFileNoReplace(placement.source, placement.target,
                                                            progress, publishing, &linked_);
        if (!notKept.isEmpty() && observer_) {
            const std::lock_guard lock(observing_);
            observer_->NotKept(placement.target, notKept);
        }
        return placement.size;
    }

    // Makes `folder` with every missing level; the journal hears of each level as soon as it is
    // made, also when a deeper one then cannot be.
    void MakeFolder(qint64 index, const QByteArray& source, const QByteArray& folder)
    {
        // One at a time, so that placements in flight into one new folder record and make it once.
        const std::lock_guard lock(folders_);
        // The levels to be made are recorded first: a run killed within a level's making leaves
        // none unrecorded.
        if (journal_) {
            std::vector<QByteArray> missing;
            for (QByteArray level = folder; !level.isEmpty() && !platform::DirectoryExists(level);
                 level = bytepath::FolderOf(level).toByteArray())
                missing.push_back(level);
            for (auto level = missing.rbegin(); level != missing.rend(); ++level)
                About(source, [&] { journal_->MakingFolder(*level); });
        }
        About(source, [&] {
            platform::CreateDirectory(folder, [this, index](const QByteArray& level) {
                if (journal_) {
                    journal_->FolderMade(level);
                    madeFolders_.emplace_back(index, level);
                }
            });
        });
    }

    void Count(const QByteArray& folder, qint64 bytes, const PlacementAim& aim)
    {
        ++summary.files;
        if (aim.unit > 1) {
            ++summary.shots;
            summary.shotFiles += aim.unit;
        }
        switch (aim.takenFrom) {
        case TakenFrom::NotTaken:
            break;
        case TakenFrom::Metadata:
            ++summary.takenFrom.metadata;
            break;
        case TakenFrom::Takeout:
            ++summary.takenFrom.takeout;
            break;
        case TakenFrom::Name:
            ++summary.takenFrom.name;
            break;
        case TakenFrom::Modification:
            ++summary.takenFrom.modification;
            break;
        }
        summary.bytes += qMax<qint64>(bytes, 0);
        if (!countedFolders_.contains(folder)) {
            countedFolders_.insert(folder);
            ++(check_->FolderExists(folder) ? summary.existingFolders : summary.newFolders);
        }
    }

    const QByteArray& destination_;
    SplitObserver* const observer_;
    PlacementJournal* const journal_;
    const bool copy_;
    const bool skipsVanished_;
    std::optional<platform::PlacementCheck> check_;  // in a dry run
    QSet<QByteArray> countedFolders_;                // in a dry run
    QByteArray folderName_;
    QByteArray folder_;
    // Held while the observer hears anything: placements in flight copy side by side.
    std::mutex observing_;
    // Held while folders are made. The folder levels that a journalled run made, outermost
    // first, with the placement that made each.
    std::mutex folders_;
    std::vector<std::pair<qint64, QByteArray>> madeFolders_;
    // The files with more than one name that moves to another file system copied (never in
    // flight).
    platform::LinkedCopies linked_;
};

// What a strategy decided for one file: its sub-folder, and what it looked up of it.
struct Choice {
    // A name of the system's: bytes, so that a name made from a file's name stays that name.
    QByteArray folderName;
    qint64 size = -1;
    qint64 modifiedNs = -1;
    platform::FileIdentity identity;  // where it looked the file up; else 0 0
    TakenFrom takenFrom = TakenFrom::NotTaken;
};

// A split's pass over its source: the file list, the look-up of every file before a run that
// writes bytes (or a dry run, for its summary) with the check that they fit, and the placements
// in batches, each recorded in the journal before any of it is made.
class SplitPass {
public:
    // Decides the sub-folder of file `index` of the list, at `path`; false to pass over it.
    // `shot`: the files of the unit that `index` starts, `index` first (itself alone where the
    // run keeps no shots together, or the file is in none); empty for a later file of a shot,
    // which is decided right after.
    using Decide = std::function<bool(qsizetype index, std::span<const qsizetype> shot,
                                      const QByteArray& path, Choice& choice)>;

    // `skipsVanished`: the strategy passes over a file that is gone (it looks files up). `time`:
    // the file time its look-ups read.
    SplitPass(const SplitRequest& request, SplitObserver* observer, PlacementJournal* journal,
              std::stop_token stop, bool skipsVanished,
              platform::FileTime time = platform::FileTime::None)
        : request_(request),
          stop_(std::move(stop)),
          time_(time),
          links_(request.mode == PlacementMode::Copy ? platform::Links::Follow
                                                     : platform::Links::AsLinks),
          observer_(observer),
          journal_(request.dryRun ? nullptr : journal),
          list_(TakeFileList(request, observer)),
          placer_(request, observer, journal_, skipsVanished)
    {
        const QByteArray& source = request.source;
        const QByteArray& destination = request.destination;
        if (request.keepTogether ||
            (request.type == SplitType::ByDate && request.dateKind == DateKind::Taken))
            shots_.emplace(list_.names);
        StopPoint();
        if (list_.names.empty())
            return;
        disk_ = platform::DiskOf(destination);
        // Every placement writes there: the first would fail with a text that names neither the
        // destination nor, where a folder is to be made, the cause.
        if (disk_ && disk_->readOnly)
            throw Error(QStringLiteral("The destination \"%1\" is on a read-only file system.")
                            .arg(ShownPath(destination)));
        const std::optional<platform::Disk> from = platform::DiskOf(source);
        bool writesBytes = request.mode == PlacementMode::Copy;
        if (!writesBytes && disk_)
            writesBytes = !from || from->device != disk_->device;
        // Several placements in flight where operations wait for a server, for copies and moves
        // within one file system: a placement made in flight can then be taken back at once.
        // A move to another file system, which removes its source, goes one at a time.
        // A folder with shots kept together goes one at a time too: a shot is placed whole or
        // not at all, which placements in flight do not keep.
        inFlight_ = journal_ != nullptr && (request.mode == PlacementMode::Copy || !writesBytes) &&
                    ((disk_ && disk_->roundTrips) || (from && from->roundTrips)) &&
                    (!shots_ || shots_->Count() == 0);
        if (!writesBytes && !request.dryRun)
            return;
        const qint64 needed = LookUpAll(disk_ ? disk_->blockSize : 0);
        if (writesBytes && disk_)
            needed_ = needed;
        if (!request.dryRun && disk_ && needed_ > disk_->freeBytes)
            throw Error(NoRoomText(request.mode, needed_, disk_->freeBytes));
    }

    const FileList& List() const { return list_; }

    // The file whose date the shot of file `index` takes (itself where it is in none).
    qsizetype Lead(qsizetype index) const { return shots_ ? shots_->Lead(index) : index; }

    // Where the run may stop: throws Stopped when it was asked to.
    void StopPoint() const
    {
        if (stop_.stop_requested())
            throw Stopped();
    }

    // Looks file `index` up, or takes what the look-up before the run found; false when the file
    // is gone.
    bool LookUp(qsizetype index, const QByteArray& path, platform::FileFacts& facts) const
    {
        if (facts_.empty())
            return platform::LookUpFile(path, time_, facts, links_);
        if (!facts_[size_t(index)])
            return false;
        facts = facts_[size_t(index)]->Facts();
        return true;
    }

    // Decides and places every file in list order, in batches. With a journal the batches
    // overlap: while one is placed, the next is already decided and its records go to disk on a
    // second thread; its placements wait only for that flush.
    void PlaceAll(const Decide& decide)
    {
        Batch batch;
        Batch ahead;
        // Declared after the batches, so that on every way out it waits for the flush of `ahead`
        // before the batch goes.
        std::future<void> recording;
        // A failure met while deciding ends the run once the placements decided before it are
        // made, as where each file is decided just before it is placed.
        std::exception_ptr failure;
        // Without a journal nothing needs deciding ahead: each file is decided just before it is
        // placed, which keeps no more than one placement's paths in memory.
        qsizetype batchSize = journal_ ? kFirstBatch : 1;
        qsizetype next = 0;
        qint64 planned = 0;  // placements of the earlier batches
        DecideBatch(decide, batchSize, next, batch, failure);
        if (journal_)
            Record(batch);
        if (batch.failure)
            failure = batch.failure;
        while (!batch.placements.empty()) {
            if (journal_) {
                batchSize = std::min(batchSize * kBatchGrowth, kMostBatch);
                DecideBatch(decide, batchSize, next, ahead, failure);
                if (!ahead.placements.empty())
                    recording = std::async(std::launch::async, [this, &ahead] { Record(ahead); });
            }
            if (inFlight_) {
                StopPoint();
                PlaceInFlight(batch, planned);
            } else {
                for (size_t k = 0; k < batch.placements.size(); ++k) {
                    const qint32 unit = batch.aims[k].unit;
                    if (unit > 0)  // never within a shot
                        StopPoint();
                    if (unit > 1)
                        placer_.CheckFree(&batch.placements[k], unit);
                    const qint64 index = planned + qint64(k);
                    const std::optional<qint64> bytes =
                        placer_.Place(index, batch.placements[k], batch.aims[k]);
                    if (!bytes)
                        continue;
                    placer_.Report(batch.placements[k], *bytes);
                    if (journal_)
                        journal_->Placed(index, 0, 0);
                }
            }
            planned += qint64(batch.placements.size());
            // A journal that cannot take the batch ahead ends the run before any of it is placed.
            if (recording.valid())
                recording.get();
            else if (!journal_)
                DecideBatch(decide, batchSize, next, ahead, failure);
            // Where a source's identity could not be looked up, the batch ahead ends before it,
            // and so does the run: at an earlier file than any whose deciding failed.
            if (ahead.failure)
                failure = ahead.failure;
            std::swap(batch, ahead);
        }
        if (failure)
            std::rethrow_exception(failure);
        if (request_.dryRun && observer_) {
            PlanSummary summary = placer_.summary;
            summary.freeBytes = disk_ ? disk_->freeBytes : -1;
            summary.neededBytes = needed_;
            observer_->Summary(summary);
        }
    }

private:
    // Placements decided together, and where each goes.
    struct Batch {
        std::vector<PlannedPlacement> placements;
        std::vector<PlacementAim> aims;
        std::exception_ptr failure;  // of the look-up that ended the batch early
    };

    // Places `batch`, whose first placement is number `planned` of the run, with up to
    // kInFlight placements in flight, and reports them in the batch's order as they are made.
    // The outcome is the one-at-a-time run's: the first placement that fails (by its order)
    // ends the run with its failure, every placement before it stays, and those after it that
    // were made in flight meanwhile are taken back (their records say they are the run's, so a
    // run killed before then is undone as exactly). A stop is seen before each placement is
    // reported, as one at a time it is before each is made: the placements from there on are
    // taken back.
    void PlaceInFlight(const Batch& batch, qint64 planned)
    {
        struct Outcome {
            bool done = false;
            std::optional<qint64> bytes;  // nothing where the source was gone
            std::exception_ptr failure;
            platform::PublishedFile made;  // a copy's
        };
        const size_t count = batch.placements.size();
        std::vector<Outcome> outcomes(count);
        std::mutex mutex;
        std::condition_variable changed;
        size_t running = std::min(kInFlight, count);  // guarded by mutex
        std::atomic<size_t> next = 0;
        // No placement after the first one that failed is started.
        std::atomic<size_t> firstFailed = count;
        const auto placeSome = [&] {
            for (size_t k = next++; k < count && k < firstFailed && !stop_.stop_requested();
                 k = next++) {
                Outcome outcome;
                try {
                    outcome.bytes = placer_.Place(planned + qint64(k), batch.placements[k],
                                                  batch.aims[k], &outcome.made);
                } catch (...) {
                    outcome.failure = std::current_exception();
                    for (size_t first = firstFailed; k < first;)
                        firstFailed.compare_exchange_weak(first, k);
                }
                const std::lock_guard lock(mutex);
                outcomes[k] = std::move(outcome);
                outcomes[k].done = true;
                changed.notify_all();
            }
            const std::lock_guard lock(mutex);
            --running;
            changed.notify_all();
        };
        size_t reported = 0;
        std::exception_ptr failure;
        {
            std::vector<std::jthread> pool;
            for (size_t t = 0; t < std::min(kInFlight, count); ++t)
                pool.emplace_back(placeSome);
            for (; reported < count && !stop_.stop_requested(); ++reported) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return outcomes[reported].done || running == 0; });
                if (!outcomes[reported].done)
                    break;  // never started: the run was stopped meanwhile
                lock.unlock();
                const Outcome& outcome = outcomes[reported];
                if (outcome.failure) {
                    failure = outcome.failure;
                    break;
                }
                if (!outcome.bytes)
                    continue;
                placer_.Report(batch.placements[reported], *outcome.bytes);
                journal_->Placed(planned + qint64(reported), 0, 0);
            }
        }
        if (reported == count)
            return;
        for (size_t k = count; k-- > reported;) {
            if (outcomes[k].done && outcomes[k].bytes && !outcomes[k].failure &&
                !placer_.TakeBack(batch.placements[k], outcomes[k].made))
                journal_->Placed(planned + qint64(k), 0, 0);  // stays, the run's own
        }
        // The placement that failed keeps the folders it made, as it would one at a time.
        placer_.RemoveFoldersMadeAfter(planned + qint64(reported) - (failure ? 0 : 1),
                                       failure ? batch.aims[reported].folder : QByteArray());
        if (failure)
            std::rethrow_exception(failure);
        throw Stopped();
    }

    // Every file's size and time, before anything is placed; returns what the files take on a
    // disk of `blockSize`-byte blocks (none where 0): the blocks their data takes, as a copy keeps
    // the holes of a sparse file, and a file with several names once on a move (its later names
    // are linked to the first one's copy). The first look-up that fails (other than finding
    // nothing) ends the look-ups: the run stops at that file.
    qint64 LookUpAll(qint64 blockSize)
    {
        qint64 needed = 0;
        std::set<std::pair<quint64, quint64>> counted;
        facts_.resize(list_.names.size());
        for (size_t i = 0; i < list_.names.size(); ++i) {
            StopPoint();
            const QByteArray path = list_.PathOf(list_.names[i]);
            platform::FileFacts facts;
            try {
                if (!About(path, [&] { return platform::LookUpFile(path, time_, facts, links_); }))
                    continue;
            } catch (const Error&) {
                failedAt_ = qsizetype(i);
                lookUpFailure_ = std::current_exception();
                break;
            }
            facts_[i] = SeenFile(facts);
            const bool laterName =
                facts.links > 1 && request_.mode == PlacementMode::Move &&
                !counted.insert({facts.identity.device, facts.identity.inode}).second;
            if (blockSize > 0 && !laterName)
                needed = AddCapped(needed,
                                   BytesInBlocks(std::min(facts.size, facts.allocated), blockSize));
        }
        return needed;
    }

    // Records `batch` in the journal, a move's placements with the source's identity: what it
    // places keeps it, and by it an undo tells the file the run moved from any other at the
    // target. Where the decision did not tell it, it is looked up here, on the journal's thread
    // when ahead. A look-up that fails ends the batch before its file.
    void Record(Batch& batch)
    {
        if (request_.mode == PlacementMode::Move) {
            // Where placements are made in flight, so are these look-ups, each into its own slot.
            std::vector<std::exception_ptr> failures(batch.placements.size());
            const auto lookUp = [&](size_t k) {
                PlannedPlacement& placement = batch.placements[k];
                if (placement.inode != 0)
                    return;
                try {
                    platform::FileState state;
                    if (About(placement.source, [&] {
                            return platform::LookUpState(placement.source, false, state);
                        }))
                        std::tie(placement.device, placement.inode) = {state.device, state.inode};
                } catch (...) {
                    failures[k] = std::current_exception();
                }
            };
            if (inFlight_) {
                std::atomic<size_t> next = 0;
                std::vector<std::jthread> pool;
                for (size_t t = 0; t < std::min(kInFlight, failures.size()); ++t) {
                    pool.emplace_back([&] {
                        for (size_t k = next++; k < failures.size(); k = next++)
                            lookUp(k);
                    });
                }
            } else {
                for (size_t k = 0; k < failures.size() && !(k > 0 && failures[k - 1]); ++k)
                    lookUp(k);
            }
            for (size_t k = 0; k < failures.size(); ++k) {
                if (failures[k]) {
                    batch.failure = failures[k];
                    while (k > 0 && batch.aims[k].unit == 0)
                        --k;  // the run ends before the shot, not within it
                    batch.placements.resize(k);
                    batch.aims.resize(k);
                    break;
                }
            }
        }
        if (!batch.placements.empty())
            journal_->Planned(batch.placements);
    }

    // Decides the files from `next` on into `batch`, at most `size` of them and, with a journal,
    // as many as can be decided within kMostPlanning; a failure ends the deciding for good.
    void DecideBatch(const Decide& decide, qsizetype size, qsizetype& next, Batch& batch,
                     std::exception_ptr& failure)
    {
        using Clock = std::chrono::steady_clock;
        const qsizetype count = qsizetype(list_.names.size());
        batch.placements.clear();
        batch.aims.clear();
        batch.failure = nullptr;
        if (failure || next >= count)
            return;
        const Clock::time_point planningEnds = Clock::now() + kMostPlanning;
        batch.placements.reserve(size_t(std::min(size, count - next)));
        batch.aims.reserve(batch.placements.capacity());
        while (next < count && qsizetype(batch.placements.size()) < size) {
            // A unit: a file, or a shot's files, which one batch takes whole.
            const qsizetype alone = next;
            const std::span<const qsizetype> unit =
                shots_ ? std::span(&shots_->Order()[size_t(next)], size_t(shots_->FilesFrom(next)))
                       : std::span(&alone, 1);
            const size_t first = batch.placements.size();
            try {
                for (size_t k = 0; k < unit.size(); ++k)
                    DecideOne(unit[k], k == 0 ? unit : unit.first(0), decide, batch.placements,
                              batch.aims);
            } catch (...) {
                // The run ends before the shot whose file failed, not within it.
                batch.placements.resize(first);
                batch.aims.resize(first);
                failure = std::current_exception();
                next = count;
                return;
            }
            for (size_t k = first; k < batch.aims.size(); ++k)
                batch.aims[k].unit = k == first ? qint32(batch.aims.size() - first) : 0;
            next += qsizetype(unit.size());
            if (journal_ && Clock::now() >= planningEnds)
                return;
        }
    }

    void DecideOne(qsizetype index, std::span<const qsizetype> shot, const Decide& decide,
                   std::vector<PlannedPlacement>& batch, std::vector<PlacementAim>& aims)
    {
        if (index == failedAt_)
            std::rethrow_exception(lookUpFailure_);
        const QByteArray& name = list_.names[size_t(index)];
        const QByteArray path = list_.PathOf(name);
        Choice choice;
        if (!About(path, [&] { return decide(index, shot, path, choice); }))
            return;
        if (choice.size < 0 && !facts_.empty() && facts_[size_t(index)]) {
            const platform::FileFacts seen = facts_[size_t(index)]->Facts();
            choice.size = seen.size;
            choice.modifiedNs = seen.modifiedNs;
        }
        // What a move places keeps the source's identity: by it an undo tells the file the run
        // moved from any other at the target.
        // A move's source identity: a look-up made just now for the decision tells it already
        // (a move's look-ups take a link as it is); one made before the run may be out of date by
        // now, and is made again when the batch is recorded.
        // Where the decision looked nothing up, the listing may tell it (on the file systems
        // whose directory entries carry the file's own inode number).
        platform::FileIdentity own = facts_.empty() ? choice.identity : platform::FileIdentity();
        if (facts_.empty() && own.inode == 0 && !list_.inodes.empty())
            own = {list_.device, list_.inodes[size_t(index)]};
        PlannedPlacement& placement = batch.emplace_back();
        placement.source = path;
        placement.size = choice.size;
        placement.modifiedNs = choice.modifiedNs;
        placement.device = own.device;
        placement.inode = own.inode;
        PlacementAim& aim = aims.emplace_back();
        aim.takenFrom = choice.takenFrom;
        if (request_.dryRun && !facts_.empty() && facts_[size_t(index)])
            aim.seen = facts_[size_t(index)]->Facts();
        placer_.Aim(choice.folderName, name, aim.folder, placement.target);
    }

    const SplitRequest& request_;
    const std::stop_token stop_;
    const platform::FileTime time_;
    // A move takes a link itself, so a link is decided by what it is, not by where it leads.
    const platform::Links links_;
    SplitObserver* const observer_;
    PlacementJournal* const journal_;
    const FileList list_;
    Placer placer_;
    std::optional<Shots> shots_;          // where the run keeps them together
    std::optional<platform::Disk> disk_;  // the destination's
    qint64 needed_ = 0;                   // bytes the run writes there
    bool inFlight_ = false;               // several placements at once
    // What the look-up before the run keeps of a file: its facts but for its identity and number
    // of names, which only the count of the bytes needed uses, as the look-ups go. A million
    // files' facts take 24 MB less.
    class SeenFile {
    public:
        explicit SeenFile(const platform::FileFacts& facts)
            : size_(facts.size),
              modifiedNs_(facts.modifiedNs),
              allocated_(facts.allocated),
              time_(facts.time),
              owner_(facts.owner),
              mode_(facts.mode)
        {
        }
        platform::FileFacts Facts() const
        {
            platform::FileFacts facts;
            facts.size = size_;
            facts.modifiedNs = modifiedNs_;
            facts.allocated = allocated_;
            facts.time = time_;
            facts.owner = owner_;
            facts.mode = mode_;
            return facts;
        }

    private:
        qint64 size_;
        qint64 modifiedNs_;
        qint64 allocated_;
        std::optional<platform::FileStamp> time_;
        quint32 owner_;
        quint32 mode_;
    };

    // From the look-up before the run, where it took place: each file's facts, nothing where it
    // was gone; and the first file whose look-up failed, with the failure.
    std::vector<std::optional<SeenFile>> facts_;
    qsizetype failedAt_ = -1;
    std::exception_ptr lookUpFailure_;
};

// The file time that a date split of `kind` reads.
platform::FileTime TimeOf(DateKind kind)
{
    switch (kind) {
    case DateKind::Created:
        return platform::FileTime::Created;
    case DateKind::Modified:
    case DateKind::Taken:  // where a file has no capture time
        break;
    case DateKind::Accessed:
        return platform::FileTime::Accessed;
    }
    return platform::FileTime::Modified;
}

void SplitBySize(const SplitRequest& request, SplitObserver* observer, PlacementJournal* journal,
                 const std::stop_token& stop)
{
    const qint64 limit = request.limit;
    SplitPass pass(request, observer, journal, stop, true);
    FolderCounter counter;
    qint64 total = 0;
    // The files of the unit at hand, looked up at its first: a shot weighs as one item.
    std::vector<std::pair<qsizetype, platform::FileFacts>> unit;
    pass.PlaceAll([&](qsizetype index, std::span<const qsizetype> shot, const QByteArray& path,
                      Choice& choice) {
        if (!shot.empty()) {
            unit.clear();
            qint64 size = 0;
            for (const qsizetype file : shot) {
                const QByteArray filePath =
                    file == index ? path : pass.List().PathOf(pass.List().names[size_t(file)]);
                platform::FileFacts facts;
                if (!About(filePath, [&] { return pass.LookUp(file, filePath, facts); }))
                    continue;  // vanished since the listing
                unit.emplace_back(file, facts);
                size = AddCapped(size, facts.size);
            }
            if (unit.empty())
                return false;
            // Overflow-safe form of "total + size > limit"; sizes are never negative.
            if (total > limit || size > limit - total) {
                counter.Advance();
                total = 0;
            }
            total = AddCapped(total, size);
        }
        const auto found = std::find_if(unit.begin(), unit.end(),
                                        [index](const auto& file) { return file.first == index; });
        if (found == unit.end())
            return false;
        const platform::FileFacts& facts = found->second;
        choice = {counter.Text().toUtf8(), facts.size, facts.modifiedNs, facts.identity};
        return true;
    });
}

void SplitByAmount(const SplitRequest& request, SplitObserver* observer, PlacementJournal* journal,
                   const std::stop_token& stop)
{
    const qint64 limit = request.limit;
    SplitPass pass(request, observer, journal, stop, false);
    FolderCounter counter;
    qint64 count = 0;
    pass.PlaceAll(
        [&](qsizetype, std::span<const qsizetype> shot, const QByteArray&, Choice& choice) {
            if (!shot.empty()) {
                // A shot counts as its files, and goes whole to the next folder where the rest of
                // this one cannot take it (into an empty one, however many it has).
                const qint64 files = qint64(shot.size());
                if (count >= limit || (count > 0 && files > limit - count)) {
                    counter.Advance();
                    count = 0;
                }
                count += files;
            }
            choice.folderName = counter.Text().toUtf8();
            return true;
        });
}

// The dates taken of a folder's files, read before the first placement: reading them is most of
// a split by the date taken, so the files are read side by side on every core; the run then
// decides and places in the listing's order. The observer hears how far the reading is from the
// run's own thread, which reads too; a stop ends every reader before its next file, and the
// reading with Stopped.
class CaptureTimes {
public:
    CaptureTimes(const FileList& list, platform::Links links, SplitObserver* observer,
                 const std::stop_token& stop)
        : dates_(list.names.size()), failures_(list.names.size())
    {
        const media::TakenDates taken(list.prefix, list.names, links);
        const qint64 files = qint64(dates_.size());
        std::atomic<size_t> next = 0;
        std::atomic<qint64> read = 0;
        const auto readFiles = [&](SplitObserver* reporter) {
            for (size_t i = next++; i < dates_.size() && !stop.stop_requested(); i = next++) {
                try {
                    dates_[i] = taken.Of(list.names[i]);
                } catch (...) {
                    failures_[i] = std::current_exception();
                }
                const qint64 done = ++read;
                if (reporter)
                    reporter->ReadingCaptureDates(done, files);
            }
        };
        if (observer)
            observer->ReadingCaptureDates(0, files);
        const size_t threads =
            std::min<size_t>(std::max(1U, std::thread::hardware_concurrency()), dates_.size());
        {
            std::vector<std::jthread> pool;
            for (size_t t = 1; t < threads; ++t)
                pool.emplace_back(readFiles, nullptr);
            readFiles(observer);
        }
        if (stop.stop_requested())
            throw Stopped();
        if (observer && files > 0)
            observer->ReadingCaptureDates(files, files);
    }

    // The date taken of file `index`; none where it has none. Throws what its reading met: a
    // file gone (platform::MissingFile), or one that could not be read.
    const std::optional<media::TakenDate>& Of(qsizetype index) const
    {
        if (failures_[size_t(index)])
            std::rethrow_exception(failures_[size_t(index)]);
        return dates_[size_t(index)];
    }

private:
    std::vector<std::optional<media::TakenDate>> dates_;
    std::vector<std::exception_ptr> failures_;
};

void SplitByDate(const SplitRequest& request, SplitObserver* observer, PlacementJournal* journal,
                 const std::stop_token& stop)
{
    SplitPass pass(request, observer, journal, stop, true, TimeOf(request.dateKind));
    DateFolders folders(request.dateFormat, CurrentRegionalSettings());
    const platform::LocalClock clock;
    std::optional<CaptureTimes> taken;
    // A copy copies what a link leads to, and so is dated by it; a move takes the link itself.
    if (request.dateKind == DateKind::Taken)
        taken.emplace(pass.List(),
                      request.mode == PlacementMode::Copy ? platform::Links::Follow
                                                          : platform::Links::AsLinks,
                      observer, stop);
    struct Dated {
        qint64 time = 0;  // on the local clock
        TakenFrom from = TakenFrom::NotTaken;
    };
    // The date of file `index` at `path`, and its facts; none where it vanished.
    const auto dateOf = [&](qsizetype index, const QByteArray& path,
                            platform::FileFacts& facts) -> std::optional<Dated> {
        if (!pass.LookUp(index, path, facts))
            return std::nullopt;  // vanished since the listing
        if (!taken)
            return Dated{clock.Read(facts.time)};
        std::optional<media::TakenDate> date;
        try {
            date = taken->Of(index);
        } catch (const platform::MissingFile&) {
            return std::nullopt;  // vanished while its date taken was read
        }
        const TakenFrom from = !date ? TakenFrom::Modification
                               : date->source == media::DateSource::Metadata ? TakenFrom::Metadata
                               : date->source == media::DateSource::Takeout  ? TakenFrom::Takeout
                                                                             : TakenFrom::Name;
        return Dated{date ? media::OnLocalClock(date->time, clock) : clock.Read(facts.time), from};
    };
    // The date of the shot at hand: its lead's, which every file of it takes; none where the lead
    // vanished, and each file then takes its own.
    std::optional<Dated> shotDate;
    pass.PlaceAll([&](qsizetype index, std::span<const qsizetype> shot, const QByteArray& path,
                      Choice& choice) {
        if (!shot.empty()) {
            shotDate.reset();
            if (shot.size() > 1) {
                const qsizetype lead = pass.Lead(index);
                const QByteArray leadPath = pass.List().PathOf(pass.List().names[size_t(lead)]);
                platform::FileFacts facts;
                shotDate = About(leadPath, [&] { return dateOf(lead, leadPath, facts); });
            }
        }
        platform::FileFacts facts;
        std::optional<Dated> date;
        if (shotDate) {
            if (!pass.LookUp(index, path, facts))
                return false;  // vanished since the listing
            date = shotDate;
        } else if (date = dateOf(index, path, facts); !date) {
            return false;
        }
        choice = {folders.For(date->time).toUtf8(), facts.size, facts.modifiedNs, facts.identity,
                  date->from};
        return true;
    });
}

}  // namespace

Stopped::Stopped() : Error(QStringLiteral("The split was stopped.")) {}

void SplitFolder(const SplitRequest& request, SplitObserver* observer, PlacementJournal* journal,
                 std::stop_token stop)
{
    switch (request.type) {
    case SplitType::BySize:
        SplitBySize(request, observer, journal, stop);
        return;
    case SplitType::ByAmount:
        SplitByAmount(request, observer, journal, stop);
        return;
    case SplitType::ByDate:
        SplitByDate(request, observer, journal, stop);
        return;
    }
}
