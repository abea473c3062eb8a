#include "SystemClock.h"

#include <ctime>

namespace zeltak {

namespace {

// CLOCK_BOOTTIME goes on through suspend, which CLOCK_MONOTONIC does not.
timespec bootTime() {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) {
        // Kernels without CLOCK_BOOTTIME (older than 2.6.39) still have a monotonic clock.
        clock_gettime(CLOCK_MONOTONIC, &ts);
    }
    return ts;
}

} // namespace

SystemClock::SystemClock() : m_originSeconds(bootTime().tv_sec) {}

double SystemClock::Read_Clock() {
    const timespec ts = bootTime();
    return static_cast<double>(ts.tv_sec - m_originSeconds) +
           static_cast<double>(ts.tv_nsec) * 1e-9;
}

LocalDateTime SystemClock::Read_LocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    LocalDateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    return t;
}

} // namespace zeltak
