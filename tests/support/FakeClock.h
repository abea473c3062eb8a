#pragma once

#include "Clock.h"

namespace zeltak::test {

// A clock that moves only when the test says so.
class FakeClock final : public Clock {
public:
    double Read_Clock() override { return m_seconds; }
    LocalDateTime Read_LocalTime() override { return m_local; }

    void advance(double seconds) { m_seconds += seconds; }
    void setReading(double seconds) { m_seconds = seconds; }
    void setLocalTime(const LocalDateTime& t) { m_local = t; }

private:
    double m_seconds = 1000.0;
    LocalDateTime m_local{2026, 2, 17, 15, 54, 0};
};

} // namespace zeltak::test
