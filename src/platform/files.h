#pragma once

// The file operations the split engine relies on. One backend per system, chosen in CMake; every
// failure throws Error with the text the user sees. Paths are bytes, exactly as the system names
// files: a name that is not valid UTF-8 is carried as it is, never decoded and encoded again.

#include "core/error.h"
#include "platform/fileerrors.h"
#include "platform/localclock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QtGlobal>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// The names of the entries in the top level of `folder` that are to be split: regular files and
// links to regular files, hidden ones included. Folders, links to folders and special files
// (FIFOs, sockets, devices) and links that lead nowhere are left out, and so are the names that
// FUSE and NFS give deleted files still held open (".fuse_hidden...", ".nfs..."); an entry that
// cannot be looked at (no permission, an I/O error) ends the listing with its error. The names come
// in the order the system the program was made for lists a folder: compared without regard to
// letter case (each UTF-16 code unit upper-cased, then compared by code), ties by plain code order;
// each byte that is not part of valid UTF-8 counts as a code of its own above every character.
// Throws "The specified path was not found" when the folder is not there.
std::vector<QByteArray> ListFileNames(const QByteArray& folder);

// The files of `folder` as ListFileNames lists them, with, where asked and where the folder's
// file system gives a file's own inode number in its listing (ext2/3/4, XFS, Btrfs, tmpfs; not
// overlay, FUSE or network file systems), each file's identity as a move keeps it (a link's own):
// the folder's device and the inode number of its entry. That spares a move the look-up of each
// file's identity.
struct ListedFiles {
    std::vector<QByteArray> names;
    std::vector<quint64> inodes;  // by name; empty where not asked or the listing cannot tell
    quint64 device = 0;
};
ListedFiles ListFiles(const QByteArray& folder, bool identities);

// True when `a` comes before `b` in that order.
bool ListedBefore(const QByteArray& a, const QByteArray& b);

// Which file a name leads to: its device and inode.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
};

// Which time of a file a look-up reads, besides its size and modification time.
enum class FileTime { None, Created, Modified, Accessed };

struct FileFacts {
    qint64 size = 0;
    qint64 modifiedNs = 0;  // modification time, ns since the epoch (UTC); -1 beyond 64 bits
    // The time asked for; none where the file system keeps no such time (a birth time on NFS,
    // FAT, older kernels).
    std::optional<FileStamp> time;
    // Its owner's user id and its permission bits.
    quint32 owner = 0;
    quint32 mode = 0;
    // What its blocks take on its disk (512 times the blocks the system counts): less than the
    // size where the file has holes, which a copy keeps.
    qint64 allocated = 0;
    // Its identity, and how many names it has.
    FileIdentity identity;
    quint32 links = 1;
};

// How a look-up treats a symbolic link: a copy reads the file a link leads to, a move takes the
// link itself.
enum class Links { Follow, AsLinks };

// Size, modification time and, where asked, one more time of the file at `path`, in one call that
// asks the system for those fields only; false when it is no longer there (the look-up finds
// nothing at the path, or a level of it is no folder). Any other failure (no permission, a loop
// of links, an I/O error) throws with its own text.
bool LookUpFile(const QByteArray& path, FileTime time, FileFacts& facts,
                Links links = Links::Follow);

// Throws what placing a file at `target` would throw where something has that name already ("The
// specified file already exists"), or where the name cannot be looked at; nothing where it is
// free, its folder not made yet included.
void CheckNameFree(const QByteArray& target);

// True when a folder exists at `path` (links followed).
bool DirectoryExists(const QByteArray& path);

// Creates `path` and every missing level above it. Throws when the folder cannot be made.
// `made`, where given, hears of each level this call made, outermost first, as soon as it is
// there (also when a deeper level then fails); a level that was there already is never reported.
void CreateDirectory(const QByteArray& path,
                     const std::function<void(const QByteArray& level)>& made = {});

// Hears, during a copy, how many bytes of the file are copied so far and the file's size: after
// every 16 MiB at the most, and once the bytes are all there.
using CopyProgress = std::function<void(qint64 copied, qint64 size)>;

// The file that a copy (or a move to another file system) is about to publish under the target's
// name: its identity, which publishing keeps, and its size and modification time as placed.
struct PublishedFile {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    // The source's change time as the copy found it (the source did not change from then until
    // the copy was checked); -1 where unknown. No program can set a change time: a later look at
    // the source that shows this one shows the file the copy was made of.
    qint64 sourceChangedNs = -1;
};
// Hears of that file once it is complete (durable, for a move) and the source is checked to be
// unchanged, just before it is published; whatever it throws stops the placement, and nothing is
// published then. A link moved to another file system is told of once it is made, before the
// source goes (and removed again when this throws).
using PublishListener = std::function<void(const PublishedFile& file)>;

