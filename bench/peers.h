// The programs a user would otherwise split a folder with, measured on the same corpus as
// plarion-cli in the same run, each after a check that it places (or plans) every file as
// plarion-cli does.
#pragma once

#include <vector>

#include "harness.h"

namespace bench {

struct PeerSizes {
    long dateFiles = 1000;                            // the date splits'
    std::vector<long> planFiles = {100000, 1000000};  // the plans'
    int largeFiles = 8;                               // the large copies'
    long largeMiB = 512;                              // each large file's
};

// Unmounts the tmpfs of large copies that a benchmark killed during them left in `work`.
void UnmountLeftTmpfs(const fs::path& work);

void MeasurePeers(const Programs& p, const fs::path& work, const PeerSizes& sizes, int runs);

}  // namespace bench
