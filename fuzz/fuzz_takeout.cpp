// Parses any bytes as the Takeout JSON companion of a picture, as a split by the date taken does
// with a JSON file named after a picture without a date in its metadata. The seeds in
// fuzz/corpus/takeout are companions as exports write them.
#include "media/takeout.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto entry = media::ParseTakeout(QByteArrayView(data, qsizetype(size)));
    if (entry && entry->taken &&
        (entry->taken->month < 1 || entry->taken->month > 12 || entry->taken->day < 1 ||
         entry->taken->day > 31 || entry->taken->hour > 23))
        __builtin_trap();
    return 0;
}
