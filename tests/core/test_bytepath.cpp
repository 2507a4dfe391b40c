// Byte paths: the folder and the name of a path at the root, with repeated and trailing
// separators, and with bytes that are not UTF-8.

#include "case_names.h"
#include "core/bytepath.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct PathCase {
    const char* label;
    QByteArray path;
    QByteArray folder;  // FolderOf
    QByteArray name;    // NameOf
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.label << " \"" << c.path.constData() << '"';
}

class BytePath : public testing::TestWithParam<PathCase> {};

TEST_P(BytePath, SplitsIntoFolderAndName)
{
    const PathCase& c = GetParam();
    const QByteArrayView folder = bytepath::FolderOf(c.path);
    EXPECT_EQ(folder.toByteArray(), c.folder);
    EXPECT_EQ(bytepath::NameOf(c.path).toByteArray(), c.name);
    // Callers cut the path in place at the folder's end: it is the path's own start.
    if (folder != ".") {
        EXPECT_TRUE(folder.isEmpty() || folder.data() == c.path.constData());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BytePath,
    testing::Values(
        PathCase{"Absolute", "/a/b", "/a", "b"}, PathCase{"Deeper", "/a/b/c.jpg", "/a/b", "c.jpg"},
        PathCase{"InTheRoot", "/a", "/", "a"}, PathCase{"InTheRootTwice", "//a", "/", "a"},
        PathCase{"Root", "/", "", ""}, PathCase{"RootTwice", "//", "", ""},
        PathCase{"Empty", "", "", ""}, PathCase{"TrailingSeparator", "/a/b/", "/a", "b"},
        PathCase{"TrailingSeparators", "/a/b//", "/a", "b"},
        PathCase{"RepeatedSeparator", "/a//b", "/a", "b"}, PathCase{"BareName", "a", ".", "a"},
        PathCase{"BareFolder", "a/", ".", "a"}, PathCase{"Relative", "a/b", "a", "b"},
        PathCase{"Dots", "/a/../b", "/a/..", "b"},
        PathCase{"NotUtf8", "/caf\xE9/\xFF\xFE", "/caf\xE9", "\xFF\xFE"},
        PathCase{"Blanks", "/a b/ c ", "/a b", " c "}),
    ByLabel());

TEST(BytePath, JoinsWithOneSeparator)
{
    EXPECT_EQ(bytepath::Joined("/a", "b"), QByteArray("/a/b"));
    EXPECT_EQ(bytepath::Joined("/", "b"), QByteArray("/b"));
    EXPECT_EQ(bytepath::Joined("/a/", "b"), QByteArray("/a/b"));
    EXPECT_EQ(bytepath::Joined("a", "\xFF"), QByteArray("a/\xFF"));
    EXPECT_EQ(bytepath::Joined("", "b"), QByteArray("b"));
    // What FolderOf and NameOf take apart, Joined puts together.
    for (const QByteArray path : {"/a/b", "/a", "a/b"})
        EXPECT_EQ(bytepath::Joined(bytepath::FolderOf(path), bytepath::NameOf(path)), path);
}

TEST(BytePath, AsFolderEndsInOneSeparator)
{
    EXPECT_EQ(bytepath::AsFolder("/a"), QByteArray("/a/"));
    EXPECT_EQ(bytepath::AsFolder("/a/"), QByteArray("/a/"));
    EXPECT_EQ(bytepath::AsFolder("/"), QByteArray("/"));
    EXPECT_FALSE(QByteArray("/ab/c").startsWith(bytepath::AsFolder("/a")));
    EXPECT_TRUE(QByteArray("/a/c").startsWith(bytepath::AsFolder("/a")));
}

}  // namespace
