// The exchange's small helpers: tagged answer lines, the digest, the scrambler, the error record
// and what the request says about the system.

#include "online/check.h"
#include "online/checkerrors.h"
#include "online/digest.h"
#include "online/scramble.h"
#include "online/systemidentity.h"
#include "online/tagvalue.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

namespace {

struct TagCase {
    const char* label;
    const char* line;
    const char* tag;
    const char* value;
};

void PrintTo(const TagCase& c, std::ostream* os)
{
    *os << c.label;
}

class TagValue : public testing::TestWithParam<TagCase> {};

TEST_P(TagValue, Extracts)
{
    const TagCase& c = GetParam();
    // ExtractTagValue takes one answer line and a tag name, and gives the text between "<tag>" and
    // "</tag>", or an empty string when the line does not match.
    EXPECT_EQ(ExtractTagValue(QString::fromUtf8(c.line), QString::fromUtf8(c.tag)),
              QString::fromUtf8(c.value));
}

// The tag argument is lowered before matching, so "Version" finds "<version>", but upper-case tags
// in the line do not match. A blank before or after the tags gives an empty result, so the whole
// line must be the tagged value, while blanks inside the value stay.
INSTANTIATE_TEST_SUITE_P(
    Lines, TagValue,
    testing::Values(TagCase{"Plain", "<version>2.1</version>", "version", "2.1"},
                    TagCase{"TagIsLowered", "<version>2.1</version>", "Version", "2.1"},
                    TagCase{"EmptyValue", "<version></version>", "version", ""},
                    TagCase{"ValueKeepsItsBlanks", "<important> hi </important>", "important",
                            " hi "},
                    TagCase{"LeadingBlank", " <version>2.1</version>", "version", ""},
                    TagCase{"TrailingBlank", "<version>2.1</version> ", "version", ""},
                    TagCase{"UpperCaseTags", "<VERSION>2.1</VERSION>", "version", ""},
                    TagCase{"OtherTag", "<url>x</url>", "version", ""},
                    TagCase{"OnlyOneTag", "<url>", "url", ""},
                    TagCase{"EmptyLine", "", "version", ""}, TagCase{"EmptyTag", "<>x</>", "", ""}),
    [](const testing::TestParamInfo<TagCase>& param) { return param.param.label; });

struct BoundCase {
    const char* label;
    QString value;
    qsizetype maxLength;
    bool kept;
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.label;
}

class Bounded : public testing::TestWithParam<BoundCase> {};

TEST_P(Bounded, KeepsOnlyShortPlainValues)
{
    const BoundCase& c = GetParam();
    // BoundedValue gives the value unchanged or, when the value is refused, an empty string.
    EXPECT_EQ(BoundedValue(c.value, c.maxLength), c.kept ? c.value : QString());
}

// The length limit is inclusive: 64 characters are kept and 65 refused. A NUL, a tab or an escape
// character anywhere refuses the value, while non-ASCII letters such as é are kept.
INSTANTIATE_TEST_SUITE_P(
    Values, Bounded,
    testing::Values(BoundCase{"Short", QStringLiteral("2.0"), 64, true},
                    BoundCase{"Empty", QString(), 64, true},
                    BoundCase{"AtTheLimit", QString(64, u'9'), 64, true},
                    BoundCase{"OneOver", QString(65, u'9'), 64, false},
                    BoundCase{"Nul", QStringLiteral("2.0") + QChar(0), 64, false},
                    BoundCase{"Tab", QStringLiteral("2.0\t"), 64, false},
                    BoundCase{"Escape", QStringLiteral("\x1b[2J"), 64, false},
                    BoundCase{"Accented", QStringLiteral("https://example.org/é"), 64, true}),
    [](const testing::TestParamInfo<BoundCase>& param) { return param.param.label; });

struct ShownCase {
    const char* label;
    QString text;
    QString shown;
};

void PrintTo(const ShownCase& c, std::ostream* os)
{
    *os << c.label;
}

class Shown : public testing::TestWithParam<ShownCase> {};

TEST_P(Shown, ServerText)
{
    // ShownServerText prepares the server's text for display: it evens out line breaks, breaks
    // overlong words, limits lines and length, and marks control characters.
    EXPECT_EQ(ShownServerText(GetParam().text), GetParam().shown);
}

// U+2026, a single-character ellipsis that marks where the text was cut.
const QString Ellipsis(QChar(0x2026));
// 80 is the longest unbroken word expected; one more character starts a new line.
const QString Word80(80, u'w');

INSTANTIATE_TEST_SUITE_P(
    Texts, Shown,
    testing::Values(
        ShownCase{"Short", QStringLiteral("Please update."), QStringLiteral("Please update.")},
        ShownCase{"LineBreaksOfEveryKind", QStringLiteral("a\r\nb\rc\nd"),
                  QStringLiteral("a\nb\nc\nd")},
        ShownCase{"LongParagraphStaysForTheBoxToWrap", QString(50, u'w') + u' ' + QString(50, u'w'),
                  QString(50, u'w') + u' ' + QString(50, u'w')},
        ShownCase{"LongWordIsBroken", Word80 + QStringLiteral("xy"),
                  Word80 + QStringLiteral("\nxy")},
        ShownCase{"TooManyLines", QStringLiteral("a\n").repeated(30),
                  QStringLiteral("a\n").repeated(19) + u'a' + Ellipsis},
        ShownCase{"TooLong", QString(2000, u' '), QString(MaxShownLength, u' ') + Ellipsis},
        ShownCase{"OneMegabyteWord", QString(1 << 20, u'x'),
                  (QString(80, u'x') + u'\n').repeated(13).left(MaxShownLength) + Ellipsis},
        ShownCase{"SurrogatePairsStayWhole", QString::fromUtf8("😀 ").repeated(400),
                  QString::fromUtf8("😀 ").repeated(333) + QString::fromUtf8("😀") + Ellipsis},
        ShownCase{"EveryLineBreakOfTheLayout", QStringLiteral("a\vb\fc\u0085d\u2028e\u2029f"),
                  QStringLiteral("a\nb\nc\nd\ne\nf")},
        ShownCase{"LineSeparatorsCount", QString(199, QChar(0x2028)).prepend(u'a'),
                  QStringLiteral("a") + QString(19, u'\n') + Ellipsis},
        ShownCase{"ParagraphSeparatorsCount", QStringLiteral("x\u2029").repeated(199),
                  QStringLiteral("x\n").repeated(19) + u'x' + Ellipsis},
        ShownCase{"TabsAreBlanks", QStringLiteral("a\tb") + QString(2000, u'\t'),
                  QStringLiteral("a b") + QString(MaxShownLength - 3, u' ') + Ellipsis},
        ShownCase{"NoBreakSpacesJoinAWord", QStringLiteral("w\u00A0").repeated(50),
                  QStringLiteral("w\u00A0").repeated(40) + u'\n' +
                      QStringLiteral("w\u00A0").repeated(10)},
        ShownCase{"ZeroWidthSpaceIsAPlaceToWrap", (QString(50, u'w') + QChar(0x200B)).repeated(2),
                  (QString(50, u'w') + QChar(0x200B)).repeated(2)},
        ShownCase{"DirectionMarksAreShown",
                  QStringLiteral("\u202Efdp.exe \u2067x\u2069 \u200Fy \u202Az\u202C"),
                  QStringLiteral("\uFFFDfdp.exe \uFFFDx\uFFFD \uFFFDy \uFFFDz\uFFFD")},
        ShownCase{"ControlCharactersAreShown",
                  QStringLiteral("a\u0001b\u007F\u0080c") + QChar(0) + u'd',
                  QStringLiteral("a\uFFFDb\uFFFD\uFFFDc\uFFFDd")}),
    [](const testing::TestParamInfo<ShownCase>& param) { return param.param.label; });

// MD5Hex gives 32 upper-case hex digits. The empty text gives the standard MD5 of empty input.
TEST(MD5Hex, UpperCaseDigestOfSevenBitBytes)
{
    EXPECT_EQ(MD5Hex(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(MD5Hex(QStringLiteral("KESTRIX - Plarion")),
              QStringLiteral("57A7BF18AD4F93C2827830AABCEF3E9E"));
    // An accented letter hashes as "?"
    EXPECT_EQ(MD5Hex(QStringLiteral("café")), MD5Hex(QStringLiteral("caf?")));
    EXPECT_EQ(MD5Hex(QStringLiteral("caf?")), QStringLiteral("333027B148FC48B3494F9B895F9C857A"));
}

TEST(Scramble, KnownForms)
{
    // Pinned: a changed constant would make every stored address unreadable.
    EXPECT_EQ(ScrambleHex(QStringLiteral("https://www.plarion.example/download/"), ScrambleSeed),
              QStringLiteral("32A75E3F6AD4A40972CFDBAC509D3EFC590F66CBA60AB106C9ECAAD876435F2B5D6"
                             "F017B39"));
    // Empty text scrambles to empty text, and "A" and "é" give two and four hex digits
    // respectively.
    EXPECT_EQ(ScrambleHex(QString(), ScrambleSeed), QString());
    EXPECT_EQ(ScrambleHex(QStringLiteral("A"), ScrambleSeed), QStringLiteral("1B"));
    EXPECT_EQ(ScrambleHex(QStringLiteral("é"), ScrambleSeed), QStringLiteral("9952"));
}

TEST(Scramble, RoundTripsAnyText)
{
    // Each text round-trips under seed 0, the default seed and 0xFFFF, control characters and
    // non-Latin script included.
    for (const QString& text :
         {QString(), QStringLiteral("x"), QStringLiteral("https://e.example/a?b=c&d=ü"),
          QStringLiteral("日本語 \r\n\t"), QString(300, u'z')}) {
        for (const quint16 seed : {quint16(0), ScrambleSeed, quint16(0xFFFF)})
            EXPECT_EQ(UnscrambleHex(ScrambleHex(text, seed), seed), text);
    }
}

TEST(Scramble, UnscrambleReadsLowerCaseAndIgnoresAnOddDigit)
{
    const QString hex = ScrambleHex(QStringLiteral("abc"), ScrambleSeed);
    // Lower-case digits are read like upper-case ones, and a final unpaired digit is dropped.
    EXPECT_EQ(UnscrambleHex(hex.toLower(), ScrambleSeed), QStringLiteral("abc"));
    EXPECT_EQ(UnscrambleHex(hex + u'F', ScrambleSeed), QStringLiteral("abc"));
}

TEST(Scramble, UnscrambleOfNonHexIsEmpty)
{
    // One character that is not a hex digit empties the whole result, a leading sign or blank
    // included.
    EXPECT_EQ(UnscrambleHex(QStringLiteral("1BZZ"), ScrambleSeed), QString());
    EXPECT_EQ(UnscrambleHex(QStringLiteral("+1"), ScrambleSeed), QString());
    EXPECT_EQ(UnscrambleHex(QStringLiteral(" 1"), ScrambleSeed), QString());
}

TEST(CheckErrors, NotesInOrderAndSkipsBlankMessages)
{
    // The error record is shared state across tests, so each test clears it first.
    ClearCheckErrors();
    // A message of only whitespace is not recorded and does not set the flag.
    AddCheckError(QStringLiteral(" \r\t"));
    EXPECT_FALSE(CheckErrorFlag());
    AddCheckError(QStringLiteral(" first "));
    AddCheckError(QStringLiteral("second"));
    EXPECT_TRUE(CheckErrorFlag());
    // Messages keep their own blanks and are joined by "\r\r" in the order they were added.
    EXPECT_EQ(CheckErrorText(), QStringLiteral(" first \r\rsecond"));
    ClearCheckErrors();
    EXPECT_FALSE(CheckErrorFlag());
    EXPECT_EQ(CheckErrorText(), QString());
}

// Global because Qt's message handler is a plain function pointer and cannot capture state.
QStringList LoggedMessages;

// Keeps only messages from the update check's logging category.
void Record(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QByteArray(context.category) == "plarion.online")
        LoggedMessages << message;
}

TEST(CheckErrors, LoggedOnlyWhenTheCategoryIsSwitchedOn)
{
    LoggedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(Record);
    ClearCheckErrors();
    // Added while the category's info level is off, so nothing is logged for it.
    AddCheckError(QStringLiteral("quiet"));
    QLoggingCategory::setFilterRules(QStringLiteral("plarion.online.info=true"));
    // Logged with the prefix "Update check: " and with the "\r" turned into a blank.
    AddCheckError(QStringLiteral("HTTPS Response:\rrefused"));
    QLoggingCategory::setFilterRules(QString());
    // The previous handler is restored so that later tests' output is not swallowed.
    qInstallMessageHandler(previous);
    EXPECT_EQ(LoggedMessages, QStringList{QStringLiteral("Update check: HTTPS Response: refused")});
}

struct LocaleCase {
    const char* label;
    QLocale locale;
    const char* code;
};

void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << c.label;
}

class Locale : public testing::TestWithParam<LocaleCase> {};

TEST_P(Locale, Code)
{
    EXPECT_EQ(LocaleCodeFor(GetParam().locale), QString::fromUtf8(GetParam().code));
}

// The code is the language and country joined by '-'. A language-only locale gets its default
// country from QLocale ("fr" gives "fr-FR"), and the C locale gives "xx".
INSTANTIATE_TEST_SUITE_P(
    Locales, Locale,
    testing::Values(LocaleCase{"English", QLocale(QLocale::English, QLocale::UnitedStates),
                               "en-US"},
                    LocaleCase{"German", QLocale(QLocale::German, QLocale::Germany), "de-DE"},
                    LocaleCase{"Brazil", QLocale(QLocale::Portuguese, QLocale::Brazil), "pt-BR"},
                    LocaleCase{"LanguageOnly", QLocale(QStringLiteral("fr")), "fr-FR"},
                    LocaleCase{"C", QLocale::c(), "xx"}),
    [](const testing::TestParamInfo<LocaleCase>& param) { return param.param.label; });

struct OsCase {
    const char* label;
    const char* release;
    bool is64;
    const char* description;
};

void PrintTo(const OsCase& c, std::ostream* os)
{
    *os << c.label;
}

class Os : public testing::TestWithParam<OsCase> {};

TEST_P(Os, Description)
{
    // OsDescriptionFor appends the version, build and bit width read from a kernel release string
    // to the system's name.
    EXPECT_EQ(OsDescriptionFor(QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
                               QString::fromUtf8(GetParam().release), GetParam().is64),
              QStringLiteral("Debian GNU/Linux 12 (bookworm) ") +
                  QString::fromUtf8(GetParam().description));
}

// The first two numbers of the release make the version and the third the build; a fourth number
// is ignored. A missing third number gives build 0, and an unreadable release gives 0.0 and build
// 0.
INSTANTIATE_TEST_SUITE_P(
    Kernels, Os,
    testing::Values(
        OsCase{"Debian", "6.1.0-18-amd64", true, "(Version 6.1, Build 0, 64-bit Edition)"},
        OsCase{"PatchLevel", "5.15.153.1-microsoft-standard", true,
               "(Version 5.15, Build 153, 64-bit Edition)"},
        OsCase{"NoPatch", "6.8-rc1", false, "(Version 6.8, Build 0, 32-bit Edition)"},
        OsCase{"Unreadable", "unknown", true, "(Version 0.0, Build 0, 64-bit Edition)"}),
    [](const testing::TestParamInfo<OsCase>& param) { return param.param.label; });

TEST(Os, DescribesThisSystem)
{
    // Only the shape of the text is checked, since the real system differs from machine to
    // machine.
    EXPECT_TRUE(OsDescription().contains(QStringLiteral(" (Version ")))
        << OsDescription().toStdString();
    EXPECT_TRUE(OsDescription().endsWith(QStringLiteral("-bit Edition)")));
}

TEST(MachineGuid, DerivedFromTheMachineIdNeverTheIdItself)
{
    // The expected text differs from the id in form and content, and a trailing newline and
    // mixed-case digits are accepted.
    EXPECT_EQ(MachineGuidFor("0123456789abcdef0123456789abcdef\n"),
              QStringLiteral("ef41eb9d-a752-4b96-a33a-15f5e8ff5de4"));
    EXPECT_EQ(MachineGuidFor("FEDCBA9876543210fedcba9876543210"),
              QStringLiteral("420e81f7-bf71-42c7-be54-cb5c91af2f15"));
}

TEST(MachineGuid, EmptyWithoutAMachineId)
{
    // An empty id, text that is not hex, 16 digits and 32 digits followed by more characters all
    // give an empty string.
    for (const QByteArray& content :
         {QByteArray(), QByteArray("uninitialized\n"), QByteArray("0123456789abcdef"),
          QByteArray("0123456789abcdef0123456789abcdefXX")})
        EXPECT_EQ(MachineGuidFor(content), QString()) << content.constData();
}

struct RuleCase {
    const char* label;
    const char* server;
    int showUpdate;
    bool newDay;
    int dailyCount;
    bool due;
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.label;
}

class UpdateRule : public testing::TestWithParam<RuleCase> {};

TEST_P(UpdateRule, Decides)
{
    const RuleCase& c = GetParam();
    // Decides from the server's version against a fixed local "1.1", the ShowUpdate setting,
    // whether this is a new day, and the day's contact count.
    EXPECT_EQ(UpdateIsDue(QString::fromUtf8(c.server), QStringLiteral("1.1"), c.showUpdate,
                          c.newDay, c.dailyCount),
              c.due);
}

// Any readable version that differs is due, older ones too. "2.0a", an empty version and a number
// too large for 32 bits are never due. Only ShowUpdate == 1 enables notices. On the same day, the
// fourth contact is still due but the fifth is not.
INSTANTIATE_TEST_SUITE_P(
    Versions, UpdateRule,
    testing::Values(RuleCase{"Newer", "2.0", 1, true, 1, true},
                    RuleCase{"Older", "1.0", 1, true, 1, true},
                    RuleCase{"Same", "1.1", 1, true, 1, false},
                    RuleCase{"LetterAfterDigits", "2.0a", 1, true, 1, false},
                    RuleCase{"Empty", "", 1, true, 1, false},
                    RuleCase{"BeyondThirtyTwoBits", "99999.99999", 1, true, 1, false},
                    RuleCase{"NoticesOff", "2.0", 0, true, 1, false},
                    RuleCase{"NoticesNeitherOnNorOff", "2.0", 2, true, 1, false},
                    RuleCase{"FourthContactOfTheDay", "2.0", 1, false, 4, true},
                    RuleCase{"FifthContactOfTheDay", "2.0", 1, false, 5, false}),
    [](const testing::TestParamInfo<RuleCase>& param) { return param.param.label; });

}  // namespace
