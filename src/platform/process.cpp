#include "platform/process.h"

#include <QFile>

#include <limits.h>
#include <unistd.h>

namespace platform {

QString ExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0)
        return {};
    return QFile::decodeName(QByteArray(buffer, n));
}

QString ExecutableFolder()
{
    const QString path = ExecutablePath();
    return path.left(path.lastIndexOf(u'/') + 1);
}

bool IsTerminal(int fd)
{
    return isatty(fd) == 1;
}

}  // namespace platform
