// Decodes PNG's text chunks of metadata. A compressed chunk is inflated with zlib only up to the
// size its decoded block may have, so a small chunk that inflates to gigabytes stops there.

#include "media/pngtext.h"

#include <zlib.h>

namespace media::detail {
namespace {

// The keyword of a text chunk and what follows its NUL.
bool Split(QByteArrayView chunk, QByteArrayView& keyword, QByteArrayView& rest)
{
    // Keywords are 1 to 79 bytes.
    const qsizetype nul = chunk.first(std::min<qsizetype>(chunk.size(), 80)).indexOf('\0');
    if (nul < 1)
        return false;
    keyword = chunk.first(nul);
    rest = chunk.sliced(nul + 1);
    return true;
}

// At most `limit` bytes of the zlib stream `compressed`; empty where it is damaged or longer.
QByteArray Inflate(QByteArrayView compressed, qsizetype limit)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    QByteArray out(limit, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(limit);
    const int result = inflate(&stream, Z_FINISH);
    const auto size = qsizetype(stream.total_out);
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return {};
    out.truncate(size);
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "\nexif\n   LENGTH\n" then LENGTH bytes in hex digits, broken into lines.
QByteArray DecodeProfile(QByteArrayView text, qsizetype limit)
{
    if (!text.startsWith('\n'))
        return {};
    const qsizetype nameEnd = text.indexOf('\n', 1);
    if (nameEnd < 0)
        return {};
    qsizetype at = nameEnd + 1;
    while (at < text.size() && text[at] == ' ')
        ++at;
    qsizetype length = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        length = length * 10 + (text[at] - '0');
        if (length > limit)
            return {};
    }
    QByteArray bytes;
    bytes.reserve(length);
    int high = -1;
    for (; at < text.size() && bytes.size() < length; ++at) {
        const int digit = HexDigit(text[at]);
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.append(char(high << 4 | digit));
            high = -1;
        }
    }
    if (length == 0 || bytes.size() != length)
        return {};
    return bytes;
}

}  // namespace

QByteArray RawProfileExif(QByteArrayView type, QByteArrayView chunk, qsizetype limit)
{
    QByteArrayView keyword;
    QByteArrayView rest;
    if (!Split(chunk, keyword, rest) ||
        (keyword != "Raw profile type exif" && keyword != "Raw profile type APP1"))
        return {};
    // Two hex digits a byte, a line break every few dozen and the header's few bytes.
    const qsizetype textLimit = limit * 3 + 64;
    QByteArray text;
    if (type == "zTXt") {
        // The compression method, 0 (zlib), then the stream.
        if (rest.isEmpty() || rest[0] != '\0')
            return {};
        text = Inflate(rest.sliced(1), textLimit);
    } else if (rest.size() <= textLimit) {
        text = rest.toByteArray();
    }
    QByteArray exif = DecodeProfile(text, limit);
    if (exif.startsWith(QByteArrayView("Exif\0\0", 6)))
        exif.remove(0, 6);
    return exif;
}

qsizetype XmpTextStart(QByteArrayView chunk)
{
    QByteArrayView keyword;
    QByteArrayView rest;
    if (!Split(chunk, keyword, rest) || keyword != "XML:com.adobe.xmp")
        return -1;
    // The compression flag and method, then the language and the translated keyword, each
    // ending with a NUL.
    if (rest.size() < 2 || rest[0] != '\0')
        return -1;
    const qsizetype language = rest.indexOf('\0', 2);
    if (language < 0)
        return -1;
    const qsizetype translated = rest.indexOf('\0', language + 1);
    if (translated < 0)
        return -1;
    return chunk.size() - rest.size() + translated + 1;
}

}  // namespace media::detail
