#pragma once

// The run journal's file, read in any version of its format. The current version, and the
// writing of its records, are in journalformat4.h; each earlier version has a reader of its own
// (journalformat1.h to journalformat3.h). All are still read.

#include "history/journalfields.h"
#include "history/journalpaths.h"
#include "history/journalrun.h"
#include "platform/journalfiles.h"

#include <QByteArray>

namespace journalfile {

// Reads the journal at `path`; false when it holds no whole header yet (a run that wrote nothing
// before it ended). With `details` false, the placements and folders are only counted. Throws
// Error when the file cannot be read or is damaged.
bool ReadRun(const QByteArray& path, bool details, RecordedRun& run);
// The same for a journal held open.
bool ReadRun(platform::AppendFile& file, bool details, RecordedRun& run);
// The same for a journal's bytes in memory.
bool ReadRunText(const QByteArray& text, bool details, RecordedRun& run);

}  // namespace journalfile
