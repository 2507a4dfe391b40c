#include "split/folderchecks.h"

#include "core/text.h"
#include "platform/files.h"

QString SplitFolderWarning(const QString& source, const QString& destination)
{
    if (!platform::DirectoryExists(source))
        return QStringLiteral("Directory not found!\r\r") + source;
    if (destination == u"[None]" || Trimmed(destination).isEmpty())
        return QStringLiteral("Directory error!\r\r") + destination;
    return {};
}
