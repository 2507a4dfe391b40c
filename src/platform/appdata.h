#pragma once

#include <QString>

namespace platform {

// The user's folder for roaming application data (the XDG config home here), without a trailing
// separator; empty when the system cannot give one.
QString RoamingAppDataFolder();

}  // namespace platform
