/*
 * Assembles text for people. Word translates through the optional function pointer, Sentence fills
 * numbered placeholders in one left-to-right pass, and Number, Decimal and Quoted format through
 * the stored locale. Only the constructor that takes words sets isolate_, so only such a wording
 * wraps inserted values with Isolated.
 */
#include "core/wording.h"

Wording::Wording(Words words, const QLocale& figures)
    : words_(words), figures_(figures), isolate_(true)
{
}

QString Wording::Word(const QString& english) const
{
    return words_ != nullptr ? words_(english) : english;
}

QString Wording::Value(const QString& value) const
{
    return isolate_ ? Isolated(value) : value;
}

QString Wording::Sentence(const QString& english, const QStringList& values) const
{
    const QString pattern = Word(english);
    QString text;
    text.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        int number = 0;
        qsizetype end = i + 1;
        if (pattern[i] == u'%') {
            // At most two ASCII digits are read: "%12" is value 12, while "%123" is value 12
            // followed by '3'.
            while (end < pattern.size() && end < i + 3 && pattern[end].isDigit() &&
                   pattern[end].unicode() < 0x80)
                number = number * 10 + (pattern[end++].unicode() - u'0');
        }
        // A '%' without digits, "%0", or a number above the count of values is copied as it is:
        // "%3" with two values stays "%3".
        if (number < 1 || number > values.size()) {
            text += pattern[i];
            continue;
        }
        const QString& value = values[number - 1];
        text += Value(value);
        // Moves past the digits so that the loop's increment lands after them; the inserted value
        // is never scanned again.
        i = end - 1;
    }
    return text;
}

QString Wording::Number(qint64 number) const
{
    return figures_.toString(number);
}

QString Wording::Decimal(double number) const
{
    return figures_.toString(number, 'f', 1);
}

QString Wording::Quoted(const QString& text) const
{
    return figures_.quoteString(Value(text));
}

QString Wording::Count(qint64 number, const QString& one, const QString& many) const
{
    // `one` still passes through Sentence, so it is translated, and any placeholder in it stays as
    // written.
    return number == 1 ? Sentence(one, {}) : Sentence(many, {Number(number)});
}

QString Isolated(const QString& value)
{
    return QChar(0x2068) + value + QChar(0x2069);
}
