/*
 * Reports facts about the running system: names from Qt's QSysInfo, the kernel's architecture from
 * uname, and the bytes of /etc/machine-id. Each function stands alone and shares no state.
 */
#include "platform/systeminfo.h"

#include <QFile>
#include <QSysInfo>

#include <sys/utsname.h>

#include <string_view>

namespace platform {

QString OsName()
{
    return QSysInfo::prettyProductName();
}

QString KernelRelease()
{
    return QSysInfo::kernelVersion();
}

bool Is64BitSystem()
{
    utsname name{};
    // A failed uname counts as not 64-bit.
    if (uname(&name) != 0)
        return false;
    const std::string_view machine = name.machine;
    // x86_64, aarch64, ppc64le, mips64, riscv64, loongarch64, sparc64 ... and two without "64"
    return machine.find("64") != std::string_view::npos || machine == "s390x" || machine == "alpha";
}

QByteArray MachineId()
{
    QFile file(QStringLiteral("/etc/machine-id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The bytes come back as stored, not trimmed.
    return file.readAll();
}

}  // namespace platform
