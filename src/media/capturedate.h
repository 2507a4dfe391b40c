#pragma once

// A capture time as a picture's or film's metadata gives it, on the clock it was given in.

namespace media {

struct CaptureTime {
    enum class Clock {
        AsTaken,  // the camera's clock where it was taken (EXIF, XMP): used as it stands
        Utc,      // an instant in UTC (films): shown on the run's local clock
    };
    Clock clock = Clock::AsTaken;
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    bool operator==(const CaptureTime&) const = default;
};

}  // namespace media
