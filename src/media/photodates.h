#pragma once

// The capture time in a picture's own metadata, read by walking the format's structure (JPEG
// segments, PNG and WebP chunks, ISO base media boxes, TIFF directories) with positioned reads:
// only the metadata is read, each block within its own bound, wherever in the file it lies, and
// the pixels never are.

#include "media/capturedate.h"
#include "media/source.h"

#include <optional>

namespace media::detail {

// The capture time of the picture `source` holds, from the first of these with a valid date:
// Exif DateTimeOriginal (with SubSecTimeOriginal), Exif DateTimeDigitized (with
// SubSecTimeDigitized), then the XMP dates (xmpdates.h). The formats read: JPEG, TIFF and the
// raws built on it (DNG, NEF, ARW, CR2, ORF, RW2), RAF, PNG, WebP, HEIF, AVIF, CR3 and XMP
// sidecars (the packet alone, in a file of its own, up to kMaxXmpPacket). None for
// other bytes (films among them) and for damaged metadata.
std::optional<CaptureTime> ReadPhotoDates(Source& source);

}  // namespace media::detail
