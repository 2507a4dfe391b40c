// The local clock against QDateTime's own conversion to local time, in zones with daylight saving,
// around each change of the offset, before 1970, after 2038 and at the ends of the range.

#include "platform/localclock.h"

#include "case_names.h"

#include <QDateTime>
#include <QtNumeric>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <time.h>

namespace {

using platform::FileStamp;
using platform::LocalClock;

// The local clock reading of QDateTime::fromMSecsSinceEpoch(..., Qt::LocalTime), or the zero
// time where that is no valid time.
qint64 QtReading(qint64 utcMsecs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMsecs, Qt::LocalTime);
    if (!local.isValid())
        return LocalClock::kZeroTime;
    constexpr qint64 kEpochDay = 2440588;
    // Seconds first, then milliseconds: at the ends of the range the day's seconds bring a
    // product back within 64 bits that the day alone in milliseconds would leave.
    const int dayMsecs = local.time().msecsSinceStartOfDay();
    qint64 seconds = 0;
    qint64 msecs = 0;
    if (qMulOverflow(local.date().toJulianDay() - kEpochDay, qint64(86400), &seconds) ||
        qAddOverflow(seconds, qint64(dayMsecs / 1000), &seconds) ||
        qMulOverflow(seconds, qint64(1000), &msecs) ||
        qAddOverflow(msecs, qint64(dayMsecs % 1000), &msecs))
        return LocalClock::kZeroTime;
    return msecs;
}

FileStamp StampOf(qint64 utcMsecs)
{
    // Nanoseconds are never negative, also before 1970.
    const qint64 seconds = utcMsecs >= 0 ? utcMsecs / 1000 : -((-utcMsecs + 999) / 1000);
    return {seconds, (utcMsecs - seconds * 1000) * 1000000 + 654321};
}

// Sets TZ for the test and puts it back after.
class Zone {
public:
    explicit Zone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~Zone()
    {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;

private:
    std::optional<std::string> old_;
};

// The instants, in UTC milliseconds, at which the local offset changes within [from, to): found
// day by day, then narrowed to the millisecond.
std::vector<qint64> OffsetChanges(qint64 from, qint64 to)
{
    const auto offset = [](qint64 msecs) {
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc();
    };
    std::vector<qint64> changes;
    constexpr qint64 kDay = 86400000;
    for (qint64 day = from; day < to; day += kDay) {
        if (offset(day) == offset(day + kDay))
            continue;
        qint64 low = day;  // offset(low) differs from offset(high)
        qint64 high = day + kDay;
        while (high - low > 1) {
            const qint64 middle = low + (high - low) / 2;
            (offset(middle) == offset(low) ? low : high) = middle;
        }
        changes.push_back(high);
    }
    return changes;
}

qint64 Utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
}

struct ZoneCase {
    const char* label;
    const char* zone;
    std::vector<int> years;  // whose offset changes are tried
};

void PrintTo(const ZoneCase& c, std::ostream* os)
{
    *os << c.label;
}

class LocalClockIn : public testing::TestWithParam<ZoneCase> {};

TEST_P(LocalClockIn, ReadsAsQDateTimeAroundEveryOffsetChange)
{
    const ZoneCase& c = GetParam();
    const Zone zone(c.zone);
    const LocalClock clock;

    std::vector<qint64> instants = {0, -1, 1, Utc(1899, 12, 30), Utc(1969, 12, 31) + 86399999};
    size_t changes = 0;
    for (const int year : c.years) {
        for (const qint64 change : OffsetChanges(Utc(year, 1, 1), Utc(year + 1, 1, 1))) {
            ++changes;
            for (const qint64 step :
                 {-86400000LL, -3600000LL, -1001LL, -1LL, 0LL, 1LL, 999LL, 3600000LL, 86400000LL})
                instants.push_back(change + step);
        }
    }
    if (std::string(c.zone) != "UTC") {
        EXPECT_GE(changes, c.years.size()) << "the zone should change its offset in these years";
    }

    for (const qint64 utc : instants) {
        EXPECT_EQ(clock.Read(StampOf(utc)), QtReading(utc))
            << utc << " = "
            << QDateTime::fromMSecsSinceEpoch(utc, Qt::UTC)
                   .toString(Qt::ISODateWithMs)
                   .toStdString();
    }
}

TEST_P(LocalClockIn, ReadsTheEndsOfTheRangeAsQDateTimeOrAsTheZeroTime)
{
    const Zone zone(GetParam().zone);
    const LocalClock clock;
    constexpr qint64 kMostSeconds = std::numeric_limits<qint64>::max() / 1000 - 1;
    for (const qint64 seconds :
         {kMostSeconds, kMostSeconds - 1, kMostSeconds - 100000, -kMostSeconds, -kMostSeconds + 1,
          -kMostSeconds + 100000, qint64(1) << 40, -(qint64(1) << 40), -62135596800LL - 1}) {
        const FileStamp stamp{seconds, 999999999};
        EXPECT_EQ(clock.Read(stamp), QtReading(seconds * 1000 + 999)) << seconds;
    }
    for (const qint64 seconds :
         {kMostSeconds + 1, -kMostSeconds - 1, qint64(1) << 62, std::numeric_limits<qint64>::min()})
        EXPECT_EQ(clock.Read(FileStamp{seconds, 0}), LocalClock::kZeroTime) << seconds;
}

INSTANTIATE_TEST_SUITE_P(
    Zones, LocalClockIn,
    testing::Values(ZoneCase{"Berlin", "Europe/Berlin", {1916, 1945, 1980, 2023, 2040, 2100}},
                    ZoneCase{"NewYork", "America/New_York", {1918, 1967, 2007, 2023, 2050}},
                    // A change of half an hour, and summer at the turn of the year.
                    ZoneCase{"LordHowe", "Australia/Lord_Howe", {1990, 2023, 2045}},
                    // A rule given in TZ itself rather than a file.
                    ZoneCase{"PosixRule", "CET-1CEST,M3.5.0,M10.5.0/3", {1960, 2023, 2060}},
                    ZoneCase{"UTC", "UTC", {2023}}),
    ByLabel());

TEST(LocalClock, NoStampIsTheZeroTimeThe30thOfDecember1899)
{
    const LocalClock clock;
    EXPECT_EQ(clock.Read(std::nullopt), LocalClock::kZeroTime);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(LocalClock::kZeroTime, Qt::UTC),
              QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC));
}

// The rule is taken when the clock is made: a clock made after the zone changed reads in the new
// one.
TEST(LocalClock, TakesTheRuleInForceWhenItIsMade)
{
    const FileStamp summer{Utc(2023, 7, 1) / 1000, 0};
    const Zone berlin("Europe/Berlin");
    const qint64 inBerlin = LocalClock().Read(summer);
    const Zone tokyo("Asia/Tokyo");
    EXPECT_EQ(LocalClock().Read(summer) - inBerlin, 7 * 3600000);
}

}  // namespace
