#include "history/undo.h"

#include "core/bytepath.h"
#include "core/error.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/journalfiles.h"
#include "split/splitwords.h"

#include <QDateTime>

#include <algorithm>
#include <functional>
#include <optional>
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

bool IsFile(const platform::FileState& stamp, quint64 device, quint64 inode)
{
    return inode != 0 && stamp.device == device && stamp.inode == inode;
}

bool IsFile(const platform::FileState& stamp, const platform::PublishedFile& file)
{
    return IsFile(stamp, file.device, file.inode);
}

// True when the stamp shows the size and modification time of `file` as it was published.
bool AsPublished(const platform::FileState& stamp, const platform::PublishedFile& file)
{
    return file.size >= 0 && stamp.size == file.size && SameTime(file.modifiedNs, stamp.modifiedNs);
}

bool SameFile(const platform::FileState& a, const platform::FileState& b)
{
    return a.device == b.device && a.inode == b.inode;
}

int Depth(const QByteArray& path)
{
    return int(path.count('/'));
}

// Why a file stays: the texts of the Kept steps.
const QString kNotPlacedKnown =
    QStringLiteral("the journal does not tell whether the run put it there, so it stays");
const QString kGone = QStringLiteral("it is no longer where the run put it, so it cannot go back");
const QString kReplaced = QStringLiteral("another file stands where the run put it");
const QString kChanged = QStringLiteral("it was changed after the run");
const QString kNameTaken = QStringLiteral("its old name is taken by another file now");

using ReturnRecorder = std::function<void(qint64 index, const platform::PublishedFile& file)>;

class Undoer {
public:
    Undoer(const RecordedRun& run, bool dryRun, UndoObserver* observer,
           const ReturnRecorder& returning)
        : run_(run), dryRun_(dryRun), observer_(observer), returning_(returning)
    {
    }

