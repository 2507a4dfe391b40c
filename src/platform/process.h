#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Full path of the running executable, and its folder ending in "/".
QString ExecutablePath();
QString ExecutableFolder();

// `path` made absolute against the current folder, byte for byte (nothing resolved or
// normalised); an absolute path comes back as it is. Throws Error when the current folder cannot
// be told (it was removed, say).
QByteArray AbsolutePath(const QByteArray& path);

// Starts `program` (an absolute path) about one second from now, from a small waiter that outlives
// this process, so that the caller can end the normal way first. Throws Error when `program` is no
// executable file or the waiter cannot be started.
void StartAfterPause(const QString& program);

// True when the open file descriptor `fd` is a terminal.
bool IsTerminal(int fd);

}  // namespace platform
