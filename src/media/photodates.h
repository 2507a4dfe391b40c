#pragma once

// The capture time in a picture's EXIF or XMP, read with exiv2.

#include "media/capturedate.h"
#include "media/source.h"

#include <optional>

namespace media::detail {

// exiv2's set-up, once for the process before the first reading: its messages silenced, its XMP
// parser made ready for threads, the reading of HEIF, AVIF and CR3 switched on.
void PrepareExiv2();

// The picture formats read: JPEG, TIFF and the raws built on it, PNG, WebP, HEIF/AVIF/CR3, CR2,
// ORF, RW2, RAF. Others (films among them) read as none.
std::optional<CaptureTime> ReadPhotoDates(Source& source);

}  // namespace media::detail
