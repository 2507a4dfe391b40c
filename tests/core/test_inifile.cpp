/*
 * Checks how IniValue reads one key of one section from a list of lines, and how WithIniValue
 * returns the lines with that key set. Each group runs through cases named by their label. The two
 * meet in a round trip: whatever WithIniValue writes, IniValue must read back. WithIniValue must
 * also refuse a value holding a line break by throwing Error.
 */
#include "core/error.h"
#include "core/inifile.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

// Gives each instantiated test its case's label as its name; gtest requires these names to be
// unique and made only of letters, digits and underscores.
struct ByLabel {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& tested) const
    {
        return tested.param.label;
    }
};

// --- Reading a value -----------------------------------------------------------------------------

struct ReadCase {
    const char* label;
    QStringList lines;
    QString value;  // of "File" in "Language"
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.label;
}

class IniValueTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniValueTest, Reads)
{
    EXPECT_EQ(IniValue(GetParam().lines, u"Language"_s, u"File"_s), GetParam().value);
}

// Section and key names match without regard to case or surrounding blanks, and the value is
// trimmed. The first matching line wins, and only the first section of that name is searched. A
// line starting with ; is no key, and a key outside the section gives an empty value.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniValueTest,
    testing::Values(
        ReadCase{"Empty", {}, {}},
        ReadCase{"Plain", {u"[Language]"_s, u"File=German.lang.txt"_s}, u"German.lang.txt"_s},
        ReadCase{"NamesIgnoreCaseAndBlanks",
                 {u" [ language ] "_s, u"  FILE = German.lang.txt \t"_s},
                 u"German.lang.txt"_s},
        ReadCase{"EmptyValue", {u"[Language]"_s, u"File="_s}, {}},
        ReadCase{"ValueKeepsLaterEquals", {u"[Language]"_s, u"File=a=b"_s}, u"a=b"_s},
        ReadCase{
            "FirstLineCounts", {u"[Language]"_s, u"File=First"_s, u"File=Second"_s}, u"First"_s},
        ReadCase{"KeyInAnotherSection",
                 {u"[Other]"_s, u"File=Other"_s, u"[Language]"_s, u"Name=x"_s},
                 {}},
        ReadCase{"KeyBeforeAnySection", {u"File=Loose"_s, u"[Language]"_s}, {}},
        ReadCase{
            "SectionTwice", {u"[Language]"_s, u"[Other]"_s, u"[Language]"_s, u"File=Later"_s}, {}},
        ReadCase{"CommentIsNoKey", {u"[Language]"_s, u";File=Commented"_s}, {}}),
    ByLabel());

// --- Setting a value -----------------------------------------------------------------------------

struct WriteCase {
    const char* label;
    QStringList lines;
    QStringList written;  // after setting "File" in "Language" to "German.lang.txt"
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.label;
}

class WithIniValueTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WithIniValueTest, SetsOnlyTheKey)
{
    const QStringList written =
        WithIniValue(GetParam().lines, u"Language"_s, u"File"_s, u"German.lang.txt"_s);
    EXPECT_EQ(written, GetParam().written);
    // Whatever was written must read back through IniValue.
    EXPECT_EQ(IniValue(written, u"Language"_s, u"File"_s), u"German.lang.txt"_s);
}

// The first matching line is replaced, with the key written as File, while the section header and
// comment lines are kept. A missing key goes after the section's last line, before any blank lines
// leading to the next section. A missing section is added at the end.
INSTANTIATE_TEST_SUITE_P(
    Lines, WithIniValueTest,
    testing::Values(
        WriteCase{"Empty", {}, {u"[Language]"_s, u"File=German.lang.txt"_s}},
        WriteCase{"SectionAddedAtTheEnd",
                  {u"[Main]"_s, u"Name=M\u00FCller"_s},
                  {u"[Main]"_s, u"Name=M\u00FCller"_s, u"[Language]"_s, u"File=German.lang.txt"_s}},
        WriteCase{"FirstLineReplaced",
                  {u"; mine"_s, u"[language]"_s, u"file = French.lang.txt"_s, u"File=Old"_s},
                  {u"; mine"_s, u"[language]"_s, u"File=German.lang.txt"_s, u"File=Old"_s}},
        WriteCase{"KeyAddedBeforeBlankLinesOfTheNextSection",
                  {u"[Language]"_s, u"Other=1"_s, u""_s, u"[Main]"_s, u"File=Main"_s},
                  {u"[Language]"_s, u"Other=1"_s, u"File=German.lang.txt"_s, u""_s, u"[Main]"_s,
                   u"File=Main"_s}},
        WriteCase{"KeyAddedToAnEmptySection",
                  {u"[Language]"_s, u"[Main]"_s},
                  {u"[Language]"_s, u"File=German.lang.txt"_s, u"[Main]"_s}}),
    ByLabel());

// A carriage return or line feed in the value would split the written line, so Error is thrown
// instead.
TEST(WithIniValueTest, RefusesLineBreaks)
{
    for (const QString& value : {u"a\nb.lang.txt"_s, u"a\rb.lang.txt"_s})
        EXPECT_THROW(WithIniValue({}, u"Language"_s, u"File"_s, value), Error);
}

}  // namespace
