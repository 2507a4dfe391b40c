// Reads a run journal of any bytes, as the history and the undo read the journals they find.
#include "core/error.h"
#include "history/journalfile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const bool details : {false, true}) {
        RecordedRun run;
        try {
            journalfile::ReadRunText(text, details, run);
        } catch (const Error&) {
            // A damaged journal, or one of a later version: refused with its text.
        }
    }
    return 0;
}
