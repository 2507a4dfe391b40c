#pragma once

// What a run journal tells of its run, in whichever version of the format it was written.

#include "platform/journalfiles.h"
#include "split/engine.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// What a run was asked to do, as its journal records it: the request (never a dry run), when it
// started and what the source folder was like.
struct RecordedRequest : SplitRequest {
    qint64 startNs = 0;
    qint64 sourceMode = -1;  // the source folder's permission bits; -1 where unknown
};

struct RecordedPlacement {
    PlannedPlacement planned;
    qint64 batchNs = 0;   // its record was made durable after this time
    bool placed = false;  // a placed record says it was made
    quint64 device = 0;   // the target's, where the placed record gives them; else 0
    quint64 inode = 0;
    // The file the run was about to publish at the target (a copy, or a move to another file
    // system), and the file an undo was about to publish at the source, where recorded.
    std::optional<platform::PublishedFile> published;
    std::optional<platform::PublishedFile> returned;
    // The copy's change time once it was published, where recorded; else -1.
    qint64 changedNs = -1;
};

struct RecordedFolder {
    QByteArray path;
    qint64 batchNs = 0;
};

enum class RunOutcome { Unfinished, Done, Stopped };

struct RecordedRun {
    int version = 0;
    RecordedRequest request;
    std::vector<RecordedPlacement> placements;  // in the run's order, index by index
    std::vector<RecordedFolder> folders;        // in the order the run made them
    qint64 planned = 0;
    qint64 placed = 0;  // the closing record's count, else the placed records'
    RunOutcome outcome = RunOutcome::Unfinished;
    QString failure;        // a stopped run's error
    bool undone = false;    // the last undo left nothing of the run
    bool undoKept = false;  // the last undo left something where it was
    qint64 wholeBytes =
        0;  // up to the end of the last whole line; a torn line after it is not read
};
