/*
 * Tests the command-line layer: ParseLimit's number forms and the inputs it refuses, how
 * ParseCommandLine fills CliOptions and which argument lines it rejects with UsageError, and
 * whether raw argument bytes pass unchanged through ArgumentsFrom and ArgumentBytes into the
 * source and destination folders. Most suites are value-parameterised, with a PrintTo overload per
 * case struct so googletest can print a failing parameter. A last test reads the man page and bash
 * completion from the source tree and checks that they, and the usage text, list each option's
 * words.
 */
#include "case_names.h"
#include "cli/options.h"
#include "core/error.h"
#include "core/text.h"
#include "split/splitwords.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// Puts the program name in front of the given arguments, so the list mirrors argv, whose first
// entry is the program name.
QStringList Args(std::initializer_list<const char*> args)
{
    QStringList list{QStringLiteral("plarion-cli")};
    for (const char* a : args)
        list << QString::fromUtf8(a);
    return list;
}

struct LimitCase {
    const char* label;
    const char* text;
    qint64 value;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.label << ": \"" << c.text << "\" -> " << c.value;
}

class LimitReads : public testing::TestWithParam<LimitCase> {};

TEST_P(LimitReads, Value)
{
    // Hex can be marked by "$" or "0x" and combined with a unit: "0x10KB" is 16 × 1024 = 16384.
    // The largest case is 8388607 << 40 = 2^63 − 2^40, which still fits in qint64.
    EXPECT_EQ(ParseLimit(QString::fromUtf8(GetParam().text)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LimitReads,
    testing::Values(LimitCase{"Plain", "100", 100}, LimitCase{"LeadingBlank", " 7", 7},
                    LimitCase{"HexDollar", "$10", 16}, LimitCase{"Hex0x", "0x10", 16},
                    LimitCase{"Kilo", "1KB", 1024}, LimitCase{"Mega", "1MB", 1048576},
                    LimitCase{"MegaLowerCase", "1mb", 1048576},
                    LimitCase{"TenMega", "10MB", 10485760}, LimitCase{"Giga", "1GB", 1073741824},
                    LimitCase{"Tera", "2TB", 2LL << 40}, LimitCase{"HexKilo", "0x10KB", 16384},
                    LimitCase{"NegativeKilo", "-1KB", -1024},
                    LimitCase{"MaxTera", "8388607TB", 8388607LL << 40}),
    ByLabel());

struct RefuseCase {
    const char* label;
    const char* text;
};

void PrintTo(const RefuseCase& c, std::ostream* os)
{
    *os << c.label << ": \"" << c.text << '"';
}

class LimitRefuses : public testing::TestWithParam<RefuseCase> {};

// The refusal must be an Error whose text quotes the input unchanged, including the empty string.
TEST_P(LimitRefuses, WithTheNumberMessage)
{
    const QString text = QString::fromUtf8(GetParam().text);
    try {
        ParseLimit(text);
        // Reached only if ParseLimit accepted the input; streaming the text names which case
        // slipped through.
        FAIL() << GetParam().text;
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LimitRefuses,
    testing::Values(RefuseCase{"Empty", ""}, RefuseCase{"TrailingLetter", "12a"},
                    RefuseCase{"UnitAlone", "MB"}, RefuseCase{"BlankBeforeUnit", "1 MB"},
                    RefuseCase{"Peta", "1PB"}, RefuseCase{"Decimal", "1.5MB"},
                    RefuseCase{"TeraOverflow", "8388608TB"}, RefuseCase{"DoubledUnit", "1MBB"},
                    RefuseCase{"Bytes", "1B"}),
    ByLabel());

TEST(CommandLine, DefaultsAreThePanelsDesignValues)
{
    const CliOptions size = ParseCommandLine(Args({"split", "--by", "size", "in", "out"}));
    EXPECT_EQ(size.action, CliOptions::Action::Split);
    EXPECT_EQ(size.split.type, SplitType::BySize);
    // Without --limit, size splitting uses 1073741824 (1GB) and amount splitting uses 100.
    EXPECT_EQ(size.split.limit, 1073741824);
    EXPECT_EQ(size.split.mode, PlacementMode::Copy);
    EXPECT_FALSE(size.split.dryRun);
    EXPECT_FALSE(size.split.keepTogether);
    EXPECT_FALSE(size.nullSeparated);
    EXPECT_EQ(size.split.source, QByteArray("in"));
    EXPECT_EQ(size.split.destination, QByteArray("out"));

    EXPECT_EQ(ParseCommandLine(Args({"split", "--by", "amount", "a", "b"})).split.limit, 100);

    const CliOptions date = ParseCommandLine(Args({"split", "--by", "date", "a", "b"}));
    EXPECT_EQ(date.split.dateFormat, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(date.split.dateKind, DateKind::Modified);
}

TEST(CommandLine, ReadsEveryOption)
{
    // An empty --format value is accepted and kept empty instead of being replaced by the
    // "yyyy-mm-dd" default.
    const CliOptions o = ParseCommandLine(
        Args({"split", "--by", "date", "--format", "", "--date", "accessed", "--mode", "move",
              "--keep-together", "--dry-run", "--null", "--quiet", "in", "out"}));
    EXPECT_EQ(o.split.type, SplitType::ByDate);
    EXPECT_TRUE(o.split.dateFormat.isEmpty());
    EXPECT_EQ(o.split.dateKind, DateKind::Accessed);
    EXPECT_EQ(o.split.mode, PlacementMode::Move);
    EXPECT_TRUE(o.split.keepTogether);
    EXPECT_TRUE(o.split.dryRun);
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.nullSeparated);
    // "-0" is the short form of --null. It is paired with --dry-run because the NullWithoutDryRun
    // case below refuses it alone.
    EXPECT_TRUE(ParseCommandLine(Args({"split", "--by", "size", "--dry-run", "-0", "a", "b"}))
                    .nullSeparated);

    EXPECT_EQ(
        ParseCommandLine(Args({"split", "--by", "size", "--limit", "1KB", "a", "b"})).split.limit,
        1024);
    EXPECT_EQ(ParseCommandLine(Args({"--help"})).action, CliOptions::Action::Help);
    EXPECT_EQ(ParseCommandLine(Args({"--version"})).action, CliOptions::Action::Version);
}

struct UsageCase {
    const char* label;
    std::vector<const char*> args;
};

void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.label << ":";
    for (const char* arg : c.args)
        *os << ' ' << arg;
}

class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, AreRefused)
{
    QStringList args{QStringLiteral("plarion-cli")};
    for (const char* a : GetParam().args)
        args << QString::fromUtf8(a);
    // Any refusal must surface as UsageError specifically, not some other exception type.
    EXPECT_THROW(ParseCommandLine(args), UsageError);
}

TEST(CommandLine, ABadLimitIsAUsageErrorWithTheNumberMessage)
{
    try {
        // The same bad limit that ParseLimit refuses: ParseCommandLine must rethrow it as
        // UsageError, carrying ParseLimit's message word for word in its text field.
        ParseCommandLine(Args({"split", "--by", "size", "--limit", "12a", "a", "b"}));
        FAIL();
    } catch (const UsageError& e) {
        EXPECT_EQ(e.text, QStringLiteral("'12a' is not a valid integer value"));
    }
}

// Besides malformed lines, several cases reject combinations: --format outside date splitting,
// --limit with date splitting, --null without --dry-run, and --keep-together with undo.
INSTANTIATE_TEST_SUITE_P(
    Lines, UsageErrors,
    testing::Values(
        UsageCase{"Nothing", {}}, UsageCase{"NoFolders", {"split"}},
        UsageCase{"OneFolder", {"split", "--by", "size", "a"}},
        UsageCase{"ThreeFolders", {"split", "--by", "size", "a", "b", "c"}},
        UsageCase{"UnknownCommand", {"merge", "--by", "size", "a", "b"}},
        UsageCase{"NoSplitType", {"split", "a", "b"}},
        UsageCase{"UnknownSplitType", {"split", "--by", "weight", "a", "b"}},
        UsageCase{"UnknownMode", {"split", "--by", "size", "--mode", "link", "a", "b"}},
        UsageCase{"UnknownDateKind", {"split", "--by", "date", "--date", "born", "a", "b"}},
        UsageCase{"FormatWithoutDate", {"split", "--by", "size", "--format", "yyyy", "a", "b"}},
        UsageCase{"LimitWithDate", {"split", "--by", "date", "--limit", "5", "a", "b"}},
        UsageCase{"UnknownOption", {"split", "--by", "size", "--bogus", "a", "b"}},
        UsageCase{"OptionTwice", {"split", "--by", "size", "--by", "amount", "a", "b"}},
        UsageCase{"MissingValue", {"split", "--by"}},
        UsageCase{"BadLimit", {"split", "--by", "size", "--limit", "12a", "a", "b"}},
        UsageCase{"NullWithoutDryRun", {"split", "--by", "size", "-0", "a", "b"}},
        UsageCase{"KeepTogetherWithUndo", {"undo", "--keep-together"}}),
    ByLabel());

// ---- Arguments are bytes ----

struct BytesCase {
    const char* label;
    const char* bytes;
};

void PrintTo(const BytesCase& c, std::ostream* os)
{
    *os << c.label << ": " << testing::PrintToString(QByteArray(c.bytes).toHex(' ').toStdString());
}

class ArgumentBytesCase : public testing::TestWithParam<BytesCase> {};

TEST_P(ArgumentBytesCase, SurviveTheCommandLineExactly)
{
    const char* given = GetParam().bytes;
    const QByteArray bytes(given);
    // A char* array shaped like main's argv, with the case's bytes placed as both folder arguments
    // (indices 4 and 5).
    char* argv[] = {const_cast<char*>("plarion-cli"), const_cast<char*>("split"),
                    const_cast<char*>("--by"),        const_cast<char*>("size"),
                    const_cast<char*>(given),         const_cast<char*>(given)};
    const QStringList arguments = ArgumentsFrom(6, argv);
    ASSERT_EQ(arguments.size(), 6);
    // Converting the argument back must reproduce the original bytes exactly, whether or not they
    // are valid UTF-8.
    EXPECT_EQ(ArgumentBytes(arguments[4]), bytes);
    const CliOptions options = ParseCommandLine(arguments);
    EXPECT_EQ(options.split.source, bytes);
    EXPECT_EQ(options.split.destination, bytes);
    // Valid UTF-8 reads as its text.
    char32_t code = 0;
    bool valid = true;
    for (const char* p = bytes.constData(); p < bytes.constEnd();) {
        const int length = Utf8SequenceAt(p, bytes.constEnd(), code);
        valid = valid && length > 0;
        p += length > 0 ? length : 1;
    }
    if (valid) {
        // Only for input that decodes fully must the QString equal ordinary UTF-8 decoding. For
        // other input, only the byte round trip above is required.
        EXPECT_EQ(arguments[4], QString::fromUtf8(bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ArgumentBytesCase,
    testing::Values(BytesCase{"Plain", "plain"}, BytesCase{"Utf8", "\xC3\x84rger \xE6\x97\xA5"},
                    BytesCase{"Supplementary", "\xF0\x9F\x98\x80"},
                    BytesCase{"StrayFF", "stray\xFF"}, BytesCase{"Latin1", "caf\xE9"},
                    BytesCase{"LoneContinuation", "\x80"}, BytesCase{"OverlongNul", "\xC0\x80"},
                    BytesCase{"EncodedSurrogates", "\xED\xA0\x80\xED\xB2\x80"},
                    BytesCase{"CutShort", "\xF0\x9F\x98"},
                    BytesCase{"ReplacementCharacter", "\xEF\xBF\xBD"},
                    BytesCase{"Mixed", "\xED\xB2\x80-a\xFF-b"}),
    ByLabel());

}  // namespace

namespace {

// The text of the file at `path` in the source tree.
QString SourceFile(const char* path)
{
    // PLARION_SOURCE_DIR is a string literal joined to "/" at compile time. A file that cannot be
    // opened yields an empty string, which the test below treats as a failure.
    QFile file(QStringLiteral(PLARION_SOURCE_DIR "/") + QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The usage text, the man page and the bash completion list the words of the table: a word added
// to the table and missed in one of them fails here.
TEST(Words, EveryListOfThemHoldsTheTablesWords)
{
    const QString usage = UsageText();
    const QString manual = SourceFile("data/man/plarion-cli.1.in");
    const QString completion = SourceFile("data/completion/plarion-cli");
    // Asserting non-empty keeps a missing file from turning the contains and match checks into
    // misleading failures.
    ASSERT_FALSE(manual.isEmpty());
    ASSERT_FALSE(completion.isEmpty());
    const struct {
        const char* option;
        QString words;  // parted by "|"
    } lists[] = {
        {"by", SplitTypeWords()}, {"date", DateKindWords()}, {"mode", PlacementModeWords()}};
    for (const auto& [option, words] : lists) {
        const QString name = QString::fromLatin1(option);
        // The usage text must show the option followed by the list exactly as joined by "|", for
        // example "--by size|amount|date".
        EXPECT_TRUE(usage.contains(u"--"_s + name + u' ' + words)) << option;
        // The synopsis: ".BR size | amount | date", in brackets where the option may be left out.
        const QRegularExpression synopsis(
            u"^\\.BR "_s + QRegularExpression::escape(QString(words).replace(u'|', u" | "_s)) +
                u"( \\])?$"_s,
            QRegularExpression::MultilineOption);
        EXPECT_TRUE(synopsis.match(manual).hasMatch()) << option;
        // Expects a case branch such as "--by) mapfile -t COMPREPLY < <(compgen -W 'size amount
        // date')", where the words are separated by spaces.
        EXPECT_TRUE(completion.contains(u"--"_s + name +
                                        u") mapfile -t COMPREPLY < <(compgen -W '"_s +
                                        QString(words).replace(u'|', u' ') + u"'"_s))
            << option;
    }
}

}  // namespace
