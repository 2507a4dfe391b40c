#include "history/runstore.h"

#include "core/bytepath.h"
#include "core/error.h"
#include "core/text.h"
#include "platform/appdata.h"
#include "platform/files.h"
#include "platform/journalfiles.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <functional>

#include <unistd.h>

namespace {

constexpr char kSuffix[] = ".journal";

QByteArray NewRunId()
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(platform::NowNs() / 1000000, Qt::UTC);
    return now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")).toLatin1() + '-' +
           QByteArray::number(getpid());
}

// The journals' names in `folder`, newest first.
std::vector<QByteArray> JournalNames(const platform::HeldFolder& folder)
{
    std::vector<QByteArray> names;
    for (QByteArray& name : folder.Entries()) {
        if (name.endsWith(kSuffix) && !name.startsWith('.'))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

[[noreturn]] void Refuse(const QString& text, const QByteArray& path)
{
    Error error(text);
    error.SetPath(path);
    throw error;
}

const QString kNotRegular =
    QStringLiteral("The run journal is not a regular file, so it is not used");

// Opens the runs folder at `path` into `folder` and throws Error unless it can be trusted (see
// OpenTrustedJournal); false when it is not there.
bool OpenRunsFolder(const QByteArray& path, platform::HeldFolder& folder)
{
    const QString notOurs = QStringLiteral(
        "The folder of the run journals is not a folder of this user, so its "
        "journals are not used");
    platform::FileState state;
    if (!platform::LookUpState(path, false, state))
        return false;
    if (!state.folder)
        Refuse(notOurs, path);
    if (!folder.Open(path))
        return false;
    state = folder.State();
    if (!state.folder || state.owner != geteuid())
        Refuse(notOurs, path);
    if ((state.mode & 022) != 0)
        folder.SetMode(0700);
    // Another user who may change a level above could swap the folder for one of theirs.
    const QByteArray level = folder.LevelOpenToOthers(platform::HomeFolder());
    if (level.isEmpty())
        return true;
    platform::FileState levelState;
    if (platform::LookUpState(level, false, levelState) && levelState.owner != geteuid() &&
        levelState.owner != 0)
        Refuse(QStringLiteral("The folder %1, above the run journals, belongs to another user, so "
                              "the journals are not used; keep the state folder (XDG_STATE_HOME) "
                              "in folders of your own")
                   .arg(ShownPath(level)),
               level);
    Refuse(QStringLiteral("Other users may change the folder %1, above the run journals, so the "
                          "journals are not used; \"chmod go-w %1\" makes it private")
               .arg(ShownPath(level)),
           level);
}

// Opens the journal `name` of `folder` (see OpenTrustedJournal).
void OpenJournalIn(const platform::HeldFolder& folder, const QByteArray& name, bool append,
                   platform::AppendFile& file)
{
    const QByteArray path = bytepath::Joined(folder.path(), name);
    const QString gone = QStringLiteral("The run journal is gone");
    // What is no regular file is not opened at all: a FIFO could hold up the open or the read.
    platform::FileState state;
    if (!folder.LookUp(name, state))
        Refuse(gone, path);
    if (!state.regular)
        Refuse(kNotRegular, path);
    if (!file.OpenIn(folder, name, append))
        Refuse(gone, path);
    state = file.State();
    if (!state.regular)
        Refuse(kNotRegular, path);
    if (state.owner != geteuid())
        Refuse(QStringLiteral("The run journal belongs to another user, so it is not used"), path);
    if ((state.mode & 022) != 0)
        Refuse(QStringLiteral("The run journal may be changed by other users, so it is not used"),
               path);
}

// Removes the oldest journals of `folder` so that `keep` remain, never one that is being written;
// what is no regular file is passed over.
void PruneRuns(const platform::HeldFolder& folder, int keep)
{
    int kept = 0;
    for (const QByteArray& name : JournalNames(folder)) {
        platform::FileState state;
        if (!folder.LookUp(name, state) || !state.regular || kept++ < keep)
            continue;
        platform::AppendFile file;
        if (file.OpenIn(folder, name, false) && file.State().regular && !file.LockedElsewhere())
            folder.Remove(name);
    }
}

}  // namespace

void OpenTrustedJournal(const QByteArray& path, bool append, platform::AppendFile& file)
{
    platform::HeldFolder folder;
    if (!OpenRunsFolder(bytepath::FolderOf(path).toByteArray(), folder))
        Refuse(QStringLiteral("The run journal is gone"), path);
    OpenJournalIn(folder, bytepath::NameOf(path).toByteArray(), append, file);
}

QByteArray RunsFolder()
{
    const QByteArray state = platform::StateHomeFolder();
    if (state.isEmpty())
        throw Error(QStringLiteral("There is no home folder to keep the journals of runs in"));
    return state + "/plarion/runs";
}

std::unique_ptr<JournalWriter> StartJournalWriter(const RecordedRequest& request)
{
    const QByteArray folder = RunsFolder();
    try {
        platform::MakeFolders(folder, 0700);
        platform::HeldFolder held;
        if (!OpenRunsFolder(folder, held))
            Refuse(QStringLiteral("The folder of the run journals is gone"), folder);
        PruneRuns(held, kKeptRuns - 1);
        // Made by its path: no other user may change a level of it now.
        auto journal = std::make_unique<JournalWriter>();
        // Two runs of one process within a millisecond: the second takes the next one.
        while (!journal->Create(bytepath::Joined(folder, NewRunId() + kSuffix), request))
            usleep(1000);
        return journal;
    } catch (const Error& e) {
        Error error(QStringLiteral("The run's journal cannot be made, so nothing is placed: %1")
                        .arg(e.text()));
        error.SetPath(e.path().isEmpty() ? folder : e.path());
        throw error;
    }
}

namespace {

// A journal read before: it was this size and this old, and read as this.
struct ReadBefore {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool hasHeader = false;
    RecordedRun run;
    QString damage;
};

// Reads the journal `file` into `entry` (its run, or its damage); false when it holds no whole
// header yet. Journals only ever grow, and a long run's journal takes a while to read (15 MB for
// 200,000 files), while the window asks each time its File menu opens: so what a journal read as
// is kept while its size and times stay the same.
bool ReadSummary(platform::AppendFile& file, HistoryEntry& entry)
{
    static QMutex mutex;
    static QHash<QByteArray, ReadBefore> known;
    const platform::FileState state = file.State();
    {
        const QMutexLocker lock(&mutex);
        const auto found = known.constFind(entry.path);
        if (found != known.cend() && found->size == state.size &&
            found->modifiedNs == state.modifiedNs && found->changedNs == state.changedNs) {
            entry.run = found->run;
            entry.damage = found->damage;
            return found->hasHeader;
        }
    }
    ReadBefore read;
    read.size = state.size;
    read.modifiedNs = state.modifiedNs;
    read.changedNs = state.changedNs;
    try {
        read.hasHeader = journalfile::ReadRun(file, false, read.run);
    } catch (const Error& e) {
        read.hasHeader = true;
        read.damage = e.text();
    }
    entry.run = read.run;
    entry.damage = read.damage;
    const bool hasHeader = read.hasHeader;
    const QMutexLocker lock(&mutex);
    known.insert(entry.path, std::move(read));
    return hasHeader;
}

// The runs recorded, newest first, read until `enough` says so.
std::vector<HistoryEntry> ReadRuns(const std::function<bool(const HistoryEntry&)>& enough)
{
    platform::HeldFolder folder;
    if (!OpenRunsFolder(RunsFolder(), folder))
        return {};
    std::vector<HistoryEntry> entries;
    for (const QByteArray& name : JournalNames(folder)) {
        HistoryEntry entry;
        entry.id = name.chopped(qsizetype(sizeof kSuffix - 1));
        entry.path = bytepath::Joined(folder.path(), name);
        platform::AppendFile file;
        try {
            OpenJournalIn(folder, name, false, file);
            entry.going = file.LockedElsewhere();
        } catch (const Error& e) {
            entry.damage = e.text();
            entry.journal = e.text() != kNotRegular;
        }
        if (entry.damage.isEmpty() && !ReadSummary(file, entry))
            continue;
        entries.push_back(std::move(entry));
        if (enough(entries.back()))
            break;
    }
    return entries;
}

}  // namespace

std::vector<HistoryEntry> ListRuns()
{
    return ReadRuns([](const HistoryEntry&) { return false; });
}

HistoryEntry FindRun(const QByteArray& id)
{
    QByteArray wanted = id;
    if (wanted.endsWith(kSuffix))
        wanted.chop(qsizetype(sizeof kSuffix - 1));
    // Only the journals up to the one wanted are read.
    std::vector<HistoryEntry> entries =
        ReadRuns([&](const HistoryEntry& entry) { return wanted.isEmpty() || entry.id == wanted; });
    if (!entries.empty() && (wanted.isEmpty() || entries.back().id == wanted))
        return std::move(entries.back());
    if (wanted.isEmpty())
        throw Error(QStringLiteral("No run has been recorded yet"));
    throw Error(QStringLiteral("There is no recorded run %1").arg(ShownPath(id)));
}

HistoryEntry FindRunToUndo()
{
    // A journal that cannot be read or trusted may be the newest run's, which is the one meant.
    std::vector<HistoryEntry> entries = ReadRuns([](const HistoryEntry& entry) {
        return CanUndo(entry) || (entry.journal && !entry.damage.isEmpty());
    });
    if (entries.empty())
        throw Error(QStringLiteral("No run has been recorded yet"));
    HistoryEntry& last = entries.back();
    if (CanUndo(last) || (last.journal && !last.damage.isEmpty()))
        return std::move(last);
    // Nothing to undo: the newest run tells why.
    const auto newest = std::find_if(entries.begin(), entries.end(),
                                     [](const HistoryEntry& entry) { return entry.journal; });
    return std::move(newest != entries.end() ? *newest : entries.front());
}

bool CanUndo(const HistoryEntry& entry)
{
    const RecordedRun& run = entry.run;
    if (!entry.damage.isEmpty() || entry.going || run.undone)
        return false;
    // A run whose undo kept files may be tried again.
    return run.undoKept ||
           (run.planned > 0 && (run.outcome == RunOutcome::Unfinished || run.placed > 0));
}
