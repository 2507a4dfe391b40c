// The Languages folder shipped beside the programs: every language complete, and the map from
// interface languages to files consistent with the folder.

#include "lang/language.h"

#include "case_names.h"
#include "lang/languageids.h"
#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

QString ShippedFolder()
{
    // The shipped folder as found beside the running test executable; ExecutableFolder is joined
    // without a slash, so it must end in one.
    return platform::ExecutableFolder() + u"Languages"_s;
}

// The expected FindLanguageFiles result, in its sorted order. Adding or removing a shipped
// language means editing this list, which also drives every per-file test.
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
    u"INFO:Language Name"_s,
    u"INFO:Locale"_s,
    // The desktop program's texts beyond its first design: runs, undo and the preview.
    u"Splitting: reading the source folder..."_s,
    u"Splitting: %1 of %2 files placed"_s,
    u"%1 of %2"_s,
    u"Stopped: no file placed."_s,
    u"Done: %1 of %2 files placed."_s,
    u"Stopped: %1 of %2 files placed."_s,
    u"Stopped at %1."_s,
    u"1 byte"_s,
    u"%1 bytes"_s,
    u"%1 KB"_s,
    u"%1 MB"_s,
    u"%1 GB"_s,
    u"%1 TB"_s,
    u"%1 PB"_s,
    u"%1 EB"_s,
    u"Directory not found!"_s,
    u"Directory error!"_s,
    u"Preview: reading the source folder..."_s,
    u"Preview: %1 of %2 files planned"_s,
    u"%1 of them without extended attributes that the destination refused."_s,
    u"Preview: 1 file planned."_s,
    u"Preview: %1 files planned."_s,
    u"Reading capture dates: %1 of %2"_s,
    u"stopping after the file at hand"_s,
    u"Preview stopped."_s,
    u"Undoing: %1 of %2 placements"_s,
    u"Undo stopped."_s,
    u"the window closes when the split has ended"_s,
    u"it is still going"_s,
    u"it has already been undone"_s,
    u"it placed no file"_s,
    u"The last split cannot be undone: %1."_s,
    u"Undo the last split?"_s,
    u"copy by size"_s,
    u"copy by amount"_s,
    u"copy by date"_s,
    u"move by size"_s,
    u"move by amount"_s,
    u"move by date"_s,
    u"up to %1 files (interrupted)"_s,
    u"%1 files"_s,
    u"Run %1 has already been undone; nothing to do."_s,
    u"up to 1 file (interrupted)"_s,
    u"Run %1 undone: %2, %3, %4"_s,
    u"1 file moved back"_s,
    u"%1 files moved back"_s,
    u"1 copy deleted"_s,
    u"%1 copies deleted"_s,
    u"1 folder removed"_s,
    u"%1 folders removed"_s,
    u"1 kept where it was"_s,
    u"%1 kept where they were"_s,
    u"... and %1 more"_s,
    u"Preview"_s,
    u"Split"_s,
    u"Close"_s,
    u"The split would stop here: %1"_s,
    u"1 file would be placed before the stop."_s,
    u"%1 files would be placed before the stop."_s,
    u"The files do not fit: they need %1, but only %2 are free on the destination's disk."_s,
    u"%1, %2 in %3 (%4 new, %5 existing); %6"_s,
    u"1 file"_s,
    u"1 folder"_s,
    u"%1 folders"_s,
    u"%1 free on the destination"_s,
    u"the free space on the destination is not known"_s,
    u"%1 by their metadata, %2 by their Takeout data, %3 by their names, %4 by their modification time"_s,
    u"1 shot kept together (%1 files)"_s,
    u"%1 shots kept together (%2 files)"_s,
    u"Keep a Shot's Files Together"_s,
};

TEST(ShippedLanguagesTest, OneFilePerLanguage)
{
    // Guards the key list itself: a key added or dropped without updating 108 fails here.
    EXPECT_EQ(kKeys.size(), 108);
    // The folder must hold exactly these language files, in this order.
    EXPECT_EQ(FindLanguageFiles(ShippedFolder()), kLanguageFiles);
}

class ShippedLanguageFileTest : public testing::TestWithParam<QString> {};

