/*
 * Checks how DateFolderFormatter renders date-folder format strings and what unit it reports, how
 * regional settings are built from a QLocale, and how Qt date patterns are carried over into the
 * same format language. Most cases render one of seven fixed times under hand-made regional
 * settings whose names, separators and designators differ from every real locale's, so each output
 * shows which value it came from. Parameterised suites group the cases by format letter or rule;
 * each Case gives the format, the time and the exact text expected. Nested regional formats, empty
 * separators, repeated renders, an invalid time and two real locales follow, then the C and POSIX
 * fallback and the translation of Qt patterns.
 */
#include "split/dateformat.h"
#include "split/regional.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Times the cases render; each named for what sets it apart.
enum class When {
    Afternoon,      // Tuesday 3 January 2023, 14:22:05.007
    Morning,        // Wednesday 9 November 2005, 09:05:04.045
    Midnight,       // Sunday 1 January 2023, 00:00:00.000
    AfterMidnight,  // Tuesday 3 January 2023, 00:00:00.001
    Noon,           // Tuesday 3 January 2023, 12:00:00.000
    Late,           // Tuesday 3 January 2023, 23:59:59.999
    Old,            // Friday 15 June 812, 10:00:00.000
};

// Builds each time from date and clock fields alone; the comments on When give the same values.
QDateTime TimeOf(When when)
{
    switch (when) {
    case When::Afternoon:
        return QDateTime(QDate(2023, 1, 3), QTime(14, 22, 5, 7));
    case When::Morning:
        return QDateTime(QDate(2005, 11, 9), QTime(9, 5, 4, 45));
    case When::Midnight:
        return QDateTime(QDate(2023, 1, 1), QTime(0, 0));
    case When::AfterMidnight:
        return QDateTime(QDate(2023, 1, 3), QTime(0, 0, 0, 1));
    case When::Noon:
        return QDateTime(QDate(2023, 1, 3), QTime(12, 0));
    case When::Late:
        return QDateTime(QDate(2023, 1, 3), QTime(23, 59, 59, 999));
    case When::Old:
        return QDateTime(QDate(812, 6, 15), QTime(10, 0));
    }
    // Reached only for a value outside the enum; an empty QDateTime is invalid, which Render shows
    // as the zero time, as InvalidTimeRendersAsTheZeroTime checks.
    return {};
}

// Regional values unlike any real locale's, so that each one shows where it lands: the
// separators differ from the "/" and ":" that stand for them.
template <size_t N>
std::array<QString, N> Words(QStringView text)
{
    // Splits on single spaces; QList::value gives an empty view for a missing index, so fewer than
    // N words leave the last slots empty and extra words are dropped.
    const QList<QStringView> words = text.split(u' ');
    std::array<QString, N> result;
    for (size_t i = 0; i < N; ++i)
        result[i] = words.value(qsizetype(i)).toString();
    return result;
}

RegionalSettings Fixed()
{
    RegionalSettings r;
    r.shortMonthNames = Words<12>(u"Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec");
    r.longMonthNames = Words<12>(
        u"January February March April May June July August September October November December");
    r.shortDayNames = Words<7>(u"Sun Mon Tue Wed Thu Fri Sat");
    r.longDayNames = Words<7>(u"Sunday Monday Tuesday Wednesday Thursday Friday Saturday");
    // With "-" and "." as separators, "yyyy/mm/dd" renders as "2023-01-03" and "hh:nn" as "14.22",
    // so a slash or colon in an expected text can only come from quoting.
    r.dateSeparator = QStringLiteral("-");
    r.timeSeparator = QStringLiteral(".");
    // The regional formats use the same letters as format strings, including "/" and ":", which
    // become the separators when the formats are expanded: "dd/mm/yyyy" gives "03-01-2023".
    r.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    r.longDateFormat = QStringLiteral("dddd d mmmm yyyy");
    r.shortTimeFormat = QStringLiteral("hh:nn");
    r.longTimeFormat = QStringLiteral("hh:nn:ss");
    // Designators unlike "am" and "pm", so the regional "ampm" and the literal pair "am/pm" can be
    // told apart in outputs.
    r.amDesignator = QStringLiteral("vm");
    r.pmDesignator = QStringLiteral("nm");
    r.eraName = QStringLiteral("A.D.");
    return r;
}

// Formats and expected texts are UTF-16 literals converted at use, so cases with letters such as é
// keep them exactly.
struct Case {
    const char* label;
    const char16_t* format;
    When when;
    const char16_t* expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.label << ": \"" << QString::fromUtf16(c.format).toStdString() << "\" at time "
        << int(c.when) << " -> \"" << QString::fromUtf16(c.expected).toStdString() << '"';
}

