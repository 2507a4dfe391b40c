#include "split/dateformat.h"
#include "split/regional.h"

#include <gtest/gtest.h>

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
    return {};
}

// Regional values unlike any real locale's, so that each one shows where it lands: the
// separators differ from the "/" and ":" that stand for them.
template <size_t N>
std::array<QString, N> Words(QStringView text)
{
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
    r.dateSeparator = QStringLiteral("-");
    r.timeSeparator = QStringLiteral(".");
    r.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    r.longDateFormat = QStringLiteral("dddd d mmmm yyyy");
    r.shortTimeFormat = QStringLiteral("hh:nn");
    r.longTimeFormat = QStringLiteral("hh:nn:ss");
    r.amDesignator = QStringLiteral("vm");
    r.pmDesignator = QStringLiteral("nm");
    r.eraName = QStringLiteral("A.D.");
    return r;
}

struct Case {
    const char16_t* format;
    When when;
    const char16_t* expected;
};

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

INSTANTIATE_TEST_SUITE_P(
    Year, FixedRegional,
    testing::Values(Case{u"y", When::Afternoon, u"23"}, Case{u"yy", When::Afternoon, u"23"},
                    Case{u"y", When::Morning, u"05"}, Case{u"yyy", When::Afternoon, u"2023"},
                    Case{u"yyyy", When::Afternoon, u"2023"},
                    Case{u"yyyyy", When::Afternoon, u"2023"}, Case{u"yyyy", When::Old, u"0812"},
                    Case{u"yy", When::Old, u"12"}));

INSTANTIATE_TEST_SUITE_P(Month, FixedRegional,
                         testing::Values(Case{u"m", When::Afternoon, u"1"},
                                         Case{u"mm", When::Afternoon, u"01"},
                                         Case{u"m", When::Morning, u"11"},
                                         Case{u"mmm", When::Afternoon, u"Jan"},
                                         Case{u"mmmm", When::Morning, u"November"},
                                         Case{u"mmmmm", When::Afternoon, u"January"}));

INSTANTIATE_TEST_SUITE_P(
    Day, FixedRegional,
    testing::Values(Case{u"d", When::Afternoon, u"3"}, Case{u"dd", When::Afternoon, u"03"},
                    Case{u"d", When::Morning, u"9"}, Case{u"ddd", When::Afternoon, u"Tue"},
                    Case{u"dddd", When::Morning, u"Wednesday"},
                    Case{u"ddd", When::Midnight, u"Sun"}, Case{u"dddd", When::Midnight, u"Sunday"},
                    Case{u"dddd", When::Old, u"Friday"}));

INSTANTIATE_TEST_SUITE_P(
    Era, FixedRegional,
    testing::Values(Case{u"e", When::Afternoon, u"23"}, Case{u"e", When::Morning, u"5"},
                    Case{u"ee", When::Morning, u"05"}, Case{u"eee", When::Morning, u"2005"},
                    Case{u"eeee", When::Old, u"812"}, Case{u"g", When::Afternoon, u"A.D."},
                    Case{u"ggg", When::Afternoon, u"A.D."}));

INSTANTIATE_TEST_SUITE_P(
    Clock, FixedRegional,
    testing::Values(Case{u"h", When::Morning, u"9"}, Case{u"hh", When::Morning, u"09"},
                    Case{u"hhh", When::Morning, u"09"}, Case{u"h", When::Afternoon, u"14"},
                    Case{u"h", When::Midnight, u"0"}, Case{u"hh", When::Midnight, u"00"},
                    Case{u"n", When::Morning, u"5"}, Case{u"nn", When::Morning, u"05"},
                    Case{u"nnn", When::Morning, u"05"}, Case{u"s", When::Morning, u"4"},
                    Case{u"ss", When::Morning, u"04"}, Case{u"sss", When::Morning, u"04"},
                    Case{u"z", When::Afternoon, u"7"}, Case{u"zz", When::Afternoon, u"07"},
                    Case{u"zzz", When::Afternoon, u"007"}, Case{u"zzzz", When::Afternoon, u"007"},
                    Case{u"z", When::Morning, u"45"}, Case{u"zzz", When::Late, u"999"}));

