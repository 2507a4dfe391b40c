#include "history/undo.h"

#include "core/bytepath.h"
#include "core/error.h"
#include "core/text.h"
#include "history/journalformat4.h"
#include "platform/files.h"
#include "platform/journalfiles.h"
#include "split/splitwords.h"

#include <QDateTime>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

using namespace Qt::StringLiterals;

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
const QString kNotAsRecorded = QStringLiteral(
    "its size or modification time is not what the journal records, so it may be another file");
const QString kNameTaken = QStringLiteral("its old name is taken by another file now");
const QString kSourceChanged = QStringLiteral(
    "its source was changed after the run, so it may be the only copy of what it holds");
const QString kDiffers = QStringLiteral(
    "it no longer holds what its source holds, so it may be the only copy of what it holds");

using ReturnRecorder = std::function<void(qint64 index, const platform::PublishedFile& file)>;

class Undoer {
public:
    // `othersFolders`: folders other runs made and left when they were undone, on the way to
    // this run's targets; each goes too where it is empty once this run is undone.
    Undoer(const RecordedRun& run, bool dryRun, UndoObserver* observer,
           const ReturnRecorder& returning, std::set<QByteArray> othersFolders)
        : run_(run),
          dryRun_(dryRun),
          observer_(observer),
          returning_(returning),
          othersFolders_(std::move(othersFolders))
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
        // The first version has only the size and time of its plans (where the run looked them
        // up) to tell the run's file by, placed record or not.
        if (!p.placed && p.planned.size < 0)
            return false;
        platform::FileState followed;
        return !stamp.folder && platform::LookUpState(p.planned.target, true, followed) &&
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
                Tell(UndoStep::Kind::Kept, target, source,
                     run_.version == 1 ? kNotAsRecorded : kReplaced);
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
        if (MoveBackAsSecondName(p, stamp))
            return;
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

