/*
 * Tests LanguageIdentifierFor, which turns a locale name in POSIX or BCP 47 spelling into a
 * numeric language identifier whose low ten bits hold the primary language. It also tests
 * InterfaceLocaleNames, which picks the locale names to try from LANGUAGE, LC_ALL, LC_MESSAGES and
 * LANG. Three parameterized suites check single names. The list overload takes the first name that
 * has an identifier, else 1033. One test runs every locale Qt knows through both spellings to
 * check the table's coverage.
 */
#include "lang/languageids.h"

#include "case_names.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

struct LocaleCase {
    const char* label;
    // A UTF-16 literal so the cases can be plain static data; converted with QString::fromUtf16
    // where used.
    const char16_t* name;
    // nullopt when the name has no identifier.
    std::optional<quint16> id;
};

void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << c.label << ": \"" << QString::fromUtf16(c.name).toStdString() << "\" -> ";
    // A case expecting no identifier prints "none".
    if (c.id)
        *os << *c.id;
    else
        *os << "none";
}

class LanguageIdentifierTest : public testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageIdentifierTest, MapsLocaleName)
{
    const LocaleCase& c = GetParam();
    EXPECT_EQ(LanguageIdentifierFor(QString::fromUtf16(c.name)), c.id);
}

// One language gets different identifiers by country that share the low ten bits. German is 1031
// in Germany, 3079 in Austria and 2055 in Switzerland, and 1031 & 0x3FF = 3079 & 0x3FF = 2055 &
// 0x3FF = 7. Serbian among the unshipped cases works the same way by script: 10266 for Cyrillic
// and 9242 for Latin both give 0x1A.
INSTANTIATE_TEST_SUITE_P(
    Regional, LanguageIdentifierTest,
    testing::Values(
        // Both spellings Qt and POSIX use.
        LocaleCase{"GermanGermany", u"de-DE", 1031}, LocaleCase{"GermanAustria", u"de-AT", 3079},
        LocaleCase{"GermanSwitzerlandPosix", u"de_CH", 2055},
        LocaleCase{"FrenchFrance", u"fr-FR", 1036}, LocaleCase{"FrenchCanada", u"fr-CA", 3084},
        LocaleCase{"PortugueseBrazil", u"pt-BR", 1046},
        LocaleCase{"PortuguesePortugal", u"pt-PT", 2070},
        LocaleCase{"ChineseChina", u"zh-CN", 2052}, LocaleCase{"ChineseTaiwan", u"zh-TW", 1028},
        LocaleCase{"ChineseHongKong", u"zh-HK", 3076}, LocaleCase{"SpanishSpain", u"es-ES", 3082},
        LocaleCase{"SpanishMexico", u"es-MX", 2058},
        LocaleCase{"SpanishLatinAmerica", u"es-419", 22538},
        LocaleCase{"EnglishUnitedStates", u"en-US", 1033},
        LocaleCase{"EnglishBritain", u"en-GB", 2057}, LocaleCase{"ArabicEgypt", u"ar-EG", 3073},
        LocaleCase{"SwedishFinland", u"sv-FI", 2077}, LocaleCase{"HebrewIsrael", u"he-IL", 1037},
        LocaleCase{"PersianIran", u"fa-IR", 1065}, LocaleCase{"AlbanianAlbania", u"sq-AL", 1052},
        LocaleCase{"UkrainianUkraine", u"uk-UA", 1058}),
    ByLabel());

