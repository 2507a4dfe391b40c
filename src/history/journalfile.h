#pragma once

// The run journal's file format, written and read here only. It is for the program, not for
// people: one record a line, fields parted by a blank, each path carried byte for byte with "%",
// blanks, control bytes and DEL as "%HH". The first line names the format and its version.
//
//   plarion-journal 4
//   run START MODE TYPE LIMIT DATEKIND FORMAT SOURCE DESTINATION SOURCEMODE -
//   batch TIME                            the records below it were made durable after TIME
//   plan INDEX SIZE MODIFIED DEVICE INODE NAME FOLDER
//                                         from SOURCE/NAME to DESTINATION/FOLDER/NAME
//   folder PATH                           the run makes this folder, just after the record
//   publish INDEX DEVICE INODE SIZE MODIFIED SOURCECHANGED
//                                         the file about to be published at the target, and
//                                         the change time of the source it was copied from
//   published INDEX CHANGED               the copy published at the target got this change time
//   placed INDEX DEVICE INODE             placement INDEX made, its target the file given
//   placed-range FIRST LAST               placements FIRST to LAST made
//   end done PLACED | end stopped PLACED TEXT
//   return INDEX DEVICE INODE SIZE MODIFIED SOURCECHANGED
//                                         an undo is about to publish this file at the source
//   undo TIME done|kept
//
// DEVICE and INODE of a plan are the source's own (a link not followed), where the run looked it
// up (moves), else 0 0; SOURCEMODE is the source folder's permission bits, -1 where unknown.
// Times are ns since the epoch (UTC). A crash, or a full disk, may leave the last line torn: it
// has no line break and is not read, and an undo cuts it off before it appends. Any other line
// that cannot be read makes the whole file damaged, and so does a path the run cannot have
// written: a plan whose NAME is empty, ".", ".." or holds a "/", or whose FOLDER has a ".." level
// (a date format may give it empty and "." levels, which lead nowhere else); a folder neither in
// DESTINATION nor on the way to it, a ".." level anywhere.
// Version 3 had neither SOURCECHANGED nor published records. Version 2 held the plan's paths whole
// (plan INDEX SIZE MODIFIED DEVICE INODE SOURCE TARGET, the source SOURCE/NAME and the target under
// DESTINATION with the same NAME); version 1 had neither identities in its plans nor a SOURCEMODE,
// nor publish and return records. All are still read.

#include "platform/files.h"
#include "platform/journalfiles.h"
#include "split/engine.h"

#include <QByteArray>
#include <QByteArrayView>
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

namespace journalfile {

QByteArray HeaderLines(const RecordedRequest& request);
QByteArray BatchLine(qint64 ns);
// Appends the record to `out`: a run writes one for every file. The placement is one of `run`'s,
// from SOURCE/NAME to DESTINATION/FOLDER/NAME; throws Error where it is not.
void AppendPlanLine(QByteArray& out, const RecordedRequest& run, qint64 index,
                    const PlannedPlacement& placement);
QByteArray FolderLine(const QByteArray& folder);
// `path` without the empty and "." levels, which the system passes over.
QByteArray WithoutEmptyLevels(const QByteArray& path);
QByteArray PublishLine(qint64 index, const platform::PublishedFile& file);
QByteArray ReturnLine(qint64 index, const platform::PublishedFile& file);
QByteArray PublishedLine(qint64 index, qint64 changedNs);
QByteArray PlacedLine(qint64 index, quint64 device, quint64 inode);
// Placements `first` to `last` were made; what they made is not known by its identity (moves).
QByteArray PlacedRangeLine(qint64 first, qint64 last);
// `failure` is empty for a run that was done.
QByteArray EndLine(bool done, qint64 placed, const QString& failure);
QByteArray UndoLine(qint64 ns, bool kept);

QByteArray Escaped(const QByteArray& bytes);

// Reads the journal at `path`; false when it holds no whole header yet (a run that wrote nothing
// before it ended). With `details` false, the placements and folders are only counted. Throws
// Error when the file cannot be read or is damaged.
bool ReadRun(const QByteArray& path, bool details, RecordedRun& run);
// The same for a journal held open.
bool ReadRun(platform::AppendFile& file, bool details, RecordedRun& run);
// The same for a journal's bytes in memory.
bool ReadRunText(const QByteArray& text, bool details, RecordedRun& run);

// The paths a run writes, and so the only ones a journal may hold: the source and the
// destination absolute, with no empty, "." or ".." level; a placement from SOURCE/NAME to
// DESTINATION/FOLDER/NAME with the same NAME and no ".." level; a folder with no empty, "." or
// ".." level that is the destination, in it, or a level above it (which a run makes where it is
// missing).
bool IsPlainAbsolute(const QByteArray& path);
// A plan's NAME and FOLDER, as a run writes them: a name of one level, not "." or ".."; a folder
// below the destination without ".." levels.
bool IsRunName(QByteArrayView name);
bool IsRunSubFolder(QByteArrayView folder);
bool IsRunPlacement(const RecordedRequest& run, const QByteArray& source, const QByteArray& target);
bool IsRunFolder(const RecordedRequest& run, const QByteArray& folder);

}  // namespace journalfile
