// The Languages folder shipped beside the programs: every language complete, and the map from
// interface languages to files consistent with the folder.

#include "lang/language.h"

#include "lang/languageids.h"
#include "platform/process.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString ShippedFolder()
{
    return platform::ExecutableFolder() + u"Languages"_s;
}

const QStringList kLanguageFiles{
    u"Albanian.lang.txt"_s,
    u"Arabic.lang.txt"_s,
    u"Bulgarian.lang.txt"_s,
    u"ChineseSimplified.lang.txt"_s,
    u"ChineseTraditional.lang.txt"_s,
    u"Czech.lang.txt"_s,
    u"Dutch.lang.txt"_s,
    u"Finnish.lang.txt"_s,
    u"French.lang.txt"_s,
    u"German.lang.txt"_s,
    u"Greek.lang.txt"_s,
    u"Hebrew.lang.txt"_s,
    u"Hungarian.lang.txt"_s,
    u"Italian.lang.txt"_s,
    u"Japanese.lang.txt"_s,
    u"Korean.lang.txt"_s,
    u"Persian.lang.txt"_s,
    u"Polish.lang.txt"_s,
    u"PortugueseBrazil.lang.txt"_s,
    u"PortuguesePortugal.lang.txt"_s,
    u"Russian.lang.txt"_s,
    u"Slovenian.lang.txt"_s,
    u"Spanish.lang.txt"_s,
    u"Swedish.lang.txt"_s,
    u"Turkish.lang.txt"_s,
    u"Ukrainian.lang.txt"_s,
};

// Every key the program passes to Translate, and the translators' entry.
const QStringList kKeys{
    u"WARNING"_s,
    u"Language"_s,
    u"User Interface Language:"_s,
    u"Translated by:"_s,
    u"OK"_s,
    u"Cancel"_s,
    u"Contribute to Translation"_s,
    u"Restart Application?"_s,
    u"Confirmation"_s,
    u"Yes"_s,
    u"No"_s,
    u"IMPORTANT"_s,
    u"UPDATE AVAILABLE"_s,
    u"Click to download"_s,
    u"feedback"_s,
    u"We would really appreciate your feedback."_s,
    u"What did you like or dislike?"_s,
    u"Include my e-mail:"_s,
    u"Send"_s,
    u"I like it!"_s,
    u"I dislike it!"_s,
    u"Failure"_s,
    u"Invalid e-mail address!"_s,
    u"Success"_s,
    u"Your feedback is received."_s,
    u"Thank you!"_s,
    u"Something went wrong. Your feedback could not be delivered."_s,
    u"Please try again later."_s,
    u"About %s"_s,
    u"Info"_s,
    u"Acknowledgements..."_s,
    u"How to uninstall..."_s,
    u"License..."_s,
    u"License"_s,
    u"File not found!"_s,
    u"INFO:Translated By"_s,
};

TEST(ShippedLanguagesTest, OneFilePerLanguage)
{
    EXPECT_EQ(kKeys.size(), 36);
    EXPECT_EQ(FindLanguageFiles(ShippedFolder()), kLanguageFiles);
}

class ShippedLanguageFileTest : public testing::TestWithParam<QString> {};

TEST_P(ShippedLanguageFileTest, TranslatesEveryKeyOnce)
{
    const QStringList lines = ReadLanguageFile(ShippedFolder() + u'/' + GetParam());
    for (const QString& key : kKeys) {
        SCOPED_TRACE(key.toStdString());
        const QString probe = u'{' + key + u'}';
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const QString& line) { return line.startsWith(probe); }),
                  1);
        const QString translation = LookupEntry(key, lines);
        EXPECT_FALSE(translation.isEmpty());
        EXPECT_EQ(translation, translation.trimmed()) << "stray blanks";
        EXPECT_EQ(translation.count(u"%s"_s), key.count(u"%s"_s));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguageFileTest, testing::ValuesIn(kLanguageFiles),
                         [](const testing::TestParamInfo<QString>& file) {
                             return file.param.section(u'.', 0, 0).toStdString();
                         });

