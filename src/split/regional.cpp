#include "split/regional.h"

#include <algorithm>
#include <vector>

namespace {

// One piece of a Qt date or time pattern: a field, or literal text.
struct PatternToken {
    char16_t field = 0;  // the pattern letter; 0 for literal text
    int count = 0;       // how often the letter stands
    QString literal;
};

using Tokens = std::vector<PatternToken>;

bool IsField(const PatternToken& token, char16_t letter)
{
    return token.field == letter;
}

bool IsFieldOtherThanZone(const PatternToken& token)
{
    return token.field != 0 && token.field != u't';
}

void AddLiteral(Tokens& tokens, QStringView text)
{
    if (text.isEmpty())
        return;
    if (tokens.empty() || tokens.back().field != 0)
        tokens.emplace_back();
    tokens.back().literal += text;
}

qsizetype RunLength(const QString& text, qsizetype from)
{
    qsizetype end = from + 1;
    while (end < text.size() && text[end] == text[from])
        ++end;
    return end - from;
}

// Quoted text as Qt reads it from `i` (at the opening quote); "''" stands for one quote, inside
// quotes and out. Advances `i` past the closing quote.
QString ReadQuoted(const QString& pattern, qsizetype& i)
{
    const qsizetype n = pattern.size();
    ++i;
    if (i < n && pattern[i] == u'\'') {
        ++i;
        return QStringLiteral("'");
    }
    QString text;
    while (i < n) {
        if (pattern[i] == u'\'') {
            if (i + 1 < n && pattern[i + 1] == u'\'') {
                text += u'\'';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        text += pattern[i++];
    }
    return text;
}

// Splits a pattern the way Qt reads it: a letter repeated more often than one field of it takes
// starts a further field, and a letter that is no field is literal text.
Tokens Tokenize(const QString& pattern)
{
    Tokens tokens;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = pattern[i].unicode();
        if (c == u'\'') {
            AddLiteral(tokens, ReadQuoted(pattern, i));
            continue;
        }
        const qsizetype run = RunLength(pattern, i);
        qsizetype count = 0;
        switch (c) {
        case u'd':
        case u'M':
            count = std::min<qsizetype>(run, 4);
            break;
        case u'y':
            count = run >= 4 ? 4 : run >= 2 ? 2 : 0;
            break;
        case u'h':
        case u'H':
        case u'm':
        case u's':
            count = std::min<qsizetype>(run, 2);
            break;
        case u'z':
            count = run >= 3 ? 3 : 1;
            break;
        case u'a':
        case u'A':  // "AP", "ap", "Ap" and "aP" are one field
            count = i + 1 < n && (pattern[i + 1] == u'p' || pattern[i + 1] == u'P') ? 2 : 1;
            break;
        case u't':
            count = run;
            break;
        }
        if (count == 0) {
            AddLiteral(tokens, QStringView(pattern).mid(i, 1));
            ++i;
            continue;
        }
        tokens.push_back({c, int(count), {}});
        i += count;
    }
    return tokens;
}

// Drops the time-zone fields, which the date-format language has no counterpart for, with the
// blanks and brackets that only set them apart: "h:mm:ss AP t" and "H:mm:ss (t)" lose their tail,
// "t HH:mm:ss" its head.
Tokens WithoutTimeZones(Tokens tokens)
{
    const auto isClosing = [](QChar c) { return c.category() == QChar::Punctuation_Close; };
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (!IsField(tokens[k], u't'))
            continue;
        const bool fieldBefore =
            std::any_of(tokens.begin(), tokens.begin() + k, IsFieldOtherThanZone);
        const bool fieldAfter =
            std::any_of(tokens.begin() + k + 1, tokens.end(), IsFieldOtherThanZone);
        if (k > 0 && tokens[k - 1].field == 0) {
            QString& text = tokens[k - 1].literal;
            while (!text.isEmpty() &&
                   (text.back().isSpace() || text.back().category() == QChar::Punctuation_Open))
                text.chop(1);
        }
        if (k + 1 < tokens.size() && tokens[k + 1].field == 0) {
            // Between two fields the blank after the zone still separates them.
            const bool dropBlanks = !(fieldBefore && fieldAfter);
            QString& text = tokens[k + 1].literal;
            qsizetype start = 0;
            while (start < text.size() &&
                   (isClosing(text[start]) || (dropBlanks && text[start].isSpace())))
                ++start;
            text.remove(0, start);
        }
    }
    Tokens kept;
    for (PatternToken& token : tokens) {
        if (token.field == 0)
            AddLiteral(kept, token.literal);
        else if (!IsField(token, u't'))
            kept.push_back(std::move(token));
    }
    return kept;
}

Tokens TokensOf(const QString& pattern)
{
    return WithoutTimeZones(Tokenize(pattern));
}

// The literal text between the first two adjacent fields of the kind `isPart` accepts.
template <typename IsPart>
QString SeparatorOf(const Tokens& tokens, IsPart isPart)
{
    for (size_t k = 0; k + 2 < tokens.size(); ++k) {
        if (isPart(tokens[k]) && tokens[k + 1].field == 0 && isPart(tokens[k + 2]))
            return tokens[k + 1].literal;
    }
    return {};
}

bool IsDateNumber(const PatternToken& token)
{
    return token.field == u'y' || token.field == u'M' || (token.field == u'd' && token.count <= 2);
}

bool IsTimeNumber(const PatternToken& token)
{
    return token.field == u'h' || token.field == u'H' || token.field == u'm' || token.field == u's';
}

QString Specifier(const PatternToken& token)
{
    switch (token.field) {
    case u'M':
        return QString(token.count, u'm');
    case u'H':
        return QString(token.count, u'h');
    case u'm':  // as minutes whatever stands before them
        return QString(token.count, u'n');
    case u'a':
    case u'A':
        return QStringLiteral("ampm");
    default:  // d, y, h, s and z mean the same in both
        return QString(token.count, QChar(token.field));
    }
}

void AppendSpecifier(QString& out, const QString& specifier)
{
    // Two runs of one letter side by side would read as one longer run.
    if (!out.isEmpty() && out.back() == specifier.front())
        out += u"\"\"";
    out += specifier;
}

bool NeedsQuotes(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'"' || u == u'\'' ||
           u == u'/' || u == u':';
}

void AppendLiteral(QString& out, const QString& text)
{
    if (std::none_of(text.begin(), text.end(), NeedsQuotes)) {
        out += text;
        return;
    }
    bool open = false;
    for (QChar c : text) {
        if (c == u'"') {
            if (open)
                out += u'"';
            open = false;
            out += u"'\"'";
            continue;
        }
        if (!open)
            out += u'"';
        open = true;
        out += c;
    }
    if (open)
        out += u'"';
}

}  // namespace

