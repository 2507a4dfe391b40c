#include "split/dateformat.h"

#include <algorithm>
#include <vector>

namespace {

enum class Op : quint8 {
    Text,            // copy `text`
    Number,          // `field` with at least `width` digits
    Name,            // the name `names` gives for the date
    Choice,          // `text` before noon, `alt` from noon on
    SkipAtMidnight,  // at exactly midnight skip the next `skip` steps
};

// Render looks the values up in this order.
enum class Field : quint8 { Year, YearOfCentury, Month, Day, Hour, Hour12, Minute, Second, Msec };

enum class Names : quint8 { ShortMonth, LongMonth, ShortDay, LongDay };

// A piece of the program's text pool.
struct Span {
    qint32 offset = 0;
    qint32 length = 0;
};

struct Step {
    Op op = Op::Text;
    Field field = Field::Year;
    Names names = Names::ShortMonth;
    quint8 width = 0;
    Span text;
    Span alt;
    qint32 skip = 0;
};

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

char16_t Lower(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u - u'A' + u'a') : u;
}

bool IsQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// Where the quoted text that opens at `open` ends: its closing quote, or the end of the format.
qsizetype QuoteEnd(const QString& format, qsizetype open)
{
    const qsizetype close = format.indexOf(format[open], open + 1);
    return close < 0 ? format.size() : close;
}

qsizetype RunLength(const QString& format, qsizetype from)
{
    qsizetype end = from + 1;
    while (end < format.size() && format[end] == format[from])
        ++end;
    return end - from;
}

// The length of the am/pm, a/p or ampm specifier that starts at `i`, or 0.
qsizetype AmPmLength(const QString& format, qsizetype i)
{
    const QStringView rest = QStringView(format).mid(i);
    for (const char16_t* form : {u"am/pm", u"a/p", u"ampm"}) {
        const QStringView specifier(form);
        if (rest.startsWith(specifier, Qt::CaseInsensitive))
            return specifier.size();
    }
    return 0;
}

// Whether the first letter a after `from` (quoted text skipped) begins am/pm, a/p or ampm
// before any h is met.
bool AmPmAhead(const QString& format, qsizetype from)
{
    for (qsizetype i = from; i < format.size(); ++i) {
        const QChar c = format[i];
        if (IsQuote(c)) {
            i = QuoteEnd(format, i);
        } else if (Lower(c) == u'h') {
            return false;
        } else if (Lower(c) == u'a') {
            return AmPmLength(format, i) != 0;
        }
    }
    return false;
}

// `weekday` counts from Sunday, 0.
const QString& NameOf(const RegionalSettings& r, Names names, int month, int weekday)
{
    switch (names) {
    case Names::ShortMonth:
        return r.shortMonthNames[month - 1];
    case Names::LongMonth:
        return r.longMonthNames[month - 1];
    case Names::ShortDay:
        return r.shortDayNames[weekday];
    case Names::LongDay:
        break;
    }
    return r.longDayNames[weekday];
}

// A parsed format: steps that Render runs for each time.
struct Code {
    std::vector<Step> steps;
    QString pool;  // all text of the steps
    RegionalSettings regional;
    qsizetype sizeHint = 0;  // at least the length of the longest result
};

constexpr qint64 kMsecsPerDay = 86400000;

// The unit of DateFolderFormatter::Unit for these steps.
qint64 FinestUnit(const std::vector<Step>& steps)
{
    qint64 unit = kMsecsPerDay;
    for (const Step& step : steps) {
        qint64 needs = kMsecsPerDay;
        if (step.op == Op::SkipAtMidnight) {
            needs = 1;
        } else if (step.op == Op::Choice) {
            needs = 3600000;
        } else if (step.op == Op::Number) {
            switch (step.field) {
            case Field::Hour:
            case Field::Hour12:
                needs = 3600000;
                break;
            case Field::Minute:
                needs = 60000;
                break;
            case Field::Second:
                needs = 1000;
                break;
            case Field::Msec:
                needs = 1;
                break;
            default:
                break;
            }
        }
        unit = std::min(unit, needs);
    }
    return unit;
}

// Turns a format into steps. Each format, the inserted regional ones included, starts with its
// own hour and 12-hour state; a regional format's own references to regional formats give
// nothing, which bounds the expansion at two levels.
class Compiler {
public:
    explicit Compiler(Code& program) : p_(program) {}

