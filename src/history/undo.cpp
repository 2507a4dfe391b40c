#include "history/undo.h"

#include "core/error.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/journalfiles.h"

#include <QDateTime>

#include <algorithm>
#include <set>

namespace {

// True when `actual` is the time `recorded`, which may have been taken at a coarser precision
// (ms, µs or s) than the file system keeps.
bool SameTime(qint64 recorded, qint64 actual)
{
    for (const qint64 unit : {qint64(1), qint64(1000), qint64(1000000), qint64(1000000000)}) {
        const qint64 floor = actual / unit * unit - (actual % unit < 0 ? unit : 0);
        if (recorded == floor)
            return true;
    }
    return false;
}

// True when the stamp has the size and modification time recorded, where they were recorded.
bool MatchesRecord(const PlannedPlacement& planned, const platform::FileState& stamp)
{
    return (planned.size < 0 || planned.size == stamp.size) &&
           (planned.modifiedNs == -1 || SameTime(planned.modifiedNs, stamp.modifiedNs));
}

int Depth(const QByteArray& path)
{
    return int(path.count('/'));
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray() : path.left(slash);
}

class Undoer {
public:
    Undoer(const RecordedRun& run, bool dryRun, UndoObserver* observer)
        : run_(run), dryRun_(dryRun), observer_(observer)
    {
    }

    UndoOutcome Run()
    {
        if (observer_)
            observer_->Started(qint64(run_.placements.size()));
        for (auto p = run_.placements.rbegin(); p != run_.placements.rend(); ++p) {
            ++handled_;
            // A file that cannot be looked at (no permission, an I/O error) stays, and the undo
            // goes on with the others.
            try {
                if (run_.settings.mode == PlacementMode::Move)
                    MoveBack(*p);
                else
                    DeleteCopy(*p);
                if (!p->placed)
                    NoteFoldersOf(*p);
            } catch (const Error& e) {
                Tell(UndoStep::Kind::Kept, p->planned.target, p->planned.source, e.text());
            }
        }
        RemoveFolders();
        return outcome_;
    }

private:
    void Tell(UndoStep::Kind kind, const QByteArray& path, const QByteArray& other = {},
              const QString& reason = {})
    {
        if (kind == UndoStep::Kind::Kept)
            ++outcome_.kept;
        if (observer_)
            observer_->Step(UndoStep{kind, path, other, reason}, handled_);
    }

    void MoveBack(const RecordedPlacement& p)
    {
        const QByteArray& target = p.planned.target;
        const QByteArray& source = p.planned.source;
        platform::FileState stamp;
        if (!platform::LookUpState(target, false, stamp)) {
            // A record without its placed record may describe a move that never happened.
            if (p.placed && !IsBack(p))
                Tell(UndoStep::Kind::Kept, target, source,
                     QStringLiteral("it is no longer where the run put it, so it cannot go back"));
            return;
        }
        if (!p.placed) {
            platform::FileState followed;
            if (stamp.folder || !platform::LookUpState(target, true, followed) ||
                !MatchesRecord(p.planned, followed))
                return;  // not the file the record describes: it was there before
        }
        if (stamp.folder) {
            Tell(UndoStep::Kind::Kept, target, source,
                 QStringLiteral("a folder stands at its name now"));
            return;
        }
        platform::FileState there;
        if (platform::LookUpState(source, false, there)) {
            // An unplaced record's target with its source still there: the run stopped on it.
            if (p.placed)
                Tell(UndoStep::Kind::Kept, target, source,
                     QStringLiteral("its old name is taken by another file now"));
            return;
        }
        QString notKept;  // what the source's file system refused of the file
        if (!dryRun_) {
            try {
                try {
                    notKept = platform::MoveFileNoReplace(target, source, {}, &linked_);
                } catch (const platform::MissingFolder&) {
                    // The source folder was removed once the run had emptied it.
                    platform::CreateDirectory(FolderOf(source));
                    notKept = platform::MoveFileNoReplace(target, source, {}, &linked_);
                }
            } catch (const Error& e) {
                Tell(UndoStep::Kind::Kept, target, source, e.text());
                return;
            }
            ++outcome_.movedBack;
        }
        Tell(UndoStep::Kind::MoveBack, target, source, notKept);
    }

    // True when the file is at its source name again, as an undo that was cut off left it.
    bool IsBack(const RecordedPlacement& p)
    {
        platform::FileState stamp;
        return platform::LookUpState(p.planned.source, true, stamp) &&
               MatchesRecord(p.planned, stamp);
    }

    void DeleteCopy(const RecordedPlacement& p)
    {
        const QByteArray& target = p.planned.target;
        platform::FileState stamp;
        if (!platform::LookUpState(target, false, stamp))
            return;
        // Without its placed record, the copy may never have been made, and a file of the same
        // size and time may have stood at the name before (the one the run stopped on): only a
        // file that came into being after the record was written can be the run's.
        const qint64 born = stamp.bornNs >= 0 ? stamp.bornNs : stamp.changedNs;
        if (!p.placed && born <= p.batchNs)
            return;
        // A copy goes only while its source is there: with the source gone since the run, the
        // copy may be the only one left.
        platform::FileState source;
        if (!platform::LookUpState(p.planned.source, true, source)) {
            Tell(UndoStep::Kind::Kept, target, {},
                 QStringLiteral("its source is gone, so it may be the only copy left"));
            return;
        }
        // Where the run did not record them, the copy has the source's size and time.
        PlannedPlacement expected = p.planned;
        if (expected.size < 0)
            expected.size = source.size;
        if (expected.modifiedNs == -1)
            expected.modifiedNs = source.modifiedNs;
        const bool same = stamp.regular && MatchesRecord(expected, stamp) &&
                          (p.inode == 0 || (stamp.inode == p.inode && stamp.device == p.device));
        if (!same) {
            Tell(UndoStep::Kind::Kept, target, {},
                 QStringLiteral("it is no longer the copy the run made"));
            return;
        }
        if (!dryRun_) {
            try {
                platform::RemoveFile(target);
            } catch (const Error& e) {
                Tell(UndoStep::Kind::Kept, target, {}, e.text());
                return;
            }
            ++outcome_.copiesDeleted;
        }
        Tell(UndoStep::Kind::DeleteCopy, target);
    }

