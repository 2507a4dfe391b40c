// The update check's settings file.

#include "online/settingsstore.h"

#include "core/error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Section = QStringLiteral("Settings");

class SettingsStoreTest : public testing::Test {
protected:
    QByteArray FileContent() const
    {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void WriteFile(const QByteArray& content) const
    {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir dir_;
    const QString path_ = dir_.filePath(QStringLiteral("a/b/store.ini"));
};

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
    store.WriteString(Section, QStringLiteral("CurrentVersion"), QStringLiteral("2,1; x=y"));
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("HowMany"), 0), 12);
    EXPECT_EQ(store.ReadString(Section, QStringLiteral("LastUpdateCheck"), QString()),
              QStringLiteral("17.12.26"));
    EXPECT_EQ(store.ReadString(Section, QStringLiteral("CurrentVersion"), QString()),
              QStringLiteral("2,1; x=y"));
    const QByteArray content = FileContent();
    EXPECT_TRUE(content.startsWith("[Settings]\n")) << content.constData();
    EXPECT_TRUE(content.contains("\nHowMany=12\n")) << content.constData();
    // Nothing is left beside the file.
    EXPECT_EQ(QDir(dir_.filePath(QStringLiteral("a/b"))).entryList(QDir::Files),
              QStringList{QStringLiteral("store.ini")});
}

TEST_F(SettingsStoreTest, TextThatIsNoWholeNumberReadsAsTheFallback)
{
    const SettingsStore store(path_);
    for (const char* text : {"abc", "", " 5", "5 ", "1.5", "$10", "2147483648"}) {
        store.WriteString(Section, QStringLiteral("ShowUpdate"), QString::fromLatin1(text));
        EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 7), 7) << text;
    }
    store.WriteString(Section, QStringLiteral("ShowUpdate"), QStringLiteral("-2"));
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 7), -2);
}

TEST_F(SettingsStoreTest, ADamagedFileReadsAsMissingAndIsReplacedWhenWritten)
{
    const SettingsStore store(path_);
    for (const QByteArray& damaged :
         {QByteArray("[Settings]\nShowUpdate=0\n\0\x01\x02garbage\n[Sett", 41),
          QByteArray("[Settings]\nShowUpdate=0\n\xff\xfe\n"),
          QByteArray("[Settings]\nShowUpdate=0\nhalf a li")}) {
        WriteFile(damaged);
        EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 1), 1);
        store.WriteString(Section, QStringLiteral("HowMany"), QStringLiteral("1"));
        EXPECT_EQ(FileContent(), QByteArray("[Settings]\nHowMany=1\n"));
    }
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
              QStringLiteral(" spaced "));
}

TEST_F(SettingsStoreTest, ALineBreakIsRefused)
{
    const SettingsStore store(path_);
    EXPECT_THROW(store.WriteString(Section, QStringLiteral("CurrentVersion"),
                                   QStringLiteral("2.0\n[Settings]\nShowUpdate=0")),
                 Error);
    EXPECT_EQ(store.ReadInteger(Section, QStringLiteral("ShowUpdate"), 1), 1);
}

TEST_F(SettingsStoreTest, AFolderThatCannotBeMadeIsAnError)
{
    QFile blocker(dir_.filePath(QStringLiteral("a")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder "a" should go
    blocker.close();
    EXPECT_THROW(SettingsStore{path_}, Error);
}

TEST_F(SettingsStoreTest, AFileThatCannotBeWrittenIsAnError)
{
    const SettingsStore store(path_);
    ASSERT_TRUE(QDir().mkpath(path_));  // a folder now stands in the file's place
    EXPECT_THROW(store.WriteString(Section, QStringLiteral("HowMany"), QStringLiteral("1")), Error);
    EXPECT_THROW(SettingsStore{path_}, Error);
}

struct NumberCase {
    const char* label;
    const char* text;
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
