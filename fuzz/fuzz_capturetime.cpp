// Reads the capture time of any bytes, as a split by the date taken does with each file: exiv2's
// readers of EXIF and XMP in pictures and raws, and our readers of film headers (ISO base media
// boxes, Matroska elements). The seeds in fuzz/corpus/capturetime are the small pictures and films
// of the tests (tests/media/fixtures.cpp), one of each family.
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
