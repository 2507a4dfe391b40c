#pragma once

#include <QString>

namespace platform {

// Full path of the running executable, and its folder ending in "/".
QString ExecutablePath();
QString ExecutableFolder();

}  // namespace platform
