#pragma once

// The disk a path is on: which one, its block size and its free space, for the check that a copy
// fits before it starts.

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace platform {

struct Disk {
    quint64 device = 0;
    qint64 blockSize = 0;   // the unit space is given out in (f_frsize)
    qint64 freeBytes = 0;   // what an ordinary user may still fill (f_bavail)
    bool readOnly = false;  // mounted read-only
    // A FUSE or network file system: every operation waits for a round trip to its server.
    bool roundTrips = false;
};

// The disk of `path`, or of its deepest level that is there when the path is not there (yet);
// nothing when that cannot be told (a level that cannot be looked at, say): the placements will
// then meet the failure themselves.
std::optional<Disk> DiskOf(const QByteArray& path);

}  // namespace platform
