#include "cli/options.h"
#include "core/error.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

QStringList Args(std::initializer_list<const char*> args)
{
    QStringList list{QStringLiteral("plarion-cli")};
    for (const char* a : args)
        list << QString::fromUtf8(a);
    return list;
}

struct LimitCase {
    const char* text;
    qint64 value;
};

class LimitReads : public testing::TestWithParam<LimitCase> {};

TEST_P(LimitReads, Value)
{
    EXPECT_EQ(ParseLimit(QString::fromUtf8(GetParam().text)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Forms, LimitReads,
                         testing::Values(LimitCase{"100", 100}, LimitCase{" 7", 7},
                                         LimitCase{"$10", 16}, LimitCase{"0x10", 16},
                                         LimitCase{"1KB", 1024}, LimitCase{"1MB", 1048576},
                                         LimitCase{"1mb", 1048576}, LimitCase{"10MB", 10485760},
                                         LimitCase{"1GB", 1073741824}, LimitCase{"2TB", 2LL << 40},
                                         LimitCase{"0x10KB", 16384}, LimitCase{"-1KB", -1024},
                                         LimitCase{"8388607TB", 8388607LL << 40}));

class LimitRefuses : public testing::TestWithParam<const char*> {};

TEST_P(LimitRefuses, WithTheNumberMessage)
{
    const QString text = QString::fromUtf8(GetParam());
    try {
        ParseLimit(text);
        FAIL() << GetParam();
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, LimitRefuses,
                         testing::Values("", "12a", "MB", "1 MB", "1PB", "1.5MB", "8388608TB",
                                         "1MBB", "1B"));

TEST(CommandLine, DefaultsAreThePanelsDesignValues)
{
    const CliOptions size = ParseCommandLine(Args({"split", "--by", "size", "in", "out"}));
    EXPECT_EQ(size.action, CliOptions::Action::Split);
    EXPECT_EQ(size.by, SplitType::BySize);
    EXPECT_EQ(size.limitText, QStringLiteral("1073741824"));
    EXPECT_EQ(size.settings.SplitMode, PlacementMode::Copy);
    EXPECT_FALSE(size.settings.dryRun);
    EXPECT_EQ(size.source, QStringLiteral("in"));
    EXPECT_EQ(size.destination, QStringLiteral("out"));

    EXPECT_EQ(ParseCommandLine(Args({"split", "--by", "amount", "a", "b"})).limitText,
              QStringLiteral("100"));

    const CliOptions date = ParseCommandLine(Args({"split", "--by", "date", "a", "b"}));
    EXPECT_EQ(date.settings.DateFolderFormat, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(date.settings.dateKind, DateKind::Modified);
}

TEST(CommandLine, ReadsEveryOption)
{
    const CliOptions o =
        ParseCommandLine(Args({"split", "--by", "date", "--format", "", "--date", "accessed",
                               "--mode", "move", "--dry-run", "--quiet", "in", "out"}));
    EXPECT_EQ(o.by, SplitType::ByDate);
    EXPECT_TRUE(o.settings.DateFolderFormat.isEmpty());
    EXPECT_EQ(o.settings.dateKind, DateKind::Accessed);
    EXPECT_EQ(o.settings.SplitMode, PlacementMode::Move);
    EXPECT_TRUE(o.settings.dryRun);
    EXPECT_TRUE(o.quiet);

    EXPECT_EQ(
        ParseCommandLine(Args({"split", "--by", "size", "--limit", "12a", "a", "b"})).limitText,
        QStringLiteral("12a"));  // read later, as a failed run
    EXPECT_EQ(ParseCommandLine(Args({"--help"})).action, CliOptions::Action::Help);
    EXPECT_EQ(ParseCommandLine(Args({"--version"})).action, CliOptions::Action::Version);
}

struct UsageCase {
    const char* label;
    std::vector<const char*> args;
};

class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, AreRefused)
{
    QStringList args{QStringLiteral("plarion-cli")};
    for (const char* a : GetParam().args)
        args << QString::fromUtf8(a);
    EXPECT_THROW(ParseCommandLine(args), UsageError);
}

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
        UsageCase{"MissingValue", {"split", "--by"}}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace
