/*
 * Turns text into upper-case hexadecimal digits and back by XORing each UTF-8 byte with the high
 * byte of a running 16-bit state. Both directions advance that state by the scrambled byte, so the
 * two stay in step from the same seed. With seed 0x5A3C, "A" (0x41) XOR 0x5A gives 0x1B, written
 * "1B".
 */
#include "online/scramble.h"

#include <QByteArray>

namespace {

constexpr quint16 Multiplier = 0x6B43;
constexpr quint16 Addend = 0x2F1D;

// The state advances by the scrambled byte in both directions.
quint16 Advance(quint16 state, quint8 scrambled)
{
    // The cast back to 16 bits wraps the product modulo 65536. Feeding in the scrambled byte
    // rather than the plain one lets the inverse advance from the digits it has just read.
    return quint16((quint32(state) + scrambled) * Multiplier + Addend);
}

// The value of one hexadecimal digit, or -1.
int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

}  // namespace

QString ScrambleHex(const QString& text, quint16 seed)
{
    QByteArray bytes = text.toUtf8();
    quint16 state = seed;
    for (char& byte : bytes) {
        byte = char(quint8(byte) ^ quint8(state >> 8));
        state = Advance(state, quint8(byte));
    }
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString UnscrambleHex(const QString& hex, quint16 seed)
{
    QByteArray bytes;
    quint16 state = seed;
    // The condition i + 1 < size stops before a lone last digit, so "1B4" reads as "1B".
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        // A single bad pair discards everything read so far, not just that pair.
        if (high < 0 || low < 0)
            return {};
        const auto scrambled = quint8(high * 16 + low);
        bytes.append(char(scrambled ^ quint8(state >> 8)));
        state = Advance(state, scrambled);
    }
    return QString::fromUtf8(bytes);
}
