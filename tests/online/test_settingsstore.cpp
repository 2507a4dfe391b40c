// The update check's settings file.

#include "online/settingsstore.h"

#include "core/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Most tests use this section, which the store writes out as the header "[Settings]".
const QString Section = QStringLiteral("Settings");

class SettingsStoreTest : public testing::Test {
protected:
    // Gives the raw bytes at path_, or an empty array when the file can't be opened, so a test
    // that compares contents sees "" rather than an error when nothing was written.
    QByteArray FileContent() const
    {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes the store's file directly, bypassing SettingsStore, to stand for a hand-edited or
    // damaged file. ASSERT_TRUE inside a void helper only leaves the helper, so the calling test
    // carries on after a failed open, with the failure recorded.
    void WriteFile(const QByteArray& content) const
    {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Declared before path_ on purpose: members are built in declaration order, and path_'s
    // initializer calls dir_.filePath, which needs the temporary directory to exist already.
    QTemporaryDir dir_;
    // Two folder levels that do not exist yet lie between the temporary directory and the file, so
    // the store's constructor has to create "a/b" itself.
    const QString path_ = dir_.filePath(QStringLiteral("a/b/store.ini"));
};

// Only the constructor runs, yet the missing folders exist afterwards. Reads of a file that was
// never written give back whatever fallback the caller passed.
TEST_F(SettingsStoreTest, MissingFileGivesTheFallbacks)
{
    const SettingsStore store(path_);
    EXPECT_TRUE(QDir(dir_.filePath(QStringLiteral("a/b"))).exists());
    EXPECT_EQ(store.ReadString(Section, QStringLiteral("LastUpdateCheck"), QStringLiteral("-")),
              QStringLiteral("-"));
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 1), 1);
}

TEST_F(SettingsStoreTest, ValuesAreTextInTheirSection)
{
    const SettingsStore store(path_);
    store.WriteString(Section, QStringLiteral("HowMany"), QStringLiteral("12"));
    store.WriteString(Section, QStringLiteral("LastUpdateCheck"), QStringLiteral("17.12.26"));
    // The value holds ',', ';' and '=', and it is read back whole. So a string value is everything
    // after the key's first '=', and a ';' inside it is not cut off as a comment.
    store.WriteString(Section, QStringLiteral("CurrentVersion"), QStringLiteral("2,1; x=y"));
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("HowMany"), 0), 12);
    EXPECT_EQ(store.ReadString(Section, QStringLiteral("LastUpdateCheck"), QString()),
              QStringLiteral("17.12.26"));
    EXPECT_EQ(store.ReadString(Section, QStringLiteral("CurrentVersion"), QString()),
              QStringLiteral("2,1; x=y"));
    const QByteArray content = FileContent();
    // The header goes first, and each key is written as "Name=value" with no blanks around the
    // '='.
    EXPECT_TRUE(content.startsWith("[Settings]\n")) << content.constData();
    EXPECT_TRUE(content.contains("\nHowMany=12\n")) << content.constData();
    // Nothing is left beside the file but the lock of its writes.
    EXPECT_EQ(QDir(dir_.filePath(QStringLiteral("a/b"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("store.ini"), QStringLiteral("store.ini.lock")}));
}

TEST_F(SettingsStoreTest, TextThatIsNoWholeNumberReadsAsTheFallback)
{
    const SettingsStore store(path_);
    // Each text fails whole-number parsing, so fallback 7 comes back: letters, an empty value, an
    // inner blank, a fraction, a '$' prefix, and 2147483648, which is one above the largest 32-bit
    // int. The same key is overwritten each time, so no earlier value can linger.
    for (const char* text : {"abc", "", "5 5", "1.5", "$10", "2147483648"}) {
        store.WriteString(Section, QStringLiteral("ShowUpdate"), QString::fromLatin1(text));
        EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 7), 7) << text;
    }
    // A leading minus sign is accepted, so -2 reads as -2 rather than as the fallback.
    store.WriteString(Section, QStringLiteral("ShowUpdate"), QStringLiteral("-2"));
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 7), -2);
}

// A file written by hand, or damaged, is read as settings.ini is: what can be read counts, and
// every line but the one written stays as it was. The user's "ShowUpdate=0" is never lost.
struct HandWrittenCase {
    // Becomes the suffix of the test's name through the lambda at the end of
    // INSTANTIATE_TEST_SUITE_P, so it must be letters and digits only.
    const char* label;
    QByteArray content;
};