    // The folders that a placement without its placed record may have made: their records may
    // have been lost with the run. A level that came into being after the placement's record
    // (within the tick of the clock that stamps files) is taken as the run's; it goes only when
    // empty.
    void NoteFoldersOf(const RecordedPlacement& p)
    {
        const qint64 after = p.batchNs - platform::StampClockTick();
        for (QByteArray folder = FolderOf(p.planned.target); !folder.isEmpty();
             folder = FolderOf(folder)) {
            if (inferred_.count(folder) != 0)
                return;
            platform::FileState stamp;
            if (!platform::LookUpState(folder, false, stamp) || !stamp.folder ||
                stamp.bornNs < after)
                return;
            inferred_.insert(folder);
        }
    }

    void RemoveFolders()
    {
        std::vector<QByteArray> folders;
        std::set<QByteArray> seen;
        for (auto f = run_.folders.rbegin(); f != run_.folders.rend(); ++f) {
            if (seen.insert(f->path).second)
                folders.push_back(f->path);
        }
        for (const QByteArray& folder : inferred_) {
            if (seen.insert(folder).second)
                folders.push_back(folder);
        }
        std::stable_sort(
            folders.begin(), folders.end(),
            [](const QByteArray& a, const QByteArray& b) { return Depth(a) > Depth(b); });
        for (const QByteArray& folder : folders) {
            if (dryRun_) {
                if (platform::DirectoryExists(folder))
                    Tell(UndoStep::Kind::RemoveFolder, folder);
                continue;
            }
            try {
                if (!platform::RemoveEmptyFolder(folder))
                    continue;
            } catch (const Error& e) {
                Tell(UndoStep::Kind::Kept, folder, {}, e.text());
                continue;
            }
            ++outcome_.foldersRemoved;
            Tell(UndoStep::Kind::RemoveFolder, folder);
        }
    }

    const RecordedRun& run_;
    const bool dryRun_;
    UndoObserver* const observer_;
    UndoOutcome outcome_;
    qint64 handled_ = 0;
    std::set<QByteArray> inferred_;
    // Names of one file moved back across file systems become one file again.
    platform::LinkedCopies linked_;
};

}  // namespace

UndoOutcome UndoRun(const RunEntry& entry, bool dryRun, UndoObserver* observer)
{
    // The lock keeps a run that is still going, and a second undo, away while this one lasts.
    platform::AppendFile journal;
    if (!journal.OpenLocked(entry.path))
        throw Error(QStringLiteral("Run %1 is still going, or being undone; it can be undone once "
                                   "that has ended")
                        .arg(QString::fromLatin1(entry.id)));
    RecordedRun run;
    if (!journalfile::ReadRun(entry.path, true, run))
        throw Error(
            QStringLiteral("Run %1 recorded nothing to undo").arg(QString::fromLatin1(entry.id)));
    if (run.undone) {
        UndoOutcome outcome;
        outcome.alreadyUndone = true;
        return outcome;
    }
    const UndoOutcome outcome = Undoer(run, dryRun, observer).Run();
    if (!dryRun) {
        journal.Append(journalfile::UndoLine(platform::NowNs(), outcome.kept > 0));
        journal.DataSync();
    }
    return outcome;
}

QString RunDescription(const RunEntry& entry)
{
    const RunSettings& s = entry.run.settings;
    const QString when = QDateTime::fromMSecsSinceEpoch(s.startNs / 1000000)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString type = s.type == SplitType::BySize     ? QStringLiteral("size")
                         : s.type == SplitType::ByAmount ? QStringLiteral("amount")
                                                         : QStringLiteral("date");
    const QString files =
        entry.run.outcome == RunOutcome::Unfinished
            ? QStringLiteral("up to %1 files (interrupted)").arg(entry.run.planned)
            : QStringLiteral("%1 files").arg(entry.run.placed);
    return QStringLiteral("%1, %2 by %3, %4 -> %5, %6")
        .arg(when, s.mode == PlacementMode::Copy ? QStringLiteral("copy") : QStringLiteral("move"),
             type, ShownPath(s.source), ShownPath(s.destination), files);
}

QString UndoSummary(const QByteArray& id, const UndoOutcome& outcome, bool dryRun)
{
    const QString run = QString::fromLatin1(id);
    if (outcome.alreadyUndone)
        return QStringLiteral("Run %1 has already been undone; nothing to do.").arg(run);
    if (dryRun)
        return QStringLiteral("Run %1: the steps above would undo it.").arg(run);
    QString text = QStringLiteral(
                       "Run %1 undone: %2 files moved back, %3 copies deleted, "
                       "%4 folders removed")
                       .arg(run)
                       .arg(outcome.movedBack)
                       .arg(outcome.copiesDeleted)
                       .arg(outcome.foldersRemoved);
    if (outcome.kept > 0)
        text += QStringLiteral("; %1 kept where they were").arg(outcome.kept);
    return text + u'.';
}