// Compares as std::string so a failure prints both texts, and adds the format to the message.
void ExpectRendered(const Case& c, const RegionalSettings& regional)
{
    const QString format = QString::fromUtf16(c.format);
    const QString rendered = DateFolderFormatter(format, regional).Render(TimeOf(c.when));
    EXPECT_EQ(rendered.toStdString(), QString::fromUtf16(c.expected).toStdString())
        << "format \"" << format.toStdString() << "\"";
}

class FixedRegional : public testing::TestWithParam<Case> {};

TEST_P(FixedRegional, Renders)
{
    ExpectRendered(GetParam(), Fixed());
}

// One or two y give the last two digits, padded (2005 gives "05"); three or more give the full
// year padded to four (812 gives "0812").
INSTANTIATE_TEST_SUITE_P(Year, FixedRegional,
                         testing::Values(Case{"OneY", u"y", When::Afternoon, u"23"},
                                         Case{"TwoY", u"yy", When::Afternoon, u"23"},
                                         Case{"OneYPadded", u"y", When::Morning, u"05"},
                                         Case{"ThreeY", u"yyy", When::Afternoon, u"2023"},
                                         Case{"FourY", u"yyyy", When::Afternoon, u"2023"},
                                         Case{"FiveY", u"yyyyy", When::Afternoon, u"2023"},
                                         Case{"FourYOldPadded", u"yyyy", When::Old, u"0812"},
                                         Case{"TwoYOld", u"yy", When::Old, u"12"}),
                         ByLabel());

// One or two m give the month number, three the short name and four or more the long name.
INSTANTIATE_TEST_SUITE_P(Month, FixedRegional,
                         testing::Values(Case{"OneM", u"m", When::Afternoon, u"1"},
                                         Case{"TwoM", u"mm", When::Afternoon, u"01"},
                                         Case{"OneMTwoDigits", u"m", When::Morning, u"11"},
                                         Case{"ThreeMShortName", u"mmm", When::Afternoon, u"Jan"},
                                         Case{"FourMLongName", u"mmmm", When::Morning, u"November"},
                                         Case{"FiveMLongName", u"mmmmm", When::Afternoon,
                                              u"January"}),
                         ByLabel());

// d and dd give the day number, ddd and dddd its names; a Sunday and a year before 1000 check the
// weekday at both ends of the week and far back in time.
INSTANTIATE_TEST_SUITE_P(Day, FixedRegional,
                         testing::Values(Case{"OneD", u"d", When::Afternoon, u"3"},
                                         Case{"TwoD", u"dd", When::Afternoon, u"03"},
                                         Case{"OneDMorning", u"d", When::Morning, u"9"},
                                         Case{"ThreeDShortName", u"ddd", When::Afternoon, u"Tue"},
                                         Case{"FourDLongName", u"dddd", When::Morning,
                                              u"Wednesday"},
                                         Case{"ThreeDSunday", u"ddd", When::Midnight, u"Sun"},
                                         Case{"FourDSunday", u"dddd", When::Midnight, u"Sunday"},
                                         Case{"FourDOld", u"dddd", When::Old, u"Friday"}),
                         ByLabel());

// One e gives the last two digits unpadded (2005 gives "5"), ee pads them to two, three or more
// give the full year unpadded ("812"); any run of g gives the era name.
INSTANTIATE_TEST_SUITE_P(Era, FixedRegional,
                         testing::Values(Case{"OneE", u"e", When::Afternoon, u"23"},
                                         Case{"OneEUnpadded", u"e", When::Morning, u"5"},
                                         Case{"TwoE", u"ee", When::Morning, u"05"},
                                         Case{"ThreeE", u"eee", When::Morning, u"2005"},
                                         Case{"FourEOld", u"eeee", When::Old, u"812"},
                                         Case{"OneG", u"g", When::Afternoon, u"A.D."},
                                         Case{"ThreeG", u"ggg", When::Afternoon, u"A.D."}),
                         ByLabel());

