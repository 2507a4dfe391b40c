/*
 * Returns the theme's icon for the program's id, else every picture under :/icon combined.
 */
#include "app/appicon.h"

#include <QDir>

QIcon ApplicationIcon()
{
    QIcon builtIn;
    const QDir pictures(QStringLiteral(":/icon"));
    for (const QString& name : pictures.entryList())
        builtIn.addFile(pictures.filePath(name));
    return QIcon::fromTheme(QStringLiteral(PLARION_APP_ID), builtIn);
}
