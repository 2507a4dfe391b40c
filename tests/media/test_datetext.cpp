// Dates as metadata writes them, and capture times on the run's local clock.

#include "media/capturetime.h"
#include "media/datetext.h"

#include <QByteArray>

#include "case_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using media::CaptureTime;
using namespace media::detail;

// One parse case: the text, sub-seconds used only by the EXIF form, and the form, which picks the
// parser.
struct TextCase {
    const char* label;
    const char* text;
    const char* subSeconds;
    enum { Exif, Xmp, Avi, Film } form;
    std::optional<CaptureTime> expected;
};

constexpr auto kAsTaken = CaptureTime::Clock::AsTaken;

// Every expected date below is on the AsTaken clock, except the UTC film case and nullopt.
CaptureTime Taken(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return CaptureTime{kAsTaken, year, month, day, hour, minute, second, ms};
}

class DateTexts : public testing::TestWithParam<TextCase> {};

TEST_P(DateTexts, ParseOrRefuse)
{
    const TextCase& c = GetParam();
    switch (c.form) {
    case TextCase::Exif:
        // For EXIF, "7  " gives 700 ms, "123456" keeps its first three digits as 123 ms, and "ab"
        // leaves the date with 0 ms. Dashes may replace the colons, but the two may not be mixed.
        // Years from 1826 count, and 1825-12-31 is refused.
        EXPECT_EQ(ParseExifDate(c.text, c.subSeconds), c.expected);
        break;
    case TextCase::Xmp:
        // For XMP, a date alone gives midnight and any zone is ignored. A year alone, a one-digit
        // hour and an all-zero date are refused.
        EXPECT_EQ(ParseXmpDate(c.text), c.expected);
        break;
    case TextCase::Avi:
        // For AVI, the clock form may pad or omit the day's leading blank. In the twelve-hour
        // form, 1:42PM gives 13:42, 12:05AM gives 00:05, 12:05 PM stays 12:05, and 13:05PM is
        // refused. Two-digit years, dates alone and stray trailing text are refused.
        EXPECT_EQ(ParseAviDate(c.text), c.expected);
        break;
    case TextCase::Film:
        // For a film's own date, an offset keeps the local fields AsTaken and a trailing Z gives
        // the Utc clock. A date alone or a year alone is refused.
        EXPECT_EQ(ParseFilmDate(c.text), c.expected);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, DateTexts,
    testing::Values(
        TextCase{"Exif", "2024:02:29 23:59:59", "", TextCase::Exif, Taken(2024, 2, 29, 23, 59, 59)},
        TextCase{"ExifWithDashes", "2024-02-29 23:59:59", "", TextCase::Exif,
                 Taken(2024, 2, 29, 23, 59, 59)},
        TextCase{"ExifPaddedWithNulAndBlanks", "2024:02:29 23:59:59 ", "7  ", TextCase::Exif,
                 Taken(2024, 2, 29, 23, 59, 59, 700)},
        TextCase{"ExifLongSubSeconds", "2024:02:29 23:59:59", "123456", TextCase::Exif,
                 Taken(2024, 2, 29, 23, 59, 59, 123)},
        TextCase{"ExifSubSecondsNotDigits", "2024:02:29 23:59:59", "ab", TextCase::Exif,
                 Taken(2024, 2, 29, 23, 59, 59)},
        TextCase{"ExifZero", "0000:00:00 00:00:00", "", TextCase::Exif, std::nullopt},
        TextCase{"ExifBlank", "                   ", "", TextCase::Exif, std::nullopt},
        TextCase{"ExifNoLeapDay", "2023:02:29 00:00:00", "", TextCase::Exif, std::nullopt},
        TextCase{"ExifHour24", "2023:01:01 24:00:00", "", TextCase::Exif, std::nullopt},
        TextCase{"ExifSecond60", "2023:01:01 00:00:60", "", TextCase::Exif, std::nullopt},
        // From the year of the first photograph: scans of old pictures count, broken clocks not.
        TextCase{"ExifOldScan", "1895:06:01 12:00:00", "", TextCase::Exif,
                 Taken(1895, 6, 1, 12, 0, 0)},
        TextCase{"ExifFirstYear", "1826:01:01 00:00:00", "", TextCase::Exif,
                 Taken(1826, 1, 1, 0, 0, 0)},
        TextCase{"ExifBefore1826", "1825:12:31 23:59:59", "", TextCase::Exif, std::nullopt},
        TextCase{"ExifMixedSeparators", "2023:01-01 00:00:00", "", TextCase::Exif, std::nullopt},
        TextCase{"ExifSigned", "2023:+1:01 00:00:00", "", TextCase::Exif, std::nullopt},
        TextCase{"ExifShort", "2023:01:01", "", TextCase::Exif, std::nullopt},
        TextCase{"XmpDateOnly", "2023-05-06", "", TextCase::Xmp, Taken(2023, 5, 6, 0, 0, 0)},
        TextCase{"XmpMinutes", "2023-05-06T07:08", "", TextCase::Xmp, Taken(2023, 5, 6, 7, 8, 0)},
        TextCase{"XmpZoneIgnored", "2023-05-06T07:08:09Z", "", TextCase::Xmp,
                 Taken(2023, 5, 6, 7, 8, 9)},
        TextCase{"XmpFraction", "2023-05-06T07:08:09.5-04:00", "", TextCase::Xmp,
                 Taken(2023, 5, 6, 7, 8, 9, 500)},
        TextCase{"XmpYearOnly", "2023", "", TextCase::Xmp, std::nullopt},
        TextCase{"XmpBadTime", "2023-05-06T7:08", "", TextCase::Xmp, std::nullopt},
        TextCase{"AviClock", "Sun Mar 09 16:52:51 2008\n", "", TextCase::Avi,
                 Taken(2008, 3, 9, 16, 52, 51)},
        TextCase{"AviClockPaddedDay", "MON MAR  3 06:07:08 2008", "", TextCase::Avi,
                 Taken(2008, 3, 3, 6, 7, 8)},
        TextCase{"AviExif", "2008:03:03 06:07:08", "", TextCase::Avi, Taken(2008, 3, 3, 6, 7, 8)},
        TextCase{"AviUnknownMonth", "Mon Foo 03 06:07:08 2008", "", TextCase::Avi, std::nullopt},
        TextCase{"AviMonthAcrossNames", "Mon anF 03 06:07:08 2008", "", TextCase::Avi,
                 std::nullopt},
        TextCase{"AviNoLeapDay", "Mon Feb 29 06:07:08 2007", "", TextCase::Avi, std::nullopt},
        // The layouts of older cameras.
        TextCase{"AviClockUnpaddedDay", "Mon Mar 3 09:44:56 2008", "", TextCase::Avi,
                 Taken(2008, 3, 3, 9, 44, 56)},
        TextCase{"AviTwelveHourClock", "2001/ 1/27  1:42PM", "", TextCase::Avi,
                 Taken(2001, 1, 27, 13, 42, 0)},
        TextCase{"AviMidnightAm", "2001/ 1/27 12:05AM\n", "", TextCase::Avi,
                 Taken(2001, 1, 27, 0, 5, 0)},
        TextCase{"AviNoonPm", "2001/12/27 12:05 PM", "", TextCase::Avi,
                 Taken(2001, 12, 27, 12, 5, 0)},
        TextCase{"AviHour13Pm", "2001/ 1/27 13:05PM", "", TextCase::Avi, std::nullopt},
        TextCase{"AviSlashAfterDay", "2005/11/28/ 09:19", "", TextCase::Avi,
                 Taken(2005, 11, 28, 9, 19, 0)},
        TextCase{"AviDashesTwoBlanks", "2002-12-16  15:35:01", "", TextCase::Avi,
                 Taken(2002, 12, 16, 15, 35, 1)},
        TextCase{"AviTwoDigitYear", "02-12-16 15:35:01", "", TextCase::Avi, std::nullopt},
        TextCase{"AviDateOnly", "2002-12-16", "", TextCase::Avi, std::nullopt},
        TextCase{"AviOtherMark", "2002-12-16 15:35:01 XM", "", TextCase::Avi, std::nullopt},
        TextCase{"AviStrayCharacter", "2002-12-16 15:35:01+", "", TextCase::Avi, std::nullopt},
        TextCase{"AviTooManyParts", "2002 12 16 15 35 01 01 01 01", "", TextCase::Avi,
                 std::nullopt},
        // A film's own date: with an offset as taken, in UTC an instant, without a time none.
        TextCase{"FilmOffset", "2024-03-30T20:00:00-0400", "", TextCase::Film,
                 Taken(2024, 3, 30, 20, 0, 0)},
        TextCase{"FilmOffsetWithColon", "2024-03-30T20:00:00.25+05:30", "", TextCase::Film,
                 Taken(2024, 3, 30, 20, 0, 0, 250)},
        TextCase{"FilmUtc", "2024-03-31T00:00:00Z", "", TextCase::Film,
                 CaptureTime{CaptureTime::Clock::Utc, 2024, 3, 31, 0, 0, 0, 0}},
        TextCase{"FilmDateOnly", "2024-03-30", "", TextCase::Film, std::nullopt},
        TextCase{"FilmYear", "2024", "", TextCase::Film, std::nullopt},
        TextCase{"XmpZero", "0000-00-00T00:00:00", "", TextCase::Xmp, std::nullopt}),
    ByLabel());

TEST(UtcTimes, RangeAndRounding)
{
    EXPECT_EQ(UtcTime(0, 0), (CaptureTime{CaptureTime::Clock::Utc, 1970, 1, 1, 0, 0, 0, 0}));
    // -1 s plus 999 ms gives 1969-12-31 23:59:59.999: the milliseconds add to the floored second.
    EXPECT_EQ(UtcTime(-1, 999),
              (CaptureTime{CaptureTime::Clock::Utc, 1969, 12, 31, 23, 59, 59, 999}));
    // -4544208000 is 1826-01-01 00:00 UTC, the earliest value accepted; one second earlier gives
    // none.
    EXPECT_EQ(UtcTime(-4544208000LL, 0),
              (CaptureTime{CaptureTime::Clock::Utc, 1826, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(UtcTime(-4544208001LL, 0), std::nullopt);
    // Values past the top of the range give none, and so do both int64 extremes, rather than a
    // wrapped-around date.
    EXPECT_EQ(UtcTime(253402300800LL, 0), std::nullopt);
    EXPECT_EQ(UtcTime(INT64_MAX, 0), std::nullopt);
    EXPECT_EQ(UtcTime(INT64_MIN, 0), std::nullopt);
}

// Sets TZ for the test and puts it back after.
class Zone {
public:
    // TZ is copied into a std::string, because the pointer getenv returns may no longer hold the
    // old value once setenv runs.
    explicit Zone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
    }
    // Puts back the old value when one was set and otherwise removes TZ, so an unset TZ does not
    // turn into an empty one.
    ~Zone()
    {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
    }

private:
    // nullopt means TZ was unset when the Zone was made.
    std::optional<std::string> old_;
};

TEST(LocalClock, UtcShownOnLocalClockAcrossDaylightSaving)
{
    // Declared before the clock, so TZ is set before the clock is made and put back only after the
    // clock is destroyed.
    const Zone zone("Europe/Berlin");
    const platform::LocalClock clock;
    const auto utc = CaptureTime::Clock::Utc;
    // Berlin moved from UTC+1 to UTC+2 at 2021-03-28 01:00 UTC.
    const CaptureTime before{utc, 2021, 3, 28, 0, 30, 0, 250};
    const CaptureTime after{utc, 2021, 3, 28, 1, 30, 0, 250};
    // 00:30 UTC, while Berlin is at UTC+1, shows as 01:30. After the change at 01:00 UTC, 01:30
    // UTC at UTC+2 shows as 03:30.
    EXPECT_EQ(media::OnLocalClock(before, clock),
              MillisecondsOf(Taken(2021, 3, 28, 1, 30, 0, 250)));
    EXPECT_EQ(media::OnLocalClock(after, clock), MillisecondsOf(Taken(2021, 3, 28, 3, 30, 0, 250)));
    // A time as taken stands as the camera showed it, whatever the zone.
    const CaptureTime taken = Taken(2021, 3, 28, 2, 30, 0);
    // 02:30 never appears on Berlin clocks that day, yet a time AsTaken comes back unchanged.
    EXPECT_EQ(media::OnLocalClock(taken, clock), MillisecondsOf(taken));
    // MillisecondsOf counts the fields from 1970-01-01 as if they were UTC: one day is 86400000,
    // plus 1000 for the second, plus 5, giving 86401005.
    EXPECT_EQ(MillisecondsOf(Taken(1970, 1, 2, 0, 0, 1, 5)), 86401005);
}

}  // namespace