INSTANTIATE_TEST_SUITE_P(LetterCaseAndRuns, FixedRegional,
                         testing::Values(Case{u"yyyy-mm-dd", When::Afternoon, u"2023-01-03"},
                                         Case{u"YYYY-MM-DD", When::Afternoon, u"2023-01-03"},
                                         Case{u"HH:NN:SS", When::Afternoon, u"14.22.05"},
                                         // a run is one character in one case
                                         Case{u"yY", When::Afternoon, u"2323"},
                                         Case{u"mM", When::Afternoon, u"11"},
                                         Case{u"Dddd", When::Afternoon, u"3Tue"}));

INSTANTIATE_TEST_SUITE_P(MinutesAfterHour, FixedRegional,
                         testing::Values(Case{u"h:mm", When::Morning, u"9.05"},
                                         Case{u"h:m", When::Morning, u"9.5"},
                                         Case{u"hhmm", When::Afternoon, u"1422"},
                                         Case{u"hh:mmmm", When::Afternoon, u"14.22"},
                                         Case{u"H:MM", When::Afternoon, u"14.22"},
                                         Case{u"h'-'mm", When::Afternoon, u"14-22"},
                                         // a letter between, quoted or not, leaves m the month
                                         Case{u"h x mm", When::Afternoon, u"14 x 01"},
                                         Case{u"h'x'mm", When::Afternoon, u"14x01"},
                                         Case{u"h d mm", When::Afternoon, u"14 3 01"},
                                         Case{u"mm h", When::Afternoon, u"01 14"},
                                         Case{u"h:mm:mm", When::Afternoon, u"14.22.01"}));

INSTANTIATE_TEST_SUITE_P(TwelveHour, FixedRegional,
                         testing::Values(Case{u"h:nn am/pm", When::Afternoon, u"2.22 pm"},
                                         Case{u"h:nn am/pm", When::Morning, u"9.05 am"},
                                         Case{u"h nn a/p", When::Afternoon, u"2 22 p"},
                                         Case{u"hh:nn ampm", When::Noon, u"12.00 nm"},
                                         Case{u"h ampm", When::Midnight, u"12 vm"},
                                         Case{u"h am/pm", When::Midnight, u"12 am"},
                                         Case{u"hh am/pm", When::Late, u"11 pm"},
                                         // the scan skips quoted text, also a quoted a
                                         Case{u"hh 'a' AMPM", When::Afternoon, u"02 a nm"},
                                         Case{u"h \"x\" a/p", When::Afternoon, u"2 x p"},
                                         Case{u"h 'am/pm'", When::Afternoon, u"14 am/pm"},
                                         // only the first a met counts, and only before the next h
                                         Case{u"hh a AMPM", When::Afternoon, u"14 a nm"},
                                         Case{u"h aaa am/pm", When::Afternoon, u"14 Tue pm"},
                                         Case{u"h h am/pm", When::Afternoon, u"14 2 pm"},
                                         Case{u"h a h am/pm", When::Afternoon, u"14 a 2 pm"},
                                         // once in force it stays to the end
                                         Case{u"am/pm h", When::Afternoon, u"pm 2"},
                                         Case{u"h am/pm h", When::Afternoon, u"2 pm 2"}));

INSTANTIATE_TEST_SUITE_P(
    AmPm, FixedRegional,
    testing::Values(Case{u"am/pm", When::Morning, u"am"}, Case{u"AM/PM", When::Afternoon, u"PM"},
                    Case{u"Am/pM", When::Morning, u"Am"}, Case{u"Am/pM", When::Afternoon, u"pM"},
                    Case{u"a/p", When::Morning, u"a"}, Case{u"A/P", When::Noon, u"P"},
                    Case{u"ampm", When::Morning, u"vm"}, Case{u"AMPM", When::Afternoon, u"nm"},
                    Case{u"aaa", When::Afternoon, u"Tue"},
                    Case{u"AAAA", When::Afternoon, u"Tuesday"}, Case{u"a", When::Afternoon, u"a"},
                    Case{u"aa", When::Afternoon, u"aa"}, Case{u"aaaaa", When::Afternoon, u"aaaaa"},
                    Case{u"aA", When::Afternoon, u"aA"}));

