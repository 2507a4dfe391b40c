// Parses any bytes as an XMP packet, as the date taken does with a picture's XMP (a JPEG's APP1, a
// PNG's iTXt, a WebP's chunk, a HEIF item, a TIFF's entry). The seeds in fuzz/corpus/xmpdates are
// packets as writers wrap them, with the namespace under its two prefixes ("xmp:", "xap:"), as
// attributes and as elements.
#include "media/xmpdates.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto time = media::detail::ReadXmpDate(QByteArrayView(data, qsizetype(size)));
    if (time && (time->month < 1 || time->month > 12 || time->day < 1 || time->day > 31 ||
                 time->hour > 23 || time->minute > 59 || time->second > 59))
        __builtin_trap();
    return 0;
}
