#pragma once

// The metadata PNG keeps in its text chunks: the Exif of a "Raw profile type exif" (or "APP1")
// chunk, as exiv2 and ImageMagick write it (hex digits, in a zTXt chunk compressed), and the XMP
// packet of an uncompressed "XML:com.adobe.xmp" iTXt chunk.

#include <QByteArray>
#include <QByteArrayView>

namespace media::detail {

// The Exif block (after its "Exif\0\0" where there is one) of the text chunk of `type` ("tEXt"
// or "zTXt") whose content is `chunk`; empty where it is none or damaged. The block is at most
// `limit` bytes.
QByteArray RawProfileExif(QByteArrayView type, QByteArrayView chunk, qsizetype limit);

// Where in the iTXt chunk `chunk` its XMP packet starts; -1 where it holds none (or holds it
// compressed, which no writer of pictures does).
qsizetype XmpTextStart(QByteArrayView chunk);

}  // namespace media::detail