    void Compile(const QString& givenFormat, bool nested)
    {
        const RegionalSettings& r = p_.regional;
        const QString format = givenFormat.isEmpty() ? QStringLiteral("c") : givenFormat;
        const qsizetype n = format.size();
        bool twelveHour = false;
        bool afterHour = false;  // only non-letters since the last h run
        for (qsizetype i = 0; i < n;) {
            const QChar c = format[i];
            if (IsQuote(c)) {
                const qsizetype end = QuoteEnd(format, i);
                const QStringView quoted = QStringView(format).mid(i + 1, end - i - 1);
                AddText(quoted);
                if (std::any_of(quoted.begin(), quoted.end(), IsAsciiLetter))
                    afterHour = false;
                i = std::min(end + 1, n);
                continue;
            }
            if (!IsAsciiLetter(c)) {
                AddText(c == u'/'   ? QStringView(r.dateSeparator)
                        : c == u':' ? QStringView(r.timeSeparator)
                                    : QStringView(format).mid(i, 1));
                ++i;
                continue;
            }
            const qsizetype run = RunLength(format, i);
            qsizetype used = run;
            const char16_t letter = Lower(c);
            switch (letter) {
            case u'y':
                AddNumber(run <= 2 ? Field::YearOfCentury : Field::Year, run <= 2 ? 2 : 4);
                break;
            case u'm':
                if (afterHour)
                    AddNumber(Field::Minute, run == 1 ? 1 : 2);
                else if (run <= 2)
                    AddNumber(Field::Month, run);
                else
                    AddName(run == 3 ? Names::ShortMonth : Names::LongMonth);
                break;
            case u'd':
                if (run <= 2)
                    AddNumber(Field::Day, run);
                else if (run <= 4)
                    AddName(run == 3 ? Names::ShortDay : Names::LongDay);
                else if (!nested)
                    Compile(run == 5 ? r.shortDateFormat : r.longDateFormat, true);
                break;
            case u'e':  // year within the Gregorian era
                AddNumber(run <= 2 ? Field::YearOfCentury : Field::Year, run == 2 ? 2 : 1);
                break;
            case u'g':
                AddText(r.eraName);
                break;
            case u'h':
                twelveHour = twelveHour || AmPmAhead(format, i + run);
                AddNumber(twelveHour ? Field::Hour12 : Field::Hour, run == 1 ? 1 : 2);
                break;
            case u'n':
                AddNumber(Field::Minute, run == 1 ? 1 : 2);
                break;
            case u's':
                AddNumber(Field::Second, run == 1 ? 1 : 2);
                break;
            case u'z':
                AddNumber(Field::Msec, std::min<qsizetype>(run, 3));
                break;
            case u't':
                if (!nested)
                    Compile(run == 1 ? r.shortTimeFormat : r.longTimeFormat, true);
                break;
            case u'c':
                if (!nested)
                    AddDateAndTime();
                break;
            case u'a':
                used = AmPmLength(format, i);
                if (used == 0) {
                    used = run;
                    if (run == 3 || run == 4)
                        AddName(run == 3 ? Names::ShortDay : Names::LongDay);
                    else
                        AddText(QStringView(format).mid(i, run));
                    break;
                }
                twelveHour = true;
                if (used == 4)  // ampm
                    AddChoice(r.amDesignator, r.pmDesignator);
                else  // am/pm or a/p: its own text as written, either side of the slash
                    AddChoice(QStringView(format).mid(i, used / 2),
                              QStringView(format).mid(i + used / 2 + 1, used / 2));
                break;
            default:
                AddText(QStringView(format).mid(i, run));
                break;
            }
            afterHour = letter == u'h';
            i += used;
        }
    }

private:
    void AddDateAndTime()
    {
        const RegionalSettings& r = p_.regional;
        Compile(r.shortDateFormat, true);
        const size_t skip = p_.steps.size();
        Push(Op::SkipAtMidnight);
        AddText(u" ");
        Compile(r.longTimeFormat, true);
        p_.steps[skip].skip = qint32(p_.steps.size() - skip - 1);
        textBarrier_ = p_.steps.size();
    }

    Step& Push(Op op)
    {
        Step& step = p_.steps.emplace_back();
        step.op = op;
        return step;
    }

    Span Pooled(QStringView text)
    {
        const Span span{qint32(p_.pool.size()), qint32(text.size())};
        p_.pool += text;
        return span;
    }

    void AddText(QStringView text)
    {
        if (text.isEmpty())
            return;
        p_.sizeHint += text.size();
        // Text right after text joins it, unless that would move it into or out of a part that
        // midnight skips.
        if (p_.steps.size() > textBarrier_ && p_.steps.back().op == Op::Text &&
            p_.steps.back().text.offset + p_.steps.back().text.length == p_.pool.size()) {
            p_.pool += text;
            p_.steps.back().text.length += qint32(text.size());
            return;
        }
        Push(Op::Text).text = Pooled(text);
    }

