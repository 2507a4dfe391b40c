#pragma once

// The split engine: places every file of the top level of a source folder, by copying or by
// moving, in numbered or dated sub-folders of a destination folder. The first failure ends a run
// with an Error, which names the file (or folder) it is about in its path(); what was placed
// before stays placed. A run asked to stop ends between two placements, with Stopped. Paths are
// bytes, as the system names files; the folder names that a date format gives are text, written as
// UTF-8.

#include "core/error.h"
#include "platform/files.h"
#include "split/splitrequest.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <stop_token>
#include <vector>

// What a dry run found it would do, told at its end.
struct PlanSummary {
    qint64 files = 0;            // placements
    qint64 bytes = 0;            // the sizes of their files
    qint64 newFolders = 0;       // folders that would receive files and are not there yet
    qint64 existingFolders = 0;  // ... and are there already
    qint64 freeBytes = -1;       // on the destination's disk; -1 where that cannot be told
    // What the run would write there (whole blocks): 0 for a move within one file system.
    qint64 neededBytes = 0;
    // Of the files, how many a split by the date taken dated by each source: their own metadata,
    // their Takeout data, their names, and (where none of those held a date) their modification
    // time.
    struct TakenFrom {
        qint64 metadata = 0;
        qint64 takeout = 0;
        qint64 name = 0;
        qint64 modification = 0;
        qint64 Total() const { return metadata + takeout + name + modification; }
        bool operator==(const TakenFrom&) const = default;
    } takenFrom;
    // Shots of several files kept together (split/shots.h), and their files.
    qint64 shots = 0;
    qint64 shotFiles = 0;

    bool Fits() const { return freeBytes < 0 || neededBytes <= freeBytes; }
};

// Receives each placement of a run as it happens. Calls are cheap enough for every file; an
// observer that shows progress decides itself how often to redraw.
class SplitObserver {
public:
    virtual ~SplitObserver() = default;
    virtual void Started(qint64 fileCount) {}
    // A split by the date taken reads every file's capture date before it decides any: `read` of
    // the `files` are read. Told often while the reading lasts, and once all are read.
    virtual void ReadingCaptureDates(qint64 read, qint64 files) {}
    // `bytes` is the file's size where the run knows it (size and date splits, and copies), else 0.
    virtual void Placed(const QByteArray& source, const QByteArray& target, qint64 bytes) {}
    // While the bytes of `source` are copied (a copy, or a move to another file system): how many
    // are there so far, of `size`; after every 16 MiB at the most, and once all are there.
    virtual void Copying(const QByteArray& source, qint64 copied, qint64 size) {}
    // `target` was placed without something its source carried, which the destination's file
    // system refused (extended attributes): `text` says what, as a sentence.
    virtual void NotKept(const QByteArray& target, const QString& text) {}
    // At the end of a dry run that foresaw no failure.
    virtual void Summary(const PlanSummary& summary) {}
};

// One placement as the run decided it, before it is made.
struct PlannedPlacement {
    QByteArray source;  // full paths, as the system names files
    QByteArray target;
    qint64 size = -1;        // as the run looked it up; -1 where it did not look
    qint64 modifiedNs = -1;  // modification time, ns since the epoch (UTC); -1 where unknown
    // The source's own identity (a link not followed), where the run looked it up (moves); the
    // file a move places keeps it, unless it goes to another file system.
    quint64 device = 0;
    quint64 inode = 0;
};

// Write-ahead record of a real run's placements, so that the run can be undone exactly, also
// after a crash or a kill. The engine places nothing that Planned has not yet returned for; it
// plans ahead in batches, so that one flush to disk serves many placements. Planned runs on a
// second thread, one batch at a time, while the other calls tell of the placements of the batch
// before: a journal keeps its records whole and in order across the two.
class PlacementJournal {
public:
    virtual ~PlacementJournal() = default;
    // The next placements of the run, in the order they will be tried. Returns once they are on
    // disk for good; throws Error when they cannot be, which ends the run before any of them
    // (the batch before, whose records are on disk, is still placed).
    virtual void Planned(const std::vector<PlannedPlacement>& batch) = 0;
    // The run is about to make `folder` (each missing level, outermost first), which may then be
    // made by another process first; throws Error when that cannot be recorded, which ends the
    // run before the folder is made.
    virtual void MakingFolder(const QByteArray& folder) = 0;
    // The run made `folder` (each level it made, outermost first), just now.
    virtual void FolderMade(const QByteArray& folder) = 0;
    // Planned placement number `index` is about to publish `file` at its target (a copy, or a
    // move to another file system), whose source then goes; throws Error when that cannot be
    // recorded, which ends the run before the file is published.
    virtual void Publishing(qint64 index, const platform::PublishedFile& file) = 0;
    // The copy of planned placement number `index` has been published at its target and has the
    // change time `changedNs` (-1 where another file had taken its name by then).
    virtual void Published(qint64 index, qint64 changedNs) {}
    // Planned placement number `index` (0-based, over the whole run) has been made; the target
    // is the file with `inode` on `device`.
    virtual void Placed(qint64 index, quint64 device, quint64 inode) = 0;
};

// What a run throws when it was asked to stop: it ended between two placements (or before the
// first), and everything placed stays placed.
class Stopped final : public Error {
public:
    Stopped();
};

// Runs `request`: the split of its type, or with its dryRun only its plan. `observer`, where
// given, hears of every placement; `journal`, where given (real runs only), records each placement
// before it is made. Where the request keeps shots together, the files of one shot are placed one
// after the other at the place of its first file, and none of them is placed while a name one of
// them is to take is taken: a conflict ends the run before the shot, never within it, and so does
// a stop. A copy, or a move to another file system, does not start when its files do not fit in
// the free space of the destination's disk. A stop asked through `stop` (from any thread) ends the
// run before its next placement, and the reading of capture dates at once, with Stopped; a file
// being copied is copied whole first.
void SplitFolder(const SplitRequest& request, SplitObserver* observer = nullptr,
                 PlacementJournal* journal = nullptr, std::stop_token stop = {});
