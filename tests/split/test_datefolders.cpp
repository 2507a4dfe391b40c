// The date folders of a run, made once per distinct name, against the formatter's own rendering
// of each time.

#include "core/error.h"
#include "split/datefolders.h"
#include "split/regional.h"

#include "case_names.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

constexpr qint64 kDay = 86400000;

struct FoldersCase {
    const char* label;
    const char16_t* format;
};

void PrintTo(const FoldersCase& c, std::ostream* os)
{
    *os << c.label << ": \"" << QString::fromUtf16(c.format).toStdString() << '"';
}

// Local clock readings that try every way a cache could go wrong: runs of nearby times that share
// names, each side of midnight and of noon, every millisecond around a second's end, times before
// 1970, the zero time, more distinct times than are kept, then the first ones again.
std::vector<qint64> Spread()
{
    const qint64 jan3 = QDateTime(QDate(2023, 1, 3), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    std::vector<qint64> times;
    for (qint64 k = 0; k < 300; ++k)
        times.push_back(jan3 + 14 * 3600000 + k * 997);
    for (const qint64 edge : {jan3, jan3 + kDay / 2, qint64(0), jan3 + 59999}) {
        for (qint64 step = -1002; step <= 1002; step += (step > -3 && step < 3) ? 1 : 250)
            times.push_back(edge + step);
    }
    for (const qint64 old : {-1LL, -kDay, -kDay - 1, -kDay + 1, -25569 * kDay, -25569 * kDay - 1})
        times.push_back(old);
    for (qint64 k = 0; k < 6000; ++k)
        times.push_back(jan3 - 3000 * 3600000LL + k * 3600007);  // hours apart, seconds differ
    const std::vector<qint64> first(times.begin(), times.begin() + 400);
    times.insert(times.end(), first.begin(), first.end());
    return times;
}

class DateFoldersOf : public testing::TestWithParam<FoldersCase> {};

TEST_P(DateFoldersOf, AreWhatTheFormatGivesForEveryTime)
{
    const QString format = QString::fromUtf16(GetParam().format);
    const RegionalSettings regional = CurrentRegionalSettings();
    const DateFolderFormatter formatter(format, regional);
    DateFolders folders(format, regional);
    static const std::vector<qint64> times = Spread();
    for (const qint64 local : times) {
        // The reading as a date and time of day, with no zone to convert it.
        QString expected = formatter.Render(QDateTime::fromMSecsSinceEpoch(local, Qt::UTC));
        expected.replace(u'\\', u'/');
        const QString got = folders.For(local);
        if (got != expected) {
            ADD_FAILURE() << "at " << local << ": \"" << got.toStdString() << "\", expected \""
                          << expected.toStdString() << '"';
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DateFoldersOf,
    testing::Values(FoldersCase{"Day", u"yyyy-mm-dd dddd"}, FoldersCase{"Nested", u"yyyy\\mm"},
                    FoldersCase{"Hour", u"yyyy-mm-dd hh"}, FoldersCase{"Noon", u"d am/pm"},
                    FoldersCase{"Minute", u"h:mm"}, FoldersCase{"Second", u"ss"},
                    FoldersCase{"Millisecond", u"hh nn ss zzz"}, FoldersCase{"DateAndTime", u"c"},
                    FoldersCase{"Empty", u""}),
    ByLabel());

TEST(DateFolders, ALevelThatLeadsOutOfTheDestinationIsRefusedEachTime)
{
    DateFolders folders(QStringLiteral("'..'\\yyyy"), CurrentRegionalSettings());
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(folders.For(0), Error);
    }
}

}  // namespace
