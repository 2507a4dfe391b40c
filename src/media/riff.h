#pragma once

// The date of an AVI film: its IDIT chunk, the camera's clock when it was filmed.

#include "media/capturedate.h"
#include "media/source.h"

#include <optional>

namespace media::detail {

std::optional<CaptureTime> ReadAviDate(Source& source);

}  // namespace media::detail
