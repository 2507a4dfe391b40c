#pragma once

// The boxes of ISO base media files (films, HEIF and AVIF pictures, CR3 raws), read by their
// headers only: a box's content, however large, is stepped over unless it is asked for.

#include "media/source.h"

#include <QtGlobal>

namespace media::detail {

quint16 Be16(const unsigned char* p);
quint32 Be32(const unsigned char* p);
quint64 Be64(const unsigned char* p);

// More boxes than any file has at one level; a file of tiny boxes stops here.
constexpr int kMaxBoxes = 1024;

struct Box {
    char type[4] = {};
    qint64 payload = 0;  // where its content starts
    qint64 end = 0;      // where the next box starts

    Region content() const { return {payload, end - payload}; }
};

// The box whose header is at `at`, which must end by `limit`.
bool ReadBox(Source& source, qint64 at, qint64 limit, Box& box);

bool Is(const Box& box, const char* type);

}  // namespace media::detail
