/*
 * Text helpers shared across the program. Trimming and lowering touch only fixed ASCII ranges,
 * line splitting accepts all three line ends, and file reading is capped in size. ShownPath
 * decodes well-formed UTF-8 through Utf8SequenceAt and writes each other byte as an escape.
 * TerminalText runs ShownPath first and then also escapes control characters.
 */
#include "core/text.h"

#include "core/error.h"

#include <QFile>

QString Trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The comparison is by code, so tab, CR, NUL and every other code up to U+0020 are trimmed.
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    return text.sliced(begin, end - begin);
}

QString AsciiLower(QString text)
{
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        // CR LF ends one line, not two: "a\r\nb" gives "a" and "b", while "a\n\nb" gives "a", ""
        // and "b".
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A last line without a break is kept; empty text gives no lines at all.
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    QString why;
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
    } else if (file.size() > kMaxInputFileSize) {
        // The reported size is checked first, so a file known to be too large is never read.
        why = QStringLiteral("it is larger than %1 bytes").arg(kMaxInputFileSize);
    } else {
        // One byte more than allowed shows a file that grew, or one whose size the system does not
        // tell.
        QByteArray bytes = file.read(kMaxInputFileSize + 1);
        // A read that fails partway is reported with the device's error text instead of returning
        // partial bytes.
        if (file.error() != QFileDevice::NoError)
            why = file.errorString();
        else if (bytes.size() > kMaxInputFileSize)
            why = QStringLiteral("it is larger than %1 bytes").arg(kMaxInputFileSize);
        else
            return bytes;
    }
    throw Error(QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, why));
}

int Utf8SequenceAt(const char* p, const char* end, char32_t& code)
{
    const auto byte = [p](int i) { return static_cast<unsigned char>(p[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    int length = 0;
    char32_t min = 0;
    // Continuation bytes 0x80-0xBF, the overlong leads 0xC0 and 0xC1, and leads above 0xF4 fall to
    // the else branch and are rejected at once.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by `end` is rejected before any byte past `end` is read.
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The lower bound rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

QString ShownPath(const QByteArray& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString shown;
    shown.reserve(path.size());
    const char* p = path.constData();
    const char* const end = p + path.size();
    while (p < end) {
        char32_t code = 0;
        const int length = Utf8SequenceAt(p, end, code);
        // Only the one failing byte is escaped, so decoding resumes at the next byte: FF 41 shows
        // as "\xFF" followed by "A".
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(*p++);
            shown += u"\\x";
            shown += QLatin1Char(kHex[byte >> 4]);
            shown += QLatin1Char(kHex[byte & 15]);
        } else if (QChar::requiresSurrogates(code)) {
            shown += QChar(QChar::highSurrogate(code));
            shown += QChar(QChar::lowSurrogate(code));
            p += length;
        } else {
            shown += QChar(char16_t(code));
            p += length;
        }
    }
    return shown;
}

QString TerminalText(const QByteArray& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto hex = [](unsigned byte) {
        return QStringLiteral("\\x") + QLatin1Char(kHex[byte >> 4]) + QLatin1Char(kHex[byte & 15]);
    };
    const QString shown = ShownPath(path);
    QString text;
    text.reserve(shown.size());
    for (const QChar c : shown) {
        const char16_t u = c.unicode();
        // The escapes that ShownPath wrote are printable and pass through unchanged; a tab in a
        // name becomes "\x09".
        if (u < 0x20 || u == 0x7F)
            text += hex(u);
        else if (u >= 0x80 && u <= 0x9F)  // C1 controls, as their UTF-8 bytes
            text += hex(0xC2) + hex(u);
        else
            text += c;
    }
    return text;
}
