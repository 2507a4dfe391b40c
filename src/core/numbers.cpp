/*
 * Parses signed 64-bit integers with an optional sign and a hexadecimal prefix, throwing Error
 * through Invalid for anything else. StrToInt64 reads the prefixes, then builds the value digit by
 * digit through DigitValue. It checks for overflow before each step.
 */
#include "core/numbers.h"

#include "core/error.h"

#include <limits>

namespace {

[[noreturn]] void Invalid(const QString& text)
{
    throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// Gives -1 for any character that is no digit of `base`, so the caller rejects it; letters count
// only in base 16.
int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= u'0' && u <= u'9')
        v = u - u'0';
    else if (base == 16 && u >= u'a' && u <= u'f')
        v = u - u'a' + 10;
    else if (base == 16 && u >= u'A' && u <= u'F')
        v = u - u'A' + 10;
    return v;
}

}  // namespace

qint64 StrToInt64(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only U+0020 is skipped: a leading tab or any trailing blank makes the text invalid.
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n)
        Invalid(text);

    // Accumulate as a negative number so that the most negative value fits.
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < n; ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0)
            Invalid(text);
        // Digits are subtracted, so the check is value*base - digit >= kMin, rearranged so nothing
        // overflows. Division truncates toward zero, which for a negative bound rounds it up, as
        // the test needs. With "-9223372036854775808" the last step has value -922337203685477580
        // and digit 8, and it passes exactly.
        if (value < (kMin + digit) / base)
            Invalid(text);
        value = value * base - digit;
    }
    if (!negative) {
        // Without a minus, 9223372036854775808 reaches kMin, which has no positive counterpart.
        if (value == kMin)
            Invalid(text);
        value = -value;
    }
    return value;
}
