#pragma once

// The safe copy and move on Linux (safecopy_linux.cpp), with the ways a test may force that this
// machine's file systems would never take.

#include "platform/fd_linux.h"
#include "platform/files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

#include <sys/stat.h>

namespace platform::detail {

// Opens the source for reading without ever blocking (a FIFO opens at once with O_NONBLOCK) and
// refuses what is not a regular file. With `noFollow`, a link is not opened: false is returned and
// `st` holds the link's own lstat.
bool OpenSource(const char* path, bool noFollow, Fd& fd, struct stat& st);

// How a finished copy is published under the target's name without replacing anything there.
enum class Publish {
    Auto,              // UnnamedProcLink; where the file system lacks O_TMPFILE, NamedRename
    UnnamedProcLink,   // open(O_TMPFILE), linkat("/proc/self/fd/N", AT_SYMLINK_FOLLOW)
    UnnamedEmptyPath,  // open(O_TMPFILE), linkat(fd, "", AT_EMPTY_PATH) (CAP_DAC_READ_SEARCH)
    NamedRename,       // named temporary, renameat2(RENAME_NOREPLACE); link+unlink on EINVAL
    NamedLinkUnlink,   // named temporary, link() + unlink()
};

// How the bytes get from the source to the copy.
enum class Transfer {
    Auto,       // FICLONE, then copy_file_range, then sendfile, then read/write
    SendFile,   // sendfile, then read/write
    ReadWrite,  // read/write through a reused 1 MiB buffer
};

struct CopyOptions {
    Publish publish = Publish::Auto;
    Transfer transfer = Transfer::Auto;
    // fdatasync the copy before it is published and fsync the target folder after: the copy
    // survives a crash before the source of a move is deleted.
    bool durable = false;
    // Give the copy the source's owner (ignored where not permitted) and, when that worked, the
    // set-user-ID, set-group-ID and sticky bits too. Moves do; copies keep only rwxrwxrwx.
    bool keepOwner = false;
    // Give the copy the source's access time too, as a rename keeps it. Moves do; a copy is
    // accessed when it is made, as cp makes it.
    bool keepAccessTime = false;
    // Where given, the bytes move in steps of at most 16 MiB, each reported here.
    CopyProgress progress;
    // Where given, hears of the copy just before it is published.
    PublishListener publishing;
    // Where given, gets the copy's change time once published, -1 where another file has its
    // name by then.
    qint64* changedNs = nullptr;
    // Where given, the source's extended attributes are copied too, and each one the copy's file
    // system refuses is added here as "NAME (REASON)".
    QStringList* attributesNotKept = nullptr;
};

// What a named temporary file is called: ".plarion-" + six random letters or digits + ".tmp",
// in the target's folder, e.g. ".plarion-q3ZxT0.tmp".
inline constexpr char kTemporaryPrefix[] = ".plarion-";
inline constexpr char kTemporarySuffix[] = ".tmp";

// Copies `source` (links followed) to `target` and never replaces anything there; returns the
// number of bytes copied. `target` is modified while the call runs and restored before it
// returns. Throws Error with the user's text; on every failure nothing is left at `target` and
// no temporary file remains.
qint64 CopyNoReplace(const char* source, QByteArray& target, const CopyOptions& options);

enum class MoveWay {
    Auto,         // renameat2(RENAME_NOREPLACE); LinkUnlink on EINVAL; CrossDevice on EXDEV
    LinkUnlink,   // link() + unlink(), as where the file system refuses RENAME_NOREPLACE
    CrossDevice,  // as after EXDEV: durable safe copy (a link recreated), then unlink the source
};

// Returns what the target's file system refused to keep, as MoveFileNoReplace does.
QString MoveNoReplace(const char* source, QByteArray& target, MoveWay way,
                      const CopyProgress& progress = {}, const PublishListener& publishing = {},
                      LinkedCopies* linked = nullptr);

// The points of a copy at which a test may change the source, to show that the change is caught:
// the data is copied (and durable, for a move) but not yet published; and, for a move that is no
// plain rename, the copy (or second name) is published but the source not yet deleted.
enum class CopyStage { DataCopied, Published };
// Called at each of those points while set; never set outside the tests.
extern std::function<void(CopyStage)> copyStageHook;

}  // namespace platform::detail
