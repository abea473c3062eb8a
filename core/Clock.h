#pragma once

namespace zeltak {

// Local calendar date and time of day, as the date stamp shows it.
struct LocalDateTime {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
};

// The two clocks the stopwatch reads. Elapsed time and the date stamp come from different
// sources on purpose: elapsed time must never jump when the wall clock is set (NTP, daylight
// saving, midnight), while the stamp must show the local wall-clock time.
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds, with fraction, on a clock that never goes back and keeps counting while the
    // machine sleeps. Only differences between two readings mean anything.
    virtual double Read_Clock() = 0;

    // The current local date and time.
    virtual LocalDateTime Read_LocalTime() = 0;
};

} // namespace zeltak
