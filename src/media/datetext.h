#pragma once

// Dates as metadata writes them, checked: a zero, blank or impossible date is none.

#include "media/capturedate.h"

#include <QtGlobal>

#include <optional>
#include <string_view>

namespace media::detail {

// An EXIF date, "YYYY:MM:DD HH:MM:SS" (a few writers put '-' between the parts of the date),
// with its sub-second digits, "123" meaning .123 s (non-digits count as none).
std::optional<CaptureTime> ParseExifDate(std::string_view text, std::string_view subSeconds);

// An XMP date: "YYYY-MM-DD", optionally "THH:MM", ":SS", ".fraction" and a zone, which is left
// as it is (the clock as taken).
std::optional<CaptureTime> ParseXmpDate(std::string_view text);

// A film's own date: an ISO 8601 date and time, "2024-03-30T20:00:00-0400". A time with an offset
// (or none) is the clock where it was filmed, as taken; one in "Z" is a UTC instant.
std::optional<CaptureTime> ParseFilmDate(std::string_view text);

// An AVI date as cameras write it: the C library's "Mon Mar 09 16:52:51 2008" (day of the week
// and month in English, the day padded or not), year, month, day, hour, minute and perhaps seconds
// and AM or PM ("2001/ 1/27  1:42PM", "2005/11/28/ 09:19", "2002-12-16  15:35:01"), or the EXIF
// form; a line break or NULs may follow.
std::optional<CaptureTime> ParseAviDate(std::string_view text);

// The UTC instant `seconds` and `milliseconds` (0 to 999) after 1970-01-01 00:00 UTC.
std::optional<CaptureTime> UtcTime(qint64 seconds, int milliseconds);

// Milliseconds from 1970-01-01 00:00 to `time`'s date and time of day, on the same clock.
qint64 MillisecondsOf(const CaptureTime& time);

}  // namespace media::detail
