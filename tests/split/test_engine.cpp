#include "core/error.h"
#include "platform/files.h"
#include "split/dateformat.h"
#include "split/engine.h"
#include "split/regional.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

QString ModeName(PlacementMode mode)
{
    return mode == PlacementMode::Copy ? QStringLiteral("copy") : QStringLiteral("move");
}

using Tree = std::map<QString, std::set<QString>>;  // folder (relative) -> file names

class SplitTest : public testing::Test {
protected:
    QString Source() const { return dir_.filePath(QStringLiteral("source")); }
    QString Destination() const { return dir_.filePath(QStringLiteral("dest")); }

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Source())); }

    void MakeFile(const QString& name, qint64 size, const QString& folder = {})
    {
        QFile file((folder.isEmpty() ? Source() : folder) + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(size, 'x')), size);
    }

    // Files named a, b, c, ... with the given sizes; the listing's order is the name order.
    void MakeFiles(const std::vector<qint64>& sizes)
    {
        for (size_t i = 0; i < sizes.size(); ++i)
            MakeFile(QString(QChar(char16_t(u'a' + i))), sizes[i]);
    }

    Tree DestinationTree() const
    {
        Tree tree;
        QDirIterator it(Destination(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            tree[QDir(Destination()).relativeFilePath(info.path())].insert(info.fileName());
        }
        return tree;
    }

    QTemporaryDir dir_;
};

// Calls a function as each file is placed.
struct CallbackObserver : SplitObserver {
    std::function<void(const QString&, const QString&)> onPlaced;
    std::vector<std::pair<QString, QString>> placed;
    qint64 started = -1;
    void Started(qint64 count) override { started = count; }
    void Placed(const QString& source, const QString& target, qint64) override
    {
        placed.emplace_back(source, target);
        if (onPlaced)
            onPlaced(source, target);
    }
};

QString ErrorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Error& e) {
        return e.text();
    }
    return {};
}

Tree T(std::initializer_list<std::pair<const char*, std::initializer_list<const char*>>> folders)
{
    Tree tree;
    for (const auto& [folder, names] : folders)
        for (const char* n : names)
            tree[QString::fromUtf8(folder)].insert(QString::fromUtf8(n));
    return tree;
}

struct SizeCase {
    const char* label;
    qint64 limit;
    std::vector<qint64> sizes;
    Tree expected;
};

