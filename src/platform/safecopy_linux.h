#pragma once

// The safe copy and move on Linux (safecopy_linux.cpp).

#include "platform/fd_linux.h"
#include "platform/files.h"

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <sys/stat.h>

namespace platform::detail {

// Opens the source for reading without ever blocking (a FIFO opens at once with O_NONBLOCK) and
// refuses what is not a regular file. With `noFollow`, a link is not opened: false is returned and
// `st` holds the link's own lstat.
bool OpenSource(const char* path, bool noFollow, Fd& fd, struct stat& st);

struct CopyOptions {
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

// Copies `source` (links followed) to `target` and never replaces anything there; returns the
// number of bytes copied. `target` is modified while the call runs and restored before it
// returns. Throws Error with the user's text; on every failure nothing is left at `target` and
// no temporary file remains.
qint64 CopyNoReplace(const char* source, QByteArray& target, const CopyOptions& options);

}  // namespace platform::detail
