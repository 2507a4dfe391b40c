#include "lang/languageids.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct LocaleCase {
    const char16_t* name;
    std::optional<quint16> id;
};

class LanguageIdentifierTest : public testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageIdentifierTest, MapsLocaleName)
{
    const LocaleCase& c = GetParam();
    EXPECT_EQ(LanguageIdentifierFor(QString::fromUtf16(c.name)), c.id);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LanguageIdentifierTest,
    testing::Values(
        // Regional variants, in both spellings Qt and POSIX use.
        LocaleCase{u"de-DE", 1031}, LocaleCase{u"de-AT", 3079}, LocaleCase{u"de_CH", 2055},
        LocaleCase{u"fr-FR", 1036}, LocaleCase{u"fr-CA", 3084}, LocaleCase{u"pt-BR", 1046},
        LocaleCase{u"pt-PT", 2070}, LocaleCase{u"zh-CN", 2052}, LocaleCase{u"zh-TW", 1028},
        LocaleCase{u"zh-HK", 3076}, LocaleCase{u"es-ES", 3082}, LocaleCase{u"es-MX", 2058},
        LocaleCase{u"es-419", 22538}, LocaleCase{u"en-US", 1033}, LocaleCase{u"en-GB", 2057},
        LocaleCase{u"ar-EG", 3073}, LocaleCase{u"sv-FI", 2077}, LocaleCase{u"he-IL", 1037},
        LocaleCase{u"fa-IR", 1065}, LocaleCase{u"sq-AL", 1052}, LocaleCase{u"uk-UA", 1058},
        // Code set, modifier and letter case of POSIX names.
        LocaleCase{u"de_AT.UTF-8", 3079}, LocaleCase{u"de_DE@euro", 1031},
        LocaleCase{u"DE_at", 3079},
        // A language without a country, or with one the table does not know, takes its primary
        // variant.
        LocaleCase{u"de", 1031}, LocaleCase{u"pt", 1046}, LocaleCase{u"es", 3082},
        LocaleCase{u"zh", 2052}, LocaleCase{u"ar", 1025}, LocaleCase{u"de-BE", 1031},
        LocaleCase{u"tr-CY", 1055},
        // Scripts: the likely forms Qt adds, and Chinese scripts without a country.
        LocaleCase{u"de-Latn-AT", 3079}, LocaleCase{u"zh-Hans", 2052}, LocaleCase{u"zh-Hant", 1028},
        LocaleCase{u"zh-Hant-HK", 3076}, LocaleCase{u"zh-Hans-SG", 4100},
        // Extensions are ignored.
        LocaleCase{u"pt-BR-u-co-trad", 1046}, LocaleCase{u"fr-x-ca", 1036},
        // The C locale is English (United States).
        LocaleCase{u"C", 1033}, LocaleCase{u"POSIX", 1033}, LocaleCase{u"C.UTF-8", 1033},
        // Languages the table does not know.
        LocaleCase{u"eo", std::nullopt}, LocaleCase{u"eo-001", std::nullopt},
        LocaleCase{u"sr-RS", std::nullopt}, LocaleCase{u"", std::nullopt},
        LocaleCase{u"c", std::nullopt}));

TEST(LanguageIdentifierListTest, TakesFirstEntryWithAnIdentifier)
{
    EXPECT_EQ(LanguageIdentifierFor(QStringList{u"pt-BR"_s, u"de"_s}), 1046);
    EXPECT_EQ(LanguageIdentifierFor(QStringList{u"eo"_s, u"eo-001"_s, u"fr"_s}), 1036);
}

TEST(LanguageIdentifierListTest, FallsBackToEnglishUnitedStates)
{
    EXPECT_EQ(LanguageIdentifierFor(QStringList{u"eo"_s, u"sr-RS"_s}), 1033);
    EXPECT_EQ(LanguageIdentifierFor(QStringList{}), 1033);
}

}  // namespace
