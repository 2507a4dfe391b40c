// Checked dates: the calendar of the C++ library decides which days exist.

#include "media/datetext.h"

#include <cctype>
#include <chrono>
#include <string>

namespace media::detail {
namespace {

// Dates before this year (that of the first photograph) or after the last one read as none: they
// are what broken clocks write, and the program's clock cannot show the latter.
constexpr int kFirstYear = 1826;
constexpr int kLastYear = 9999;

// The number of `width` digits at `at`, or -1.
int Number(std::string_view text, size_t at, size_t width)
{
    // The bounds check comes before any digit is read. For example, ParseXmpDate on an
    // 18-character text asks for seconds at 17 with width 2; 19 > 18 gives -1, and Valid then
    // rejects the time.
    if (at + width > text.size())
        return -1;
    int value = 0;
    for (size_t i = at; i < at + width; ++i) {
        // A -1 from any field fails Valid: the year falls below kFirstYear, the month or day is
        // not ok, or the hour, minute or second is below zero.
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Milliseconds from leading digits of a fraction of a second: "5" is 500, "1234" is 123.
int Milliseconds(std::string_view digits)
{
    // Digits are weighted 100, 10 and 1: "12" is 1*100 + 2*10 = 120. Empty or non-digit text gives
    // 0.
    int value = 0;
    int scale = 100;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            break;
        value += (c - '0') * scale;
        scale /= 10;
        // A fourth digit would weigh nothing, so reading stops: "1234" is 123. A non-digit also
        // ends it, as in "5Z", which is 500.
        if (scale == 0)
            break;
    }
    return value;
}

// Milliseconds are not checked here; every caller fills them from Milliseconds, which tops out at
// 999, or from a checked UtcTime remainder.
bool Valid(const CaptureTime& time)
{
    using namespace std::chrono;
    if (time.year < kFirstYear || time.year > kLastYear)
        return false;
    // date.ok() rejects a day its month lacks, such as 2023-02-29 (not a leap year) or 04-31.
    const year_month_day date{year{time.year}, month{unsigned(time.month)},
                              std::chrono::day{unsigned(time.day)}};
    return date.ok() && time.hour >= 0 && time.hour <= 23 && time.minute >= 0 &&
           time.minute <= 59 && time.second >= 0 && time.second <= 59;
}

// Only trailing NULs are stripped. A NUL or blank inside the text stays and fails the callers'
// length, separator or digit checks.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

}  // namespace

std::optional<CaptureTime> ParseExifDate(std::string_view text, std::string_view subSeconds)
{
    text = Trimmed(text);
    // The size of exactly 19 forbids anything after the seconds, since sub-seconds come
    // separately. text[4] == text[7] makes both date separators match, so "2024:03-30 ..." is
    // rejected.
    if (text.size() != 19 || text[4] != text[7] || (text[4] != ':' && text[4] != '-') ||
        text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    CaptureTime time;
    time.year = Number(text, 0, 4);
    time.month = Number(text, 5, 2);
    time.day = Number(text, 8, 2);
    time.hour = Number(text, 11, 2);
    time.minute = Number(text, 14, 2);
    time.second = Number(text, 17, 2);
    if (!Valid(time))
        return std::nullopt;
    // Sub-seconds are read only once the date itself is valid, so they cannot rescue a bad date.
    time.millisecond = Milliseconds(Trimmed(subSeconds));
    return time;
}

std::optional<CaptureTime> ParseXmpDate(std::string_view text)
{
    text = Trimmed(text);
    // A bare year "2024" or a year-month such as "2024-03" is shorter than 10 characters and reads
    // as none.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    CaptureTime time;
    time.year = Number(text, 0, 4);
    time.month = Number(text, 5, 2);
    time.day = Number(text, 8, 2);
    if (text.size() > 10) {
        if (text[10] != 'T' || text.size() < 16 || text[13] != ':')
            return std::nullopt;
        time.hour = Number(text, 11, 2);
        time.minute = Number(text, 14, 2);
        // In "2024-03-30T20:00+02:00", text[16] is '+', so seconds stay 0; the zone is never
        // parsed.
        if (text.size() > 16 && text[16] == ':') {
            time.second = Number(text, 17, 2);
            if (text.size() > 19 && text[19] == '.')
                time.millisecond = Milliseconds(text.substr(20));
        }
    }
    if (!Valid(time))
        return std::nullopt;
    return time;
}

std::optional<CaptureTime> ParseFilmDate(std::string_view text)
{
    text = Trimmed(text);
    // A date alone (or a year, as music files have) says nothing of when a film was taken.
    if (text.size() < 16 || text[10] != 'T')
        return std::nullopt;
    auto time = ParseXmpDate(text);
    // Only a trailing 'Z' marks UTC. "…-0400" ends in a digit and stays AsTaken.
    if (time && text.back() == 'Z')
        time->clock = CaptureTime::Clock::Utc;
    return time;
}

std::optional<CaptureTime> ParseAviDate(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\0'))
        text.remove_suffix(1);
    // The runs of digits and of letters, between blanks, '/', ':' and '-'.
    constexpr size_t kMaxParts = 8;
    std::string_view parts[kMaxParts];
    size_t count = 0;
    // Runs of separators collapse, and a digit run ends at a letter. "2001/ 1/27  1:42PM" becomes
    // 2001, 1, 27, 1, 42, PM.
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == ' ' || c == '/' || c == ':' || c == '-') {
            ++at;
            continue;
        }
        const bool digits = std::isdigit(uchar(c)) != 0;
        if (!digits && std::isalpha(uchar(c)) == 0)
            return std::nullopt;
        size_t end = at;
        while (end < text.size() &&
               (digits ? std::isdigit(uchar(text[end])) != 0 : std::isalpha(uchar(text[end])) != 0))
            ++end;
        // More than 8 runs, or any run over 4 characters, rejects the text; this keeps `parts`
        // within its array.
        if (count == kMaxParts || end - at > 4)
            return std::nullopt;
        parts[count++] = text.substr(at, end - at);
        at = end;
    }
    // Empty parts and parts over `most` digits give -1. A day "123" is refused instead of being
    // read.
    const auto number = [](std::string_view part, size_t most) {
        return part.empty() || part.size() > most ? -1 : Number(part, 0, part.size());
    };
    CaptureTime time;
    // "Mon Mar 09 16:52:51 2008" gives seven parts. The weekday in parts[0] is not checked.
    if (count == 7 && std::isalpha(uchar(parts[0][0])) != 0) {
        // The C library's "Www Mmm dd hh:mm:ss yyyy", the day padded or not.
        static constexpr std::string_view kMonths = "janfebmaraprmayjunjulaugsepoctnovdec";
        std::string month(parts[1]);
        for (char& c : month)
            c = char(std::tolower(uchar(c)));
        const size_t index = kMonths.find(month);
        // index % 3 rejects matches that straddle two names, such as "ebm" at index 1. "mar" at
        // index 6 gives month 3.
        if (month.size() != 3 || index == std::string_view::npos || index % 3 != 0)
            return std::nullopt;
        time.month = int(index / 3) + 1;
        time.day = number(parts[2], 2);
        time.hour = number(parts[3], 2);
        time.minute = number(parts[4], 2);
        time.second = number(parts[5], 2);
        time.year = parts[6].size() == 4 ? number(parts[6], 4) : -1;
    } else if (count >= 5 && parts[0].size() == 4) {
        // Year, month, day, hour, minute, perhaps seconds, perhaps AM or PM: "2001/ 1/27  1:42PM",
        // "2005/11/28/ 09:19", "2002-12-16  15:35:01", EXIF's "2002:12:16 15:35:01".
        size_t numbers = count;
        int addHours = 0;
        if (std::isalpha(uchar(parts[count - 1][0])) != 0) {
            std::string half(parts[count - 1]);
            for (char& c : half)
                c = char(std::toupper(uchar(c)));
            if (half != "AM" && half != "PM")
                return std::nullopt;
            addHours = half == "PM" ? 12 : 0;
            --numbers;
        }
        // Five numbers mean no seconds, as in "2005/11/28/ 09:19", and the seconds default to 0.
        if (numbers != 5 && numbers != 6)
            return std::nullopt;
        time.year = number(parts[0], 4);
        time.month = number(parts[1], 2);
        time.day = number(parts[2], 2);
        time.hour = number(parts[3], 2);
        time.minute = number(parts[4], 2);
        time.second = numbers == 6 ? number(parts[5], 2) : 0;
        if (numbers < count) {
            if (time.hour < 1 || time.hour > 12)
                return std::nullopt;
            // Converts from 12-hour time: 12 AM is 0, 12 PM stays 12, and 1 PM becomes 13. A
            // 12-hour clock reading of 0 or 13 is refused.
            time.hour = time.hour % 12 + addHours;
        }
    } else {
        return std::nullopt;
    }
    if (!Valid(time))
        return std::nullopt;
    return time;
}

std::optional<CaptureTime> UtcTime(qint64 seconds, int milliseconds)
{
    using namespace std::chrono;
    // The first year's 1 January 00:00 and 10000-01-01 00:00 UTC; checked first, so nothing below
    // overflows.
    constexpr qint64 kFirst =
        qint64(sys_days{year{kFirstYear} / 1 / 1}.time_since_epoch().count()) * 86400;
    constexpr qint64 kEnd = 253402300800LL;
    if (seconds < kFirst || seconds >= kEnd || milliseconds < 0 || milliseconds > 999)
        return std::nullopt;
    const sys_time<std::chrono::milliseconds> instant{
        std::chrono::milliseconds{seconds * 1000 + milliseconds}};
    // floor rounds toward earlier days, so instants before 1970 land correctly. -1 ms gives
    // 1969-12-31, and clock then reads 23:59:59.999.
    const sys_days day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss clock{instant - day};
    CaptureTime time;
    time.clock = CaptureTime::Clock::Utc;
    time.year = int(date.year());
    time.month = int(unsigned(date.month()));
    time.day = int(unsigned(date.day()));
    time.hour = int(clock.hours().count());
    time.minute = int(clock.minutes().count());
    time.second = int(clock.seconds().count());
    time.millisecond = int(clock.subseconds().count());
    if (!Valid(time))
        return std::nullopt;
    return time;
}

qint64 MillisecondsOf(const CaptureTime& time)
{
    using namespace std::chrono;
    // sys_days is negative before 1970. 1970-01-02 00:00:01 with 500 ms gives 86400000 + 1000 +
    // 500 = 86401500. The date should be one the parsers accepted; converting a day its month
    // lacks to sys_days gives an unspecified day.
    const sys_days day{year{time.year} / month{unsigned(time.month)} /
                       std::chrono::day{unsigned(time.day)}};
    return qint64(day.time_since_epoch().count()) * 86400000 +
           ((qint64(time.hour) * 60 + time.minute) * 60 + time.second) * 1000 + time.millisecond;
}

}  // namespace media::detail