TEST_P(ShippedLanguageFileTest, TranslatesEveryKeyOnce)
{
    const QStringList lines = ReadLanguageFile(ShippedFolder() + u'/' + GetParam());
    for (const QString& key : kKeys) {
        SCOPED_TRACE(key.toStdString());
        // Including the closing brace makes the prefix an exact key match.
        const QString probe = u'{' + key + u'}';
        // Exactly one line per key, so no translation is shadowed by an earlier duplicate under
        // the first-line rule.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const QString& line) { return line.startsWith(probe); }),
                  1);
        // The raw text after the brace. It must be non-empty and free of outer blanks, and carry
        // as many of each placeholder as the key, so %s and %1 to %6 substitutions still find
        // their places.
        const QString translation = LookupEntry(key, lines);
        EXPECT_FALSE(translation.isEmpty());
        EXPECT_EQ(translation, translation.trimmed()) << "stray blanks";
        EXPECT_EQ(translation.count(u"%s"_s), key.count(u"%s"_s));
        for (const QString& placeholder : {u"%1"_s, u"%2"_s, u"%3"_s, u"%4"_s, u"%5"_s, u"%6"_s})
            EXPECT_EQ(translation.count(placeholder), key.count(placeholder))
                << placeholder.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguageFileTest, testing::ValuesIn(kLanguageFiles),
                         [](const testing::TestParamInfo<QString>& file) {
                             // Test names are the file name before its first dot, e.g.
                             // PortugueseBrazil for PortugueseBrazil.lang.txt.
                             return file.param.section(u'.', 0, 0).toStdString();
                         });

// Each file names its language as its readers write it, not as its file is named, and a locale
// that gives the windows its figures and its direction: right to left for Arabic, Hebrew and
// Persian only.
TEST_P(ShippedLanguageFileTest, NamesItsLanguageAndLocale)
{
    const QString language = GetParam().section(u'.', 0, 0);
    const QStringList lines = ReadLanguageFile(ShippedFolder() + u'/' + GetParam());
    // Read from the lines with an empty second argument; it must be non-empty and differ from the
    // file's stem, e.g. German.lang.txt must not call itself German.
    const QString name = LanguageName(lines, {});
    EXPECT_FALSE(name.isEmpty());
    EXPECT_NE(name, language);
    LoadLanguageFrom(platform::ExecutableFolder(), 0, GetParam());
    // An unknown or absent locale entry would leave English, so this proves the file names a
    // locale Qt knows.
    EXPECT_NE(InterfaceLocale().language(), QLocale::English);
    const bool rightToLeft = QStringList{u"Arabic"_s, u"Hebrew"_s, u"Persian"_s}.contains(language);
    EXPECT_EQ(InterfaceLocale().textDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Loading from an empty folder afterwards resets the shared state, so later tests do not
    // inherit this file's locale.
    const QTemporaryDir none;
    LoadLanguageFrom(none.path() + u'/', 0, {});
}

TEST(ShippedLanguagesTest, MapNamesShippedFiles)
{
    // Read with ReadLanguageFile, so the map is split into lines the same way a language file is.
    const QStringList lines = ReadLanguageFile(ShippedFolder() + u"/LanguageCodes.csv"_s);
    QSet<QString> identifiers;
    QSet<QString> named;
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        const QStringList parts = line.split(u',');
        // Exactly one comma per line, since further commas would become part of the file name.
        ASSERT_EQ(parts.size(), 2);
        const QString& id = parts[0];
        bool number = false;
        // A positive 16-bit number without leading zeros, since identifiers are matched as written
        // and 01031 would never match 1031.
        EXPECT_TRUE(id.toUShort(&number) > 0 && number && !id.startsWith(u'0')) << "bad identifier";
        EXPECT_FALSE(identifiers.contains(id)) << "identifier listed twice";
        identifiers.insert(id);
        EXPECT_TRUE(kLanguageFiles.contains(parts[1])) << "no such file";
        named.insert(parts[1]);
    }
    // Every shipped file must be reachable through at least one identifier.
    EXPECT_EQ(named, QSet<QString>(kLanguageFiles.begin(), kLanguageFiles.end()))
        << "a language no identifier picks";
}

