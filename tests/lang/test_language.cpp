/*
 * Checks the language module against files written into temporary folders: ReadLanguageFile splits
 * raw bytes into lines, Translate and LookupEntry find keys in those lines, FindLanguageFiles
 * lists candidate files, and LoadLanguageFrom picks, loads and publishes a language. Most tests
 * build a LanguageFolder, write fixture bytes into its Languages subfolder and call
 * LoadLanguageFrom. They then read the result back through global accessors such as
 * CurrentLanguage, CurrentLanguageFile, LanguageLines and InterfaceLocale. Because that state is
 * shared, each test that reads it loads first. Parameterized suites pair a label with input and
 * expected outcome, and the PrintTo overloads make a failure name its case.
 */
#include "lang/language.h"

#include "case_names.h"
#include "core/error.h"
#include "core/text.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A file name inside the Languages folder and the exact bytes written to it; no encoding or line
// ending is added on the way.
struct FixtureFile {
    QString name;
    QByteArray bytes;
};

// A temporary executable folder with a "Languages" folder in it.
class LanguageFolder {
public:
    // Ends in a slash, the form LoadLanguageFrom is given in every test here; Languages() has
    // none, matching what LanguagesFolder() is expected to return.
    QString ExecutableFolder() const { return dir_.path() + u'/'; }
    QString Languages() const { return dir_.path() + u"/Languages"_s; }

