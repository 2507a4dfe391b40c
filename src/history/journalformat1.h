#pragma once

// Version 1 of the journal's format: version 2 without the SOURCEMODE of its run line,
//   run START MODE TYPE LIMIT DATEKIND FORMAT SOURCE DESTINATION -
// without identities in its plans,
//   plan INDEX SIZE MODIFIED SOURCE TARGET
// and without publish and return records.

#include "history/journalformat2.h"

namespace journalfile {

class Format1Reader : public Format2Reader {
public:
    void Run(const Fields& f, RecordedRequest& request) const override;
    PlannedPlacement Plan(const Fields& f, const RecordedRequest& run, bool details) const override;
    std::pair<qint64, platform::PublishedFile> File(const Fields& f) const override;
};

}  // namespace journalfile
