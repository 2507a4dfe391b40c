#include "desktop/pictures.h"

QIcon Picture(const QString& name)
{
    return QIcon(QStringLiteral(":/pictures/") + name + QStringLiteral(".png"));
}

QIcon ThemedPicture(const QString& themeName, const QString& name)
{
    return QIcon::fromTheme(themeName, Picture(name));
}
