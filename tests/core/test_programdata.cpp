/*
 * Checks where ProgramDataPath finds a program's data from the program's folder and a name, in a
 * tree built under a temporary root. The path beside the program wins when it exists. The
 * installed path under usr/share/plarion is taken when only it exists. When neither exists, the
 * path beside the program is returned.
 */
#include "case_names.h"
#include "core/programdata.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

// Where the data of a program in <root>/usr/bin/ may lie: beside it, or installed in
// <root>/usr/share/plarion/.
struct DataCase {
    const char* label;
    bool beside;
    bool installed;
    const char* expected;  // relative to the root
};

void PrintTo(const DataCase& c, std::ostream* os)
{
    *os << c.label;
}

class ProgramDataPathTest : public testing::TestWithParam<DataCase> {};

// Creates the parent folders and then an empty file. A failing ASSERT here ends only this helper,
// not the calling test.
void MakeFile(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(path.left(path.lastIndexOf(u'/'))));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST_P(ProgramDataPathTest, BesideTheExecutableFirstThenInstalled)
{
    // The temporary root and everything made under it are removed when the test ends.
    QTemporaryDir root;
    const QString programs = root.path() + u"/usr/bin/"_s;
    ASSERT_TRUE(QDir().mkpath(programs));
    if (GetParam().beside)
        MakeFile(programs + u"license.txt"_s);
    if (GetParam().installed)
        MakeFile(root.path() + u"/usr/share/plarion/license.txt"_s);
    EXPECT_EQ(ProgramDataPath(programs, u"license.txt"_s),
              root.path() + QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Places, ProgramDataPathTest,
    testing::Values(DataCase{"BesideOnly", true, false, "/usr/bin/license.txt"},
                    DataCase{"InstalledOnly", false, true, "/usr/share/plarion/license.txt"},
                    DataCase{"BothBesideWins", true, true, "/usr/bin/license.txt"},
                    DataCase{"NeitherNamesBeside", false, false, "/usr/bin/license.txt"}),
    ByLabel());

// The name found may be a folder as well as a file.
TEST(ProgramDataPath, FindsAnInstalledFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.path() + u"/usr/bin"_s));
    ASSERT_TRUE(QDir().mkpath(root.path() + u"/usr/share/plarion/Languages"_s));
    EXPECT_EQ(ProgramDataPath(root.path() + u"/usr/bin/"_s, u"Languages"_s),
              root.path() + u"/usr/share/plarion/Languages"_s);
}

}  // namespace
