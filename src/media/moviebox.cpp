// Walks the boxes of an ISO base media file by their headers only: the media data, however large,
// is stepped over, and every walk has a bounded number of steps.

#include "media/moviebox.h"

#include "media/datetext.h"
#include "media/isobox.h"

namespace media::detail {
namespace {

// Seconds from 1904-01-01 00:00 UTC, where these headers count from, to 1970-01-01.
constexpr qint64 kFrom1904 = 2082844800;

// The creation time of a movie or track header: version 0 keeps it in 32 bits, version 1 in 64,
// after the version and flags.
std::optional<CaptureTime> HeaderTime(Source& source, const Box& box)
{
    unsigned char data[12];
    const qint64 available = box.end - box.payload;
    const qint64 got = source.ReadAt(box.payload, reinterpret_cast<char*>(data), sizeof data);
    if (got < 8 || available < 8)
        return std::nullopt;
    quint64 seconds = 0;
    if (data[0] == 0)
        seconds = Be32(data + 4);
    else if (data[0] == 1 && got == 12 && available >= 12)
        seconds = Be64(data + 4);
    else
        return std::nullopt;
    // Zero: the writer did not know; beyond 64-bit signed seconds: no date.
    if (seconds == 0 || seconds > quint64(INT64_MAX))
        return std::nullopt;
    return UtcTime(qint64(seconds) - kFrom1904, 0);
}

std::optional<CaptureTime> TrackTime(Source& source, const Box& track)
{
    Box box;
    qint64 at = track.payload;
    for (int i = 0; i < kMaxBoxes && ReadBox(source, at, track.end, box); ++i, at = box.end) {
        if (Is(box, "tkhd"))
            return HeaderTime(source, box);
    }
    return std::nullopt;
}

std::optional<CaptureTime> MovieTime(Source& source, const Box& movie)
{
    std::optional<CaptureTime> track;
    Box box;
    qint64 at = movie.payload;
    for (int i = 0; i < kMaxBoxes && ReadBox(source, at, movie.end, box); ++i, at = box.end) {
        if (Is(box, "mvhd")) {
            if (auto time = HeaderTime(source, box))
                return time;
        } else if (Is(box, "trak") && !track) {
            track = TrackTime(source, box);
        }
    }
    return track;
}

// The boxes a film may start with.
bool StartsFilm(const Box& box)
{
    for (const char* type : {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"}) {
        if (Is(box, type))
            return true;
    }
    return false;
}

}  // namespace

std::optional<CaptureTime> ReadMovieCreation(Source& source)
{
    const qint64 size = source.size();
    Box box;
    if (!ReadBox(source, 0, size, box) || !StartsFilm(box))
        return std::nullopt;
    qint64 at = 0;
    for (int i = 0; i < kMaxBoxes && ReadBox(source, at, size, box); ++i, at = box.end) {
        if (Is(box, "moov"))
            return MovieTime(source, box);
    }
    return std::nullopt;
}

}  // namespace media::detail