// Languages no shipped translation covers: a translation added later is picked for them.
INSTANTIATE_TEST_SUITE_P(
    Unshipped, LanguageIdentifierTest,
    testing::Values(LocaleCase{"DanishDenmark", u"da_DK", 1030}, LocaleCase{"Danish", u"da", 1030},
                    LocaleCase{"NorwegianBokmal", u"nb_NO", 1044},
                    LocaleCase{"NorwegianOldCode", u"no_NO", 1044},
                    LocaleCase{"NorwegianNynorsk", u"nn_NO", 2068},
                    LocaleCase{"Icelandic", u"is_IS", 1039}, LocaleCase{"Catalan", u"ca_ES", 1027},
                    LocaleCase{"Romanian", u"ro_RO", 1048},
                    LocaleCase{"Vietnamese", u"vi_VN", 1066}, LocaleCase{"Thai", u"th_TH", 1054},
                    LocaleCase{"Hindi", u"hi_IN", 1081}, LocaleCase{"Swahili", u"sw_KE", 1089},
                    LocaleCase{"Welsh", u"cy_GB", 1106}, LocaleCase{"Zulu", u"zu_ZA", 1077},
                    // A name without a script takes the one Qt knows for the country.
                    LocaleCase{"SerbianSerbiaCyrillic", u"sr_RS", 10266},
                    LocaleCase{"SerbianLatinModifier", u"sr_RS@latin", 9242},
                    LocaleCase{"SerbianLatinTag", u"sr-Latn-RS", 9242},
                    LocaleCase{"SerbianMontenegro", u"sr_ME", 11290},
                    LocaleCase{"UzbekUzbekistan", u"uz_UZ", 1091},
                    LocaleCase{"MongolianMongolia", u"mn_MN", 1104},
                    LocaleCase{"UzbekCyrillicModifier", u"uz_UZ@cyrillic", 2115},
                    LocaleCase{"BosnianWithoutCountry", u"bs", 5146}),
    ByLabel());

// Decoration is stripped before lookup, so DE_at, de_AT.UTF-8 and de-Latn-AT all give 3079 like
// de-AT. Lower-case c is not the C locale and has no identifier.
INSTANTIATE_TEST_SUITE_P(
    Spellings, LanguageIdentifierTest,
    testing::Values(
        // Code set, modifier and letter case of POSIX names.
        LocaleCase{"CodeSet", u"de_AT.UTF-8", 3079}, LocaleCase{"Modifier", u"de_DE@euro", 1031},
        LocaleCase{"LetterCase", u"DE_at", 3079},
        // A language without a country, or with one without an identifier of its own, takes its
        // primary variant, else the country Qt knows for it.
        LocaleCase{"GermanAlone", u"de", 1031}, LocaleCase{"PortugueseAlone", u"pt", 1046},
        LocaleCase{"SpanishAlone", u"es", 3082}, LocaleCase{"ChineseAlone", u"zh", 2052},
        LocaleCase{"ArabicAlone", u"ar", 1025}, LocaleCase{"SerbianAlone", u"sr", 10266},
        LocaleCase{"GermanBelgium", u"de-BE", 1031}, LocaleCase{"TurkishCyprus", u"tr-CY", 1055},
        LocaleCase{"SpanishEquatorialGuinea", u"es-GQ", 3082},
        // Scripts: the likely forms Qt adds, and Chinese scripts without a country.
        LocaleCase{"ScriptAndCountry", u"de-Latn-AT", 3079},
        LocaleCase{"ChineseSimplified", u"zh-Hans", 2052},
        LocaleCase{"ChineseTraditional", u"zh-Hant", 1028},
        LocaleCase{"ChineseTraditionalHongKong", u"zh-Hant-HK", 3076},
        LocaleCase{"ChineseSimplifiedSingapore", u"zh-Hans-SG", 4100},
        // Extensions are ignored.
        LocaleCase{"UnicodeExtension", u"pt-BR-u-co-trad", 1046},
        LocaleCase{"PrivateUse", u"fr-x-ca", 1036},
        // The C locale is English (United States).
        LocaleCase{"C", u"C", 1033}, LocaleCase{"Posix", u"POSIX", 1033},
        LocaleCase{"CUtf8", u"C.UTF-8", 1033},
        // Languages without an identifier.
        LocaleCase{"Esperanto", u"eo", std::nullopt},
        LocaleCase{"EsperantoWorld", u"eo-001", std::nullopt},
        LocaleCase{"Empty", u"", std::nullopt}, LocaleCase{"LowerC", u"c", std::nullopt}),
    ByLabel());

TEST(LanguageIdentifierListTest, TakesFirstEntryWithAnIdentifier)
{
    // pt-BR already has an identifier, so de is never consulted; in the second list both Esperanto
    // names are skipped and fr gives 1036.
    EXPECT_EQ(LanguageIdentifierFor(QStringList{u"pt-BR"_s, u"de"_s}), 1046);
    EXPECT_EQ(LanguageIdentifierFor(QStringList{u"eo"_s, u"eo-001"_s, u"fr"_s}), 1036);
}