// gtest calls this to print a parameter in failure messages; without it the struct's bytes would
// be dumped, in one case a 5 MiB buffer.
void PrintTo(const HandWrittenCase& c, std::ostream* os)
{
    *os << c.label;
}

class SettingsStoreHandWritten : public SettingsStoreTest,
                                 public testing::WithParamInterface<HandWrittenCase> {};

TEST_P(SettingsStoreHandWritten, KeepsTheOptOut)
{
    // The store is built before the file is written, so its reads must go to the file each time
    // rather than to a copy taken at construction.
    const SettingsStore store(path_);
    WriteFile(GetParam().content);
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 1), 0);
    store.WriteString(Section, QStringLiteral("HowMany"), QStringLiteral("3"));
    store.WriteString(Section, QStringLiteral("LastUpdateCheck"), QStringLiteral("17.12.26"));
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 1), 0);
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("HowMany"), 0), 3);
    // Lower-casing the file before counting catches a key that was added again in another case. In
    // "OtherCase", for example, "showupdate=0" has to stay the one ShowUpdate line, and a count of
    // 2 would show a duplicate.
    const QByteArray written = FileContent().toLower();
    EXPECT_EQ(written.count("showupdate"), 1) << written.constData();
    EXPECT_EQ(written.count("howmany"), 1) << written.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreHandWritten,
    testing::Values(
        HandWrittenCase{"CommentAbove", "[Settings]\n; no update checks, please\nShowUpdate=0\n"},
        HandWrittenCase{"HashComment", "# mine\n[Settings]\n# off\nShowUpdate=0\nHowMany=1\n"},
        HandWrittenCase{"Blanks", "[ Settings ]\n  ShowUpdate = 0  \n"},
        HandWrittenCase{"OtherCase", "[settings]\nshowupdate=0\n"},
        HandWrittenCase{"CrLf", "[Settings]\r\nShowUpdate=0\r\nHowMany=2\r\n"},
        HandWrittenCase{"NotUtf8Elsewhere", "[Settings]\nCurrentVersion=\xff\xfe\nShowUpdate=0\n"},
        HandWrittenCase{"NulElsewhere",
                        QByteArrayLiteral("[Settings]\nCurrentVersion=a\0b\nShowUpdate=0\n")},
        HandWrittenCase{"LinesOfNoSection", "stray\n[Settings]\nhalf a line\nShowUpdate=0"},
        HandWrittenCase{"OverlongLineBefore", "[Settings]\nCurrentVersion=" +
                                                  QByteArray(5 << 20, '9') + "\nShowUpdate=0\n"},
        HandWrittenCase{"SecondSection",
                        "[Settings]\nHowMany=1\n\n[Other]\nA=1\n[Settings]\nShowUpdate=0\n"},
        HandWrittenCase{"InlineComment", "[Settings]\nShowUpdate=0 ; no checks\n"},
        HandWrittenCase{"InlineHashComment", "[Settings]\nShowUpdate = 0# off\n"}),
    [](const testing::TestParamInfo<HandWrittenCase>& param) { return param.param.label; });

// A name held twice, in one section or in two of the same name: the last value counts, and a
// write changes that line alone.
struct TwiceCase {
    // Used as the test name suffix, like HandWrittenCase::label.
    const char* label;
    QByteArray content;
    int read;            // "ShowUpdate" as read
    QByteArray written;  // the file once "ShowUpdate" is written as 5
};

void PrintTo(const TwiceCase& c, std::ostream* os)
{
    *os << c.label;
}

class SettingsStoreTwice : public SettingsStoreTest,
                           public testing::WithParamInterface<TwiceCase> {};

