#pragma once

// The metadata items of a HEIF or AVIF picture: where its Exif and XMP items lie, as the meta
// box's item information (iinf) and item locations (iloc) say, wherever in the file a writer put
// them (before the picture, after it, or appended by a later edit).

#include "media/isobox.h"
#include "media/source.h"

#include <vector>

namespace media::detail {

struct HeifItem {
    enum class Kind { Exif, Xmp };
    Kind kind = Kind::Exif;
    // Its bytes, in this order, in the file.
    std::vector<Region> extents;
};

// The Exif and XMP items of the meta box `meta`, in the order the item locations list them.
std::vector<HeifItem> ReadHeifItems(Source& source, const Box& meta);

}  // namespace media::detail