// Hour, minute (n) and second runs stop at two digits, so a third letter changes nothing; z has
// three widths: one unpadded, zz padded to two, zzz or more padded to three (7 ms gives "7", "07",
// "007").
INSTANTIATE_TEST_SUITE_P(Clock, FixedRegional,
                         testing::Values(Case{"OneH", u"h", When::Morning, u"9"},
                                         Case{"TwoH", u"hh", When::Morning, u"09"},
                                         Case{"ThreeH", u"hhh", When::Morning, u"09"},
                                         Case{"OneHAfternoon", u"h", When::Afternoon, u"14"},
                                         Case{"OneHMidnight", u"h", When::Midnight, u"0"},
                                         Case{"TwoHMidnight", u"hh", When::Midnight, u"00"},
                                         Case{"OneN", u"n", When::Morning, u"5"},
                                         Case{"TwoN", u"nn", When::Morning, u"05"},
                                         Case{"ThreeN", u"nnn", When::Morning, u"05"},
                                         Case{"OneS", u"s", When::Morning, u"4"},
                                         Case{"TwoS", u"ss", When::Morning, u"04"},
                                         Case{"ThreeS", u"sss", When::Morning, u"04"},
                                         Case{"OneZ", u"z", When::Afternoon, u"7"},
                                         Case{"TwoZ", u"zz", When::Afternoon, u"07"},
                                         Case{"ThreeZ", u"zzz", When::Afternoon, u"007"},
                                         Case{"FourZ", u"zzzz", When::Afternoon, u"007"},
                                         Case{"OneZTwoDigits", u"z", When::Morning, u"45"},
                                         Case{"ThreeZLate", u"zzz", When::Late, u"999"}),
                         ByLabel());

// Letters match in either case, but a run is one letter in one case, so "yY" is two one-letter
// year runs ("23" twice) and "Dddd" is a day number followed by a short day name.
INSTANTIATE_TEST_SUITE_P(
    LetterCaseAndRuns, FixedRegional,
    testing::Values(Case{"LowerCase", u"yyyy-mm-dd", When::Afternoon, u"2023-01-03"},
                    Case{"UpperCase", u"YYYY-MM-DD", When::Afternoon, u"2023-01-03"},
                    Case{"UpperCaseTime", u"HH:NN:SS", When::Afternoon, u"14.22.05"},
                    // a run is one character in one case
                    Case{"YearRunsSplitByCase", u"yY", When::Afternoon, u"2323"},
                    Case{"MonthRunsSplitByCase", u"mM", When::Afternoon, u"11"},
                    Case{"DayRunsSplitByCase", u"Dddd", When::Afternoon, u"3Tue"}),
    ByLabel());

// m right after an hour, with only separators between, quoted or not, means minutes; any other
// letter between, quoted or not, leaves it the month. After one minute run the next m run is the
// month again: "h:mm:mm" gives "14.22.01".
INSTANTIATE_TEST_SUITE_P(
    MinutesAfterHour, FixedRegional,
    testing::Values(Case{"TwoMAfterH", u"h:mm", When::Morning, u"9.05"},
                    Case{"OneMAfterH", u"h:m", When::Morning, u"9.5"},
                    Case{"AdjacentToH", u"hhmm", When::Afternoon, u"1422"},
                    Case{"FourMAfterH", u"hh:mmmm", When::Afternoon, u"14.22"},
                    Case{"UpperCase", u"H:MM", When::Afternoon, u"14.22"},
                    Case{"QuotedSeparator", u"h'-'mm", When::Afternoon, u"14-22"},
                    // a letter between, quoted or not, leaves m the month
                    Case{"LetterBetween", u"h x mm", When::Afternoon, u"14 x 01"},
                    Case{"QuotedLetterBetween", u"h'x'mm", When::Afternoon, u"14x01"},
                    Case{"DayBetween", u"h d mm", When::Afternoon, u"14 3 01"},
                    Case{"BeforeH", u"mm h", When::Afternoon, u"01 14"},
                    Case{"SecondRunAfterMinutes", u"h:mm:mm", When::Afternoon, u"14.22.01"}),
    ByLabel());

