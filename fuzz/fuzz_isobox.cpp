// Walks any bytes as ISO base media boxes (films, HEIF and AVIF pictures, CR3 raws) by their
// headers, into every box at every level, as the readers of films and pictures do. The seeds in
// fuzz/corpus/isobox are MP4, MOV (with a phone's keys), HEIF and CR3 files.
#include "media/isobox.h"
#include "media/source.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace {

using namespace media::detail;

// Every box between `at` and `limit`, and the boxes inside each, down to `depth` levels; a box
// that does not lie within its parent stops the walk of that level.
void Walk(Source& source, qint64 at, qint64 limit, int depth)
{
    Box box;
    for (int i = 0; i < kMaxBoxes && ReadBox(source, at, limit, box); ++i, at = box.end) {
        if (box.payload < at || box.end > limit || box.payload > box.end)
            __builtin_trap();
        if (depth > 0)
            Walk(source, box.payload, box.end, depth - 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemorySource source(QByteArrayView(data, qsizetype(size)));
    Walk(source, 0, source.size(), 4);
    return 0;
}