struct ShippedPickCase {
    const char* label;
    const char16_t* locale;
    const char16_t* language;  // CurrentLanguage; empty for English
};

void PrintTo(const ShippedPickCase& c, std::ostream* os)
{
    *os << c.label << ": " << QString::fromUtf16(c.locale).toStdString() << " -> \""
        << QString::fromUtf16(c.language).toStdString() << '"';
}

class ShippedPickTest : public testing::TestWithParam<ShippedPickCase> {};

TEST_P(ShippedPickTest, PicksLanguageOfLocale)
{
    const QString locale = QString::fromUtf16(GetParam().locale);
    const QString language = QString::fromUtf16(GetParam().language);
    // Goes through LanguageIdentifierFor, so the locale's spelling, its fallbacks and the shipped
    // map together decide the pick.
    LoadLanguageFrom(platform::ExecutableFolder(), LanguageIdentifierFor(QStringList{locale}), {});
    EXPECT_EQ(CurrentLanguage(), language);
    // Lines are loaded exactly when a language is, so the English cases leave LanguageLines empty.
    EXPECT_EQ(LanguageLines().isEmpty(), language.isEmpty());
}

// Countries without a map entry of their own reach their language's file: de-CH gives German,
// zh-HK and zh-MO give ChineseTraditional, and zh-Hans-SG gives ChineseSimplified. en-GB and C
// load nothing, English being built in.
INSTANTIATE_TEST_SUITE_P(
    Locales, ShippedPickTest,
    testing::Values(ShippedPickCase{"GermanSwitzerland", u"de-CH", u"German"},
                    ShippedPickCase{"FrenchBelgium", u"fr-BE", u"French"},
                    ShippedPickCase{"Turkish", u"tr", u"Turkish"},
                    ShippedPickCase{"AlbanianAlbania", u"sq-AL", u"Albanian"},
                    ShippedPickCase{"ArabicEmirates", u"ar-AE", u"Arabic"},
                    ShippedPickCase{"BulgarianBulgaria", u"bg-BG", u"Bulgarian"},
                    ShippedPickCase{"ChineseSimplifiedSingapore", u"zh-Hans-SG",
                                    u"ChineseSimplified"},
                    ShippedPickCase{"ChineseChina", u"zh-CN", u"ChineseSimplified"},
                    ShippedPickCase{"ChineseTaiwan", u"zh-TW", u"ChineseTraditional"},
                    ShippedPickCase{"ChineseHongKong", u"zh-HK", u"ChineseTraditional"},
                    ShippedPickCase{"ChineseMacao", u"zh-MO", u"ChineseTraditional"},
                    ShippedPickCase{"CzechCzechia", u"cs-CZ", u"Czech"},
                    ShippedPickCase{"DutchBelgium", u"nl-BE", u"Dutch"},
                    ShippedPickCase{"FinnishFinland", u"fi-FI", u"Finnish"},
                    ShippedPickCase{"GreekGreece", u"el-GR", u"Greek"},
                    ShippedPickCase{"HebrewIsrael", u"he-IL", u"Hebrew"},
                    ShippedPickCase{"HungarianHungary", u"hu-HU", u"Hungarian"},
                    ShippedPickCase{"ItalianSwitzerland", u"it-CH", u"Italian"},
                    ShippedPickCase{"JapaneseJapan", u"ja-JP", u"Japanese"},
                    ShippedPickCase{"KoreanKorea", u"ko-KR", u"Korean"},
                    ShippedPickCase{"PersianIran", u"fa-IR", u"Persian"},
                    ShippedPickCase{"PolishPoland", u"pl-PL", u"Polish"},
                    ShippedPickCase{"PortugueseBrazil", u"pt-BR", u"PortugueseBrazil"},
                    ShippedPickCase{"PortuguesePortugal", u"pt-PT", u"PortuguesePortugal"},
                    ShippedPickCase{"RussianMoldova", u"ru-MD", u"Russian"},
                    ShippedPickCase{"SlovenianSlovenia", u"sl-SI", u"Slovenian"},
                    ShippedPickCase{"SpanishSpain", u"es-ES", u"Spanish"},
                    ShippedPickCase{"SpanishLatinAmerica", u"es-419", u"Spanish"},
                    ShippedPickCase{"SwedishFinland", u"sv-FI", u"Swedish"},
                    ShippedPickCase{"UkrainianUkraine", u"uk-UA", u"Ukrainian"},
                    ShippedPickCase{"EnglishBritain", u"en-GB", u""},
                    ShippedPickCase{"C", u"C", u""}),
    ByLabel());