// From each h the scan looks forward, past quoted text, to the first a before the next h; if that
// a starts a designator the hour is on the 12-hour clock, while a lone a or a day name leaves it
// on 24 hours. Once a designator has been met, later hours are on the 12-hour clock too. Midnight
// then reads 12 and 14:22 reads 2.
INSTANTIATE_TEST_SUITE_P(
    TwelveHour, FixedRegional,
    testing::Values(Case{"AmPmAfternoon", u"h:nn am/pm", When::Afternoon, u"2.22 pm"},
                    Case{"AmPmMorning", u"h:nn am/pm", When::Morning, u"9.05 am"},
                    Case{"APAfternoon", u"h nn a/p", When::Afternoon, u"2 22 p"},
                    Case{"RegionalNoon", u"hh:nn ampm", When::Noon, u"12.00 nm"},
                    Case{"RegionalMidnight", u"h ampm", When::Midnight, u"12 vm"},
                    Case{"AmPmMidnight", u"h am/pm", When::Midnight, u"12 am"},
                    Case{"AmPmLate", u"hh am/pm", When::Late, u"11 pm"},
                    // the scan skips quoted text, also a quoted a
                    Case{"QuotedA", u"hh 'a' AMPM", When::Afternoon, u"02 a nm"},
                    Case{"DoubleQuotedText", u"h \"x\" a/p", When::Afternoon, u"2 x p"},
                    Case{"QuotedAmPm", u"h 'am/pm'", When::Afternoon, u"14 am/pm"},
                    // only the first a met counts, and only before the next h
                    Case{"LoneAFirstCounts", u"hh a AMPM", When::Afternoon, u"14 a nm"},
                    Case{"DayNameFirstCounts", u"h aaa am/pm", When::Afternoon, u"14 Tue pm"},
                    Case{"OnlyBeforeTheNextH", u"h h am/pm", When::Afternoon, u"14 2 pm"},
                    Case{"LoneABeforeTheNextH", u"h a h am/pm", When::Afternoon, u"14 a 2 pm"},
                    // once in force it stays to the end
                    Case{"AmPmBeforeTheHour", u"am/pm h", When::Afternoon, u"pm 2"},
                    Case{"StaysInForce", u"h am/pm h", When::Afternoon, u"2 pm 2"}),
    ByLabel());

// am/pm and a/p keep the case of each letter as written and pick the half by the hour; ampm gives
// the regional designator; three or four a give day names; other runs of a stay literal.
INSTANTIATE_TEST_SUITE_P(
    AmPm, FixedRegional,
    testing::Values(Case{"LowerAmPmMorning", u"am/pm", When::Morning, u"am"},
                    Case{"UpperAmPmAfternoon", u"AM/PM", When::Afternoon, u"PM"},
                    Case{"MixedCaseMorning", u"Am/pM", When::Morning, u"Am"},
                    Case{"MixedCaseAfternoon", u"Am/pM", When::Afternoon, u"pM"},
                    Case{"LowerAP", u"a/p", When::Morning, u"a"},
                    Case{"UpperAPNoon", u"A/P", When::Noon, u"P"},
                    Case{"RegionalMorning", u"ampm", When::Morning, u"vm"},
                    Case{"RegionalUpperAfternoon", u"AMPM", When::Afternoon, u"nm"},
                    Case{"ThreeAShortDay", u"aaa", When::Afternoon, u"Tue"},
                    Case{"FourALongDay", u"AAAA", When::Afternoon, u"Tuesday"},
                    Case{"OneALiteral", u"a", When::Afternoon, u"a"},
                    Case{"TwoALiteral", u"aa", When::Afternoon, u"aa"},
                    Case{"FiveALiteral", u"aaaaa", When::Afternoon, u"aaaaa"},
                    Case{"MixedCaseALiteral", u"aA", When::Afternoon, u"aA"}),
    ByLabel());

// Single or double quotes copy text unchanged, each kind literal inside the other; a doubled quote
// closes one literal and opens the next, so "'it''s'" gives "its".
INSTANTIATE_TEST_SUITE_P(
    Quoting, FixedRegional,
    testing::Values(Case{"SingleQuotes", u"'yyyy'", When::Afternoon, u"yyyy"},
                    Case{"DoubleQuotes", u"\"mm\"-dd", When::Afternoon, u"mm-03"},
                    Case{"SingleInsideDouble", u"\"a'b\"", When::Afternoon, u"a'b"},
                    Case{"DoubleInsideSingle", u"'say \"hi\"'", When::Afternoon, u"say \"hi\""},
                    Case{"DoubledQuoteEndsAndStarts", u"'it''s'", When::Afternoon, u"its"},
                    // an open quote runs to the end, separators and all
                    Case{"OpenSingleQuote", u"yyyy 'mm", When::Afternoon, u"2023 mm"},
                    Case{"OpenDoubleQuote", u"dd\"/yy:", When::Afternoon, u"03/yy:"}),
    ByLabel());

// Characters that are not format letters pass through unchanged; "/" and ":" become the date and
// time separators.
INSTANTIATE_TEST_SUITE_P(
    OtherCharacters, FixedRegional,
    testing::Values(Case{"Backslash", u"yyyy\\mm", When::Afternoon, u"2023\\01"},
                    Case{"SlashIsDateSeparator", u"yyyy/mm/dd", When::Afternoon, u"2023-01-03"},
                    Case{"ColonIsTimeSeparator", u"hh:nn", When::Afternoon, u"14.22"},
                    Case{"UnusedLetters", u"bfijkloqruvwx BFIJKLOQRUVWX", When::Afternoon,
                         u"bfijkloqruvwx BFIJKLOQRUVWX"},
                    Case{"Punctuation", u"# 1_2+é", When::Afternoon, u"# 1_2+é"}),
    ByLabel());

