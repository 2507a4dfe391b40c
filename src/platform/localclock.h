#pragma once

// File times on the local clock. QDateTime in local time asks the C library for the time-zone
// rule anew on every conversion, which costs a look at /etc/localtime per file; a LocalClock takes
// the rule once and then converts without asking the system anything.

#include <QtGlobal>

#include <optional>

namespace platform {

// A time as the file system keeps it: seconds since 1970-01-01 00:00 UTC and nanoseconds within
// that second (0 to 999,999,999, also before 1970).
struct FileStamp {
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
};

class LocalClock {
public:
    // Takes the time-zone rule in force now (TZ, else /etc/localtime).
    LocalClock();

    // `stamp` on the local clock, as milliseconds from 1970-01-01 00:00 of that clock (the date
    // and time of day that a QDateTime in local time shows, daylight saving included). No stamp
    // (a time the file system does not keep), or one beyond what a date holds, reads as the zero
    // time.
    qint64 Read(const std::optional<FileStamp>& stamp) const;

    // 30 December 1899 00:00, where an unknown time stands.
    static constexpr qint64 kZeroTime = -25569LL * 86400000;
};

}  // namespace platform
