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

TEST(BytePath, SplitTargetIsDestinationFolderName)
{
    // DESTINATION/FOLDER/NAME with one separator at each joint, the bytes as they are: a folder
    // name's own levels, even empty ones, and names that are no UTF-8 stay as given.
    const struct {
        const char* destination;
        const char* folder;
        const char* name;
        const char* target;
    } kCases[] = {
        {"/d", "1", "a.jpg", "/d/1/a.jpg"},
        {"/d", "2024/05", "a", "/d/2024/05/a"},
        {"/d", "2024//05", "a", "/d/2024//05/a"},
        {"/d", "", "a", "/d//a"},
        {"/", "1", "a", "//1/a"},
        {"/d\xE9", "\xFF\xFE", "\x80 b", "/d\xE9/\xFF\xFE/\x80 b"},
    };
    for (const auto& c : kCases) {
        const QByteArray folder = bytepath::SplitFolder(c.destination, c.folder);
        EXPECT_EQ(bytepath::SplitTarget(folder, c.name), QByteArray(c.target)) << c.target;
        // The folder and the name are found again from the destination's length.
        const QByteArray target(c.target);
        const qsizetype start = qstrlen(c.destination) + 1;
        EXPECT_EQ(folder, target.first(start + qstrlen(c.folder)));
        EXPECT_EQ(target.sliced(start, qstrlen(c.folder)), QByteArray(c.folder));
    }
}

}  // namespace