// Five d give the short date format, six or more the long one; t gives the short time, two or more
// the long one. c gives the short date, then a space and the long time unless the time is exactly
// midnight, so one millisecond later shows "00.00.00". An empty format renders as c.
INSTANTIATE_TEST_SUITE_P(
    RegionalFormats, FixedRegional,
    testing::Values(Case{"FiveDShortDate", u"ddddd", When::Afternoon, u"03-01-2023"},
                    Case{"SixDLongDate", u"dddddd", When::Afternoon, u"Tuesday 3 January 2023"},
                    Case{"SevenDLongDate", u"ddddddd", When::Afternoon, u"Tuesday 3 January 2023"},
                    Case{"OneTShortTime", u"t", When::Afternoon, u"14.22"},
                    Case{"TwoTLongTime", u"tt", When::Afternoon, u"14.22.05"},
                    Case{"ThreeTLongTime", u"ttt", When::Afternoon, u"14.22.05"},
                    Case{"CAfternoon", u"c", When::Afternoon, u"03-01-2023 14.22.05"},
                    Case{"CMidnightDateOnly", u"c", When::Midnight, u"01-01-2023"},
                    Case{"CAfterMidnight", u"c", When::AfterMidnight, u"03-01-2023 00.00.00"},
                    Case{"TwoC", u"cc", When::Midnight, u"01-01-2023"},
                    Case{"CInBrackets", u"[c]", When::Midnight, u"[01-01-2023]"},
                    Case{"CInBracketsAfternoon", u"[c]", When::Afternoon, u"[03-01-2023 14.22.05]"},
                    Case{"EmptyAfternoon", u"", When::Afternoon, u"03-01-2023 14.22.05"},
                    Case{"EmptyMidnight", u"", When::Midnight, u"01-01-2023"},
                    // a regional format keeps its own 12-hour state
                    Case{"ShortTimeKeepsItsClock", u"t am/pm", When::Afternoon, u"14.22 pm"}),
    ByLabel());

// Regional formats that refer to regional formats: those references give nothing.
class NestedRegional : public testing::TestWithParam<Case> {};

// The regional formats here use t, c, tt and ddddd, which give nothing inside a regional format:
// "dd t" renders "03 ", and "c|tt|ddddd" renders "||", so c in the afternoon is "03 " plus a space
// plus "||".
TEST_P(NestedRegional, StopsAtTheSecondLevel)
{
    RegionalSettings r = Fixed();
    r.shortDateFormat = QStringLiteral("dd t");
    // An empty long date renders as nothing, not as the empty-format default.
    r.longDateFormat.clear();
    r.shortTimeFormat = QStringLiteral("hh");
    r.longTimeFormat = QStringLiteral("c|tt|ddddd");
    ExpectRendered(GetParam(), r);
}

INSTANTIATE_TEST_SUITE_P(Formats, NestedRegional,
                         testing::Values(Case{"ShortDate", u"ddddd", When::Afternoon, u"03 "},
                                         Case{"LongDate", u"dddddd", When::Afternoon, u""},
                                         Case{"ShortTime", u"t", When::Afternoon, u"14"},
                                         Case{"LongTime", u"tt", When::Afternoon, u"||"},
                                         Case{"CAfternoon", u"c", When::Afternoon, u"03  ||"},
                                         Case{"CMidnight", u"c", When::Midnight, u"01 "},
                                         Case{"Empty", u"", When::Afternoon, u"03  ||"}),
                         ByLabel());

class EmptySeparators : public testing::TestWithParam<Case> {};

TEST_P(EmptySeparators, GiveNothing)
{
    RegionalSettings r = Fixed();
    // Empty separators make "/" and ":" vanish, while a quoted slash is still copied.
    r.dateSeparator.clear();
    r.timeSeparator.clear();
    ExpectRendered(GetParam(), r);
}

INSTANTIATE_TEST_SUITE_P(Formats, EmptySeparators,
                         testing::Values(Case{"Date", u"yyyy/mm/dd", When::Afternoon, u"20230103"},
                                         Case{"Time", u"hh:nn", When::Afternoon, u"1422"},
                                         Case{"QuotedSlash", u"'/':", When::Afternoon, u"/"}),
                         ByLabel());

