#pragma once

// Undoing a recorded run: in reverse order, each moved file goes back to its source name and each
// copy the run made is deleted, then the folders the run made are removed where empty. Nothing
// is ever overwritten or deleted that is not certainly the run's own: such a file is kept, and
// reported.

#include "history/runstore.h"

#include <QByteArray>
#include <QString>

struct UndoStep {
    enum class Kind {
        MoveBack,      // `path` (the target) goes back to `other` (its source name)
        DeleteCopy,    // `path`, a copy the run made, is deleted
        RemoveFolder,  // `path`, a folder the run made, is removed (a dry run: when it would be
                       // empty then)
        Kept,          // `path` stays where it is: `reason` says why
        FolderKept,    // `path`, a folder the run made, stays: `reason` says why
    } kind;
    QByteArray path;
    QByteArray other;
    // Why a file is kept; for a file moved back, what its source's file system refused of it (its
    // extended attributes), as a sentence, where anything.
    QString reason;
};

class UndoObserver {
public:
    virtual ~UndoObserver() = default;
    // How many placements the run recorded, before the first step.
    virtual void Started(qint64 placements) {}
    // Each step, once done (or, in a dry run, as it would be done); `handled` counts the
    // placements looked at so far.
    virtual void Step(const UndoStep& step, qint64 handled) {}
};

struct UndoOutcome {
    bool alreadyUndone = false;  // nothing was done
    qint64 movedBack = 0;
    qint64 copiesDeleted = 0;
    qint64 foldersRemoved = 0;
    qint64 kept = 0;         // files left where they were, reported as Kept steps
    qint64 foldersKept = 0;  // folders the run made that stay, reported as FolderKept steps
};

// Undoes the run of `entry` (see ListRuns), or with `dryRun` only tells the observer what it
// would do. A run already undone is left as it is: the outcome says so; one whose undo kept files
// is tried again. Throws Error when the journal cannot be read or trusted, is being written, or
// the undo's record cannot be written.
UndoOutcome UndoRun(const HistoryEntry& entry, bool dryRun, UndoObserver* observer = nullptr);

// When a run started, in local time, as the history and the undo tell it: "2026-12-17 07:15:00".
QString StartedText(qint64 startNs);

// One line about the run for people: "2026-12-17 07:15:00, move by size, /a -> /b, 12 files".
QString RunDescription(const HistoryEntry& entry);

// The closing line of an undo: what was done, and how many files were kept.
QString UndoSummary(const QByteArray& id, const UndoOutcome& outcome, bool dryRun);
