#pragma once

// Version 3 of the journal's format: version 4 without SOURCECHANGED in its publish and return
// records, and without published records.

#include "history/journalformat4.h"

namespace journalfile {

class Format3Reader : public Format4Reader {
public:
    std::pair<qint64, platform::PublishedFile> File(const Fields& f) const override;
    std::pair<qint64, qint64> Published(const Fields& f) const override;
};

}  // namespace journalfile
