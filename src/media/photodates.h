#pragma once

// The capture time in a picture's EXIF or XMP, read with exiv2, in a module of its own
// (plarion-photodates.so) that is loaded at the first picture read: linked into the programs,
// exiv2 and its libraries made every start, split by the date taken or not, half as long again.

#include "media/capturedate.h"
#include "media/source.h"

// The module's one entry. Reads the picture `source` holds into `time`; false where it holds no
// valid date. The picture formats read: JPEG, TIFF and the raws built on it, PNG, WebP,
// HEIF/AVIF/CR3, CR2, ORF, RW2, RAF; others (films among them) read as none. exiv2 is set up at
// the first call (its messages silenced, its XMP parser made ready for threads, the reading of
// HEIF, AVIF and CR3 switched on). Safe to call from several threads at once.
extern "C" bool plarion_read_photo_dates(media::detail::Source* source, media::CaptureTime* time);