    // Creates the Languages folder only on first use, so a test that adds no file has an
    // executable folder without a Languages folder, which NoLanguagesFolderLoadsNothing relies on.
    // ASSERT_* inside this void helper returns only from the helper, not from the calling test.
    void Add(const FixtureFile& file) const
    {
        QDir().mkpath(Languages());
        QFile out(Languages() + u'/' + file.name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << out.errorString().toStdString();
        // A short write would leave a truncated fixture that still loads, so the byte count is
        // compared.
        ASSERT_EQ(out.write(file.bytes), file.bytes.size());
    }

private:
    // Deleted with its contents when the LanguageFolder goes out of scope, so each test starts
    // from an empty folder.
    QTemporaryDir dir_;
};

// The WriteBom flag puts a byte order mark first, so the UTF-16 map cases test recognition of both
// byte orders by their mark.
QByteArray Utf16(const QString& text, QStringEncoder::Encoding encoding)
{
    return QStringEncoder(encoding, QStringEncoder::Flag::WriteBom).encode(text);
}

// --- Lines of a language file -------------------------------------------------------------------

struct LinesCase {
    const char* label;
    QByteArray bytes;
    // The expected ReadLanguageFile result: line break characters removed, everything else, blanks
    // included, kept.
    QStringList lines;
};

// Lets gtest print just the label for a failing case instead of the raw bytes.
void PrintTo(const LinesCase& c, std::ostream* os)
{
    *os << c.label;
}

class LanguageFileLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(LanguageFileLinesTest, SplitsLines)
{
    LanguageFolder folder;
    // Every case is written under the same name; the name matters only as the path read back.
    folder.Add({u"German.lang.txt"_s, GetParam().bytes});
    EXPECT_EQ(ReadLanguageFile(folder.Languages() + u"/German.lang.txt"_s), GetParam().lines);
}

// These cases fix the splitting rules: LF, CRLF and a lone CR each end a line, LF followed by CR
// counts as two breaks, a final break adds no empty line, an empty file gives no lines, and a
// leading UTF-8 byte order mark is dropped. For example "a\rb\r\rc" gives a, b, an empty line and
// c.
INSTANTIATE_TEST_SUITE_P(
    Files, LanguageFileLinesTest,
    testing::Values(LinesCase{"Empty", ""_ba, {}},
                    LinesCase{"LastLineWithoutBreak", "a\nb"_ba, {u"a"_s, u"b"_s}},
                    LinesCase{"FinalBreakAddsNoLine", "a\nb\n"_ba, {u"a"_s, u"b"_s}},
                    LinesCase{"EmptyLinesKept", "\n\na\n\n"_ba, {u""_s, u""_s, u"a"_s, u""_s}},
                    LinesCase{"CrLf", "a\r\nb\r\n"_ba, {u"a"_s, u"b"_s}},
                    LinesCase{"LoneCr", "a\rb\r\rc"_ba, {u"a"_s, u"b"_s, u""_s, u"c"_s}},
                    LinesCase{"LfCrIsTwoBreaks", "a\n\rb"_ba, {u"a"_s, u""_s, u"b"_s}},
                    LinesCase{"BlanksKept", " a \t\n"_ba, {u" a \t"_s}},
                    LinesCase{"Utf8", "{Yes}J\xC3\xA1\n"_ba, {u"{Yes}Já"_s}},
                    LinesCase{
                        "Utf8ByteOrderMarkSkipped", "\xEF\xBB\xBF{OK}Gut"_ba, {u"{OK}Gut"_s}}),
    ByLabel());

// --- Translate over a loaded file ---------------------------------------------------------------

struct TranslateCase {
    const char* label;
    QByteArray file;
    QString key;
    // What Translate should return; equal to key in every case where no usable entry exists,
    // because Translate then falls back to the key itself.
    QString translation;
};

void PrintTo(const TranslateCase& c, std::ostream* os)
{
    *os << c.label << ": \"" << c.key.toStdString() << "\" -> \"" << c.translation.toStdString()
        << '"';
}

class TranslateTest : public testing::TestWithParam<TranslateCase> {};

TEST_P(TranslateTest, LooksUpKey)
{
    LanguageFolder folder;
    folder.Add({u"German.lang.txt"_s, GetParam().file});
    // The file is named directly, so the identifier passed (0) plays no part in which file is
    // loaded and only the entry lookup is under test.
    LoadLanguageFrom(folder.ExecutableFolder(), 0, u"German.lang.txt"_s);
    EXPECT_EQ(Translate(GetParam().key), GetParam().translation);
}

// An entry is a line that starts exactly with {key}, followed by the translation. The match is
// case-sensitive, anchored at the first character and needs the closing brace right after the key.
// The rest of the line is kept verbatim, blanks and further braces included. The first matching
// line wins even when its translation is empty, and Translate then returns the key:
// "{OK}\n{OK}Gut" gives "OK", not "Gut".
INSTANTIATE_TEST_SUITE_P(
    Entries, TranslateTest,
    testing::Values(
        TranslateCase{"Found", "{Cancel}Abbrechen\n{OK}Gut\n"_ba, u"OK"_s, u"Gut"_s},
        TranslateCase{"Missing", "{Cancel}Abbrechen\n"_ba, u"OK"_s, u"OK"_s},
        TranslateCase{"FirstLineWinsEvenIfEmpty", "{OK}\n{OK}Gut\n"_ba, u"OK"_s, u"OK"_s},
        TranslateCase{"FirstLineWins", "{OK}Gut\n{OK}Schlecht\n"_ba, u"OK"_s, u"Gut"_s},
        TranslateCase{"BlanksKept", "{OK} Gut \n"_ba, u"OK"_s, u" Gut "_s},
        TranslateCase{"BraceInTranslation", "{OK}a}b\n"_ba, u"OK"_s, u"a}b"_s},
        TranslateCase{"LowerCaseKeyDoesNotMatch", "{ok}gut\n"_ba, u"OK"_s, u"OK"_s},
        TranslateCase{"IndentedLineDoesNotMatch", " {OK}Gut\n"_ba, u"OK"_s, u"OK"_s},
        TranslateCase{"LongerKeyDoesNotMatch", "{OKAY}Gut\n"_ba, u"OK"_s, u"OK"_s},
        TranslateCase{"Placeholder",
                      "{About %s}\xC3\x9C"
                      "ber %s\n"_ba,
                      u"About %s"_s, u"Über %s"_s},
        TranslateCase{"CrLfNotInTranslation", "{OK}Gut\r\n{Yes}Ja\r\n"_ba, u"OK"_s, u"Gut"_s},
        TranslateCase{"LoneCrEndsLine", "{Yes}Ja\r{OK}Gut"_ba, u"OK"_s, u"Gut"_s},
        TranslateCase{"ByteOrderMarkBeforeFirstEntry", "\xEF\xBB\xBF{OK}Gut\n"_ba, u"OK"_s,
                      u"Gut"_s}),
    ByLabel());

TEST(TranslateWithoutLanguageTest, ReturnsKey)
{
    LanguageFolder folder;
    // With no name and no Languages folder nothing is loaded, and Translate returns every key
    // unchanged, the empty one included.
    LoadLanguageFrom(folder.ExecutableFolder(), 1031, {});
    EXPECT_EQ(Translate(u"OK"_s), u"OK"_s);
    EXPECT_EQ(Translate(u""_s), u""_s);
}

// --- LookupEntry --------------------------------------------------------------------------------

struct LookupCase {
    const char* label;
    QStringList lines;
    // What LookupEntry should return: the key when no line holds it, otherwise the text after the
    // closing brace, which may be empty.
    QString result;
};

void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.label << ": -> \"" << c.result.toStdString() << '"';
}

