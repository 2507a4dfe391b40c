#pragma once

// The moment a picture or film was taken, read from the file's own metadata: EXIF and XMP in
// pictures and raw photographs (through exiv2), the movie header of MP4, MOV and 3GP films, the
// date of a Matroska film, the IDIT chunk of an AVI film. Everything in the file is taken as
// hostile: what is read is bounded, and whatever is damaged, missing or makes no sense reads as no
// capture time. Safe to call from several threads at once.

#include "media/capturedate.h"
#include "platform/files.h"
#include "platform/localclock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

namespace media {

// The capture time of the file at `path` (bytes, as the system names it), from the first of these
// that holds a valid date: EXIF DateTimeOriginal (with SubSecTimeOriginal), EXIF DateTimeDigitized
// (with SubSecTimeDigitized), XMP exif:DateTimeOriginal, photoshop:DateCreated, xmp:CreateDate,
// a film's own local time (QuickTime's creation date in its keys, else its user data's date), the
// movie (or else a track) header's creation time, Matroska's DateUTC, AVI's IDIT (the camera's
// clock, as taken). A zero, blank or impossible date, or one before 1826, counts as none.
// None for a file without one, and for what is no regular file: a link (unless `links` says to
// follow it, as a copy does), a FIFO (never waited for), a socket or device. A file that is gone
// throws platform::MissingFile, one that cannot be opened or read (no permission, an I/O error)
// throws Error with the system's text, as the split's other file times do.
std::optional<CaptureTime> ReadCaptureTime(const QByteArray& path,
                                           platform::Links links = platform::Links::AsLinks);

// The same from a file's bytes in memory.
std::optional<CaptureTime> ReadCaptureTime(QByteArrayView bytes);

// `time` on the run's local clock, as LocalClock::Read gives a file's time: milliseconds from
// 1970-01-01 00:00 of that clock. A time as taken stands as it is; a UTC instant is converted.
qint64 OnLocalClock(const CaptureTime& time, const platform::LocalClock& clock);

}  // namespace media
