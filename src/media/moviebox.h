#pragma once

// The date an ISO base media film (MP4, MOV, 3GP) was taken: the local time with its offset that
// phones keep in the QuickTime metadata's creation date (its keys and item list), else the user
// data's "\xA9day" (both as taken, as a photo's); else the creation time in the movie header, else
// in the first track header that holds one (UTC instants).

#include "media/capturedate.h"
#include "media/source.h"

#include <optional>

namespace media::detail {

std::optional<CaptureTime> ReadMovieCreation(Source& source);

}  // namespace media::detail
