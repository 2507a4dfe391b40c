#include "online/tagvalue.h"

QString ExtractTagValue(const QString& line, const QString& tag)
{
    if (line.isEmpty() || tag.isEmpty())
        return {};
    const QString name = tag.toLower();
    const QString opening = u'<' + name + u'>';
    const QString closing = QStringLiteral("</") + name + u'>';
    // Opening and closing tags may not share characters: "<a>" alone is no tagged line.
    if (line.size() < opening.size() + closing.size() || !line.startsWith(opening) ||
        !line.endsWith(closing))
        return {};
    return line.sliced(opening.size(), line.size() - opening.size() - closing.size());
}
