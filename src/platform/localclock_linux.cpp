#include "platform/localclock.h"

#include <QDate>

#include <limits>

#include <time.h>

namespace platform {

LocalClock::LocalClock()
{
    // localtime_r keeps the rule that tzset read; only tzset (or localtime) reads it again.
    tzset();
}

qint64 LocalClock::Read(const std::optional<FileStamp>& stamp) const
{
    // tmpfs keeps times up to 2^62 seconds: what does not fit the milliseconds of a QDateTime is
    // the zero time, as a time that cannot be read.
    constexpr qint64 kMostSeconds = std::numeric_limits<qint64>::max() / 1000 - 1;
    if (!stamp || stamp->seconds > kMostSeconds || stamp->seconds < -kMostSeconds)
        return kZeroTime;

    // From the broken-down fields, as QDateTime does: a day, then seconds, then milliseconds, each
    // step refused where it overflows.
    const time_t seconds = time_t(stamp->seconds);
    struct tm local;
    if (localtime_r(&seconds, &local) == nullptr)
        return kZeroTime;
    // struct tm counts a year 0 (1 BC); a QDate has none.
    const int year = local.tm_year + (local.tm_year < -1899 ? 1899 : 1900);
    const QDate date(year, local.tm_mon + 1, local.tm_mday);
    if (!date.isValid())
        return kZeroTime;
    constexpr qint64 kEpochDay = 2440588;  // 1970-01-01 as a Julian day
    const qint64 daySeconds = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
    qint64 localSeconds = 0;
    qint64 localMsecs = 0;
    if (qMulOverflow(date.toJulianDay() - kEpochDay, qint64(86400), &localSeconds) ||
        qAddOverflow(localSeconds, daySeconds, &localSeconds) ||
        qMulOverflow(localSeconds, qint64(1000), &localMsecs) ||
        qAddOverflow(localMsecs, stamp->nanoseconds / 1000000, &localMsecs))
        return kZeroTime;
    return localMsecs;
}

}  // namespace platform
