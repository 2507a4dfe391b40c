// Checked dates: the calendar of the C++ library decides which days exist.

#include "media/datetext.h"

#include <cctype>
#include <chrono>
#include <string>

namespace media::detail {
namespace {

// Dates before this year or after the last one read as none: no camera made them, and the
// program's clock cannot show them.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 9999;

// The number of `width` digits at `at`, or -1.
int Number(std::string_view text, size_t at, size_t width)
{
    if (at + width > text.size())
        return -1;
    int value = 0;
    for (size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Milliseconds from leading digits of a fraction of a second: "5" is 500, "1234" is 123.
int Milliseconds(std::string_view digits)
{
    int value = 0;
    int scale = 100;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            break;
        value += (c - '0') * scale;
        scale /= 10;
        if (scale == 0)
            break;
    }
    return value;
}

bool Valid(const CaptureTime& time)
{
    using namespace std::chrono;
    if (time.year < kFirstYear || time.year > kLastYear)
        return false;
    const year_month_day date{year{time.year}, month{unsigned(time.month)},
                              std::chrono::day{unsigned(time.day)}};
    return date.ok() && time.hour >= 0 && time.hour <= 23 && time.minute >= 0 &&
           time.minute <= 59 && time.second >= 0 && time.second <= 59;
}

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
    time.millisecond = Milliseconds(Trimmed(subSeconds));
    return time;
}

std::optional<CaptureTime> ParseXmpDate(std::string_view text)
{
    text = Trimmed(text);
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

std::optional<CaptureTime> ParseAviDate(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\0'))
        text.remove_suffix(1);
    if (auto time = ParseExifDate(text, {}))
        return time;
    // "Www Mmm dd hh:mm:ss yyyy", the day perhaps padded with a blank.
    text = Trimmed(text);
    if (text.size() != 24 || text[3] != ' ' || text[7] != ' ' || text[10] != ' ' || text[19] != ' ')
        return std::nullopt;
    static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::string month(text.substr(4, 3));
    for (size_t i = 0; i < month.size(); ++i)
        month[i] = char(i == 0 ? std::toupper(uchar(month[i])) : std::tolower(uchar(month[i])));
    const size_t index = kMonths.find(month);
    if (index == std::string_view::npos || index % 3 != 0)
        return std::nullopt;
    std::string day(text.substr(8, 2));
    if (day[0] == ' ')
        day[0] = '0';
    CaptureTime time;
    time.year = Number(text, 20, 4);
    time.month = int(index / 3) + 1;
    time.day = Number(day, 0, 2);
    time.hour = Number(text, 11, 2);
    time.minute = Number(text, 14, 2);
    time.second = Number(text, 17, 2);
    if (text[13] != ':' || text[16] != ':' || !Valid(time))
        return std::nullopt;
    return time;
}

std::optional<CaptureTime> UtcTime(qint64 seconds, int milliseconds)
{
    using namespace std::chrono;
    // 1900-01-01 00:00 and 10000-01-01 00:00 UTC; checked first, so nothing below overflows.
    constexpr qint64 kFirst = -2208988800LL;
    constexpr qint64 kEnd = 253402300800LL;
    if (seconds < kFirst || seconds >= kEnd || milliseconds < 0 || milliseconds > 999)
        return std::nullopt;
    const sys_time<std::chrono::milliseconds> instant{
        std::chrono::milliseconds{seconds * 1000 + milliseconds}};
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
    const sys_days day{year{time.year} / month{unsigned(time.month)} /
                       std::chrono::day{unsigned(time.day)}};
    return qint64(day.time_since_epoch().count()) * 86400000 +
           ((qint64(time.hour) * 60 + time.minute) * 60 + time.second) * 1000 + time.millisecond;
}

}  // namespace media::detail
