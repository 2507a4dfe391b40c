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

// The journals' names, newest first.
std::vector<QByteArray> JournalNames(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    for (QByteArray& name : platform::FolderEntries(folder)) {
        if (name.endsWith(kSuffix) && !name.startsWith('.'))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

// Throws Error unless the runs folder is the running user's and private (made so where it is
// the user's but open to others).
void CheckRunsFolder(const QByteArray& folder)
{
    platform::FileState state;
    if (!platform::LookUpState(folder, false, state))
        return;
    if (!state.folder || state.owner != geteuid()) {
        Error error(
            QStringLiteral("The folder of the run journals is not a folder of this user, "
                           "so its journals are not used"));
        error.SetPath(folder);
        throw error;
    }
    if ((state.mode & 022) != 0)
        platform::SetMode(folder, 0700);
}

}  // namespace

void CheckJournalIsOurs(const QByteArray& path)
{
    CheckRunsFolder(bytepath::FolderOf(path).toByteArray());
    platform::FileState state;
    const auto refuse = [&](const QString& text) {
        Error error(text);
        error.SetPath(path);
        throw error;
    };
    if (!platform::LookUpState(path, false, state))
        refuse(QStringLiteral("The run journal is gone"));
    if (!state.regular)
        refuse(QStringLiteral("The run journal is not a regular file, so it is not used"));
    if (state.owner != geteuid())
        refuse(QStringLiteral("The run journal belongs to another user, so it is not used"));
    if ((state.mode & 022) != 0)
        refuse(QStringLiteral("The run journal may be changed by other users, so it is not used"));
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
        CheckRunsFolder(folder);
        PruneRuns(kKeptRuns - 1);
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

// Reads the journal at `path` into `entry` (its run, or its damage); false when it holds no whole
// header yet. Journals only ever grow, and a long run's journal takes a while to read (15 MB for
// 200,000 files), while the window asks each time its File menu opens: so what a journal read as
// is kept while its size and times stay the same.
bool ReadSummary(const QByteArray& path, HistoryEntry& entry)
{
    static QMutex mutex;
    static QHash<QByteArray, ReadBefore> known;
    try {
        CheckJournalIsOurs(path);
    } catch (const Error& e) {
        entry.damage = e.text();
        return true;
    }
    platform::FileState state;
    bool there = false;
    try {
        there = platform::LookUpState(path, true, state);
    } catch (const Error&) {
        // Not kept then; the read tells what is wrong.
    }
    {
        const QMutexLocker lock(&mutex);
        const auto found = known.constFind(path);
        if (there && found != known.cend() && found->size == state.size &&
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
        read.hasHeader = journalfile::ReadRun(path, false, read.run);
    } catch (const Error& e) {
        read.hasHeader = true;
        read.damage = e.text();
    }
    entry.run = read.run;
    entry.damage = read.damage;
    const bool hasHeader = read.hasHeader;
    if (there) {
        const QMutexLocker lock(&mutex);
        known.insert(path, std::move(read));
    }
    return hasHeader;
}

// The runs recorded, newest first, read until `enough` says so.
std::vector<HistoryEntry> ReadRuns(const std::function<bool(const HistoryEntry&)>& enough)
{
    const QByteArray folder = RunsFolder();
    if (!platform::DirectoryExists(folder))
        return {};
    std::vector<HistoryEntry> entries;
    for (const QByteArray& name : JournalNames(folder)) {
        HistoryEntry entry;
        entry.id = name.chopped(qsizetype(sizeof kSuffix - 1));
        entry.path = bytepath::Joined(folder, name);
        entry.going = platform::IsLockedElsewhere(entry.path);
        if (!ReadSummary(entry.path, entry))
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
    std::vector<HistoryEntry> entries = ReadRuns(CanUndo);
    if (entries.empty())
        throw Error(QStringLiteral("No run has been recorded yet"));
    if (CanUndo(entries.back()))
        return std::move(entries.back());
    return std::move(entries.front());
}

void PruneRuns(int keep)
{
    const QByteArray folder = RunsFolder();
    const std::vector<QByteArray> names = JournalNames(folder);
    for (size_t i = size_t(std::max(keep, 0)); i < names.size(); ++i) {
        const QByteArray path = bytepath::Joined(folder, names[i]);
        if (!platform::IsLockedElsewhere(path))
            platform::RemoveFile(path);
    }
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
