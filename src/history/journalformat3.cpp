/*
 * Reads version 3 publish and return records of six fields and refuses published records.
 */
#include "history/journalformat3.h"

namespace journalfile {

std::pair<qint64, platform::PublishedFile> Format3Reader::File(const Fields& f) const
{
    Expect(f.size() == 6);
    return FileNumbers(f);
}

std::pair<qint64, qint64> Format3Reader::Published(const Fields&) const
{
    throw Damaged{};
}

}  // namespace journalfile
