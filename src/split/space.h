#pragma once

// Whether the files of a run fit on the destination's disk, and how amounts of bytes are told.

#include "core/wording.h"
#include "split/splitrequest.h"

#include <QString>
#include <QtGlobal>

// The space a file of `size` bytes takes on a disk that gives out `blockSize`-byte blocks.
qint64 BytesInBlocks(qint64 size, qint64 blockSize);

// An amount of bytes in round figures: "12.4 GB"; below 1 KB "512 bytes", "1 byte". The units are
// of 1024. Their words and the figures are `wording`'s.
QString ShortByteAmount(qint64 bytes, const Wording& wording = {});

// The same with the exact figure: "12.4 GB (13,312,000,000 bytes)"; below 1 KB just "512 bytes".
QString ByteAmountText(qint64 bytes, const Wording& wording = {});

// Why a run that places files in `mode` and needs `needed` bytes does not start where only `free`
// are free: "The files to copy need ..., but only ... are free on the destination's disk".
QString NoRoomText(PlacementMode mode, qint64 needed, qint64 free);
