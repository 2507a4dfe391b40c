#pragma once

// The creation time in the header of an ISO base media film (MP4, MOV, 3GP): the movie header's,
// else the first track header's that holds one.

#include "media/capturedate.h"
#include "media/source.h"

#include <optional>

namespace media::detail {

std::optional<CaptureTime> ReadMovieCreation(Source& source);

}  // namespace media::detail