// Sets environment variables for one test and puts the old values back after it.
class Environment {
public:
    explicit Environment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        // Saves each variable's earlier value, or that it was unset, before changing it; a nullptr
        // value unsets the variable.
        for (const auto& [name, value] : values) {
            saved_[name] = qEnvironmentVariableIsSet(name)
                               ? std::optional<QByteArray>(qgetenv(name))
                               : std::nullopt;
            if (value == nullptr)
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    // Restores each saved variable, unsetting those that were unset before.
    ~Environment()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    // Earlier values by variable name; nullopt marks one that was unset.
    std::map<const char*, std::optional<QByteArray>> saved_;
};

// A translation added as data only (its file and one line of LanguageCodes.csv) beside the
// shipped ones is picked for the user's locale.
class AddedTranslationTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QString languages = dir_.path() + u"/Languages"_s;
        ASSERT_TRUE(QDir().mkpath(languages));
        // Copies every shipped file, the map included, so the shipped picks stay in place beside
        // the added one.
        for (const QString& name : QDir(ShippedFolder()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(ShippedFolder() + u'/' + name, languages + u'/' + name));
        QFile danish(languages + u"/Danish.lang.txt"_s);
        ASSERT_TRUE(danish.open(QIODevice::WriteOnly));
        danish.write("{OK}OK\n{Cancel}Annuller\n");
        danish.close();
        QFile map(languages + u"/LanguageCodes.csv"_s);
        // Opened for appending so the shipped map lines are kept; the new line stays separate only
        // if the shipped map ends in a line break.
        ASSERT_TRUE(map.open(QIODevice::Append));
        map.write("1030,Danish.lang.txt\n");
    }

    // Ends in a slash, the form LoadLanguageFrom is given.
    QString ExecutableFolder() const { return dir_.path() + u'/'; }

    QTemporaryDir dir_;
};

TEST_F(AddedTranslationTest, IsPickedUnderItsLocale)
{
    // Only LANG is set, so the environment yields da_DK.UTF-8, whose identifier 1030 is the one
    // the appended map line uses.
    const Environment danish{{"LANGUAGE", nullptr},
                             {"LC_ALL", nullptr},
                             {"LC_MESSAGES", nullptr},
                             {"LANG", "da_DK.UTF-8"}};
    LoadLanguageFrom(ExecutableFolder(), UserInterfaceLanguage(), {});
    EXPECT_EQ(CurrentLanguage(), u"Danish"_s);
    EXPECT_EQ(Translate(u"Cancel"_s), u"Annuller"_s);
}

TEST_F(AddedTranslationTest, IsNotPickedThroughLanguageUnderTheCLocale)
{
    // With LC_ALL set to C the LANGUAGE list is ignored, as in the InterfaceLocaleNames cases, so
    // the result is English and nothing loads.
    const Environment c{
        {"LANGUAGE", "da"}, {"LC_ALL", "C"}, {"LC_MESSAGES", nullptr}, {"LANG", "da_DK"}};
    LoadLanguageFrom(ExecutableFolder(), UserInterfaceLanguage(), {});
    EXPECT_EQ(CurrentLanguage(), QString());
    EXPECT_EQ(Translate(u"Cancel"_s), u"Cancel"_s);

    // Nested inside the first Environment and destroyed before it, so LC_ALL goes back to C before
    // the outer one restores the original values.
    const Environment danish{{"LC_ALL", "de_DE.UTF-8"}};
    LoadLanguageFrom(ExecutableFolder(), UserInterfaceLanguage(), {});
    EXPECT_EQ(CurrentLanguage(), u"Danish"_s);
}

}  // namespace