TEST(LanguageIdentifierListTest, FallsBackToEnglishUnitedStates)
{
    // When no name has an identifier, and for the empty list, the result is 1033 rather than none.
    EXPECT_EQ(LanguageIdentifierFor(QStringList{u"eo"_s, u"yi-001"_s}), 1033);
    EXPECT_EQ(LanguageIdentifierFor(QStringList{}), 1033);
}

// Every locale Qt knows is found: its name and its tag give an identifier of its own language
// wherever the language has one.
TEST(LanguageIdentifierTableTest, CoversEveryLocaleQtKnows)
{
    // Counts locales whose language has an identifier, for the coverage check at the end.
    int withIdentifier = 0;
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale& locale : locales) {
        // The C locale is left out here; the Spellings cases cover it.
        if (locale.language() == QLocale::C)
            continue;
        // The bare language code gives the reference: a full name must have an identifier exactly
        // when its language does.
        const std::optional<quint16> language =
            LanguageIdentifierFor(QLocale::languageToCode(locale.language()));
        for (const QString& name : {locale.name(), locale.bcp47Name()}) {
            SCOPED_TRACE(name.toStdString());
            const std::optional<quint16> id = LanguageIdentifierFor(name);
            ASSERT_EQ(id.has_value(), language.has_value());
            if (id) {
                // The primary language, in the low ten bits, is the language's own.
                EXPECT_EQ(*id & 0x3FF, *language & 0x3FF);
            }
        }
        withIdentifier += language.has_value();
    }
    // Qt knows some 550 locales; the published list gives identifiers for the languages of more
    // than half of them.
    EXPECT_GT(withIdentifier, int(locales.size()) / 2);
}

struct EnvironmentCase {
    const char* label;
    // The four variables in the order gettext consults them; passed on as QStrings, so an empty
    // value and an unset one look the same.
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    QStringList names;
};

void PrintTo(const EnvironmentCase& c, std::ostream* os)
{
    *os << c.label << ": LANGUAGE=" << c.language << " LC_ALL=" << c.lcAll
        << " LC_MESSAGES=" << c.lcMessages << " LANG=" << c.lang;
}

class InterfaceLocaleNamesTest : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(InterfaceLocaleNamesTest, ReadsTheEnvironmentAsGettextDoes)
{
    const EnvironmentCase& c = GetParam();
    // The variables are passed in, not read from the process environment, so the cases need no
    // setup.
    EXPECT_EQ(InterfaceLocaleNames(QString::fromUtf8(c.language), QString::fromUtf8(c.lcAll),
                                   QString::fromUtf8(c.lcMessages), QString::fromUtf8(c.lang)),
              c.names);
}

// The first non-empty of LC_ALL, LC_MESSAGES and LANG is the locale. LANGUAGE, a colon-separated
// list whose empty items are dropped, replaces it. That holds unless the locale is C or POSIX or
// none is set, and then the result is just C. C.UTF-8 does not count as C here.
INSTANTIATE_TEST_SUITE_P(
    Variables, InterfaceLocaleNamesTest,
    testing::Values(
        EnvironmentCase{"Lang", "", "", "", "da_DK.UTF-8", {u"da_DK.UTF-8"_s}},
        EnvironmentCase{"MessagesBeforeLang", "", "", "de_DE", "da_DK", {u"de_DE"_s}},
        EnvironmentCase{"AllBeforeMessages", "", "fr_FR", "de_DE", "da_DK", {u"fr_FR"_s}},
        EnvironmentCase{
            "LanguageList", "pt_BR:de::fr", "", "", "da_DK", {u"pt_BR"_s, u"de"_s, u"fr"_s}},
        EnvironmentCase{"LanguageIgnoredUnderC", "de", "C", "", "da_DK", {u"C"_s}},
        EnvironmentCase{"LanguageIgnoredUnderPosix", "de", "", "", "POSIX", {u"C"_s}},
        EnvironmentCase{"LanguageIgnoredWithoutLocale", "de", "", "", "", {u"C"_s}},
        EnvironmentCase{"LanguageCountsUnderCUtf8", "de", "", "", "C.UTF-8", {u"de"_s}}),
    ByLabel());

}  // namespace