class LookupEntryTest : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupEntryTest, ReadsTranslators)
{
    // Unlike Translate, LookupEntry tells an empty entry from an absent one: an empty first entry
    // gives "", while an absent entry gives the key back.
    EXPECT_EQ(LookupEntry(u"INFO:Translated By"_s, GetParam().lines), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LookupEntryTest,
    testing::Values(LookupCase{"NoLines", {}, u"INFO:Translated By"_s},
                    LookupCase{"NoEntry", {u"{OK}Gut"_s}, u"INFO:Translated By"_s},
                    LookupCase{"EmptyEntry", {u"{OK}Gut"_s, u"{INFO:Translated By}"_s}, u""_s},
                    LookupCase{"EmptyFirstEntryWins",
                               {u"{INFO:Translated By}"_s, u"{INFO:Translated By}A"_s},
                               u""_s},
                    LookupCase{"Entry", {u"{INFO:Translated By} Anna, Ben"_s}, u" Anna, Ben"_s}),
    ByLabel());

// --- Listing the language files -----------------------------------------------------------------

TEST(FindLanguageFilesTest, ListsFilesEndingInLangTxtInAnyCase)
{
    LanguageFolder folder;
    // The names mix what counts and what does not. The .lang.txt suffix matches in any letter case
    // and needs no dot before it, so xlang.txt counts, and hidden names count. A longer suffix and
    // other text files do not.
    for (const QString& name :
         {u"German.LANG.TXT"_s, u"xlang.txt"_s, u"French.lang.txt"_s, u".hidden.lang.txt"_s,
          u"French.lang.txt.bak"_s, u"readme.txt"_s, u"LanguageCodes.csv"_s})
        folder.Add({name, "{OK}x"_ba});
    // A directory, a symbolic link to it and a FIFO all carry a language file name, so only their
    // file type can exclude them.
    ASSERT_TRUE(QDir().mkpath(folder.Languages() + u"/Old.lang.txt"_s));
    ASSERT_TRUE(QFile::link(folder.Languages() + u"/Old.lang.txt"_s,
                            folder.Languages() + u"/Link.lang.txt"_s));
    // Opening a FIFO for reading blocks until a writer appears, so treating it as a language file
    // could hang a later load.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder.Languages() + u"/Pipe.lang.txt"_s).constData(), 0600),
              0);

