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

QString BoundedValue(const QString& value, qsizetype maxLength)
{
    if (value.size() > maxLength)
        return {};
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control)
            return {};
    }
    return value;
}

QString ShownServerText(const QString& text)
{
    const QChar ellipsis(0x2026);
    QString shown;
    qsizetype lines = 1;
    qsizetype word = 0;  // characters since the last blank or line break
    const auto breakLine = [&] {
        shown += u'\n';
        word = 0;
        return ++lines <= MaxShownLines;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isLowSurrogate()) {  // the second half of a character stays with its first
            shown += c;
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;  // "\r\n" is one line break
        if (shown.size() >= MaxShownLength)
            return shown + ellipsis;
        if (c == u'\r' || c == u'\n') {
            if (!breakLine())
                return shown.chopped(1) + ellipsis;
            continue;
        }
        if (c.isSpace()) {
            word = 0;
        } else {
            if (word == MaxShownWord && !breakLine())
                return shown.chopped(1) + ellipsis;
            ++word;
        }
        shown += c;
    }
    return shown;
}
