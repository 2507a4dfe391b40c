#include "split/folderchecks.h"

#include "core/text.h"
#include "platform/files.h"

namespace {

// Blank after trimming the characters of codes 0 to 32 (no byte of a longer UTF-8 character is
// one of them).
bool IsBlank(const QByteArray& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    }
    return true;
}

}  // namespace

QString SplitFolderWarning(const QByteArray& source, const QByteArray& destination)
{
    if (!platform::DirectoryExists(source))
        return QStringLiteral("Directory not found!\r\r") + ShownPath(source);
    if (destination == "[None]" || IsBlank(destination))
        return QStringLiteral("Directory error!\r\r") + ShownPath(destination);
    return {};
}