// The same formatter renders midnight, the afternoon and midnight again, and equal times must give
// equal texts, so nothing from one render carries into the next; at midnight c shows the date
// alone.
TEST(DateFolderFormatter, RendersManyTimesAlike)
{
    const DateFolderFormatter formatter(QStringLiteral("c [am/pm] mmmm"), Fixed());
    EXPECT_EQ(formatter.Render(TimeOf(When::Midnight)), QStringLiteral("01-01-2023 [am] January"));
    EXPECT_EQ(formatter.Render(TimeOf(When::Afternoon)),
              QStringLiteral("03-01-2023 14.22.05 [pm] January"));
    EXPECT_EQ(formatter.Render(TimeOf(When::Midnight)), QStringLiteral("01-01-2023 [am] January"));
}

// An invalid QDateTime renders as 30 December 1899, 00:00, a Saturday.
TEST(DateFolderFormatter, InvalidTimeRendersAsTheZeroTime)
{
    EXPECT_EQ(DateFolderFormatter(QStringLiteral("yyyy-mm-dd dddd hh:nn"), Fixed()).Render({}),
              QStringLiteral("1899-12-30 Saturday 00.00"));
}

struct UnitCase {
    const char* label;
    const char16_t* format;
    qint64 unit;
};

void PrintTo(const UnitCase& c, std::ostream* os)
{
    *os << c.label << ": \"" << QString::fromUtf16(c.format).toStdString() << '"';
}

class FinestUnit : public testing::TestWithParam<UnitCase> {};

// The unit is what a cache of rendered names may key by: too coarse and two times that render
// differently would share a name.
TEST_P(FinestUnit, IsTheSmallestPartTheFormatShows)
{
    EXPECT_EQ(DateFolderFormatter(QString::fromUtf16(GetParam().format), Fixed()).Unit(),
              GetParam().unit);
}

// Units are in milliseconds: a day when only date parts show, quoted letters included, an hour for
// a designator, which changes at noon, a minute for minutes and the short time, a second for the
// long time and one millisecond for z.
INSTANTIATE_TEST_SUITE_P(Formats, FinestUnit,
                         testing::Values(UnitCase{"Date", u"yyyy-mm-dd dddd mmmm ddddd", 86400000},
                                         UnitCase{"QuotedLetters", u"'hh:nn:ss' yyyy", 86400000},
                                         UnitCase{"Hour", u"yyyy\\hh", 3600000},
                                         UnitCase{"MorningOrAfternoon", u"a/p", 3600000},
                                         UnitCase{"RegionalDesignator", u"ampm", 3600000},
                                         UnitCase{"MonthAfterAnHourIsMinutes", u"h:mm", 60000},
                                         UnitCase{"ShortTime", u"t", 60000},
                                         UnitCase{"LongTime", u"tt", 1000},
                                         UnitCase{"Millisecond", u"z", 1},
                                         // Midnight shows no time, a millisecond later does.
                                         UnitCase{"DateAndTime", u"c", 1},
                                         UnitCase{"Empty", u"", 1}),
                         ByLabel());

struct LocaleCase {
    const char* label;
    const char* locale;
    const char16_t* format;
    const char16_t* expected;
};

void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << c.label << ": " << c.locale << " \"" << QString::fromUtf16(c.format).toStdString()
        << "\" -> \"" << QString::fromUtf16(c.expected).toStdString() << '"';
}

class Locales : public testing::TestWithParam<LocaleCase> {};

TEST_P(Locales, RenderTheAfternoon)
{
    const LocaleCase& c = GetParam();
    // Settings come from Qt's data for the named locale, so the expected texts follow that data;
    // every case renders the afternoon.
    const RegionalSettings regional = RegionalSettingsFor(QLocale(QString::fromLatin1(c.locale)));
    ExpectRendered(Case{c.label, c.format, When::Afternoon, c.expected}, regional);
}

// Under en_US "/" and ":" are the locale's own separators, and the short date has unpadded month
// and day with a two-digit year.
INSTANTIATE_TEST_SUITE_P(
    EnglishUS, Locales,
    testing::Values(LocaleCase{"IsoDate", "en_US", u"yyyy-mm-dd", u"2023-01-03"},
                    LocaleCase{"Separators", "en_US", u"yyyy/mm hh:nn", u"2023/01 14:22"},
                    LocaleCase{"MonthNames", "en_US", u"mmmm mmm", u"January Jan"},
                    LocaleCase{"DayNames", "en_US", u"dddd ddd", u"Tuesday Tue"},
                    LocaleCase{"ShortDate", "en_US", u"ddddd", u"1/3/23"},
                    LocaleCase{"LongDate", "en_US", u"dddddd", u"Tuesday, January 3, 2023"},
                    LocaleCase{"ShortTime", "en_US", u"t", u"2:22 PM"},
                    LocaleCase{"LongTime", "en_US", u"tt", u"2:22:05 PM"},
                    LocaleCase{"C", "en_US", u"c", u"1/3/23 2:22:05 PM"},
                    LocaleCase{"AmPm", "en_US", u"ampm", u"PM"},
                    LocaleCase{"Era", "en_US", u"g", u"A.D."}),
    ByLabel());