INSTANTIATE_TEST_SUITE_P(Quoting, FixedRegional,
                         testing::Values(Case{u"'yyyy'", When::Afternoon, u"yyyy"},
                                         Case{u"\"mm\"-dd", When::Afternoon, u"mm-03"},
                                         Case{u"\"a'b\"", When::Afternoon, u"a'b"},
                                         Case{u"'say \"hi\"'", When::Afternoon, u"say \"hi\""},
                                         Case{u"'it''s'", When::Afternoon, u"its"},
                                         // an open quote runs to the end, separators and all
                                         Case{u"yyyy 'mm", When::Afternoon, u"2023 mm"},
                                         Case{u"dd\"/yy:", When::Afternoon, u"03/yy:"}));

INSTANTIATE_TEST_SUITE_P(OtherCharacters, FixedRegional,
                         testing::Values(Case{u"yyyy\\mm", When::Afternoon, u"2023\\01"},
                                         Case{u"yyyy/mm/dd", When::Afternoon, u"2023-01-03"},
                                         Case{u"hh:nn", When::Afternoon, u"14.22"},
                                         Case{u"bfijkloqruvwx BFIJKLOQRUVWX", When::Afternoon,
                                              u"bfijkloqruvwx BFIJKLOQRUVWX"},
                                         Case{u"# 1_2+é", When::Afternoon, u"# 1_2+é"}));

INSTANTIATE_TEST_SUITE_P(
    RegionalFormats, FixedRegional,
    testing::Values(Case{u"ddddd", When::Afternoon, u"03-01-2023"},
                    Case{u"dddddd", When::Afternoon, u"Tuesday 3 January 2023"},
                    Case{u"ddddddd", When::Afternoon, u"Tuesday 3 January 2023"},
                    Case{u"t", When::Afternoon, u"14.22"},
                    Case{u"tt", When::Afternoon, u"14.22.05"},
                    Case{u"ttt", When::Afternoon, u"14.22.05"},
                    Case{u"c", When::Afternoon, u"03-01-2023 14.22.05"},
                    Case{u"c", When::Midnight, u"01-01-2023"},
                    Case{u"c", When::AfterMidnight, u"03-01-2023 00.00.00"},
                    Case{u"cc", When::Midnight, u"01-01-2023"},
                    Case{u"[c]", When::Midnight, u"[01-01-2023]"},
                    Case{u"[c]", When::Afternoon, u"[03-01-2023 14.22.05]"},
                    Case{u"", When::Afternoon, u"03-01-2023 14.22.05"},
                    Case{u"", When::Midnight, u"01-01-2023"},
                    // a regional format keeps its own 12-hour state
                    Case{u"t am/pm", When::Afternoon, u"14.22 pm"}));

// Regional formats that refer to regional formats: those references give nothing.
class NestedRegional : public testing::TestWithParam<Case> {};

TEST_P(NestedRegional, StopsAtTheSecondLevel)
{
    RegionalSettings r = Fixed();
    r.shortDateFormat = QStringLiteral("dd t");
    r.longDateFormat.clear();
    r.shortTimeFormat = QStringLiteral("hh");
    r.longTimeFormat = QStringLiteral("c|tt|ddddd");
    ExpectRendered(GetParam(), r);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, NestedRegional,
    testing::Values(Case{u"ddddd", When::Afternoon, u"03 "}, Case{u"dddddd", When::Afternoon, u""},
                    Case{u"t", When::Afternoon, u"14"}, Case{u"tt", When::Afternoon, u"||"},
                    Case{u"c", When::Afternoon, u"03  ||"}, Case{u"c", When::Midnight, u"01 "},
                    Case{u"", When::Afternoon, u"03  ||"}));

