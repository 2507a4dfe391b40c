// The dry run's summary line.

#include "cli/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(CliSummary, TellsFilesBytesFoldersAndFreeSpace)
{
    // 45.8 MB is 48013312 / 1048576 = 45.79, and 10.1 GB is 10845000000 / 1073741824 = 10.10. The
    // folder total, 3, is new plus existing.
    PlanSummary summary;
    summary.files = 12;
    summary.bytes = 48013312;
    summary.newFolders = 2;
    summary.existingFolders = 1;
    summary.freeBytes = 10845000000;
    EXPECT_EQ(SummaryText(summary),
              QStringLiteral("12 files, 45.8 MB (48,013,312 bytes) in 3 folders (2 new, 1 "
                             "existing); 10.1 GB free on the destination"));

    // One of each takes the singular, and with freeBytes left unset the free space is said to be
    // not known.
    PlanSummary one;
    one.files = 1;
    one.bytes = 1;
    one.newFolders = 1;
    EXPECT_EQ(SummaryText(one),
              QStringLiteral("1 file, 1 byte in 1 folder (1 new, 0 existing); the free space on "
                             "the destination is not known"));
    // Counts in the figures of the bytes beside them.
    PlanSummary many;
    // 97.7 KB is 100000 / 1024 = 97.66.
    many.files = 100000;
    many.bytes = 100000;
    many.newFolders = 1000;
    many.existingFolders = 1;
    EXPECT_EQ(
        SummaryText(many),
        QStringLiteral("100,000 files, 97.7 KB (100,000 bytes) in 1,001 folders (1,000 new, 1 "
                       "existing); the free space on the destination is not known"));
}

}  // namespace