class SizeSplit : public SplitTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(SizeSplit, FillsEachFolderUpToTheLimit)
{
    MakeFiles(GetParam().sizes);
    SplitBySize(Source(), Destination(), GetParam().limit, {});
    EXPECT_EQ(DestinationTree(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SizeSplit,
    testing::Values(
        SizeCase{"TotalEqualToLimitStays", 100, {60, 40, 1}, T({{"1", {"a", "b"}}, {"2", {"c"}}})},
        SizeCase{"OneByteOverOpensNext", 100, {60, 41}, T({{"1", {"a"}}, {"2", {"b"}}})},
        SizeCase{
            "LargeFirstFileSkipsOne", 100, {150, 10, 20}, T({{"2", {"a"}}, {"3", {"b", "c"}}})},
        SizeCase{"ZeroLimit", 0, {0, 0, 5, 0}, T({{"1", {"a", "b"}}, {"2", {"c"}}, {"3", {"d"}}})},
        SizeCase{"NegativeLimit", -1, {0, 3}, T({{"2", {"a"}}, {"3", {"b"}}})},
        SizeCase{"BeyondThirtyTwoBits", 5000000000LL, {10, 20}, T({{"1", {"a", "b"}}})}),
    [](const auto& p) { return std::string(p.param.label); });

struct AmountCase {
    const char* label;
    qint64 limit;
    int files;
    Tree expected;
};

class AmountSplit : public SplitTest, public testing::WithParamInterface<AmountCase> {};

TEST_P(AmountSplit, PutsLimitFilesInEachFolder)
{
    MakeFiles(std::vector<qint64>(GetParam().files, 1));
    SplitByAmount(Source(), Destination(), GetParam().limit, {});
    EXPECT_EQ(DestinationTree(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AmountSplit,
    testing::Values(AmountCase{"Two", 2, 5,
                               T({{"1", {"a", "b"}}, {"2", {"c", "d"}}, {"3", {"e"}}})},
                    AmountCase{"Zero", 0, 3, T({{"2", {"a"}}, {"3", {"b"}}, {"4", {"c"}}})},
                    AmountCase{"Negative", -3, 3, T({{"2", {"a"}}, {"3", {"b"}}, {"4", {"c"}}})}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(SplitTest, CounterCarriesNoLeadingZeros)
{
    MakeFiles(std::vector<qint64>(12, 0));
    SplitByAmount(Source(), Destination(), 1, {});
    const Tree tree = DestinationTree();
    EXPECT_EQ(tree.size(), 12u);
    EXPECT_EQ(tree.at(QStringLiteral("10")), std::set<QString>{QStringLiteral("j")});
    EXPECT_EQ(tree.at(QStringLiteral("11")), std::set<QString>{QStringLiteral("k")});
}

TEST_F(SplitTest, EmptySourceCreatesNothing)
{
    for (auto run : {+[](const QString&s, const QString&d) { SplitBySize(s, d, 10, {}); },
                     +[](const QString&s, const QString&d) { SplitByAmount(s, d, 10, {}); },
                     +[](const QString&s, const QString&d) { SplitByDate(s, d, {}); }}) {
        run(Source(), Destination());
        EXPECT_FALSE(QFileInfo::exists(Destination()));
    }
}

TEST_F(SplitTest, CopyKeepsSourcesAndMoveTakesThem)
{
    MakeFiles({1, 2, 3});
    SplitByAmount(Source(), Destination(), 2, {});
    EXPECT_EQ(QDir(Source()).entryList(QDir::Files).size(), 3);

    SplitSettings move;
    move.SplitMode = PlacementMode::Move;
    SplitByAmount(Source(), Destination() + QStringLiteral("2"), 2, move);
    EXPECT_TRUE(QDir(Source()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(DestinationTree(), T({{"1", {"a", "b"}}, {"2", {"c"}}}));
}

TEST_F(SplitTest, HiddenFilesAreSplitAndSubFoldersLeftAlone)
{
    MakeFile(QStringLiteral(".hidden"), 1);
    MakeFile(QStringLiteral("Ärger.txt"), 1);
    ASSERT_TRUE(QDir(Source()).mkdir(QStringLiteral("sub")));
    MakeFile(QStringLiteral("inner"), 1, Source() + QStringLiteral("/sub"));
    SplitByAmount(Source(), Destination(), 10, {});
    EXPECT_EQ(DestinationTree(), T({{"1", {".hidden", "Ärger.txt"}}}));
    EXPECT_TRUE(QFileInfo::exists(Source() + QStringLiteral("/sub/inner")));
}

// A second run into the same destination starts at "1" again and stops at the first name that
// is already there, in either mode; what was placed before stays.
TEST_F(SplitTest, SecondRunStopsAtTheFirstExistingTarget)
{
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SCOPED_TRACE(ModeName(mode).toStdString());
        SplitSettings settings;
        settings.SplitMode = mode;
        const QString destination = Destination() + ModeName(mode);
        MakeFiles({1, 1, 1});
        SplitByAmount(Source(), destination, 2, settings);
        MakeFile(QStringLiteral("0"), 1);  // lists first, new to the destination
        MakeFiles({1, 1, 1});
        EXPECT_EQ(ErrorOf([&] { SplitByAmount(Source(), destination, 2, settings); }),
                  QStringLiteral("The specified file already exists"));
        EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/1/0")));
        EXPECT_TRUE(QFileInfo::exists(Source() + QStringLiteral("/a")));
        QDir(Source()).removeRecursively();
        QDir().mkpath(Source());
    }
}

TEST_F(SplitTest, FileVanishingAfterTheListingIsSkippedBySizeAndDateButStopsAmount)
{
    const std::vector<std::pair<const char*, std::function<void(SplitObserver*)>>> runs = {
        {"size", [&](SplitObserver* o) { SplitBySize(Source(), Destination(), 100, {}, o); }},
        {"date", [&](SplitObserver* o) { SplitByDate(Source(), Destination(), {}, o); }},
        {"amount", [&](SplitObserver* o) { SplitByAmount(Source(), Destination(), 100, {}, o); }},
    };
    for (const auto& [label, run] : runs) {
        SCOPED_TRACE(label);
        QDir(Destination()).removeRecursively();
        MakeFiles({1, 1, 1});
        CallbackObserver observer;
        observer.onPlaced = [&](const QString&, const QString&) {
            QFile::remove(Source() + QStringLiteral("/b"));
        };
        const QString error = ErrorOf([&] { run(&observer); });
        if (QByteArray(label) == "amount") {
            EXPECT_EQ(error, QStringLiteral("The specified file was not found"));
            EXPECT_EQ(observer.placed.size(), 1u);
        } else {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(observer.placed.size(), 2u);
        }
    }
}

TEST_F(SplitTest, AFolderRemovedDuringTheRunIsMadeAgain)
{
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SCOPED_TRACE(ModeName(mode).toStdString());
        QDir(Destination()).removeRecursively();
        MakeFiles({1, 1, 1});
        CallbackObserver observer;
        observer.onPlaced = [&](const QString&, const QString& target) {
            QFile::remove(target);
            QDir().rmdir(QFileInfo(target).path());
        };
        SplitSettings settings;
        settings.SplitMode = mode;
        SplitByAmount(Source(), Destination(), 5, settings, &observer);
        EXPECT_EQ(observer.placed.size(), 3u);
        EXPECT_FALSE(QFileInfo::exists(Destination() + QStringLiteral("/1")));
    }
}

TEST_F(SplitTest, AFileInThePlaceOfAFolderStopsTheRun)
{
    MakeFiles({1});
    ASSERT_TRUE(QDir().mkpath(Destination()));
    MakeFile(QStringLiteral("1"), 1, Destination());
    for (const PlacementMode mode : {PlacementMode::Copy, PlacementMode::Move}) {
        SplitSettings settings;
        settings.SplitMode = mode;
        EXPECT_EQ(ErrorOf([&] { SplitByAmount(Source(), Destination(), 5, settings); }),
                  QStringLiteral("The specified path was not found"))
            << ModeName(mode).toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(Source() + QStringLiteral("/a")));
}

TEST_F(SplitTest, DestinationIsCreatedWithEveryMissingLevel)
{
    MakeFiles({1});
    const QString deep = Destination() + QStringLiteral("/x/y");
    SplitByAmount(Source(), deep, 1, {});
    EXPECT_TRUE(QFileInfo::exists(deep + QStringLiteral("/1/a")));
}

TEST_F(SplitTest, PathsAreJoinedAsGiven)
{
    MakeFiles({1});
    CallbackObserver observer;
    SplitByAmount(Source() + u'/', Destination() + u'/', 1, {}, &observer);
    ASSERT_EQ(observer.placed.size(), 1u);
    EXPECT_EQ(observer.started, 1);
    EXPECT_EQ(observer.placed[0].first, Source() + QStringLiteral("/a"));
    EXPECT_EQ(observer.placed[0].second, Destination() + QStringLiteral("//1/a"));
}

TEST_F(SplitTest, MissingSourceFolderFails)
{
    EXPECT_EQ(ErrorOf([&] { SplitByAmount(Source() + QStringLiteral("x"), Destination(), 1, {}); }),
              QStringLiteral("The specified path was not found"));
}

TEST_F(SplitTest, DryRunDecidesEverythingAndTouchesNothing)
{
    MakeFiles({60, 40, 1});
    CallbackObserver observer;
    SplitSettings settings;
    settings.dryRun = true;
    settings.SplitMode = PlacementMode::Move;
    SplitBySize(Source(), Destination(), 100, settings, &observer);
    EXPECT_FALSE(QFileInfo::exists(Destination()));
    EXPECT_EQ(QDir(Source()).entryList(QDir::Files).size(), 3);
    const std::vector<std::pair<QString, QString>> expected = {
        {Source() + QStringLiteral("/a"), Destination() + QStringLiteral("/1/a")},
        {Source() + QStringLiteral("/b"), Destination() + QStringLiteral("/1/b")},
        {Source() + QStringLiteral("/c"), Destination() + QStringLiteral("/2/c")},
    };
    EXPECT_EQ(observer.placed, expected);
}

TEST_F(SplitTest, DryRunStopsWhereARealRunWould)
{
    MakeFiles({1, 1});
    ASSERT_TRUE(QDir().mkpath(Destination() + QStringLiteral("/1")));
    MakeFile(QStringLiteral("b"), 1, Destination() + QStringLiteral("/1"));
    CallbackObserver observer;
    SplitSettings settings;
    settings.dryRun = true;
    EXPECT_EQ(ErrorOf([&] { SplitByAmount(Source(), Destination(), 5, settings, &observer); }),
              QStringLiteral("The specified file already exists"));
    EXPECT_EQ(observer.placed.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(Destination() + QStringLiteral("/1/a")));
}

class DateSplit : public SplitTest {
protected:
    // Sets the file's modification and access times (local times).
    void SetTimes(const QString& name, const QDateTime& modified, const QDateTime& accessed)
    {
        const timespec times[2] = {{time_t(accessed.toSecsSinceEpoch()), 0},
                                   {time_t(modified.toSecsSinceEpoch()), 0}};
        ASSERT_EQ(
            utimensat(AT_FDCWD, QFile::encodeName(Source() + u'/' + name).constData(), times, 0),
            0);
    }

    const QDateTime jan3_ = QDateTime(QDate(2023, 1, 3), QTime(14, 22));
    const QDateTime may2020_ = QDateTime(QDate(2020, 5, 17), QTime(8, 0));
};

TEST_F(DateSplit, NamesTheFolderByTheChosenFileTime)
{
    struct Case {
        const char* format;
        DateKind kind;
        const char* folder;
    };
    for (const Case& c : {Case{"yyyy-mm-dd", DateKind::Modified, "2023-01-03"},
                          Case{"yyyy-mm-dd", DateKind::Accessed, "2020-05-17"},
                          Case{"yyyy\\mm", DateKind::Modified, "2023/01"},
                          Case{"yyyy'/'mm", DateKind::Modified, "2023/01"}}) {
        SCOPED_TRACE(c.format);
        QDir(Destination()).removeRecursively();
        MakeFile(QStringLiteral("photo.jpg"), 3);
        SetTimes(QStringLiteral("photo.jpg"), jan3_, may2020_);
        SplitSettings settings;
        settings.DateFolderFormat = QString::fromUtf8(c.format);
        settings.dateKind = c.kind;
        SplitByDate(Source(), Destination(), settings);
        EXPECT_EQ(DestinationTree(), T({{c.folder, {"photo.jpg"}}}));
    }
}

TEST_F(DateSplit, CreatedTimeIsTheBirthTimeOrZero)
{
    MakeFile(QStringLiteral("a"), 1);
    SplitSettings settings;
    settings.dateKind = DateKind::Created;
    settings.DateFolderFormat = QStringLiteral("yyyy");
    const QString expected =
        QString::number(platform::CreationTime(Source() + QStringLiteral("/a")).date().year());
    SplitByDate(Source(), Destination(), settings);
    EXPECT_EQ(DestinationTree(), T({{expected.toUtf8().constData(), {"a"}}}));
}

TEST_F(DateSplit, EmptyFormatIsTheRegionalDateAndTime)
{
    MakeFile(QStringLiteral("a"), 1);
    SetTimes(QStringLiteral("a"), jan3_, jan3_);
    SplitSettings settings;
    settings.DateFolderFormat = QString();
    SplitByDate(Source(), Destination(), settings);
    QString folder =
        DateFolderFormatter(QStringLiteral("c"), CurrentRegionalSettings()).Render(jan3_);
    folder.replace(u'\\', u'/');
    EXPECT_TRUE(QFileInfo::exists(Destination() + u'/' + folder + QStringLiteral("/a")))
        << folder.toStdString();
}

TEST_F(DateSplit, FilesOfTheSameDayShareAFolder)
{
    MakeFiles({1, 1, 1});
    SetTimes(QStringLiteral("a"), jan3_, jan3_);
    SetTimes(QStringLiteral("b"), jan3_.addSecs(3600), jan3_);
    SetTimes(QStringLiteral("c"), may2020_, jan3_);
    SplitByDate(Source(), Destination(), {});
    EXPECT_EQ(DestinationTree(), T({{"2023-01-03", {"a", "b"}}, {"2020-05-17", {"c"}}}));
}

}  // namespace
