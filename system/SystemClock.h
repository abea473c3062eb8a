#pragma once

#include "Clock.h"

namespace zeltak {

// The operating system's clocks: for elapsed time one that keeps counting while the machine
// sleeps (a steady clock that stops during suspend would under-count a meeting with the lid
// closed), and the local wall-clock time for the stamp. Readings count from the whole second the
// clock was made in, so a double keeps sub-microsecond precision for years of uptime.
class SystemClock final : public Clock {
public:
    SystemClock();
    double Read_Clock() override;
    LocalDateTime Read_LocalTime() override;

    // The second readings count from, on the system's count of the time since the machine
    // started: a reading plus this is the uptime the system reports.
    long long originSeconds() const { return m_originSeconds; }

private:
    long long m_originSeconds = 0;
};

} // namespace zeltak
