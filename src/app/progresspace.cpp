/*
 * Turns a byte path into the display text of its last level, for progress reports.
 */
#include "app/progresspace.h"

#include "core/bytepath.h"
#include "core/text.h"

QString ShownName(const QByteArray& path)
{
    return ShownPath(bytepath::NameOf(path).toByteArray());
}
