#pragma once

// The date and time that cameras, phones and their apps write into the names of the files they
// make.

#include "media/capturedate.h"

#include <QByteArrayView>

#include <optional>

namespace media {

// The first of these in `name` (a file's name, bytes) that holds a valid date: eight digits of
// the date, '_' or '-', six of the time ("IMG_20240331_003000", "VID_20240331_003000",
// "20240331_003000", "Screenshot_20240331-003000"), perhaps three more of the millisecond
// ("PXL_20240331_003000123"); the date and a messenger's number ("IMG-20240331-WA0001", the day
// alone); "2024-03-31 00.30.00". The digits stand alone: no digit right before or after them.
// A time as taken, but for the names that start with "PXL_", whose times are UTC.
std::optional<CaptureTime> DateInName(QByteArrayView name);

}  // namespace media
