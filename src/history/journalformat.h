#pragma once

// The records whose fields differ between the versions of the journal's format, each version's
// reader behind one interface. The first line of every version is "plarion-journal VERSION"; the
// batch, folder, placed, placed-range, end and undo records are the same in all of them.

#include "history/journalfields.h"
#include "history/journalrun.h"
#include "platform/journalfiles.h"
#include "split/engine.h"

#include <QtGlobal>

#include <utility>

namespace journalfile {

inline constexpr char kMagic[] = "plarion-journal";

// Reads records as one version of the format wrote them; each throws Damaged on a record it
// cannot read, or that its version does not hold.
class FormatReader {
public:
    virtual ~FormatReader() = default;

    // The run line: the request.
    virtual void Run(const Fields& f, RecordedRequest& request) const = 0;
    // A plan record of `run` (its INDEX is the caller's to check): the placement, its paths only
    // where `details`. Every field is read, so that a damaged one shows also where the records
    // are only counted.
    virtual PlannedPlacement Plan(const Fields& f, const RecordedRequest& run,
                                  bool details) const = 0;
    // A publish or return record: its INDEX and the file.
    virtual std::pair<qint64, platform::PublishedFile> File(const Fields& f) const = 0;
    // A published record: its INDEX and the change time.
    virtual std::pair<qint64, qint64> Published(const Fields& f) const = 0;
};

}  // namespace journalfile
