// Parses any bytes as a TIFF structure (an Exif block, a TIFF file or a raw built on it), as the
// date taken does. The seeds in fuzz/corpus/exifdates are the Exif blocks of the tests' pictures
// and the TIFF-shaped raws of their makers' layouts.
#include "media/exifdates.h"
#include "media/source.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    media::detail::MemorySource source(QByteArrayView(data, qsizetype(size)));
    const auto dates = media::detail::ReadExifDates(source, {0, qint64(size)});
    // The XMP packet it points to lies within the bytes.
    if (!dates.xmp.empty() && (dates.xmp.offset < 0 || dates.xmp.end() > qint64(size)))
        __builtin_trap();
    for (const auto& time : {dates.original, dates.digitized}) {
        if (time && (time->month < 1 || time->month > 12 || time->day < 1 || time->day > 31 ||
                     time->hour > 23 || time->millisecond > 999))
            __builtin_trap();
    }
    return 0;
}
