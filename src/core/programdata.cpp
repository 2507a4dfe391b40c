#include "core/programdata.h"

#include <QDir>
#include <QFileInfo>

QString ProgramDataPath(const QString& executableFolder, const QString& name)
{
    const QString beside = executableFolder + name;
    if (QFileInfo::exists(beside))
        return beside;
    // PLARION_INSTALLED_DATA is the data folder relative to the programs' folder in the install
    // layout ("../share/plarion").
    const QString installed =
        QDir::cleanPath(executableFolder + QStringLiteral(PLARION_INSTALLED_DATA "/") + name);
    return QFileInfo::exists(installed) ? installed : beside;
}