    // Sorted by name; for these four names code point order and case-insensitive order agree.
    const QStringList expected{u".hidden.lang.txt"_s, u"French.lang.txt"_s, u"German.LANG.TXT"_s,
                               u"xlang.txt"_s};
    EXPECT_EQ(FindLanguageFiles(folder.Languages()), expected);

    // Loading without a name still publishes the folder and the same file list, even though no map
    // line picks a file here.
    LoadLanguageFrom(folder.ExecutableFolder(), 1031, {});
    EXPECT_EQ(LanguagesFolder(), folder.Languages());
    EXPECT_EQ(LanguageFileNames(), expected);

    // Named directly, neither the folder nor the FIFO counts as a language file.
    for (const QString& name : {u"Old.lang.txt"_s, u"Link.lang.txt"_s, u"Pipe.lang.txt"_s}) {
        // The map here has no usable line, so an empty CurrentLanguageFile shows that the named
        // entry was refused rather than replaced by a pick.
        LoadLanguageFrom(folder.ExecutableFolder(), 1031, name);
        EXPECT_EQ(CurrentLanguageFile(), u""_s) << name.toStdString();
    }
}

// --- Picking the language at start-up -----------------------------------------------------------

struct PickCase {
    const char* label;
    std::vector<FixtureFile> files;  // each language file holds "{OK}" and its own name
    // The identifier picked by, looked up in the first column of LanguageCodes.csv.
    quint16 interfaceLanguage;
    QString name;      // passed to LoadLanguage
    QString loaded;    // the file loaded; empty when none is
    QString language;  // CurrentLanguage
};

void PrintTo(const PickCase& c, std::ostream* os)
{
    *os << c.label << ": identifier " << c.interfaceLanguage << " -> \"" << c.loaded.toStdString()
        << '"';
}

class PickTest : public testing::TestWithParam<PickCase> {};

TEST_P(PickTest, LoadsPickedFile)
{
    const PickCase& c = GetParam();
    LanguageFolder folder;
    for (const FixtureFile& file : c.files)
        folder.Add(file);
    // A given name replaces the pick only when it is exactly a listed file name. A blank name, a
    // name with a leading blank, one not on disk and a path all fall back to picking by
    // identifier. English.lang.txt, when absent, loads nothing and does not fall back; when
    // present it loads like any other file.
    LoadLanguageFrom(folder.ExecutableFolder(), c.interfaceLanguage, c.name);

    EXPECT_EQ(CurrentLanguage(), c.language);
    // With nothing loaded Translate must return the key; otherwise the file's own {OK} entry, its
    // file name, shows whose lines are in use.
    if (c.loaded.isEmpty()) {
        EXPECT_EQ(CurrentLanguageFile(), u""_s);
        EXPECT_EQ(Translate(u"OK"_s), u"OK"_s);
    } else {
        // The full path, with the file name as found on disk, not as spelled in the map (see
        // MapNameCaseIgnored).
        EXPECT_EQ(CurrentLanguageFile(), folder.Languages() + u'/' + c.loaded);
        EXPECT_EQ(Translate(u"OK"_s), c.loaded);
    }
}

// A language file whose {OK} entry is its own name, so Translate("OK") reveals which file was
// loaded.
FixtureFile Language(const QString& name)
{
    return {name, "{OK}" + name.toUtf8() + "\n"};
}

// The map: one line per entry, identifier then comma then file name.
FixtureFile Map(const QByteArray& bytes)
{
    return {u"LanguageCodes.csv"_s, bytes};
}

const FixtureFile kGerman = Language(u"German.lang.txt"_s);
const FixtureFile kFrench = Language(u"French.lang.txt"_s);

