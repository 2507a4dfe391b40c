// The lines of a small text file, as a settings file is read: line ends of every kind, lines too
// long for it left out, a bound on what is read, and nothing read where no regular file stands.

#include "platform/readfile.h"

#include "files_testing.h"

#include <ostream>

using namespace filetest;
using namespace Qt::StringLiterals;

namespace {

struct LinesCase {
    const char* label;
    QByteArray content;
    QStringList lines;
    bool utf8;
    bool whole;
};

void PrintTo(const LinesCase& c, std::ostream* os)
{
    *os << c.label;
}

class TextLinesOf : public testing::TestWithParam<LinesCase> {};

// Bounds small enough to show: lines of up to 8 bytes, 32 bytes read.
TEST_P(TextLinesOf, AFile)
{
    const TempDir dir;
    const Path path = dir.path() + "/settings.ini";
    WriteFile(path, GetParam().content);
    const platform::TextLines text = platform::ReadTextLines(path, 8, 32);
    EXPECT_EQ(text.lines, GetParam().lines);
    EXPECT_EQ(text.utf8, GetParam().utf8);
    EXPECT_EQ(text.whole, GetParam().whole);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TextLinesOf,
    testing::Values(
        LinesCase{"Empty", "", {}, true, true},
        LinesCase{"EveryLineEnd", "a\r\nb\nc\rd", {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, true, true},
        LinesCase{
            "EmptyLinesKeptButNotAfterTheLast", "\n\na\n", {u""_s, u""_s, u"a"_s}, true, true},
        LinesCase{"MarkAtTheStartSkipped",
                  "\xEF\xBB\xBF[A]\n\xEF\xBB\xBFx",
                  {u"[A]"_s, u"\uFEFFx"_s},
                  true,
                  true},
        LinesCase{"NotUtf8", "a\nM\xFCller\n", {u"a"_s, u"M\uFFFDller"_s}, false, true},
        LinesCase{"LongestLineKept", "12345678\n", {u"12345678"_s}, true, true},
        LinesCase{"LongerLineLeftOut", "a\n123456789\nb", {u"a"_s, u"b"_s}, true, false},
        LinesCase{"ReadUpToTheBound", QByteArray(31, '\n') + "a",
                  QStringList(31, QString()) << u"a"_s, true, true},
        LinesCase{"NothingAfterTheBound", QByteArray(32, '\n') + "a", QStringList(32, QString()),
                  true, false}),
    [](const testing::TestParamInfo<LinesCase>& param) { return param.param.label; });

// Nothing, a link (even to a settings file), a FIFO (which is never waited for) and a folder give
// no lines.
TEST(TextLines, NoneWhereNoRegularFileStands)
{
    const TempDir dir;
    WriteFile(dir.path() + "/real.ini", "[A]\nB=1\n");
    MakeLink("real.ini", dir.path() + "/link.ini");
    MakeFifo(dir.path() + "/fifo.ini");
    ASSERT_TRUE(MakePath(dir.path() + "/folder.ini"));
    for (const char* name : {"missing.ini", "link.ini", "fifo.ini", "folder.ini"}) {
        const Path path = dir.path() + '/' + name;
        QString error;
        platform::TextLines text;
        error = ErrorWithin([&] { text = platform::ReadTextLines(path, 64, 1024); }, path);
        EXPECT_EQ(error, QStringLiteral("(no error)")) << name;
        EXPECT_TRUE(text.lines.isEmpty()) << name;
    }
}

// A file that cannot be read is an error, never an empty file.
TEST(TextLines, AFileThatCannotBeReadIsAnError)
{
    const TempDir dir;
    const Path path = dir.path() + "/settings.ini";
    WriteFile(path, "[A]\n", 0000);
    const QString error =
        AsUnprivileged([&] { return ErrorOf([&] { platform::ReadTextLines(path, 64, 1024); }); });
    EXPECT_NE(error, QStringLiteral("(no error)"));
}

}  // namespace
