/*
 * Encodes journal fields as text with percent escapes in uppercase hex and decodes them back,
 * throwing Damaged on any malformed field; numbers are parsed strictly as signed or unsigned
 * decimal.
 */
#include "history/journalfields.h"

namespace journalfile {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool NeedsEscape(unsigned char c)
{
    // NUL through space, '%' and DEL are escaped; bytes from 0x80 up pass as they are.
    return c <= ' ' || c == '%' || c == 0x7F;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Only the uppercase digits the writer uses are accepted; lowercase throws.
    throw Damaged{};
}

}  // namespace

void AppendEscaped(QByteArray& out, QByteArrayView bytes)
{
    // Runs of bytes that need no escape go in one piece.
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    const char* run = begin;
    for (const char* p = begin; p != end; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if (!NeedsEscape(u))
            continue;
        out.append(run, p - run);
        // A blank (0x20) becomes "%20", and '%' becomes "%25".
        const char escape[3] = {'%', kHex[u >> 4], kHex[u & 15]};
        out.append(escape, 3);
        run = p + 1;
    }
    out.append(run, end - run);
}

QByteArray Escaped(const QByteArray& bytes)
{
    QByteArray text;
    text.reserve(bytes.size());
    AppendEscaped(text, bytes);
    return text;
}

QByteArray Unescaped(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            bytes += field[i];
            continue;
        }
        // Both hex digits must follow: "ab%4" ends too early and is damaged.
        if (i + 2 >= field.size())
            throw Damaged{};
        bytes += char(HexValue(field[i + 1]) * 16 + HexValue(field[i + 2]));
        i += 2;
    }
    return bytes;
}

qint64 Int(const QByteArray& field, qint64 lowest)
{
    bool ok = false;
    const qint64 n = field.toLongLong(&ok);
    // A leading '+' that toLongLong would accept is refused too.
    if (!ok || n < lowest || field.startsWith('+'))
        throw Damaged{};
    return n;
}

quint64 UInt(const QByteArray& field)
{
    bool ok = false;
    const quint64 n = field.toULongLong(&ok);
    if (!ok || field.startsWith('+') || field.startsWith('-'))
        throw Damaged{};
    return n;
}

}  // namespace journalfile