// Map rules fixed here: the identifier must match as written (01031 is not 1031); blanks and
// control characters around both parts are trimmed; a line without a comma is skipped; commas
// after the first stay in the file name; the name matches ignoring ASCII case only. The first line
// with the identifier decides, even for an absent file. The map may be UTF-8 with or without a
// mark, UTF-16 with a mark, or Windows-1252. CurrentLanguage is the name minus a lower-case
// ".lang.txt", else empty.
INSTANTIATE_TEST_SUITE_P(
    Folders, PickTest,
    testing::Values(
        PickCase{"ByIdentifier",
                 {kGerman, kFrench, Map("1036,French.lang.txt\n1031,German.lang.txt\n")},
                 1031,
                 {},
                 u"German.lang.txt"_s,
                 u"German"_s},
        PickCase{"NoLineForIdentifier", {kGerman, Map("1031,German.lang.txt\n")}, 3079, {}, {}, {}},
        PickCase{"IdentifierMatchedExactly",
                 {kGerman, Map("01031,German.lang.txt\n")},
                 1031,
                 {},
                 {},
                 {}},
        PickCase{"NoMap", {kGerman}, 1031, {}, {}, {}},
        PickCase{"PartsTrimmed",
                 {kGerman, Map(" \t1031 , German.lang.txt \x01\r\n")},
                 1031,
                 {},
                 u"German.lang.txt"_s,
                 u"German"_s},
        PickCase{"SemicolonLineSkipped",
                 {kGerman, kFrench, Map(" 1031 ; German.lang.txt \n1031,French.lang.txt\n")},
                 1031,
                 {},
                 u"French.lang.txt"_s,
                 u"French"_s},
        PickCase{"FurtherCommasBelongToFileName",
                 {kGerman, Map("1031,German.lang.txt,x\n")},
                 1031,
                 {},
                 {},
                 {}},
        PickCase{"MapNameCaseIgnored",
                 {kGerman, Map("1031,GERMAN.LANG.TXT\n")},
                 1031,
                 {},
                 u"German.lang.txt"_s,
                 u"German"_s},
        PickCase{"OnlyAsciiCaseIgnored",
                 {Language(u"\u00E4rabic.lang.txt"_s), Map("1025,\xC3\x84rabic.lang.txt\n")},
                 1025,
                 {},
                 {},
                 {}},
        PickCase{"FirstLineDecidesEvenForMissingFile",
                 {kGerman, Map("1031,Missing.lang.txt\n1031,German.lang.txt\n")},
                 1031,
                 {},
                 {},
                 {}},
        PickCase{"UpperCaseSuffixLoadedWithoutLanguageName",
                 {Language(u"German.LANG.TXT"_s), Map("1031,german.lang.txt\n")},
                 1031,
                 {},
                 u"German.LANG.TXT"_s,
                 {}},
        PickCase{"NameWithoutDotLoadedWithoutLanguageName",
                 {Language(u"xlang.txt"_s), Map("1031,xlang.txt\n")},
                 1031,
                 {},
                 u"xlang.txt"_s,
                 {}},
        PickCase{"Utf8ByteOrderMark",
                 {kGerman, Map("\xEF\xBB\xBF"
                               "1031,German.lang.txt\n")},
                 1031,
                 {},
                 u"German.lang.txt"_s,
                 u"German"_s},
        PickCase{"Utf16LittleEndian",
                 {kGerman, Map(Utf16(u"1031,German.lang.txt\r\n"_s, QStringEncoder::Utf16LE))},
                 1031,
                 {},
                 u"German.lang.txt"_s,
                 u"German"_s},
        PickCase{"Utf16BigEndian",
                 {kGerman, Map(Utf16(u"1031,German.lang.txt\r\n"_s, QStringEncoder::Utf16BE))},
                 1031,
                 {},
                 u"German.lang.txt"_s,
                 u"German"_s},
        PickCase{"Utf8WithoutByteOrderMark",
                 {Language(u"Fran\u00E7ais.lang.txt"_s), Map("1036,Fran\xC3\xA7"
                                                             "ais.lang.txt\n")},
                 1036,
                 {},
                 u"Fran\u00E7ais.lang.txt"_s,
                 u"Fran\u00E7ais"_s},
        PickCase{"Windows1252",
                 {Language(u"Fran\u00E7ais.lang.txt"_s), Map("1036,Fran\xE7"
                                                             "ais.lang.txt\n")},
                 1036,
                 {},
                 u"Fran\u00E7ais.lang.txt"_s,
                 u"Fran\u00E7ais"_s},
        PickCase{"Windows1252HighRange",
                 {Language(u"\u20ACuro.lang.txt"_s), Map("1036,\x80uro.lang.txt\n")},
                 1036,
                 {},
                 u"\u20ACuro.lang.txt"_s,
                 u"\u20ACuro"_s},
        PickCase{"NameSkipsPick",
                 {kGerman, kFrench, Map("1031,German.lang.txt\n")},
                 1031,
                 u"French.lang.txt"_s,
                 u"French.lang.txt"_s,
                 u"French"_s},
        PickCase{"BlankNameStillPicks",
                 {kGerman, Map("1031,German.lang.txt\n")},
                 1031,
                 u" \t"_s,
                 u"German.lang.txt"_s,
                 u"German"_s},
        PickCase{"UnlistedNamePicks",
                 {kGerman, kFrench, Map("1031,German.lang.txt\n")},
                 1031,
                 u" French.lang.txt"_s,
                 u"German.lang.txt"_s,
                 u"German"_s},
        PickCase{"MissingFilePicks",
                 {kGerman, Map("1031,German.lang.txt\n")},
                 1031,
                 u"French.lang.txt"_s,
                 u"German.lang.txt"_s,
                 u"German"_s},
        PickCase{"PathIsNoName",
                 {kGerman, kFrench, Map("1031,German.lang.txt\n")},
                 1031,
                 u"./French.lang.txt"_s,
                 u"German.lang.txt"_s,
                 u"German"_s},
        PickCase{"BuiltInLanguageLoadsNothing",
                 {kGerman, Map("1031,German.lang.txt\n")},
                 1031,
                 u"English.lang.txt"_s,
                 {},
                 {}},
        PickCase{"BuiltInLanguageFileLoadedWhenListed",
                 {Language(u"English.lang.txt"_s), kGerman, Map("1031,German.lang.txt\n")},
                 1031,
                 u"English.lang.txt"_s,
                 u"English.lang.txt"_s,
                 u"English"_s}),
    ByLabel());

