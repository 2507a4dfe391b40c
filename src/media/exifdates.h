#pragma once

// The dates of a TIFF structure: an Exif block, or a TIFF file and the raws built on it. Only the
// first directory and the Exif directory it points to are read, entry by entry at their offsets,
// so a TIFF whose directories follow 200 MB of pixels costs a few small reads, and maker notes,
// thumbnails and further directories are never looked at.

#include "media/capturedate.h"
#include "media/source.h"

#include <optional>

namespace media::detail {

struct ExifDates {
    // DateTimeOriginal (the Exif directory's, else the first directory's) with
    // SubSecTimeOriginal.
    std::optional<CaptureTime> original;
    // DateTimeDigitized with SubSecTimeDigitized.
    std::optional<CaptureTime> digitized;
    // The XMP packet the first directory holds (TIFF files do), where there is one.
    Region xmp;
};

// The dates of the TIFF structure at `tiff` in `source` ("II" or "MM", then the magic of TIFF,
// of an ORF or of an RW2): its offsets count from tiff.offset and must stay within `tiff`.
ExifDates ReadExifDates(Source& source, Region tiff);

}  // namespace media::detail
