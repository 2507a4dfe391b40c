#pragma once

// The run journal's file format, written and read here only. It is for the program, not for
// people: one record a line, fields parted by a blank, each path carried byte for byte with "%",
// blanks, control bytes and DEL as "%HH". The first line names the format and its version.
//
//   plarion-journal 1
//   run START MODE TYPE LIMIT DATEKIND FORMAT SOURCE DESTINATION
//   batch TIME                            the records below it were made durable after TIME
//   plan INDEX SIZE MODIFIED SOURCE TARGET
//   folder PATH
//   placed INDEX DEVICE INODE
//   placed-range FIRST LAST               placements FIRST to LAST made, their identities unknown
//   end done PLACED | end stopped PLACED TEXT
//   undo TIME done|kept
//
// Times are ns since the epoch (UTC). A crash may leave the last line torn: it has no line break
// and is not read. Any other line that cannot be read makes the whole file damaged.

#include "split/engine.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

// What a run was asked to do.
struct RunSettings {
    qint64 startNs = 0;
    PlacementMode mode = PlacementMode::Copy;
    SplitType type = SplitType::BySize;
    qint64 limit = 0;
    DateKind dateKind = DateKind::Modified;
    QString dateFormat;
    QByteArray source;
    QByteArray destination;
};

struct RecordedPlacement {
    PlannedPlacement planned;
    qint64 batchNs = 0;   // its record was made durable after this time
    bool placed = false;  // a placed record says it was made
    quint64 device = 0;   // the target's, where the placed record gives them; else 0
    quint64 inode = 0;
};

struct RecordedFolder {
    QByteArray path;
    qint64 batchNs = 0;
};

enum class RunOutcome { Unfinished, Done, Stopped };

struct RecordedRun {
    RunSettings settings;
    std::vector<RecordedPlacement> placements;  // in the run's order, index by index
    std::vector<RecordedFolder> folders;        // in the order the run made them
    qint64 planned = 0;
    qint64 placed = 0;  // the closing record's count, else the placed records'
    RunOutcome outcome = RunOutcome::Unfinished;
    QString failure;  // a stopped run's error
    bool undone = false;
    bool undoKept = false;  // the undo left something where it was
};

namespace journalfile {

QByteArray HeaderLines(const RunSettings& settings);
QByteArray BatchLine(qint64 ns);
// Appends the record to `out`: a run writes one for every file.
void AppendPlanLine(QByteArray& out, qint64 index, const PlannedPlacement& placement);
QByteArray FolderLine(const QByteArray& folder);
QByteArray PlacedLine(qint64 index, quint64 device, quint64 inode);
// Placements `first` to `last` were made; what they made is not known by its identity (moves).
QByteArray PlacedRangeLine(qint64 first, qint64 last);
// `failure` is empty for a run that was done.
QByteArray EndLine(bool done, qint64 placed, const QString& failure);
QByteArray UndoLine(qint64 ns, bool kept);

QByteArray Escaped(const QByteArray& bytes);

// The words a journal names a run's mode and split type by, which the history shows as well.
const char* ModeWord(PlacementMode mode);
const char* TypeWord(SplitType type);

// Reads the journal at `path`; false when it holds no whole header yet (a run that wrote nothing
// before it ended). With `details` false, the placements and folders are only counted. Throws
// Error when the file cannot be read or is damaged.
bool ReadRun(const QByteArray& path, bool details, RecordedRun& run);

}  // namespace journalfile
