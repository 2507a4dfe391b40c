/*
 * Loads a named picture as an icon from built-in resources.
 */
#include "desktop/pictures.h"

QIcon Picture(const QString& name)
{
    return QIcon(QStringLiteral(":/pictures/") + name + QStringLiteral(".png"));
}
