#pragma once

// Version 2 of the journal's format: version 3 with the plan's paths whole,
//   plan INDEX SIZE MODIFIED DEVICE INODE SOURCE TARGET
// the source SOURCE/NAME and the target under DESTINATION with the same NAME.

#include "history/journalformat3.h"

namespace journalfile {

class Format2Reader : public Format3Reader {
public:
    PlannedPlacement Plan(const Fields& f, const RecordedRequest& run, bool details) const override;

protected:
    // Reads the plan's last two fields, SOURCE and TARGET, into `placement`.
    static void WholePaths(const Fields& f, const RecordedRequest& run,
                           PlannedPlacement& placement);
};

}  // namespace journalfile
