// Reads the date in any bytes taken as a file's name, as a split by the date taken does with a
// file without metadata or Takeout data. The seeds in fuzz/corpus/namedate are names of cameras,
// phones and their apps.
#include "media/namedate.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto time = media::DateInName(QByteArrayView(data, qsizetype(size)));
    if (time &&
        (time->month < 1 || time->month > 12 || time->day < 1 || time->day > 31 ||
         time->hour > 23 || time->minute > 59 || time->second > 59 || time->millisecond > 999))
        __builtin_trap();
    return 0;
}
