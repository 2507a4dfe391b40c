// Parses any bytes as a HEIF or AVIF picture's top-level boxes and the item information and
// locations of its meta box, as the date taken does, then reads each Exif or XMP item within its
// bound. The seeds in fuzz/corpus/heifitems are HEIF and AVIF pictures, hand-built and edited by
// exiftool, with Exif or XMP items.
#include "media/heifitems.h"
#include "media/isobox.h"
#include "media/source.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace media::detail;
    MemorySource source(QByteArrayView(data, qsizetype(size)));
    Box box;
    qint64 at = 0;
    for (int i = 0; i < kMaxBoxes && ReadBox(source, at, source.size(), box); ++i, at = box.end) {
        if (!Is(box, "meta"))
            continue;
        for (const HeifItem& item : ReadHeifItems(source, box))
            (void)ReadRegions(source, item.extents, 1024 * 1024);
    }
    return 0;
}
