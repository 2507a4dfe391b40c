// Runs the real plarion-cli over real folders.

#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Result {
    int exitCode;
    QString out;
    QString err;
};

Result RunCli(const QStringList& args)
{
    QProcess process;
    process.start(platform::ExecutableFolder() + QStringLiteral("plarion-cli"), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class CliRun : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(source_));
        for (const char* name : {"b.txt", "a.txt", "Ä.txt"}) {
            QFile file(source_ + u'/' + QString::fromUtf8(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("data");
        }
    }

    QTemporaryDir dir_;
    const QString source_ = dir_.filePath(QStringLiteral("src"));
    const QString dest_ = dir_.filePath(QStringLiteral("out"));
};

TEST_F(CliRun, SplitsByAmountAndExitsZero)
{
    const Result r =
        RunCli({QStringLiteral("split"), QStringLiteral("--by"), QStringLiteral("amount"),
                QStringLiteral("--limit"), QStringLiteral("2"), source_, dest_});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(dest_ + QStringLiteral("/1/a.txt")));
    EXPECT_TRUE(QFile::exists(dest_ + QStringLiteral("/1/b.txt")));
    EXPECT_TRUE(QFile::exists(dest_ + QStringLiteral("/2/Ä.txt")));
    EXPECT_TRUE(r.err.isEmpty());  // no progress line when stderr is no terminal
}

TEST_F(CliRun, DryRunPrintsEachPlacementAndTouchesNothing)
{
    const Result r =
        RunCli({QStringLiteral("split"), QStringLiteral("--by"), QStringLiteral("size"),
                QStringLiteral("--limit"), QStringLiteral("$8"), QStringLiteral("--mode"),
                QStringLiteral("move"), QStringLiteral("--dry-run"), source_, dest_});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, source_ + QStringLiteral("/a.txt -> ") + dest_ + QStringLiteral("/1/a.txt\n") +
                         source_ + QStringLiteral("/b.txt -> ") + dest_ +
                         QStringLiteral("/1/b.txt\n") + source_ + QStringLiteral("/Ä.txt -> ") +
                         dest_ + QStringLiteral("/2/Ä.txt\n"));
    EXPECT_FALSE(QFile::exists(dest_));
    EXPECT_EQ(QDir(source_).entryList(QDir::Files).size(), 3);
}

TEST_F(CliRun, ErrorsGiveTheirTextAndStatus)
{
    struct Case {
        QStringList args;
        int exitCode;
        QString err;
    };
    const QString split = QStringLiteral("split"), by = QStringLiteral("--by");
    const QString size = QStringLiteral("size"), limit = QStringLiteral("--limit");
    const Case cases[] = {
        {{split, by, size, limit, QStringLiteral("12a"), source_, dest_},
         1,
         QStringLiteral("'12a' is not a valid integer value.\n")},
        {{split, by, size, source_ + QStringLiteral("x"), dest_},
         1,
         QStringLiteral("Directory not found!\n\n") + source_ + QStringLiteral("x\n")},
        {{split, by, size, source_, QStringLiteral("   ")},
         1,
         QStringLiteral("Directory error!\n\n   \n")},
        {{split, by, size, source_, QStringLiteral("[None]")},
         1,
         QStringLiteral("Directory error!\n\n[None]\n")},
        {{split, by, QStringLiteral("colour"), source_, dest_},
         2,
         QStringLiteral("Unknown split type 'colour'\nTry 'plarion-cli --help'.\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Result r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_FALSE(QFile::exists(dest_));
}

TEST_F(CliRun, ExistingTargetStopsTheRun)
{
    const QStringList args{QStringLiteral("split"), QStringLiteral("--by"),
                           QStringLiteral("amount"), source_, dest_};
    ASSERT_EQ(RunCli(args).exitCode, 0);
    const Result again = RunCli(args);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, QStringLiteral("The specified file already exists.\n"));

    QStringList dry = args;
    dry.insert(3, QStringLiteral("--dry-run"));
    const Result dryAgain = RunCli(dry);
    EXPECT_EQ(dryAgain.exitCode, 1);
    EXPECT_EQ(dryAgain.err, QStringLiteral("The specified file already exists.\n"));
}

TEST(CliInfo, HelpAndVersion)
{
    const Result help = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: plarion-cli split")));
    const Result version = RunCli({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, QStringLiteral("plarion-cli 1.0 (KESTRIX Plarion)\n"));
}

}  // namespace