TEST_P(SettingsStoreTwice, TheLastValueCounts)
{
    const SettingsStore store(path_);
    WriteFile(GetParam().content);
    // With fallback 7, a 7 here means no [Settings] section held the key at all.
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 7), GetParam().read);
    store.WriteString(Section, QStringLiteral("ShowUpdate"), QStringLiteral("5"));
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 7), 5);
    EXPECT_EQ(FileContent(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreTwice,
    testing::Values(TwiceCase{"OneSection", "[Settings]\nShowUpdate=1\nShowUpdate=0\n", 0,
                              "[Settings]\nShowUpdate=1\nShowUpdate=5\n"},
                    TwiceCase{"TwoSections",
                              "[Settings]\nShowUpdate=0\n[Other]\n[settings]\nShowUpdate=1\n", 1,
                              "[Settings]\nShowUpdate=0\n[Other]\n[settings]\nShowUpdate=5\n"},
                    TwiceCase{"SecondSectionWithoutIt",
                              "[Settings]\nShowUpdate=0\n[Settings]\nHowMany=2\n", 0,
                              "[Settings]\nShowUpdate=5\n[Settings]\nHowMany=2\n"},
                    TwiceCase{"OtherSectionBetween", "[Settings]\nA=1\n[Other]\nShowUpdate=1\n", 7,
                              "[Settings]\nA=1\nShowUpdate=5\n[Other]\nShowUpdate=1\n"}),
    [](const testing::TestParamInfo<TwiceCase>& param) { return param.param.label; });

// A number may carry a comment after it; a text value is taken whole.
TEST_F(SettingsStoreTest, ACommentAfterANumberIsLeftOut)
{
    const SettingsStore store(path_);
    // After a number, a ';' or '#' and whatever follows are dropped, blanks included. "; 0" and "#
    // 1" are nothing but a comment, so they read as empty and give 7. "1 2 ; x" leaves "1 2",
    // which is no whole number, so it gives 7 as well.
    const std::pair<const char*, int> cases[] = {
        {"0 ; no checks", 0}, {"0;x", 0}, {"12 # twelve", 12}, {"-3#", -3},
        {"; 0", 7},           {"# 1", 7}, {"1 2 ; x", 7},      {"", 7},
    };
    for (const auto& [line, number] : cases) {
        WriteFile(QByteArray("[Settings]\nShowUpdate=") + line + '\n');
        EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 7), number) << line;
    }
    // A string read keeps the comment: the whole "2.0 ; beta" comes back.
    WriteFile("[Settings]\nCurrentVersion=2.0 ; beta\n");
    EXPECT_EQ(store.ReadString(Section, QStringLiteral("CurrentVersion"), QString()),
              QStringLiteral("2.0 ; beta"));
}

// Two programs writing the store at once, each its own value many times over: every value a
// program wrote is there when it reads it back, however the writes interleave.
TEST_F(SettingsStoreTest, TwoWritersLoseNoValue)
{
    constexpr int writes = 100;
    // Each process builds its own store on the same path. A read right after each write that
    // doesn't match means the other process's write replaced this value.
    const auto writeMany = [this](const QString& name) {
        const SettingsStore store(path_);
        int lost = 0;
        for (int i = 1; i <= writes; ++i) {
            store.WriteString(Section, name, QString::number(i));
            if (store.ReadInteger(Section, name, 0) != i)
                ++lost;
        }
        return lost;
    };
    const SettingsStore store(path_);
    // Written before the fork, so the check at the end shows that neither writer dropped a key it
    // never touched.
    WriteFile("[Settings]\nShowUpdate=0\n");
    // The child inherits a copy of the fixture, dir_ included.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(std::min(writeMany(QStringLiteral("HowMany")), 100));
    // The parent writes a different key at the same time, so the two processes' writes interleave.
    const int lostHere = writeMany(QStringLiteral("LastUpdateCheckCount"));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED is false if the child was killed by a signal, and then WEXITSTATUS would mean
    // nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "values lost by the other program";
    EXPECT_EQ(lostHere, 0);
    // Both final values are 100, the last i each loop wrote.
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("HowMany"), 0), writes);
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("LastUpdateCheckCount"), 0), writes);
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 1), 0);
}

// The lock is a regular file of the store's own: a link or a FIFO in its place is refused, and
// nothing is written.
TEST_F(SettingsStoreTest, ALockThatIsNoRegularFileIsAnError)
{
    const SettingsStore store(path_);
    // The lock lives beside the file, at the file's path plus ".lock".
    const QString lock = path_ + QStringLiteral(".lock");
    const QString other = dir_.filePath(QStringLiteral("other.txt"));
    // On Unix QFile::link makes a symbolic link; here it points at other.txt, which does not exist
    // yet.
    ASSERT_TRUE(QFile::link(other, lock));
    EXPECT_THROW(store.WriteString(Section, QStringLiteral("HowMany"), QStringLiteral("1")), Error);
    // The write did not follow the link and create other.txt.
    EXPECT_FALSE(QFile::exists(other));
    ASSERT_TRUE(QFile::remove(lock));
    ASSERT_EQ(mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    EXPECT_THROW(store.WriteString(Section, QStringLiteral("HowMany"), QStringLiteral("1")), Error);
    EXPECT_FALSE(QFile::exists(path_));
}

TEST_F(SettingsStoreTest, CommentsAndUnknownLinesStayWordForWord)
{
    const SettingsStore store(path_);
    WriteFile("; kept\n[Settings]\n# off, by hand\nShowUpdate = 0\nmystery line\n\n[Other]\nA=1\n");
    // The new key goes after the last non-blank line of [Settings], before the blank line that
    // precedes [Other]. Every other byte stays, the blanks in "ShowUpdate = 0" included.
    store.WriteString(Section, QStringLiteral("HowMany"), QStringLiteral("1"));
    EXPECT_EQ(FileContent(), QByteArray("; kept\n[Settings]\n# off, by hand\nShowUpdate = 0\n"
                                        "mystery line\nHowMany=1\n\n[Other]\nA=1\n"));
}

TEST_F(SettingsStoreTest, AnOverlongLineIsLeftOutAndNeverWritten)
{
    const SettingsStore store(path_);
    // The overlong line is skipped on reading, so the read gives the fallback. The write then
    // drops that line from the file and appends the new value.
    WriteFile("[Settings]\nCurrentVersion=" + QByteArray(5 << 20, '9') + "\nHowMany=4\n");
    EXPECT_EQ(store.ReadString(Section, QStringLiteral("CurrentVersion"), QStringLiteral("-")),
              QStringLiteral("-"));
    store.WriteString(Section, QStringLiteral("CurrentVersion"), QStringLiteral("2.0"));
    EXPECT_EQ(FileContent(), QByteArray("[Settings]\nHowMany=4\nCurrentVersion=2.0\n"));

    // sizeof counts the closing NUL, so it is 12 for the 11 characters of "CurrentURL=".
    // MaxLineBytes - 12 + 1 letters plus those 11 make a line of exactly MaxLineBytes, not
    // counting the newline, since each 'a' is one byte in UTF-8.
    const QString longest(SettingsStore::MaxLineBytes - qsizetype(sizeof "CurrentURL=") + 1, u'a');
    store.WriteString(Section, QStringLiteral("CurrentURL"), longest);
    EXPECT_EQ(store.ReadString(Section, QStringLiteral("CurrentURL"), QString()), longest);
    // One more letter puts the line over the limit: the write throws, and the stored value is
    // unchanged.
    EXPECT_THROW(store.WriteString(Section, QStringLiteral("CurrentURL"), longest + u'a'), Error);
    EXPECT_EQ(store.ReadString(Section, QStringLiteral("CurrentURL"), QString()), longest);
}

// The store never writes through a link into another file, nor reads a FIFO: what stands at its
// path and is no regular file is replaced by the store's own file.
TEST_F(SettingsStoreTest, ALinkOrAFifoAtThePathIsReplaced)
{
    const SettingsStore store(path_);
    const QString other = dir_.filePath(QStringLiteral("other.txt"));
    QFile target(other);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("not an ini file\n\xff\n");
    target.close();
    // A symbolic link at the store's own path, to a file that is not INI and holds a byte that is
    // not UTF-8.
    ASSERT_TRUE(QFile::link(other, path_));
    // The link's target is not read as settings, so the fallback comes back.
    EXPECT_EQ(store.ReadString(Section, QStringLiteral("ShowUpdate"), QStringLiteral("-")),
              QStringLiteral("-"));
    store.WriteString(Section, QStringLiteral("HowMany"), QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo(path_).isSymLink());
    EXPECT_EQ(FileContent(), QByteArray("[Settings]\nHowMany=1\n"));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("not an ini file\n\xff\n"));
    target.close();

    ASSERT_TRUE(QFile::remove(path_));
    // A FIFO at the path reads as absent, and the write replaces it with a regular file.
    ASSERT_EQ(mkfifo(QFile::encodeName(path_).constData(), 0600), 0);
    EXPECT_EQ(store.ReadString(Section, QStringLiteral("HowMany"), QStringLiteral("-")),
              QStringLiteral("-"));
    store.WriteString(Section, QStringLiteral("HowMany"), QStringLiteral("2"));
    EXPECT_EQ(FileContent(), QByteArray("[Settings]\nHowMany=2\n"));
}

TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsWrittenAnew)
{
    // Permission bits don't stop root from reading, so the test could not make the file
    // unreadable.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const SettingsStore store(path_);
    WriteFile("[Settings]\nShowUpdate=0\n");
    // The mode becomes owner-write only. The read fails and gives fallback 1 despite
    // "ShowUpdate=0", and the write starts from an empty file, so that line is gone afterwards.
    ASSERT_TRUE(QFile::setPermissions(path_, QFileDevice::WriteOwner));
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 1), 1);
    store.WriteString(Section, QStringLiteral("HowMany"), QStringLiteral("1"));
    EXPECT_EQ(FileContent(), QByteArray("[Settings]\nHowMany=1\n"));
}

TEST_F(SettingsStoreTest, OtherSectionsAndValuesAreKept)
{
    const SettingsStore store(path_);
    WriteFile("[Other]\nKey= spaced \n\n[Settings]\nShowUpdate=0\n");
    store.WriteString(Section, QStringLiteral("ShowUpdate"), QStringLiteral("1"));
    store.WriteString(QStringLiteral("Other"), QStringLiteral("Next"), QStringLiteral("x"));
    EXPECT_EQ(FileContent(),
              QByteArray("[Other]\nKey= spaced \nNext=x\n\n[Settings]\nShowUpdate=1\n"));
    EXPECT_EQ(store.ReadString(QStringLiteral("Other"), QStringLiteral("Key"), QString()),
              QStringLiteral("spaced"));
}

TEST_F(SettingsStoreTest, ALineBreakIsRefused)
{
    const SettingsStore store(path_);
    // Written out, this value would add a second [Settings] section with its own ShowUpdate. The
    // write throws, and ShowUpdate still reads as fallback 1, so nothing reached the file.
    EXPECT_THROW(store.WriteString(Section, QStringLiteral("CurrentVersion"),
                                   QStringLiteral("2.0\n[Settings]\nShowUpdate=0")),
                 Error);
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 1), 1);
}

TEST_F(SettingsStoreTest, AFolderThatCannotBeMadeIsAnError)
{
    QFile blocker(dir_.filePath(QStringLiteral("a")));
    // A regular file named "a" keeps mkpath from making "a/b".
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder "a" should go
    blocker.close();
    // Braces are needed: as a statement, SettingsStore(path_) would declare a variable named path_
    // rather than build a store.
    EXPECT_THROW(SettingsStore{path_}, Error);
}

TEST_F(SettingsStoreTest, AFileThatCannotBeWrittenIsAnError)
{
    const SettingsStore store(path_);
    // With a folder at the file's path, the write throws. A fresh store still reads fallback 7,
    // and the folder is left in place.
    ASSERT_TRUE(QDir().mkpath(path_));  // a folder now stands in the file's place
    EXPECT_THROW(store.WriteString(Section, QStringLiteral("HowMany"), QStringLiteral("1")), Error);
    EXPECT_EQ(SettingsStore(path_).ReadInteger(Section, QStringLiteral("HowMany"), 7), 7);
    EXPECT_TRUE(QFileInfo(path_).isDir());
}

struct NumberCase {
    const char* label;
    const char* text;
    // Empty when the text is not a whole number that fits in int.
    std::optional<int> number;
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.label;
}

class WholeNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumber, Reads)
{
    EXPECT_EQ(ToWholeNumber(QString::fromLatin1(GetParam().text)), GetParam().number);
}

// A leading '+' or '-' is accepted. 2147483647, the largest 32-bit int, is accepted, and one more
// is refused. A leading blank, a trailing letter and a '$' prefix all give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Texts, WholeNumber,
    testing::Values(NumberCase{"Digits", "15", 15}, NumberCase{"Signed", "-7", -7},
                    NumberCase{"Plus", "+7", 7}, NumberCase{"Largest", "2147483647", 2147483647},
                    NumberCase{"TooLarge", "2147483648", std::nullopt},
                    NumberCase{"Empty", "", std::nullopt},
                    NumberCase{"Letter", "10a", std::nullopt},
                    NumberCase{"Blank", " 1", std::nullopt},
                    NumberCase{"Hexadecimal", "$1F", std::nullopt}),
    [](const testing::TestParamInfo<NumberCase>& param) { return param.param.label; });

}  // namespace