TEST(LoadLanguageTest, NoLanguagesFolderLoadsNothing)
{
    LanguageFolder folder;
    LoadLanguageFrom(folder.ExecutableFolder(), 1031, {});
    // Even without the folder, LanguagesFolder reports the path looked at, while every list and
    // name published is empty.
    EXPECT_EQ(LanguagesFolder(), folder.Languages());
    EXPECT_TRUE(LanguageFileNames().isEmpty());
    EXPECT_EQ(CurrentLanguage(), u""_s);
    EXPECT_EQ(CurrentLanguageFile(), u""_s);
    EXPECT_TRUE(LanguageLines().isEmpty());
}

// An installed program has no Languages folder beside it: it takes the one in ../share/plarion/.
TEST(LoadLanguageTest, InstalledLanguagesFolder)
{
    QTemporaryDir root;
    const QString installed = root.path() + u"/usr/share/plarion/Languages"_s;
    ASSERT_TRUE(QDir().mkpath(root.path() + u"/usr/bin"_s));
    ASSERT_TRUE(QDir().mkpath(installed));
    // LanguageFolder would put Languages beside the executable folder, the very case this test
    // must avoid, so the files are written by hand.
    for (const FixtureFile& file : {kGerman, Map("1031,German.lang.txt\n")}) {
        QFile out(installed + u'/' + file.name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
    }
    LoadLanguageFrom(root.path() + u"/usr/bin/"_s, 1031, {});
    EXPECT_EQ(LanguagesFolder(), installed);
    EXPECT_EQ(CurrentLanguageFile(), installed + u"/German.lang.txt"_s);
    EXPECT_EQ(Translate(u"OK"_s), u"German.lang.txt"_s);
}

TEST(LoadLanguageTest, LanguagesFileIsNoFolder)
{
    LanguageFolder folder;
    QFile file(folder.Languages());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file named Languages stands where the folder belongs; naming it as the language file
    // must list nothing and load nothing.
    LoadLanguageFrom(folder.ExecutableFolder(), 1031, u"Languages"_s);
    EXPECT_TRUE(LanguageFileNames().isEmpty());
    EXPECT_EQ(CurrentLanguageFile(), u""_s);
}

TEST(LoadLanguageTest, LinesKeptAsRead)
{
    LanguageFolder folder;
    folder.Add({u"German.lang.txt"_s, "\xEF\xBB\xBF; Deutsch\r\n {OK} Gut \r\n"_ba});
    LoadLanguageFrom(folder.ExecutableFolder(), 0, u"German.lang.txt"_s);
    // LanguageLines keeps lines as split, after only the byte order mark is dropped: a semicolon
    // line and the leading and trailing blanks all remain.
    EXPECT_EQ(LanguageLines(), (QStringList{u"; Deutsch"_s, u" {OK} Gut "_s}));
}

// The locale a language file names gives the windows their figures and direction; a file that
// names none, or one Qt does not know, leaves them English (United States), as the built-in
// language has them.
TEST(LoadLanguageTest, LocaleNamedByTheFile)
{
    const struct {
        QByteArray entry;
        QLocale::Language language;
        Qt::LayoutDirection direction;
    } cases[] = {
        {"{INFO:Locale}fa-IR\n", QLocale::Persian, Qt::RightToLeft},
        {"{INFO:Locale} de_DE \n", QLocale::German, Qt::LeftToRight},
        {"{INFO:Locale}xx-YY\n", QLocale::English, Qt::LeftToRight},
        {"{INFO:Locale}../../etc\n", QLocale::English, Qt::LeftToRight},
        {"{INFO:Locale}\n", QLocale::English, Qt::LeftToRight},
        {"{OK}Gut\n", QLocale::English, Qt::LeftToRight},
    };
    // Each case gets a fresh folder. The cases cover a right-to-left locale, one with an
    // underscore and surrounding blanks, an unknown one, a path-like value, an empty value and a
    // file without the entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        LanguageFolder folder;
        folder.Add({u"Tested.lang.txt"_s, c.entry});
        LoadLanguageFrom(folder.ExecutableFolder(), 0, u"Tested.lang.txt"_s);
        EXPECT_EQ(InterfaceLocale().language(), c.language);
        EXPECT_EQ(InterfaceLocale().textDirection(), c.direction);
    }
    LanguageFolder none;
    // Loading nothing afterwards must reset the locale to the built-in one, and number formatting
    // follows it: 100000 is grouped with a comma.
    LoadLanguageFrom(none.ExecutableFolder(), 0, {});
    EXPECT_EQ(InterfaceLocale(), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(InterfaceWording().Number(100000), u"100,000"_s);
}

TEST(LoadLanguageTest, EarlierStateStaysValid)
{
    LanguageFolder folder;
    folder.Add(kGerman);
    LoadLanguageFrom(folder.ExecutableFolder(), 0, u"German.lang.txt"_s);
    // References, not copies: after the reload they must still read the old values, so a load must
    // not overwrite the objects earlier callers hold.
    const QString& language = CurrentLanguage();
    const QStringList& lines = LanguageLines();

    LoadLanguageFrom(folder.ExecutableFolder(), 0, {});
    EXPECT_EQ(CurrentLanguage(), u""_s);
    EXPECT_EQ(language, u"German"_s);
    EXPECT_EQ(lines, QStringList{u"{OK}German.lang.txt"_s});
}

// Makes `path` a file of `size` bytes that starts with `start`, the rest holes.
void MakeLargeFile(const QString& path, qint64 size, const QByteArray& start)
{
    const int fd =
        open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // A short write would leave less than the start in place, so the count is compared.
    ASSERT_EQ(write(fd, start.constData(), size_t(start.size())), start.size());
    // ftruncate extends the file without writing the rest, so on file systems with sparse files
    // even 8 GiB takes no disk space.
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
    close(fd);
}

// Files beyond any real one (8 GiB once drove start-up to 18 GB of memory) count as files that
// cannot be read, without being read: the map is ignored, the language file throws.
TEST(LoadLanguageTest, FilesLargerThanAnyRealOneCountAsUnreadable)
{
    // One byte over the limit, and a far larger size; both must be refused by size alone.
    for (const qint64 size : {kMaxInputFileSize + 1, qint64(8) << 30}) {
        SCOPED_TRACE(size);
        LanguageFolder folder;
        folder.Add(kGerman);
        // The oversized map is ignored, so no file is picked even though German.lang.txt exists.
        MakeLargeFile(folder.Languages() + u"/LanguageCodes.csv"_s, size, "1031,German.lang.txt\n");
        LoadLanguageFrom(folder.ExecutableFolder(), 1031, {});
        EXPECT_EQ(CurrentLanguageFile(), u""_s);

        const QString path = folder.Languages() + u"/French.lang.txt"_s;
        MakeLargeFile(path, size, "{OK}Bien\n");
        try {
            // Named directly, the oversized language file throws an Error naming the path and the
            // limit of 4194304 bytes, which is 4 × 1024 × 1024.
            LoadLanguageFrom(folder.ExecutableFolder(), 1036, u"French.lang.txt"_s);
            FAIL() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(
                error.text(),
                u"The file \"%1\" cannot be read: it is larger than 4194304 bytes"_s.arg(path));
        }
        // After the throw the named file stays recorded as current, with no lines, and Translate
        // falls back to keys.
        EXPECT_EQ(CurrentLanguageFile(), path);
        EXPECT_TRUE(LanguageLines().isEmpty());
        EXPECT_EQ(Translate(u"OK"_s), u"OK"_s);
    }
}

// A language file that is there but cannot be read. Permissions do not stop root, so the file is
// a link to this process's own memory, whose first page is never mapped: opening works, reading
// fails.
TEST(LoadLanguageTest, UnreadableFileThrowsWithFileNamed)
{
    const QString memory = u"/proc/self/mem"_s;
    QFile probe(memory);
    // Skips unless reading /proc/self/mem from its start really fails here, giving no bytes and
    // setting an error.
    if (!probe.open(QIODevice::ReadOnly) || !probe.readAll().isEmpty() ||
        probe.error() == QFileDevice::NoError)
        GTEST_SKIP() << "reading /proc/self/mem does not fail here";

    LanguageFolder folder;
    folder.Add(Map("1031,German.lang.txt\n"));
    const QString path = folder.Languages() + u"/German.lang.txt"_s;
    // The link gives the path a .lang.txt name while opening reaches the memory file.
    ASSERT_TRUE(QFile::link(memory, path));

    try {
        // No name is given, so the file is reached through the map, and the error comes from
        // loading a picked file.
        LoadLanguageFrom(folder.ExecutableFolder(), 1031, {});
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.text().contains(path)) << error.text().toStdString();
    }
    // After the failure the file list, CurrentLanguage and path still reflect the picked file,
    // while its lines stay empty.
    EXPECT_EQ(LanguageFileNames(), QStringList{u"German.lang.txt"_s});
    EXPECT_EQ(CurrentLanguage(), u"German"_s);
    EXPECT_EQ(CurrentLanguageFile(), path);
    EXPECT_TRUE(LanguageLines().isEmpty());
    EXPECT_EQ(Translate(u"OK"_s), u"OK"_s);
}

}  // namespace
