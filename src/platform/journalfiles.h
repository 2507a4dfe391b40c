#pragma once

// The system calls behind the run journal and its undo: a file that only grows and is made
// durable on demand, locks that die with their process, and the exact facts of a file that tell
// whether it is still the one a run made. Paths are bytes; failures throw Error.

#include "core/error.h"
#include "platform/fd_linux.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace platform {

struct FileState;

// A folder held open, so that what is checked of it and what is read from it is one folder,
// whatever is renamed meanwhile; closed when the object goes.
class HeldFolder {
public:
    // Opens the folder at `path`, a link at its last level not followed; false when nothing is
    // there. Throws when what is there is no folder or cannot be opened.
    bool Open(const QByteArray& path);

    const QByteArray& path() const { return path_; }
    int Descriptor() const { return fd_.Get(); }
    FileState State() const;
    // Gives the folder the permission bits `mode`.
    void SetMode(quint32 mode);
    // The names in it, not "." and "..".
    std::vector<QByteArray> Entries() const;
    // The state of `name` in it, a link not followed; false when nothing is there.
    bool LookUp(const QByteArray& name, FileState& state) const;
    // Removes the file `name` in it.
    void Remove(const QByteArray& name) const;
    // The first level, from this folder up to the folder at `top` (included) or else to the
    // root, that a user other than the running one and root may change: one owned by another
    // user, or writable by its group or by all users and without the sticky bit (a group is
    // taken to hold other users). The levels are the ones the held folder really is in, each
    // reached by ".." from the one below; the path is the system's name for it. Empty when
    // there is none.
    QByteArray LevelOpenToOthers(const QByteArray& top) const;

private:
    detail::Fd fd_;
    QByteArray path_;
};

// A file that only grows, opened for appending (and reading), closed when the object goes.
class AppendFile {
public:
    // Makes a new file at `path` (0600), never opening one that is there: false when the name is
    // taken. With `lock`, holds an exclusive lock on it until closed.
    bool Create(const QByteArray& path, bool lock);
    // Opens the file `name` in `folder` for reading, and with `append` for appending too, a
    // link not followed and without waiting for anything (a FIFO opens at once): the caller
    // checks State() before reading. False when nothing is there.
    bool OpenIn(const HeldFolder& folder, const QByteArray& name, bool append);

    void Append(const QByteArray& bytes);
    // The data written so far is on disk for good (fdatasync).
    void DataSync();
    bool IsOpen() const { return fd_.Get() >= 0; }
    const QByteArray& path() const { return path_; }
    FileState State() const;
    // Takes the exclusive lock; false when another process holds it.
    bool TryLock();
    // True when another process holds the lock; takes none itself.
    bool LockedElsewhere();
    // Reads the file from its start to its end, handing each piece to `take`.
    void ReadInPieces(const std::function<void(const char*, qsizetype)>& take);
    // Cuts the file off after its first `size` bytes.
    void CutAt(qint64 size);

private:
    detail::Fd fd_;
    QByteArray path_;
};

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
