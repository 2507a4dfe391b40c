#pragma once

// The capture time in an XMP packet: exif:DateTimeOriginal, else photoshop:DateCreated, else
// xmp:CreateDate, the first that holds a valid date. Properties are known by their namespace's
// URI, never by the prefix a packet gives it ("xap:" and "xmp:" name the same one), and nothing
// is shared between calls, so any number of threads read at once.

#include "media/capturedate.h"

#include <QByteArrayView>

#include <optional>

namespace media::detail {

// Packets larger than this are not read.
constexpr qint64 kMaxXmpPacket = 4 * 1024 * 1024;

// Whatever is not well-formed XML stops the reading; a date found before stands.
std::optional<CaptureTime> ReadXmpDate(QByteArrayView packet);

}  // namespace media::detail