    // A name of a file with several, moved to another file system by a run that stopped before
    // its other names went: a name that still holds the file the plan recorded is that very
    // file, unchanged where it holds the copy's bytes. The name goes back as a second name of
    // it, so that the names are one file again, and the copy goes. False where no such name is
    // left.
    bool MoveBackAsSecondName(const RecordedPlacement& p, const platform::FileState& stamp)
    {
        if (run_.version < 2 || p.planned.inode == 0 ||
            IsFile(stamp, p.planned.device, p.planned.inode) || !stamp.regular)
            return false;
        if (namesOfFiles_.empty()) {
            for (size_t i = 0; i < run_.placements.size(); ++i) {
                const PlannedPlacement& planned = run_.placements[i].planned;
                if (planned.inode != 0)
                    namesOfFiles_[{planned.device, planned.inode}].push_back(i);
            }
        }
        const QByteArray& target = p.planned.target;
        const QByteArray& source = p.planned.source;
        for (const size_t other : namesOfFiles_[{p.planned.device, p.planned.inode}]) {
            const QByteArray& name = run_.placements[other].planned.source;
            platform::FileState there;
            if (name == source || !platform::LookUpState(name, false, there) || !there.regular ||
                !IsFile(there, p.planned.device, p.planned.inode) ||
                !platform::SameBytes(target, stamp, name, there))
                continue;
            if (!dryRun_) {
                try {
                    platform::LinkNoReplace(name, source);
                } catch (const Error& e) {
                    Tell(UndoStep::Kind::Kept, target, source, e.text());
                    return true;
                }
                if (!Remove(target, source))
                    return true;
                ++outcome_.movedBack;
            }
            Tell(UndoStep::Kind::MoveBack, target, source);
            return true;
        }
        return false;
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
        // A file's bytes tell that the second name holds nothing the first does not (an edit
        // may keep the size and put the time back); a link's text cannot change, so the link
        // the run moved is the one its record names.
        const bool runsCopy = p.published && IsFile(stamp, *p.published) &&
                              IsFile(there, p.planned.device, p.planned.inode);
        const bool copyOfSource = runsCopy && ((there.link && stamp.link) ||
                                               (there.regular && AsPublished(there, *p.published) &&
                                                platform::SameBytes(target, stamp, source, there)));
        // An earlier undo's copy back, the run's file not yet removed.
        const bool copiedBack = p.returned && IsFile(there, *p.returned) && there.regular &&
                                AsPublished(there, *p.returned) && stamp.size == there.size &&
                                SameTime(p.returned->modifiedNs, stamp.modifiedNs) &&
                                platform::SameBytes(target, stamp, source, there);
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
        platform::FileState there;
        QString why = SourceDiffers(p.planned.source, stamp, *made, there);
        if (why.isEmpty())
            why = Untouched(p, *made, stamp, there);
        if (!why.isEmpty()) {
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
    // when it is a regular file in its own right with the copy's size and time, as `there`
    // shows it.
    static QString SourceDiffers(const QByteArray& source, const platform::FileState& copy,
                                 const platform::PublishedFile& made, platform::FileState& there)
    {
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
            return kSourceChanged;
        return {};
    }

    // Why the copy of `p` (as `made`, now `copy`) may hold what its source (now `there`) does not,
    // though both have the size and time they had: an edit in place that kept the size and put
    // the modification time back. Empty where the change times recorded show both untouched
    // since (no program can set a change time), or else where their bytes are the same. A file
    // system whose change times cannot be trusted, a journal of an earlier version and a copy
    // whose run was cut off before its change time went out leave it to the bytes.
    QString Untouched(const RecordedPlacement& p, const platform::PublishedFile& made,
                      const platform::FileState& copy, const platform::FileState& there)
    {
        const bool copyUntouched = p.changedNs >= 0 && copy.changedNs == p.changedNs &&
                                   KeepsTrueChangeTimes(p.planned.target, copy.device);
        const bool sourceUntouched = made.sourceChangedNs >= 0 &&
                                     there.changedNs == made.sourceChangedNs &&
                                     KeepsTrueChangeTimes(p.planned.source, there.device);
        if ((copyUntouched && sourceUntouched) ||
            platform::SameBytes(p.planned.target, copy, p.planned.source, there))
            return {};
        if (copyUntouched)
            return kSourceChanged;
        if (sourceUntouched)
            return kChanged;
        return kDiffers;
    }

    // Whether the file system of `path`, on `device`, keeps change times that can be trusted;
    // asked once a device.
    bool KeepsTrueChangeTimes(const QByteArray& path, quint64 device)
    {
        const auto known = trustedTimes_.find(device);
        if (known != trustedTimes_.end())
            return known->second;
        const bool trusted = platform::KeepsTrueChangeTimes(path);
        trustedTimes_.emplace(device, trusted);
        return trusted;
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
        const std::set<QByteArray> own = seen;
        for (const QByteArray& folder : othersFolders_) {
            if (seen.insert(folder).second)
                folders.push_back(folder);
        }
        std::stable_sort(
            folders.begin(), folders.end(),
            [](const QByteArray& a, const QByteArray& b) { return Depth(a) > Depth(b); });
        const QString holds = QStringLiteral("it still holds files");
        for (const QByteArray& folder : folders) {
            // Another run's folder that is not empty is that run's matter, not this undo's.
            const bool ours = own.count(folder) != 0;
            try {
                platform::FileState stamp;
                if (!platform::LookUpState(folder, false, stamp) || !stamp.folder)
                    continue;
                if (dryRun_) {
                    if (!WouldBeEmpty(folder)) {
                        if (ours)
                            Tell(UndoStep::Kind::FolderKept, folder, {}, holds);
                        continue;
                    }
                    gone_.insert(folder);
                } else if (!platform::RemoveEmptyFolder(folder)) {
                    if (ours && platform::DirectoryExists(folder))
                        Tell(UndoStep::Kind::FolderKept, folder, {}, holds);
                    continue;
                }
            } catch (const Error& e) {
                if (ours)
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
    const std::set<QByteArray> othersFolders_;
    std::set<QByteArray> gone_;             // in a dry run: what the steps told so far would remove
    std::map<quint64, bool> trustedTimes_;  // by device: whether its change times can be trusted
    // The placements of each file the plans name by identity, made at the first need.
    std::map<std::pair<quint64, quint64>, std::vector<size_t>> namesOfFiles_;
    // Names of one file moved back across file systems become one file again.
    platform::LinkedCopies linked_;
};

// The folders that other runs made on the way to `run`'s targets and left when they were undone
// (they held this run's files then, or files of a third): whichever undo finds such a folder
// empty removes it. A journal that cannot be read or trusted has no say.
std::set<QByteArray> FoldersLeftByOtherUndos(const QByteArray& id, const RecordedRun& run)
{
    std::set<QByteArray> ways;  // the folders of the run's targets and every level above them
    for (const RecordedPlacement& p : run.placements) {
        for (QByteArray folder = journalfile::WithoutEmptyLevels(
                 bytepath::FolderOf(p.planned.target).toByteArray());
             !folder.isEmpty() && ways.insert(folder).second;
             folder = bytepath::FolderOf(folder).toByteArray()) {
        }
    }
    std::set<QByteArray> left;
    std::vector<HistoryEntry> runs;
    try {
        runs = ListRuns();
    } catch (const Error&) {
        return left;
    }
    for (const HistoryEntry& other : runs) {
        if (other.id == id || !other.damage.isEmpty() || other.going ||
            !(other.run.undone || other.run.undoKept))
            continue;
        try {
            platform::AppendFile journal;
            OpenTrustedJournal(other.path, false, journal);
            RecordedRun recorded;
            journalfile::ReadRun(journal, true, recorded);
            for (const RecordedFolder& folder : recorded.folders) {
                if (ways.count(folder.path) != 0)
                    left.insert(folder.path);
            }
        } catch (const Error&) {
            continue;
        }
    }
    return left;
}

}  // namespace

UndoOutcome UndoRun(const HistoryEntry& entry, bool dryRun, UndoObserver* observer)
{
    if (!entry.damage.isEmpty()) {
        Error error(entry.damage);
        error.SetPath(entry.path);
        throw error;
    }
    // Paths from a journal that another could have written are never acted on; what is checked
    // is what is read, locked and appended to.
    platform::AppendFile journal;
    OpenTrustedJournal(entry.path, true, journal);
    // The lock keeps a run that is still going, and a second undo, away while this one lasts.
    if (!journal.TryLock())
        throw Error(QStringLiteral("Run %1 is still going, or being undone; it can be undone once "
                                   "that has ended")
                        .arg(QString::fromLatin1(entry.id)));
    RecordedRun run;
    if (!journalfile::ReadRun(journal, true, run))
        throw Error(
            QStringLiteral("Run %1 recorded nothing to undo").arg(QString::fromLatin1(entry.id)));
    if (run.undone) {
        UndoOutcome outcome;
        outcome.alreadyUndone = true;
        return outcome;
    }
    // A torn last line (the disk was full, or a writer was killed mid-write) is cut off before a
    // record is appended, which would else run on from it and damage the journal.
    qint64 whole = run.wholeBytes;
    bool torn = journal.State().size > whole;
    const auto append = [&](const QByteArray& record) {
        if (torn)
            journal.CutAt(whole);
        torn = true;
        journal.Append(record);
        journal.DataSync();
        whole += record.size();
        torn = false;
    };
    // Each copy back to another file system is recorded, durable, before it is published: an
    // undo cut off before it removed the run's file then knows the copy for its own.
    const ReturnRecorder returning = [&](qint64 index, const platform::PublishedFile& file) {
        append(journalfile::ReturnLine(index, file));
    };
    const UndoOutcome outcome =
        Undoer(run, dryRun, observer, returning, FoldersLeftByOtherUndos(entry.id, run)).Run();
    if (!dryRun)
        append(journalfile::UndoLine(platform::NowNs(), outcome.kept > 0));
    return outcome;
}

QString StartedText(qint64 startNs)
{
    return QDateTime::fromMSecsSinceEpoch(startNs / 1000000)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

// `n` things: the text of one where `n` is 1, else that of many with the number.
QString Counted(qint64 n, const QString& one, const QString& many)
{
    return n == 1 ? one : many.arg(n);
}

}  // namespace

QString RunDescription(const HistoryEntry& entry)
{
    const RecordedRequest& s = entry.run.request;
    const QString files =
        entry.run.outcome == RunOutcome::Unfinished
            ? Counted(entry.run.planned, QStringLiteral("up to 1 file (interrupted)"),
                      QStringLiteral("up to %1 files (interrupted)"))
            : Counted(entry.run.placed, QStringLiteral("1 file"), QStringLiteral("%1 files"));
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
            text += u"; "_s + Counted(outcome.kept, u"1 file would stay where it is"_s,
                                      u"%1 files would stay where they are"_s);
        if (outcome.foldersKept > 0)
            text += u"; "_s + Counted(outcome.foldersKept, u"1 folder would stay"_s,
                                      u"%1 folders would stay"_s);
        return text + u'.';
    }
    QString text = u"Run %1 undone: %2, %3, %4"_s.arg(
        run, Counted(outcome.movedBack, u"1 file moved back"_s, u"%1 files moved back"_s),
        Counted(outcome.copiesDeleted, u"1 copy deleted"_s, u"%1 copies deleted"_s),
        Counted(outcome.foldersRemoved, u"1 folder removed"_s, u"%1 folders removed"_s));
    if (outcome.kept > 0)
        text +=
            u"; "_s + Counted(outcome.kept, u"1 kept where it was"_s, u"%1 kept where they were"_s);
    if (outcome.foldersKept > 0)
        text += u"; "_s + Counted(outcome.foldersKept, u"1 folder stays"_s, u"%1 folders stay"_s);
    return text + u'.';
}