class EmptySeparators : public testing::TestWithParam<Case> {};

TEST_P(EmptySeparators, GiveNothing)
{
    RegionalSettings r = Fixed();
    r.dateSeparator.clear();
    r.timeSeparator.clear();
    ExpectRendered(GetParam(), r);
}

INSTANTIATE_TEST_SUITE_P(Formats, EmptySeparators,
                         testing::Values(Case{u"yyyy/mm/dd", When::Afternoon, u"20230103"},
                                         Case{u"hh:nn", When::Afternoon, u"1422"},
                                         Case{u"'/':", When::Afternoon, u"/"}));

TEST(DateFolderFormatter, RendersManyTimesAlike)
{
    const DateFolderFormatter formatter(QStringLiteral("c [am/pm] mmmm"), Fixed());
    EXPECT_EQ(formatter.Render(TimeOf(When::Midnight)), QStringLiteral("01-01-2023 [am] January"));
    EXPECT_EQ(formatter.Render(TimeOf(When::Afternoon)),
              QStringLiteral("03-01-2023 14.22.05 [pm] January"));
    EXPECT_EQ(formatter.Render(TimeOf(When::Midnight)), QStringLiteral("01-01-2023 [am] January"));
}

TEST(DateFolderFormatter, InvalidTimeRendersAsTheZeroTime)
{
    EXPECT_EQ(DateFolderFormatter(QStringLiteral("yyyy-mm-dd dddd hh:nn"), Fixed()).Render({}),
              QStringLiteral("1899-12-30 Saturday 00.00"));
}

struct LocaleCase {
    const char* locale;
    const char16_t* format;
    const char16_t* expected;
};

class Locales : public testing::TestWithParam<LocaleCase> {};

TEST_P(Locales, RenderTheAfternoon)
{
    const LocaleCase& c = GetParam();
    const RegionalSettings regional = RegionalSettingsFor(QLocale(QString::fromLatin1(c.locale)));
    ExpectRendered(Case{c.format, When::Afternoon, c.expected}, regional);
}

INSTANTIATE_TEST_SUITE_P(
    EnglishUS, Locales,
    testing::Values(LocaleCase{"en_US", u"yyyy-mm-dd", u"2023-01-03"},
                    LocaleCase{"en_US", u"yyyy/mm hh:nn", u"2023/01 14:22"},
                    LocaleCase{"en_US", u"mmmm mmm", u"January Jan"},
                    LocaleCase{"en_US", u"dddd ddd", u"Tuesday Tue"},
                    LocaleCase{"en_US", u"ddddd", u"1/3/23"},
                    LocaleCase{"en_US", u"dddddd", u"Tuesday, January 3, 2023"},
                    LocaleCase{"en_US", u"t", u"2:22 PM"},
                    LocaleCase{"en_US", u"tt", u"2:22:05 PM"},
                    LocaleCase{"en_US", u"c", u"1/3/23 2:22:05 PM"},
                    LocaleCase{"en_US", u"ampm", u"PM"}, LocaleCase{"en_US", u"g", u"A.D."}));

