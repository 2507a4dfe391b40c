#pragma once

// The date of a Matroska (and WebM) film: DateUTC in the segment's Info.

#include "media/capturedate.h"
#include "media/source.h"

#include <optional>

namespace media::detail {

std::optional<CaptureTime> ReadMatroskaDate(Source& source);

}  // namespace media::detail
