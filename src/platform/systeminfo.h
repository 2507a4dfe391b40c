#pragma once

// What the system says about itself, for the update check's request.

#include <QByteArray>
#include <QString>

namespace platform {

// The system's name: PRETTY_NAME of os-release ("Debian GNU/Linux 12 (bookworm)"), else the
// kernel's name and release.
QString OsName();

// The kernel's release as uname gives it, such as "6.1.0-18-amd64".
QString KernelRelease();

// True when the kernel is a 64-bit one, whatever the program was built for.
bool Is64BitSystem();

// The content of /etc/machine-id; empty when it is missing or cannot be read.
QByteArray MachineId();

}  // namespace platform
