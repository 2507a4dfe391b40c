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

namespace {

// The characters that end a line wherever the text layout meets them.
bool IsLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:  // NEL
    case 0x2028:  // LINE SEPARATOR
    case 0x2029:  // PARAGRAPH SEPARATOR
        return true;
    default:
        return false;
    }
}

// Marks that set the direction of the text after them: embeddings, overrides, isolates and the
// invisible letters of a direction.
bool SetsDirection(QChar c)
{
    const char16_t code = c.unicode();
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
           code == 0x200E || code == 0x200F || code == 0x061C;
}

// A place where the box may wrap the line: a blank other than a no-break one, or a zero-width
// space.
bool IsWrapPlace(QChar c)
{
    const char16_t code = c.unicode();
    if (code == 0x00A0 || code == 0x2007 || code == 0x202F)
        return false;
    return c.category() == QChar::Separator_Space || code == 0x200B;
}

}  // namespace

QString ShownServerText(const QString& text)
{
    const QChar ellipsis(0x2026);
    const QChar replacement(QChar::ReplacementCharacter);
    QString shown;
    qsizetype lines = 1;
    qsizetype word = 0;  // characters since the last place to wrap or line break
    const auto breakLine = [&] {
        shown += u'\n';
        word = 0;
        return ++lines <= MaxShownLines;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c.isLowSurrogate() && !shown.isEmpty() && shown.back().isHighSurrogate()) {
            shown += c;  // the second half of a character stays with its first
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;  // "\r\n" is one line break
        if (shown.size() >= MaxShownLength)
            return shown + ellipsis;
        if (IsLineBreak(c)) {
            if (!breakLine())
                return shown.chopped(1) + ellipsis;
            continue;
        }
        if (c == u'\t')
            c = u' ';
        else if (c.category() == QChar::Other_Control || SetsDirection(c))
            c = replacement;
        if (IsWrapPlace(c)) {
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
