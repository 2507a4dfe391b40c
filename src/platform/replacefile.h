#pragma once

// Small files the program keeps for itself, such as its settings, written whole.

#include "core/error.h"

#include <QByteArray>

namespace platform {

// Puts a file holding `bytes` at `path`, atomically: a reader sees the old file or the new one,
// never a part. What stands at `path` is replaced, never written into: a link is replaced by the
// file and its target left as it was, a FIFO or device is never opened. A regular file's
// permission bits are kept; a new file gets 0666 less the umask. The data is on disk before the
// name changes hands, so a crash leaves the old file or the new one. Throws Error, with the
// system's text and `path`, when it cannot (a folder at `path`, no permission, a full disk);
// nothing is then left behind.
void ReplaceFile(const QByteArray& path, const QByteArray& bytes);

// An exclusive lock (flock) on the file at `lockPath`, made empty if missing, held until the
// object goes: programs that read, change and replace a file hold it meanwhile, so that no write
// of one is lost under another's. Waits while another process, or another holder in this one,
// has it; a killed holder gives it up by itself. A link or anything but a regular file at
// `lockPath` is refused. Throws Error, with `lockPath`, when the lock cannot be taken.
class FileLock {
public:
    explicit FileLock(const QByteArray& lockPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace platform
