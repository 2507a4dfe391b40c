#include "app/progresspace.h"

#include "core/text.h"

QString ShownName(const QByteArray& path)
{
    return ShownPath(path.mid(path.lastIndexOf('/') + 1));
}