// Copies `source` to `target` and never replaces anything at `target`: the copy appears there
// whole, with the source's modification time and permission bits, or not at all. Holes of a
// sparse source stay holes. A source that changes while it is copied (grows, shrinks, is
// replaced or deleted) is not published: "The file ... changed while it was being copied or
// moved ...". Returns the number of bytes copied. Throws MissingFolder when the target's folder
// is not there, MissingFile when the source is not. `progress`, where given, hears how the bytes
// move; `publishing`, where given, hears of the copy before it is published. `changedNs`, where
// given, gets the copy's change time once it is published (which publishing sets), or -1 where
// another file has its name by then.
qint64 CopyFileNoReplace(const QByteArray& source, const QByteArray& target,
                         const CopyProgress& progress = {}, const PublishListener& publishing = {},
                         qint64* changedNs = nullptr);

// The files with more than one name that moves to another file system have copied, kept for the
// moves of one run (or one undo): a later name of the same file that goes to the same file system
// is placed as a second name of that copy, so that the names stay one file.
struct LinkedCopies {
    struct Copy {
        QByteArray target;  // where the copy was placed
        FileIdentity made;  // the copy's identity
        qint64 size = 0;    // the source's size and modification time when it was copied
        qint64 modifiedNs = 0;
    };
    // By the source's device and inode.
    std::map<std::pair<quint64, quint64>, Copy> copies;
};

// Moves `source` to `target` without ever replacing anything at `target`; across file systems the
// file is copied as above, with its owner and its extended attributes (ACLs and security labels
// among them), made durable, checked once more to be the file that was copied and unchanged, and
// only then deleted (both stay when anything fails); `progress` and `publishing` hear of that
// copy. `linked`, where given, keeps the copies of files with more than one name, and places a
// later name of one as a second name of its copy (which `publishing` then hears of). Returns what
// the target's file system refused to keep of the file (its extended attributes, which do not
// stop the move), as a sentence; empty when it kept everything. Throws MissingFolder when the
// target's folder is not there, MissingFile when the source is not.
QString MoveFileNoReplace(const QByteArray& source, const QByteArray& target,
                          const CopyProgress& progress = {}, const PublishListener& publishing = {},
                          LinkedCopies* linked = nullptr);

// What a dry run foresees of its placements, without writing anything: for each one the failure
// that the real placement would meet first, thrown with the same text. It checks that the source
// can be opened for reading (copies, and moves to another file system) and, for a move, that its
// folder lets it go; that the target's folder, or the deepest level of it that is there, is a
// folder that can be written and searched, and that no level is a file; that every level to be
// made and the whole target path fit the system's limits; and that the target name is free.
class PlacementCheck {
public:
    explicit PlacementCheck(bool copy);

    // `target` is `folder` + "/" + the file's name. `seen`: what the run found when it looked the
    // source up just before, where it did.
    void Check(const QByteArray& source, const QByteArray& folder, const QByteArray& target,
               const FileFacts* seen);

    // Whether `folder` is there as a folder (a dry run makes none, so the answer holds).
    bool FolderExists(const QByteArray& folder);

private:
    // What a target folder is, as far as placing files into it goes.
    struct FolderAnswer {
        std::optional<Error> failure;  // what placing a file there would fail with
        bool exists = false;
        quint64 device = 0;  // of the folder, or of its deepest existing level
    };

    const FolderAnswer& AnswerFor(const QByteArray& folder);
    FolderAnswer LookAtFolder(const QByteArray& folder);
    void LookAtSourceFolder(QByteArrayView folder);

    const bool copy_;
    const quint32 user_;  // the effective user id of the run
    // Each target folder is looked at once: a dry run changes nothing, so its answer holds for
    // every file planned into it. A split by date may go back and forth between thousands.
    // A run into a new folder for every file keeps the last kMostFolders answers at most.
    QHash<QByteArray, FolderAnswer> folders_;
    static constexpr qsizetype kMostFolders = 65536;
    // For a move: the source folder last looked at, whether its names can be taken out of it (0,
    // or the errno), and its device where it could be looked at.
    QByteArray sourceFolder_;
    int sourceFolderAccess_ = 0;
    std::optional<quint64> sourceDevice_;
};

}  // namespace platform
