// Reads the capture time of any bytes, as a split by the date taken does with each file: the walks
// over pictures' structures (JPEG segments, PNG and WebP chunks, HEIF items, TIFF directories),
// the Exif and XMP readers, and our readers of film headers (ISO base media boxes, Matroska
// elements, AVI chunks). The seeds in fuzz/corpus/capturetime are the small pictures and films of
// the tests (tests/media/fixtures.cpp), one of each family, and pictures made by the tools of the
// field: HEIF and AVIF with Exif or XMP added by exiftool, PNG with an eXIf chunk, a lossless WebP
// with its EXIF chunk after the image, a TIFF with XMP written through libtiff, a JPEG whose XMP
// uses the prefix "xap:".
#include "media/capturetime.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto time = media::ReadCaptureTime(QByteArrayView(data, qsizetype(size)));
    if (time &&
        (time->month < 1 || time->month > 12 || time->day < 1 || time->day > 31 ||
         time->hour > 23 || time->minute > 59 || time->second > 59 || time->millisecond > 999))
        __builtin_trap();
    return 0;
}
