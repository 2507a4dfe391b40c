#pragma once

#include <QString>

namespace platform {

// Full path of the running executable, and its folder ending in "/".
QString ExecutablePath();
QString ExecutableFolder();

// Starts `program` (an absolute path) about one second from now, from a small waiter that outlives
// this process, so that the caller can end the normal way first. Throws Error when `program` is no
// executable file or the waiter cannot be started.
void StartAfterPause(const QString& program);

// True when the open file descriptor `fd` is a terminal.
bool IsTerminal(int fd);

}  // namespace platform