QString FormatFromQtPattern(const QString& pattern, const QString& dateSeparator,
                            const QString& timeSeparator)
{
    QString out;
    for (const PatternToken& token : TokensOf(pattern)) {
        if (token.field != 0)
            AppendSpecifier(out, Specifier(token));
        else if (!dateSeparator.isEmpty() && token.literal == dateSeparator)
            out += u'/';
        else if (!timeSeparator.isEmpty() && token.literal == timeSeparator)
            out += u':';
        else
            AppendLiteral(out, token.literal);
    }
    return out;
}

RegionalSettings RegionalSettingsFor(const QLocale& locale)
{
    RegionalSettings r;
    for (int month = 1; month <= 12; ++month) {
        r.shortMonthNames[month - 1] = locale.monthName(month, QLocale::ShortFormat);
        r.longMonthNames[month - 1] = locale.monthName(month, QLocale::LongFormat);
    }
    for (int day = 0; day < 7; ++day) {
        const int qtDay = day == 0 ? 7 : day;  // Qt counts from Monday
        r.shortDayNames[day] = locale.dayName(qtDay, QLocale::ShortFormat);
        r.longDayNames[day] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    r.dateSeparator = SeparatorOf(TokensOf(shortDate), IsDateNumber);
    r.timeSeparator = SeparatorOf(TokensOf(shortTime), IsTimeNumber);
    const auto convert = [&r](const QString& pattern) {
        return FormatFromQtPattern(pattern, r.dateSeparator, r.timeSeparator);
    };
    r.shortDateFormat = convert(shortDate);
    r.longDateFormat = convert(locale.dateFormat(QLocale::LongFormat));
    r.shortTimeFormat = convert(shortTime);
    r.longTimeFormat = convert(locale.timeFormat(QLocale::LongFormat));
    r.amDesignator = locale.amText();
    r.pmDesignator = locale.pmText();
    // Qt knows no era names; the Gregorian era's usual abbreviation serves every locale.
    r.eraName = QStringLiteral("A.D.");
    return r;
}

QLocale RegionalLocaleFor(const QLocale& system)
{
    if (system.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return system;
}

RegionalSettings CurrentRegionalSettings()
{
    return RegionalSettingsFor(RegionalLocaleFor(QLocale::system()));
}
