/*
 * Reads version 1 through the version 2 reader: a ten-field run line without SOURCEMODE, six-field
 * plans without DEVICE and INODE, and publish or return records refused.
 */
#include "history/journalformat1.h"

namespace journalfile {

void Format1Reader::Run(const Fields& f, RecordedRequest& request) const
{
    Expect(f.size() == 10);
    RequestFields(f, request);
}

PlannedPlacement Format1Reader::Plan(const Fields& f, const RecordedRequest& run, bool) const
{
    Expect(f.size() == 6);
    PlannedPlacement p = PlanNumbers(f, false);
    WholePaths(f, run, p);
    return p;
}

std::pair<qint64, platform::PublishedFile> Format1Reader::File(const Fields&) const
{
    throw Damaged{};
}

}  // namespace journalfile
