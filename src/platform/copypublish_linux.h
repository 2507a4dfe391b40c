#pragma once

// How a finished safe copy gets the target's name (copypublish_linux.cpp).

#include "platform/fd_linux.h"

#include <QByteArray>

namespace platform::detail {

// How a finished copy is published under the target's name without replacing anything there.
enum class Publish {
    Auto,              // UnnamedProcLink; where the file system lacks O_TMPFILE, NamedRename
    UnnamedProcLink,   // open(O_TMPFILE), linkat("/proc/self/fd/N", AT_SYMLINK_FOLLOW)
    UnnamedEmptyPath,  // open(O_TMPFILE), linkat(fd, "", AT_EMPTY_PATH) (CAP_DAC_READ_SEARCH)
    NamedRename,       // named temporary, renameat2(RENAME_NOREPLACE); link+unlink on EINVAL
    NamedLinkUnlink,   // named temporary, link() + unlink()
};

// What a named temporary file is called: ".plarion-" + six random letters or digits + ".tmp",
// in the target's folder, e.g. ".plarion-q3ZxT0.tmp".
inline constexpr char kTemporaryPrefix[] = ".plarion-";
inline constexpr char kTemporarySuffix[] = ".tmp";

// The copy in the making: closed, and (when named) removed, unless it was published.
struct PendingCopy {
    Fd fd;
    QByteArray temporaryName;

    PendingCopy() = default;
    ~PendingCopy();
    PendingCopy(const PendingCopy&) = delete;
    PendingCopy& operator=(const PendingCopy&) = delete;
};

// How an unnamed file is linked in on this machine, decided once: through /proc (always
// allowed), else with AT_EMPTY_PATH (needs CAP_DAC_READ_SEARCH), else not at all.
Publish UnnamedWay();

// Opens the copy in the making in the target's folder: an unnamed file that nobody can see and
// that vanishes with the process, or where the file system has none, a named temporary file that
// `pending` removes on failure. Returns the way the copy will be published.
Publish OpenCopy(QByteArray& target, Publish asked, PendingCopy& pending);

// Gives the finished copy the target's name, which fails where anything is there.
void PublishCopy(PendingCopy& pending, Publish publish, const QByteArray& target);

// Moves the named temporary file in under the target's name, never replacing anything.
void PublishNamed(QByteArray& temporaryName, const QByteArray& target, bool tryRename);

// Makes the link `text` under a new temporary name in the target's folder, kept by `pending`
// (which removes it unless it is published); a name that is taken is tried anew.
void MakeLinkAtTemporaryName(const char* text, QByteArray& target, PendingCopy& pending);

// Gives the file held open as `held` (found at `path`) the second name `target`: that very file,
// not one that may have replaced it at `path` meanwhile, where the system allows it. Returns 0 or
// the errno.
int LinkHeld(int held, const char* path, const char* target);

// Makes what was published in the target's folder survive a crash.
void SyncFolderOf(QByteArray& target);

}  // namespace platform::detail
