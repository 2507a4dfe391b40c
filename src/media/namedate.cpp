// Looks at each run of digits of a name in turn; a date is taken only where the whole pattern
// holds and the calendar knows the day.

#include "media/namedate.h"

#include "media/datetext.h"

#include <string>
#include <string_view>

namespace media {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the run of digits at `at`.
qsizetype DigitsAt(std::string_view text, qsizetype at)
{
    qsizetype end = at;
    while (end < qsizetype(text.size()) && IsDigit(text[size_t(end)]))
        ++end;
    return end - at;
}

// The pieces of a date as EXIF writes it, checked as such.
std::optional<CaptureTime> Date(std::string_view y, std::string_view mo, std::string_view d,
                                std::string_view h, std::string_view mi, std::string_view s,
                                std::string_view milliseconds)
{
    std::string exif;
    exif.append(y).append(":").append(mo).append(":").append(d).append(" ");
    exif.append(h).append(":").append(mi).append(":").append(s);
    return detail::ParseExifDate(exif, milliseconds);
}

// The date whose run of digits starts at `at` (and has `digits` digits), in one of the patterns.
std::optional<CaptureTime> DateAt(std::string_view text, qsizetype at, qsizetype digits)
{
    const std::string_view rest = text.substr(size_t(at));
    if (digits == 8 && rest.size() > 8 && (rest[8] == '_' || rest[8] == '-')) {
        // "20240331_003000", "20240331-003000", "20240331_003000123"
        const qsizetype time = DigitsAt(rest, 9);
        if (time == 6 || time == 9)
            return Date(rest.substr(0, 4), rest.substr(4, 2), rest.substr(6, 2), rest.substr(9, 2),
                        rest.substr(11, 2), rest.substr(13, 2),
                        time == 9 ? rest.substr(15, 3) : std::string_view());
        // "IMG-20240331-WA0001"
        if (rest.substr(8, 3) == "-WA" && rest.size() > 11 && IsDigit(rest[11]))
            return Date(rest.substr(0, 4), rest.substr(4, 2), rest.substr(6, 2), "00", "00", "00",
                        {});
    }
    // "2024-03-31 00.30.00"
    static constexpr std::string_view kShape = "dddd-dd-dd dd.dd.dd";
    if (digits == 4 && rest.size() >= kShape.size() &&
        (rest.size() == kShape.size() || !IsDigit(rest[kShape.size()]))) {
        for (size_t i = 0; i < kShape.size(); ++i) {
            if (kShape[i] == 'd' ? !IsDigit(rest[i]) : rest[i] != kShape[i])
                return std::nullopt;
        }
        return Date(rest.substr(0, 4), rest.substr(5, 2), rest.substr(8, 2), rest.substr(11, 2),
                    rest.substr(14, 2), rest.substr(17, 2), {});
    }
    return std::nullopt;
}

}  // namespace

std::optional<CaptureTime> DateInName(QByteArrayView name)
{
    const std::string_view text(name.data(), size_t(name.size()));
    for (qsizetype at = 0; at < qsizetype(text.size());) {
        const qsizetype digits = DigitsAt(text, at);
        if (digits == 0) {
            ++at;
            continue;
        }
        if (auto time = DateAt(text, at, digits)) {
            // Pixel phones name their pictures by the UTC time.
            if (text.starts_with("PXL_"))
                time->clock = CaptureTime::Clock::Utc;
            return time;
        }
        at += digits;
    }
    return std::nullopt;
}

}  // namespace media
