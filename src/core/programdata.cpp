/*
 * Finds one of the program's data files beside the executable or at the install location relative
 * to it. It tries the two candidates in order and tests whether each exists on disk.
 */
#include "core/programdata.h"

#include <QDir>
#include <QFileInfo>

namespace {

// `installedFolder` is relative to the programs' folder in the install layout.
QString BesideOrInstalled(const QString& executableFolder, const char* installedFolder,
                          const QString& name)
{
    const QString beside = executableFolder + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed =
        QDir::cleanPath(executableFolder + QString::fromUtf8(installedFolder) + u'/' + name);
    // When neither exists, the path beside the executable is returned even though it is missing.
    return QFileInfo::exists(installed) ? installed : beside;
}

}  // namespace

QString ProgramDataPath(const QString& executableFolder, const QString& name)
{
    return BesideOrInstalled(executableFolder, PLARION_INSTALLED_DATA, name);
}
