#pragma once

#include <QString>

namespace platform {

// Full path of the running executable, and its folder ending in "/".
QString ExecutablePath();
QString ExecutableFolder();

// True when the open file descriptor `fd` is a terminal.
bool IsTerminal(int fd);

}  // namespace platform
