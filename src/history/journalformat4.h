#pragma once

// The journal's current format, version 4: its writer and its reader. It is for the program,
// not for people: one record a line, fields parted by a blank (see journalfields.h).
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

#include "history/journalfields.h"
#include "history/journalformat.h"
#include "history/journalrun.h"
#include "platform/journalfiles.h"
#include "split/engine.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <utility>

namespace journalfile {

inline constexpr int kVersion = 4;

QByteArray HeaderLines(const RecordedRequest& request);
QByteArray BatchLine(qint64 ns);
// Appends the record to `out`: a run writes one for every file. The placement is one of `run`'s,
// from SOURCE/NAME to DESTINATION/FOLDER/NAME; throws Error where it is not.
void AppendPlanLine(QByteArray& out, const RecordedRequest& run, qint64 index,
                    const PlannedPlacement& placement);
QByteArray FolderLine(const QByteArray& folder);
QByteArray PublishLine(qint64 index, const platform::PublishedFile& file);
QByteArray ReturnLine(qint64 index, const platform::PublishedFile& file);
QByteArray PublishedLine(qint64 index, qint64 changedNs);
QByteArray PlacedLine(qint64 index, quint64 device, quint64 inode);
// Placements `first` to `last` were made; what they made is not known by its identity (moves).
QByteArray PlacedRangeLine(qint64 first, qint64 last);
// `failure` is empty for a run that was done.
QByteArray EndLine(bool done, qint64 placed, const QString& failure);
QByteArray UndoLine(qint64 ns, bool kept);

// The records as the writer above writes them. The readers of earlier versions are this one
// less what came later.
class Format4Reader : public FormatReader {
public:
    void Run(const Fields& f, RecordedRequest& request) const override;
    PlannedPlacement Plan(const Fields& f, const RecordedRequest& run, bool details) const override;
    std::pair<qint64, platform::PublishedFile> File(const Fields& f) const override;
    std::pair<qint64, qint64> Published(const Fields& f) const override;

protected:
    // The run line's fields up to DESTINATION, which every version has, and its closing "-".
    static void RequestFields(const Fields& f, RecordedRequest& request);
    // A plan's SIZE and MODIFIED, and DEVICE and INODE where it `hasIdentity`.
    static PlannedPlacement PlanNumbers(const Fields& f, bool hasIdentity);
    // A publish or return record's INDEX DEVICE INODE SIZE MODIFIED.
    static std::pair<qint64, platform::PublishedFile> FileNumbers(const Fields& f);
};

}  // namespace journalfile