// de_DE shows the date separator taking the place of "/": "yyyy/mm" gives "2023.01", while ":"
// stays a colon.
INSTANTIATE_TEST_SUITE_P(
    German, Locales,
    testing::Values(LocaleCase{"IsoDate", "de_DE", u"yyyy-mm-dd", u"2023-01-03"},
                    LocaleCase{"Separators", "de_DE", u"yyyy/mm hh:nn", u"2023.01 14:22"},
                    LocaleCase{"MonthName", "de_DE", u"mmmm", u"Januar"},
                    LocaleCase{"DayNames", "de_DE", u"dddd ddd", u"Dienstag Di."},
                    LocaleCase{"ShortDate", "de_DE", u"ddddd", u"03.01.23"},
                    LocaleCase{"LongDate", "de_DE", u"dddddd", u"Dienstag, 3. Januar 2023"},
                    LocaleCase{"ShortTime", "de_DE", u"t", u"14:22"},
                    LocaleCase{"LongTime", "de_DE", u"tt", u"14:22:05"},
                    LocaleCase{"C", "de_DE", u"c", u"03.01.23 14:22:05"},
                    LocaleCase{"AmPm", "de_DE", u"ampm", u"PM"}),
    ByLabel());

// Qt's patterns arrive translated: en_US's long time has "nn" minutes and "ampm", and de_DE's
// short date has "/" where the locale writes its date separator ".".
TEST(RegionalSettingsFor, TakesTheLocalesValues)
{
    const RegionalSettings us = RegionalSettingsFor(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(us.dateSeparator, QStringLiteral("/"));
    EXPECT_EQ(us.timeSeparator, QStringLiteral(":"));
    EXPECT_EQ(us.shortDateFormat, QStringLiteral("m/d/yy"));
    EXPECT_EQ(us.longTimeFormat, QStringLiteral("h:nn:ss ampm"));
    EXPECT_EQ(us.longDayNames[0], QStringLiteral("Sunday"));
    EXPECT_EQ(us.shortDayNames[6], QStringLiteral("Sat"));
    EXPECT_EQ(us.longMonthNames[11], QStringLiteral("December"));
    EXPECT_EQ(us.amDesignator, QStringLiteral("AM"));

    const RegionalSettings de = RegionalSettingsFor(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(de.dateSeparator, QStringLiteral("."));
    EXPECT_EQ(de.timeSeparator, QStringLiteral(":"));
    EXPECT_EQ(de.shortDateFormat, QStringLiteral("dd/mm/yy"));
    EXPECT_EQ(de.longDateFormat, QStringLiteral("dddd, d. mmmm yyyy"));
    EXPECT_EQ(de.longTimeFormat, QStringLiteral("hh:nn:ss"));
}

// Under C or POSIX (the default of many machines, scripts and services) the regional values are
// those of English (United States), as for the interface language: "/" is the date separator and
// nests folders, as --help says, where the C locale's own patterns would give a blank.
TEST(RegionalLocaleFor, TakesCAndPosixAsEnglishUnitedStates)
{
    // Both C and POSIX are replaced by en_US, whose separators and names render the case below;
    // another locale passes through unchanged, as de_DE does.
    for (const QLocale& system : {QLocale::c(), QLocale(QStringLiteral("POSIX"))}) {
        const QLocale chosen = RegionalLocaleFor(system);
        EXPECT_EQ(chosen.language(), QLocale::English);
        EXPECT_EQ(chosen.territory(), QLocale::UnitedStates);
        const RegionalSettings regional = RegionalSettingsFor(chosen);
        EXPECT_EQ(regional.dateSeparator, QStringLiteral("/"));
        ExpectRendered(Case{"CLocale", u"yyyy/mm mmmm dddd c", When::Afternoon,
                            u"2023/01 January Tuesday 1/3/23 2:22:05 PM"},
                       regional);
    }
    EXPECT_EQ(RegionalLocaleFor(QLocale(QStringLiteral("de_DE"))).name(), QStringLiteral("de_DE"));
}

struct PatternCase {
    const char* label;
    const char16_t* pattern;
    const char16_t* expected;
};

void PrintTo(const PatternCase& c, std::ostream* os)
{
    *os << c.label << ": \"" << QString::fromUtf16(c.pattern).toStdString() << "\" -> \""
        << QString::fromUtf16(c.expected).toStdString() << '"';
}

class QtPatterns : public testing::TestWithParam<PatternCase> {};

TEST_P(QtPatterns, CarryOver)
{
    const QString pattern = QString::fromUtf16(GetParam().pattern);
    // Converts with "." as the date separator and ":" as the time separator, so only those
    // characters may become "/" and ":" in the result.
    EXPECT_EQ(FormatFromQtPattern(pattern, QStringLiteral("."), QStringLiteral(":")).toStdString(),
              QString::fromUtf16(GetParam().expected).toStdString())
        << "pattern \"" << pattern.toStdString() << "\"";
}

// Qt's M becomes m, m becomes n, H becomes h and every form of AP becomes ampm; a run the target
// would read differently is split by an empty quote pair, as ddddd gives dddd""d, or quoted, as a
// lone y.
INSTANTIATE_TEST_SUITE_P(
    Fields, QtPatterns,
    testing::Values(PatternCase{"Days", u"d dd ddd dddd", u"d dd ddd dddd"},
                    PatternCase{"Months", u"M MM MMM MMMM", u"m mm mmm mmmm"},
                    PatternCase{"Years", u"yy yyyy", u"yy yyyy"},
                    PatternCase{"Hours", u"H HH h hh", u"h hh h hh"},
                    PatternCase{"MinutesSecondsMilliseconds", u"m mm s ss z zzz",
                                u"n nn s ss z zzz"},
                    PatternCase{"AmPm", u"AP ap A a Ap", u"ampm ampm ampm ampm ampm"},
                    PatternCase{"NumericDateTime", u"dd.MM.yyyy HH:mm", u"dd/mm/yyyy hh:nn"},
                    // more of a letter than one field takes, and a lone y, which Qt copies
                    PatternCase{"FiveD", u"ddddd", u"dddd\"\"d"},
                    PatternCase{"LoneY", u"y", u"\"y\""}),
    ByLabel());

// Literal text goes into double quotes, or single quotes when it is a double quote; a slash is
// quoted because it would stand for the date separator, while letters outside the format set, such
// as ч, stay bare.
INSTANTIATE_TEST_SUITE_P(
    Literals, QtPatterns,
    testing::Values(PatternCase{"Punctuation", u"dddd, MMMM d, yyyy", u"dddd, mmmm d, yyyy"},
                    PatternCase{"QuotedWord", u"d 'de' MMMM", u"d\" de \"mmmm"},
                    PatternCase{"DoubledQuote", u"'o''clock' HH", u"\"o'clock \"hh"},
                    PatternCase{"QuotePair", u"HH''mm", u"hh\"'\"nn"},
                    PatternCase{"DoubleQuote", u"HH\"mm", u"hh'\"'nn"},
                    PatternCase{"SlashIsLiteral", u"yyyy/MM", u"yyyy\"/\"mm"},
                    PatternCase{"DotsAsSeparators", u"d. M.", u"d. m/"},
                    PatternCase{"CyrillicLetter", u"H:mm 'ч'.", u"h:nn ч."},
                    PatternCase{"OpenQuote", u"'open", u"\"open\""}),
    ByLabel());

// Qt's time zone letter t has no counterpart here, so it is dropped together with the space and
// parentheses around it; a pattern of t alone converts to an empty format.
INSTANTIATE_TEST_SUITE_P(
    TimeZones, QtPatterns,
    testing::Values(PatternCase{"AtTheEnd", u"h:mm:ss AP t", u"h:nn:ss ampm"},
                    PatternCase{"AtTheStart", u"t HH:mm:ss", u"hh:nn:ss"},
                    PatternCase{"InParentheses", u"H:mm:ss (t)", u"h:nn:ss"},
                    PatternCase{"InParenthesesFirst", u"(t) H:mm", u"h:nn"},
                    PatternCase{"AfterQuotedText", u"H:mm:ss 'ч'. t", u"h:nn:ss ч."},
                    PatternCase{"BeforeDay", u"HH:mm t dd", u"hh:nn dd"},
                    PatternCase{"InParenthesesBeforeDay", u"HH:mm (t) dd", u"hh:nn dd"},
                    PatternCase{"Alone", u"t", u""}),
    ByLabel());

}  // namespace
