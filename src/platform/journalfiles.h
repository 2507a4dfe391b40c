#pragma once

// The system calls behind the run journal and its undo: a file that only grows and is made
// durable on demand, locks that die with their process, and the exact facts of a file that tell
// whether it is still the one a run made. Paths are bytes; failures throw Error.

#include "core/error.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace platform {

// A file opened for appending, closed when the object goes.
class AppendFile {
public:
    // Makes a new file at `path` (0600), never opening one that is there: false when the name is
    // taken. With `lock`, holds an exclusive lock on it until closed.
    bool Create(const QByteArray& path, bool lock);
    // Opens an existing file at `path` for appending and takes its exclusive lock; false when
    // another process holds it.
    bool OpenLocked(const QByteArray& path);
    ~AppendFile();
    AppendFile() = default;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    void Append(const QByteArray& bytes);
    // The data written so far is on disk for good (fdatasync).
    void DataSync();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    QByteArray path_;
};

// True when another process holds the lock of the file at `path`.
bool IsLockedElsewhere(const QByteArray& path);

// The entries of `folder` are on disk for good (fsync of the folder).
void SyncFolder(const QByteArray& folder);

// Makes `path` and every missing level above it with `mode`; throws when it cannot.
void MakeFolders(const QByteArray& path, unsigned mode);

// Now, in ns since the epoch.
qint64 NowNs();
// Waits until every time stamp the system gives a file from now on is later than `ns`: the
// stamps come from a clock that may lag a tick behind the exact time.
void WaitForStampsAfter(qint64 ns);
// How far the file stamps' clock may lag behind the exact time, in ns.
qint64 StampClockTick();

// What identifies a file and its state; times in ns since the epoch, -1 where the file system
// keeps none.
struct FileState {
    bool regular = false;  // a regular file (when links are not followed, a link is not)
    bool link = false;
    bool folder = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    qint64 bornNs = -1;
    quint64 device = 0;
    quint64 inode = 0;
    quint32 owner = 0;  // user id
    quint32 mode = 0;   // permission bits, with set-user-ID, set-group-ID and sticky
};

// The state of what is at `path`, a link followed or not; false when nothing is there (nor a
// level of the path is a folder). Any other failure throws with its text.
bool LookUpState(const QByteArray& path, bool followLinks, FileState& stamp);

// True when the files at `a` and `b` hold the same bytes, each still the file its look-up showed
// (`aState`, `bState`: device, inode, size and modification time); a file that changed since, or
// is no regular file, compares as different. Reads both whole, without changing their access
// times where the user may ask that. Throws when either cannot be read.
bool SameBytes(const QByteArray& a, const FileState& aState, const QByteArray& b,
               const FileState& bState);

// True when the file system that holds `path` keeps change times that tell every change of a
// file: the local file systems of Linux. FUSE and network file systems (whose times a cache may
// show late, or a server make up) and the file systems of other systems (FAT, exFAT, NTFS, which
// keep none of their own) do not count. Throws when the file system cannot be asked.
bool KeepsTrueChangeTimes(const QByteArray& path);

// Gives what is at `path` (links followed) the permission bits `mode`; throws when it cannot.
void SetMode(const QByteArray& path, quint32 mode);

// `path` made absolute, without empty, "." or ".." levels, naming what the system names by it: a
// ".." level goes up from the real folder before it (links followed), as the system goes. Throws
// when a folder before a ".." level cannot be looked up.
QByteArray PlainAbsolutePath(const QByteArray& path);

// Gives the file at `existing` (a link not followed) the second name `name`, never replacing
// anything there; throws when it cannot.
void LinkNoReplace(const QByteArray& existing, const QByteArray& name);

// Removes the file (or link) at `path`; throws when it cannot.
void RemoveFile(const QByteArray& path);

// Removes the folder at `path` when it is empty; false when it holds anything or is gone.
bool RemoveEmptyFolder(const QByteArray& path);

// Reads the file at `path` from start to end, handing each piece to `take`; throws when it cannot
// be read. A link is not followed, and what is no regular file (a FIFO, a device) not read.
void ReadInPieces(const QByteArray& path, const std::function<void(const char*, qsizetype)>& take);

// The names in `folder` (not "." and ".."); throws when it cannot be read.
std::vector<QByteArray> FolderEntries(const QByteArray& folder);

}  // namespace platform