INSTANTIATE_TEST_SUITE_P(
    German, Locales,
    testing::Values(LocaleCase{"de_DE", u"yyyy-mm-dd", u"2023-01-03"},
                    LocaleCase{"de_DE", u"yyyy/mm hh:nn", u"2023.01 14:22"},
                    LocaleCase{"de_DE", u"mmmm", u"Januar"},
                    LocaleCase{"de_DE", u"dddd ddd", u"Dienstag Di."},
                    LocaleCase{"de_DE", u"ddddd", u"03.01.23"},
                    LocaleCase{"de_DE", u"dddddd", u"Dienstag, 3. Januar 2023"},
                    LocaleCase{"de_DE", u"t", u"14:22"}, LocaleCase{"de_DE", u"tt", u"14:22:05"},
                    LocaleCase{"de_DE", u"c", u"03.01.23 14:22:05"},
                    LocaleCase{"de_DE", u"ampm", u"PM"}));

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
    for (const QLocale& system : {QLocale::c(), QLocale(QStringLiteral("POSIX"))}) {
        const QLocale chosen = RegionalLocaleFor(system);
        EXPECT_EQ(chosen.language(), QLocale::English);
        EXPECT_EQ(chosen.territory(), QLocale::UnitedStates);
        const RegionalSettings regional = RegionalSettingsFor(chosen);
        EXPECT_EQ(regional.dateSeparator, QStringLiteral("/"));
        ExpectRendered(Case{u"yyyy/mm mmmm dddd c", When::Afternoon,
                            u"2023/01 January Tuesday 1/3/23 2:22:05 PM"},
                       regional);
    }
    EXPECT_EQ(RegionalLocaleFor(QLocale(QStringLiteral("de_DE"))).name(), QStringLiteral("de_DE"));
}

struct PatternCase {
    const char16_t* pattern;
    const char16_t* expected;
};

class QtPatterns : public testing::TestWithParam<PatternCase> {};

TEST_P(QtPatterns, CarryOver)
{
    const QString pattern = QString::fromUtf16(GetParam().pattern);
    EXPECT_EQ(FormatFromQtPattern(pattern, QStringLiteral("."), QStringLiteral(":")).toStdString(),
              QString::fromUtf16(GetParam().expected).toStdString())
        << "pattern \"" << pattern.toStdString() << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, QtPatterns,
    testing::Values(PatternCase{u"d dd ddd dddd", u"d dd ddd dddd"},
                    PatternCase{u"M MM MMM MMMM", u"m mm mmm mmmm"},
                    PatternCase{u"yy yyyy", u"yy yyyy"}, PatternCase{u"H HH h hh", u"h hh h hh"},
                    PatternCase{u"m mm s ss z zzz", u"n nn s ss z zzz"},
                    PatternCase{u"AP ap A a Ap", u"ampm ampm ampm ampm ampm"},
                    PatternCase{u"dd.MM.yyyy HH:mm", u"dd/mm/yyyy hh:nn"},
                    // more of a letter than one field takes, and a lone y, which Qt copies
                    PatternCase{u"ddddd", u"dddd\"\"d"}, PatternCase{u"y", u"\"y\""}));

INSTANTIATE_TEST_SUITE_P(
    Literals, QtPatterns,
    testing::Values(PatternCase{u"dddd, MMMM d, yyyy", u"dddd, mmmm d, yyyy"},
                    PatternCase{u"d 'de' MMMM", u"d\" de \"mmmm"},
                    PatternCase{u"'o''clock' HH", u"\"o'clock \"hh"},
                    PatternCase{u"HH''mm", u"hh\"'\"nn"}, PatternCase{u"HH\"mm", u"hh'\"'nn"},
                    PatternCase{u"yyyy/MM", u"yyyy\"/\"mm"}, PatternCase{u"d. M.", u"d. m/"},
                    PatternCase{u"H:mm 'ч'.", u"h:nn ч."}, PatternCase{u"'open", u"\"open\""}));

INSTANTIATE_TEST_SUITE_P(TimeZones, QtPatterns,
                         testing::Values(PatternCase{u"h:mm:ss AP t", u"h:nn:ss ampm"},
                                         PatternCase{u"t HH:mm:ss", u"hh:nn:ss"},
                                         PatternCase{u"H:mm:ss (t)", u"h:nn:ss"},
                                         PatternCase{u"(t) H:mm", u"h:nn"},
                                         PatternCase{u"H:mm:ss 'ч'. t", u"h:nn:ss ч."},
                                         PatternCase{u"HH:mm t dd", u"hh:nn dd"},
                                         PatternCase{u"HH:mm (t) dd", u"hh:nn dd"},
                                         PatternCase{u"t", u""}));

}  // namespace
