#include "platform/process.h"

#include "core/error.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <limits.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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

QByteArray AbsolutePath(const QByteArray& path)
{
    if (path.startsWith('/'))
        return path;
    // getcwd with no buffer allocates one of the size needed, so no length limit applies.
    char* folder = getcwd(nullptr, 0);
    if (!folder)
        throw Error(QStringLiteral("The current folder cannot be found: %1")
                        .arg(QString::fromLocal8Bit(strerror(errno))));
    QByteArray absolute(folder);
    free(folder);
    if (!absolute.endsWith('/'))
        absolute += '/';
    return absolute + path;
}

void StartAfterPause(const QString& program)
{
    const auto refusal = [&](const QString& reason) {
        return Error(
            QStringLiteral("The program \"%1\" cannot be started again: %2").arg(program, reason));
    };
    // A program replaced or removed since it started is refused here, while the caller can still
    // say so, rather than by the waiter, when no one is left to tell.
    const QFileInfo file(program);
    if (!file.isAbsolute() || !file.isFile() || !file.isExecutable())
        throw refusal(QStringLiteral("it is not an executable file"));
    // The path reaches the shell as its $0, never as part of the command, so that no character
    // in it is interpreted.
    if (!QProcess::startDetached(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("sleep 1; exec \"$0\""), program}))
        throw refusal(QStringLiteral("/bin/sh cannot be run"));
}

bool IsTerminal(int fd)
{
    return isatty(fd) == 1;
}

}  // namespace platform
