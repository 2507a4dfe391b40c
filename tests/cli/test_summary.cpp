// The dry run's summary line.

#include "cli/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(CliSummary, TellsFilesBytesFoldersAndFreeSpace)
{
    PlanSummary summary;
    summary.files = 12;
    summary.bytes = 48013312;
    summary.newFolders = 2;
    summary.existingFolders = 1;
    summary.freeBytes = 10845000000;
    EXPECT_EQ(SummaryText(summary),
              QStringLiteral("12 files, 45.8 MB (48,013,312 bytes) in 3 folders (2 new, 1 "
                             "existing); 10.1 GB free on the destination"));

    PlanSummary one;
    one.files = 1;
    one.bytes = 1;
    one.newFolders = 1;
    EXPECT_EQ(SummaryText(one),
              QStringLiteral("1 file, 1 byte in 1 folder (1 new, 0 existing); the free space on "
                             "the destination is not known"));
}

}  // namespace
