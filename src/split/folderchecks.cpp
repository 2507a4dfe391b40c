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

QString SplitFolderWarning(const QByteArray& source, const QByteArray& destination,
                           const Wording& wording)
{
    if (!platform::DirectoryExists(source))
        return wording.Word(QStringLiteral("Directory not found!")) + QStringLiteral("\r\r") +
               wording.Value(ShownPath(source));
    if (destination == "[None]" || IsBlank(destination))
        return wording.Word(QStringLiteral("Directory error!")) + QStringLiteral("\r\r") +
               wording.Value(ShownPath(destination));
    return {};
}