    void AddNumber(Field field, qsizetype width)
    {
        p_.sizeHint += 11;  // a sign and ten digits
        Step& step = Push(Op::Number);
        step.field = field;
        step.width = quint8(width);
    }

    void AddName(Names names)
    {
        qsizetype longest = 0;
        for (int month = 1; month <= 12; ++month) {
            for (int weekday = 0; weekday < 7; ++weekday)
                longest = std::max(longest, NameOf(p_.regional, names, month, weekday).size());
        }
        p_.sizeHint += longest;
        Push(Op::Name).names = names;
    }

    void AddChoice(QStringView beforeNoon, QStringView fromNoon)
    {
        p_.sizeHint += std::max(beforeNoon.size(), fromNoon.size());
        Step& step = Push(Op::Choice);
        step.text = Pooled(beforeNoon);
        step.alt = Pooled(fromNoon);
    }

    Code& p_;
    size_t textBarrier_ = 0;  // no text joins a step before this one
};

// Writes `value` with at least `width` digits at `out`; returns the end.
QChar* PutNumber(QChar* out, int value, int width)
{
    char16_t digits[16];
    int start = 16;
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        digits[--start] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (16 - start < width)
        digits[--start] = u'0';
    if (value < 0)
        digits[--start] = u'-';
    return std::copy(digits + start, digits + 16, out);
}

}  // namespace

struct DateFolderFormatter::Program {
    Code code;
    qint64 unit = kMsecsPerDay;
};

DateFolderFormatter::DateFolderFormatter(const QString& format, const RegionalSettings& regional)
    : program_(std::make_unique<Program>())
{
    program_->code.regional = regional;
    Compiler(program_->code).Compile(format, false);
    program_->unit = FinestUnit(program_->code.steps);
}

DateFolderFormatter::~DateFolderFormatter() = default;
DateFolderFormatter::DateFolderFormatter(DateFolderFormatter&&) noexcept = default;
DateFolderFormatter& DateFolderFormatter::operator=(DateFolderFormatter&&) noexcept = default;

qint64 DateFolderFormatter::Unit() const
{
    return program_->unit;
}

QString DateFolderFormatter::Render(const QDateTime& time) const
{
    // An invalid time would index no name; it stands for the zero time, as an unreadable one does.
    if (!time.isValid())
        return Render(QDate(1899, 12, 30), QTime(0, 0));
    return Render(time.date(), time.time());
}

QString DateFolderFormatter::RenderLocal(qint64 localMsecs) const
{
    constexpr qint64 kEpochDay = 2440588;  // 1970-01-01 as a Julian day
    // The day rounded down, also before 1970.
    const qint64 rest = localMsecs % kMsecsPerDay;
    const qint64 day = localMsecs / kMsecsPerDay - (rest < 0 ? 1 : 0);
    return Render(QDate::fromJulianDay(kEpochDay + day),
                  QTime::fromMSecsSinceStartOfDay(int(rest < 0 ? rest + kMsecsPerDay : rest)));
}

QString DateFolderFormatter::Render(QDate date, QTime clock) const
{
    const Code& p = program_->code;
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    const int weekday = date.dayOfWeek() % 7;  // Sunday 0
    const int hour = clock.hour();
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    const int values[] = {
        // in the order of Field
        year, year % 100, month, day, hour, hour12, clock.minute(), clock.second(), clock.msec()};

    // Written in place: sizeHint bounds every result.
    QString out(p.sizeHint, Qt::Uninitialized);
    QChar* const begin = out.data();
    QChar* end = begin;
    const auto put = [&end](QStringView text) { end = std::copy(text.begin(), text.end(), end); };
    const auto pooled = [&p](Span span) {
        return QStringView(p.pool).mid(span.offset, span.length);
    };
    for (size_t k = 0; k < p.steps.size(); ++k) {
        const Step& step = p.steps[k];
        switch (step.op) {
        case Op::Text:
            put(pooled(step.text));
            break;
        case Op::Choice:
            put(pooled(hour < 12 ? step.text : step.alt));
            break;
        case Op::SkipAtMidnight:
            if (clock.msecsSinceStartOfDay() == 0)
                k += step.skip;
            break;
        case Op::Name:
            put(NameOf(p.regional, step.names, month, weekday));
            break;
        case Op::Number:
            end = PutNumber(end, values[int(step.field)], step.width);
            break;
        }
    }
    out.truncate(end - begin);
    return out;
}