    UndoOutcome Run()
    {
        if (observer_)
            observer_->Started(qint64(run_.placements.size()));
        for (qint64 i = qint64(run_.placements.size()) - 1; i >= 0; --i) {
            const RecordedPlacement& p = run_.placements[size_t(i)];
            ++handled_;
            // A file that cannot be looked at (no permission, an I/O error) stays, and the undo
            // goes on with the others.
            try {
                if (run_.request.mode == PlacementMode::Move)
                    MoveBack(i, p);
                else
                    DeleteCopy(p);
                if (!p.placed && run_.version == 1)
                    NoteFoldersOf(p);
            } catch (const Error& e) {
                Tell(UndoStep::Kind::Kept, p.planned.target, p.planned.source, e.text());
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
        if (kind == UndoStep::Kind::FolderKept)
            ++outcome_.foldersKept;
        if (dryRun_ && (kind == UndoStep::Kind::MoveBack || kind == UndoStep::Kind::DeleteCopy))
            gone_.insert(path);
        if (observer_)
            observer_->Step(UndoStep{kind, path, other, reason}, handled_);
    }

    // Removes `path`, a file the undo has proved to be the run's, or tells why it stays.
    bool Remove(const QByteArray& path, const QByteArray& other)
    {
        if (dryRun_)
            return true;
        try {
            platform::RemoveFile(path);
        } catch (const Error& e) {
            Tell(UndoStep::Kind::Kept, path, other, e.text());
            return false;
        }
        return true;
    }

    // True when the file at the target is the one the run moved there: by the identity the plan
    // recorded (or the copy's, across file systems); records of the first version, which have
    // none, by the placed record or the size and time recorded.
    bool IsMoved(const RecordedPlacement& p, const platform::FileState& stamp)
    {
        if (p.published && IsFile(stamp, *p.published))
            return true;
        if (run_.version > 1)
            return IsFile(stamp, p.planned.device, p.planned.inode);
        if (p.placed)
            return true;
        platform::FileState followed;
        return p.planned.size >= 0 && !stamp.folder &&
               platform::LookUpState(p.planned.target, true, followed) &&
               MatchesRecord(p.planned, followed);
    }

    void MoveBack(qint64 index, const RecordedPlacement& p)
    {
        const QByteArray& target = p.planned.target;
        const QByteArray& source = p.planned.source;
        platform::FileState stamp;
        if (!platform::LookUpState(target, false, stamp)) {
            // A record without its placed record may describe a move that never happened.
            if (p.placed && !IsBack(p))
                Tell(UndoStep::Kind::Kept, target, source, kGone);
            return;
        }
        if (!IsMoved(p, stamp)) {
            if (p.placed)
                Tell(UndoStep::Kind::Kept, target, source, kReplaced);
            else if (run_.version == 1 && p.planned.size < 0 && !stamp.folder)
                Tell(UndoStep::Kind::Kept, target, source, kNotPlacedKnown);
            return;
        }
        if (stamp.folder) {
            Tell(UndoStep::Kind::Kept, target, source,
                 QStringLiteral("a folder stands at its name now"));
            return;
        }
        platform::FileState there;
        if (platform::LookUpState(source, false, there)) {
            FinishCutOffStep(p, stamp, there);
            return;
        }
        QString notKept;  // what the source's file system refused of the file
        if (!dryRun_) {
            try {
                const platform::PublishListener returning =
                    [&](const platform::PublishedFile& file) { returning_(index, file); };
                try {
                    notKept = platform::MoveFileNoReplace(target, source, {}, returning, &linked_);
                } catch (const platform::MissingFolder&) {
                    // The source folder was removed once the run had emptied it.
                    MakeSourceFolder(bytepath::FolderOf(source).toByteArray());
                    notKept = platform::MoveFileNoReplace(target, source, {}, returning, &linked_);
                }
            } catch (const Error& e) {
                Tell(UndoStep::Kind::Kept, target, source, e.text());
                return;
            }
            ++outcome_.movedBack;
        }
        Tell(UndoStep::Kind::MoveBack, target, source, notKept);
    }

    // The target is the run's, and a file stands at its source name: a step cut off between
    // making a file's second home and removing its first leaves the two the same file, or equal
    // and provably the program's own; the second name goes then. Any other file there is kept.
    void FinishCutOffStep(const RecordedPlacement& p, const platform::FileState& stamp,
                          const platform::FileState& there)
    {
        const QByteArray& target = p.planned.target;
        const QByteArray& source = p.planned.source;
        // One file under both names: a move by link and unlink that was cut off.
        const bool twoNames = SameFile(there, stamp);
        // The run's copy on another file system, its source not yet removed and unchanged.
        const bool copyOfSource = p.published && IsFile(stamp, *p.published) && there.regular &&
                                  IsFile(there, p.planned.device, p.planned.inode) &&
                                  AsPublished(there, *p.published);
        // An earlier undo's copy back, the run's file not yet removed.
        const bool copiedBack = p.returned && IsFile(there, *p.returned) && there.regular &&
                                AsPublished(there, *p.returned) && stamp.size == there.size &&
                                SameTime(p.returned->modifiedNs, stamp.modifiedNs);
        if (!twoNames && !copyOfSource && !copiedBack) {
            Tell(UndoStep::Kind::Kept, target, source, kNameTaken);
            return;
        }
        if (!Remove(target, source))
            return;
        // An earlier undo's copy back may take the inode number the run's source left free, and
        // so look like that source too: it is what the undo's own record says it is.
        if (copyOfSource && !copiedBack) {
            if (!dryRun_)
                ++outcome_.copiesDeleted;
            Tell(UndoStep::Kind::DeleteCopy, target);
            return;
        }
        if (!dryRun_)
            ++outcome_.movedBack;
        Tell(UndoStep::Kind::MoveBack, target, source);
    }

    // Makes the folder the run's files came from again, the run's source folder with the
    // permissions it had.
    void MakeSourceFolder(const QByteArray& folder)
    {
        bool madeSource = false;
        platform::CreateDirectory(folder, [&](const QByteArray& level) {
            madeSource = madeSource || level == run_.request.source;
        });
        if (madeSource && run_.request.sourceMode >= 0)
            platform::SetMode(run_.request.source, quint32(run_.request.sourceMode));
    }

    // True when the file is at its source name again, as an undo that was cut off left it.
    bool IsBack(const RecordedPlacement& p)
    {
        platform::FileState stamp;
        if (run_.version > 1) {
            return platform::LookUpState(p.planned.source, false, stamp) &&
                   (IsFile(stamp, p.planned.device, p.planned.inode) ||
                    (p.returned && IsFile(stamp, *p.returned)));
        }
        return platform::LookUpState(p.planned.source, true, stamp) &&
               MatchesRecord(p.planned, stamp);
    }

    // The copy the run made at the target, as it was published: recorded before publishing, or
    // by the placed record of the first version, with the size and time the plan recorded.
    std::optional<platform::PublishedFile> CopyMade(const RecordedPlacement& p)
    {
        if (p.published)
            return p.published;
        if (p.inode != 0)
            return platform::PublishedFile{p.device, p.inode, p.planned.size, p.planned.modifiedNs};
        return std::nullopt;
    }

    void DeleteCopy(const RecordedPlacement& p)
    {
        const QByteArray& target = p.planned.target;
        platform::FileState stamp;
        if (!platform::LookUpState(target, false, stamp))
            return;
        const std::optional<platform::PublishedFile> made = CopyMade(p);
        if (!made) {
            // A record of the first version without its placed record: a file born after the
            // record may be the run's copy, or another process's.
            const qint64 born = stamp.bornNs >= 0 ? stamp.bornNs : stamp.changedNs;
            if (run_.version == 1 && stamp.regular && born > p.batchNs &&
                MatchesRecord(p.planned, stamp))
                Tell(UndoStep::Kind::Kept, target, {}, kNotPlacedKnown);
            return;
        }
        if (!IsFile(stamp, *made) || !stamp.regular) {
            if (p.placed)
                Tell(UndoStep::Kind::Kept, target, {}, kReplaced);
            return;
        }
        if (!AsPublished(stamp, *made)) {
            Tell(UndoStep::Kind::Kept, target, {}, kChanged);
            return;
        }
        // A copy goes only while its source is the file it was made of, so that it is never the
        // only one left.
        if (const QString why = SourceDiffers(p.planned.source, stamp, *made); !why.isEmpty()) {
            Tell(UndoStep::Kind::Kept, target, {}, why);
            return;
        }
        if (!Remove(target, {}))
            return;
        if (!dryRun_)
            ++outcome_.copiesDeleted;
        Tell(UndoStep::Kind::DeleteCopy, target);
    }

    // Why the file at `source` may not be what the copy `copy` (as `made`) was made of: empty
    // when it is a regular file in its own right with the copy's size and time.
    static QString SourceDiffers(const QByteArray& source, const platform::FileState& copy,
                                 const platform::PublishedFile& made)
    {
        platform::FileState there;
        if (!platform::LookUpState(source, false, there))
            return QStringLiteral("its source is gone, so it may be the only copy left");
        if (there.link)
            return QStringLiteral(
                "its source is a symbolic link now, so it may be the only copy left");
        if (!there.regular)
            return QStringLiteral("its source is no longer a regular file");
        if (SameFile(there, copy))
            return QStringLiteral("its source is now another name of this very file");
        if (!AsPublished(there, made))
            return QStringLiteral(
                "its source was changed after the run, so it may be the only copy of what it "
                "holds");
        return {};
    }

    // The folders that a placement without its placed record may have made, in a journal of the
    // first version: their records may have been lost with the run. A level that came into being
    // after the placement's record (within the tick of the clock that stamps files) is taken as
    // the run's; it goes only when empty.
    void NoteFoldersOf(const RecordedPlacement& p)
    {
        const qint64 after = p.batchNs - platform::StampClockTick();
        for (QByteArray folder = bytepath::FolderOf(p.planned.target).toByteArray();
             journalfile::IsRunFolder(run_.request, folder);
             folder = bytepath::FolderOf(folder).toByteArray()) {
            if (inferred_.count(folder) != 0)
                return;
            platform::FileState stamp;
            if (!platform::LookUpState(folder, false, stamp) || !stamp.folder ||
                stamp.bornNs < after)
                return;
            inferred_.insert(folder);
        }
    }

    // True when the folder would be empty once the steps told before are done (a dry run).
    bool WouldBeEmpty(const QByteArray& folder)
    {
        for (const QByteArray& name : platform::FolderEntries(folder)) {
            if (gone_.count(bytepath::Joined(folder, name)) == 0)
                return false;
        }
        return true;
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
        const QString holds = QStringLiteral("it still holds files");
        for (const QByteArray& folder : folders) {
            try {
                platform::FileState stamp;
                if (!platform::LookUpState(folder, false, stamp) || !stamp.folder)
                    continue;
                if (dryRun_) {
                    if (!WouldBeEmpty(folder)) {
                        Tell(UndoStep::Kind::FolderKept, folder, {}, holds);
                        continue;
                    }
                    gone_.insert(folder);
                } else if (!platform::RemoveEmptyFolder(folder)) {
                    if (platform::DirectoryExists(folder))
                        Tell(UndoStep::Kind::FolderKept, folder, {}, holds);
                    continue;
                }
            } catch (const Error& e) {
                Tell(UndoStep::Kind::FolderKept, folder, {}, e.text());
                continue;
            }
            if (!dryRun_)
                ++outcome_.foldersRemoved;
            Tell(UndoStep::Kind::RemoveFolder, folder);
        }
    }

    const RecordedRun& run_;
    const bool dryRun_;
    UndoObserver* const observer_;
    const ReturnRecorder& returning_;
    UndoOutcome outcome_;
    qint64 handled_ = 0;
    std::set<QByteArray> inferred_;
    std::set<QByteArray> gone_;  // in a dry run: what the steps told so far would remove
    // Names of one file moved back across file systems become one file again.
    platform::LinkedCopies linked_;
};

}  // namespace

UndoOutcome UndoRun(const HistoryEntry& entry, bool dryRun, UndoObserver* observer)
{
    if (!entry.damage.isEmpty()) {
        Error error(entry.damage);
        error.SetPath(entry.path);
        throw error;
    }
    // Paths from a journal that another could have written are never acted on.
    CheckJournalIsOurs(entry.path);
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
    // Each copy back to another file system is recorded, durable, before it is published: an
    // undo cut off before it removed the run's file then knows the copy for its own.
    const ReturnRecorder returning = [&](qint64 index, const platform::PublishedFile& file) {
        journal.Append(journalfile::ReturnLine(index, file));
        journal.DataSync();
    };
    const UndoOutcome outcome = Undoer(run, dryRun, observer, returning).Run();
    if (!dryRun) {
        journal.Append(journalfile::UndoLine(platform::NowNs(), outcome.kept > 0));
        journal.DataSync();
    }
    return outcome;
}

QString StartedText(qint64 startNs)
{
    return QDateTime::fromMSecsSinceEpoch(startNs / 1000000)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString RunDescription(const HistoryEntry& entry)
{
    const RecordedRequest& s = entry.run.request;
    const QString files =
        entry.run.outcome == RunOutcome::Unfinished
            ? QStringLiteral("up to %1 files (interrupted)").arg(entry.run.planned)
            : QStringLiteral("%1 files").arg(entry.run.placed);
    return QStringLiteral("%1, %2 by %3, %4 -> %5, %6")
        .arg(StartedText(s.startNs), QLatin1String(WordOf(s.mode)), QLatin1String(WordOf(s.type)),
             ShownPath(s.source), ShownPath(s.destination), files);
}

QString UndoSummary(const QByteArray& id, const UndoOutcome& outcome, bool dryRun)
{
    const QString run = QString::fromLatin1(id);
    if (outcome.alreadyUndone)
        return QStringLiteral("Run %1 has already been undone; nothing to do.").arg(run);
    if (dryRun) {
        QString text = QStringLiteral("Run %1: the steps above would undo it").arg(run);
        if (outcome.kept > 0)
            text += QStringLiteral("; %1 files would stay where they are").arg(outcome.kept);
        if (outcome.foldersKept > 0)
            text += QStringLiteral("; %1 folders would stay").arg(outcome.foldersKept);
        return text + u'.';
    }
    QString text = QStringLiteral(
                       "Run %1 undone: %2 files moved back, %3 copies deleted, "
                       "%4 folders removed")
                       .arg(run)
                       .arg(outcome.movedBack)
                       .arg(outcome.copiesDeleted)
                       .arg(outcome.foldersRemoved);
    if (outcome.kept > 0)
        text += QStringLiteral("; %1 kept where they were").arg(outcome.kept);
    if (outcome.foldersKept > 0)
        text += QStringLiteral("; %1 folders stay").arg(outcome.foldersKept);
    return text + u'.';
}
