// Parses any bytes as the content of a PNG text chunk, as the date taken does: the first byte
// chooses the chunk's type (tEXt, zTXt, or iTXt), the rest is its content. The seeds in
// fuzz/corpus/pngtext are the text chunks of PNGs as exiv2 and ImageMagick write them: Exif as a
// hex raw profile, plain and compressed, and an XMP packet in iTXt.
#include "media/pngtext.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    constexpr qsizetype kLimit = 64 * 1024;
    const QByteArrayView chunk(data + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        if (media::detail::RawProfileExif("tEXt", chunk, kLimit).size() > kLimit)
            __builtin_trap();
        break;
    case 1:
        if (media::detail::RawProfileExif("zTXt", chunk, kLimit).size() > kLimit)
            __builtin_trap();
        break;
    default:
        if (media::detail::XmpTextStart(chunk) > chunk.size())
            __builtin_trap();
    }
    return 0;
}
