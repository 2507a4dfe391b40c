#pragma once

// Where the journals of past runs are kept: one file per run in plarion/runs/ of the user's state
// folder, named by the run's start (UTC) and process, so that names sort as the runs started:
// "20261217-071500-123-4711.journal". The newest kKeptRuns are kept.

#include "history/journalfile.h"
#include "history/journalwriter.h"
#include "platform/journalfiles.h"

#include <QByteArray>

#include <memory>
#include <vector>

inline constexpr int kKeptRuns = 50;

// The folder of the journals. Throws Error when there is no home folder to put it in.
QByteArray RunsFolder();

// The journal of a new run of `request`, in a new file, its name made durable; the oldest runs
// beyond the kept number are removed first. Throws Error when the journal cannot be made.
std::unique_ptr<JournalWriter> StartJournalWriter(const RecordedRequest& request);

// A recorded run as the history lists it.
struct HistoryEntry {
    QByteArray id;        // the file's name without ".journal"
    QByteArray path;      // the journal file
    RecordedRun run;      // without the placements and folders
    bool going = false;   // a run (or undo) is writing it now
    QString damage;       // why the journal cannot be read or trusted; empty when it can
    bool journal = true;  // false for what is named like a journal but is no regular file
};

// The recorded runs, newest first; journals without a whole header (a run that ended before it
// wrote anything) are left out. Throws Error when the folder of the journals cannot be trusted
// (see OpenTrustedJournal).
std::vector<HistoryEntry> ListRuns();

// The journal of run `id` ("" for the newest); throws Error when there is none.
HistoryEntry FindRun(const QByteArray& id);

// The run an undo without a run named undoes: the newest that can be undone (see CanUndo), but
// never one older than a journal that cannot be read or trusted, which is given instead (and its
// undo refuses); where there is none, the newest run. Throws Error when no run is recorded.
HistoryEntry FindRunToUndo();

// Opens the journal at `path` into `file`, for reading and, with `append`, for appending too,
// and throws Error unless it can be trusted: a regular file of the running user that no one
// else may write, in a folder of the running user that no one else may write (made private
// where it is the user's but open to others), with no level above it up to the user's home (or
// the root, for a folder outside it) that others may change. All is checked and read through
// the descriptors, so that nothing swapped in after the checks is read. A journal names what an
// undo moves and deletes: one that another could have written is never acted on.
void OpenTrustedJournal(const QByteArray& path, bool append, platform::AppendFile& file);

// True when the run can be undone: not undone yet, ended (or interrupted), and it placed, or may
// have placed, something.
bool CanUndo(const HistoryEntry& entry);