TEST(ShippedLanguagesTest, MapNamesShippedFiles)
{
    const QStringList lines = ReadLanguageFile(ShippedFolder() + u"/LanguageCodes.csv"_s);
    QSet<QString> identifiers;
    QSet<QString> named;
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        const QStringList parts = line.split(u',');
        ASSERT_EQ(parts.size(), 2);
        const QString& id = parts[0];
        bool number = false;
        EXPECT_TRUE(id.toUShort(&number) > 0 && number && !id.startsWith(u'0')) << "bad identifier";
        EXPECT_FALSE(identifiers.contains(id)) << "identifier listed twice";
        identifiers.insert(id);
        EXPECT_TRUE(kLanguageFiles.contains(parts[1])) << "no such file";
        named.insert(parts[1]);
    }
    EXPECT_EQ(named, QSet<QString>(kLanguageFiles.begin(), kLanguageFiles.end()))
        << "a language no identifier picks";
}

struct ShippedPickCase {
    const char16_t* locale;
    const char16_t* language;  // CurrentLanguage; empty for English
};

class ShippedPickTest : public testing::TestWithParam<ShippedPickCase> {};

TEST_P(ShippedPickTest, PicksLanguageOfLocale)
{
    const QString locale = QString::fromUtf16(GetParam().locale);
    const QString language = QString::fromUtf16(GetParam().language);
    LoadLanguageFrom(platform::ExecutableFolder(), LanguageIdentifierFor(QStringList{locale}), {});
    EXPECT_EQ(CurrentLanguage(), language);
    EXPECT_EQ(LanguageLines().isEmpty(), language.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ShippedPickTest,
    testing::Values(ShippedPickCase{u"de-CH", u"German"}, ShippedPickCase{u"fr-BE", u"French"},
                    ShippedPickCase{u"tr", u"Turkish"}, ShippedPickCase{u"sq-AL", u"Albanian"},
                    ShippedPickCase{u"ar-AE", u"Arabic"}, ShippedPickCase{u"bg-BG", u"Bulgarian"},
                    ShippedPickCase{u"zh-Hans-SG", u"ChineseSimplified"},
                    ShippedPickCase{u"zh-CN", u"ChineseSimplified"},
                    ShippedPickCase{u"zh-TW", u"ChineseTraditional"},
                    ShippedPickCase{u"zh-HK", u"ChineseTraditional"},
                    ShippedPickCase{u"zh-MO", u"ChineseTraditional"},
                    ShippedPickCase{u"cs-CZ", u"Czech"}, ShippedPickCase{u"nl-BE", u"Dutch"},
                    ShippedPickCase{u"fi-FI", u"Finnish"}, ShippedPickCase{u"el-GR", u"Greek"},
                    ShippedPickCase{u"he-IL", u"Hebrew"}, ShippedPickCase{u"hu-HU", u"Hungarian"},
                    ShippedPickCase{u"it-CH", u"Italian"}, ShippedPickCase{u"ja-JP", u"Japanese"},
                    ShippedPickCase{u"ko-KR", u"Korean"}, ShippedPickCase{u"fa-IR", u"Persian"},
                    ShippedPickCase{u"pl-PL", u"Polish"},
                    ShippedPickCase{u"pt-BR", u"PortugueseBrazil"},
                    ShippedPickCase{u"pt-PT", u"PortuguesePortugal"},
                    ShippedPickCase{u"ru-MD", u"Russian"}, ShippedPickCase{u"sl-SI", u"Slovenian"},
                    ShippedPickCase{u"es-ES", u"Spanish"}, ShippedPickCase{u"es-419", u"Spanish"},
                    ShippedPickCase{u"sv-FI", u"Swedish"}, ShippedPickCase{u"uk-UA", u"Ukrainian"},
                    ShippedPickCase{u"en-GB", u""}, ShippedPickCase{u"C", u""}));

}  // namespace
