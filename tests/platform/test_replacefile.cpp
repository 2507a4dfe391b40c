// A small file replaced whole: whatever stands at its name (nothing, a file, a link, a FIFO) ends
// as the new regular file, and nothing the name pointed to is written into.

#include "platform/replacefile.h"

#include "files_testing.h"

#include <ostream>

using namespace filetest;

namespace {

// What stands at the path before the file is replaced.
enum class Before { Nothing, File, LinkToFile, DanglingLink, Fifo };

struct ReplaceCase {
    const char* label;
    Before before;
};

void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.label;
}

class ReplaceFileAt : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceFileAt, LeavesTheNewFileAndNothingElseChanged)
{
    const TempDir dir;
    const Path path = dir.path() + "/settings.ini";
    const Path other = dir.path() + "/other.txt";
    WriteFile(other, "not mine\n", 0600);
    switch (GetParam().before) {
    case Before::Nothing:
        break;
    case Before::File:
        WriteFile(path, "old\n", 0640);
        break;
    case Before::LinkToFile:
        MakeLink(other, path);
        break;
    case Before::DanglingLink:
        MakeLink(dir.path() + "/nowhere", path);
        break;
    case Before::Fifo:
        MakeFifo(path);  // opened for writing, it would block until a reader came
        break;
    }
    platform::ReplaceFile(path, "[Language]\nFile=French.lang.txt\n");

    struct stat st;
    ASSERT_TRUE(Lstat(path, st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(path), QByteArray("[Language]\nFile=French.lang.txt\n"));
    if (GetParam().before == Before::File) {
        EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old file's permission bits are kept
    }
    EXPECT_EQ(ReadFile(other), QByteArray("not mine\n"));
    EXPECT_FALSE(Exists(dir.path() + "/nowhere"));
    EXPECT_EQ(Entries(dir.path()), (QByteArrayList{"other.txt", "settings.ini"}));
}

INSTANTIATE_TEST_SUITE_P(Paths, ReplaceFileAt,
                         testing::Values(ReplaceCase{"Nothing", Before::Nothing},
                                         ReplaceCase{"File", Before::File},
                                         ReplaceCase{"LinkToFile", Before::LinkToFile},
                                         ReplaceCase{"DanglingLink", Before::DanglingLink},
                                         ReplaceCase{"Fifo", Before::Fifo}),
                         [](const testing::TestParamInfo<ReplaceCase>& param) {
                             return param.param.label;
                         });

// A failure leaves what was there, and no temporary file beside it.
TEST(ReplaceFile, AFailureLeavesNothingBehind)
{
    const TempDir dir;
    const Path folder = dir.path() + "/settings.ini";
    ASSERT_TRUE(MakePath(folder + "/inside"));
    EXPECT_EQ(ErrorOf([&] { platform::ReplaceFile(folder, "x"); }), Q("Is a directory"));
    EXPECT_EQ(Entries(dir.path()), QByteArrayList{"settings.ini"});
    EXPECT_EQ(Entries(folder), QByteArrayList{"inside"});

    const Path missing = dir.path() + "/missing/settings.ini";
    EXPECT_EQ(ErrorOf([&] { platform::ReplaceFile(missing, "x"); }),
              Q("No such file or directory"));
    EXPECT_EQ(Entries(dir.path()), QByteArrayList{"settings.ini"});
}

}  // namespace
