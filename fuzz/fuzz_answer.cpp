// Reads a server's answer of any bytes as the update check and the feedback post read theirs:
// the tagged lines, the bounds on what is stored and shown, and the version rule.
#include "online/check.h"
#include "online/feedback.h"
#include "online/tagvalue.h"

#include "core/text.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString body =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    IsFeedbackReceived(body);
    for (const QString& line : SplitLines(body)) {
        const QString version = BoundedValue(ExtractTagValue(line, QStringLiteral("version")), 64);
        if (version.size() > 64)
            std::abort();
        UpdateIsDue(version, QStringLiteral("1.0"), 1, true, 1);
        UpdateIsDue(version, QStringLiteral("1.0"), 1, false, 4);
        const QString shown = ShownServerText(ExtractTagValue(line, QStringLiteral("important")));
        // What is shown stays within its bounds, whatever came.
        if (shown.size() > MaxShownLength + 1 || shown.count(u'\n') >= MaxShownLines)
            std::abort();
    }
    const QString whole = ShownServerText(body);
    if (whole.size() > MaxShownLength + 1 || whole.count(u'\n') >= MaxShownLines)
        std::abort();
    return 0;
}
