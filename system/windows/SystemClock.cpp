#include "SystemClock.h"

#include <windows.h>

namespace zeltak {

namespace {

using InterruptTimeReader = void(WINAPI*)(PULONGLONG);

// The interrupt time counts on through sleep and hibernation (its "unbiased" form, and the
// performance counter, leave those out). QueryInterruptTimePrecise is Windows 10's, looked up
// at run time: wine 8 has none, and there GetTickCount64, which counts sleep too, in
// milliseconds, takes its place.
InterruptTimeReader interruptTimeReader() {
    static const InterruptTimeReader reader = [] {
        const HMODULE module = ::GetModuleHandleW(L"kernelbase.dll");
        if (!module) {
            return InterruptTimeReader{};
        }
        // A function pointer of the system's own type, through FARPROC.
        return reinterpret_cast<InterruptTimeReader>(
            reinterpret_cast<void*>(::GetProcAddress(module, "QueryInterruptTimePrecise")));
    }();
    return reader;
}

// The time since the machine started, in units of 100 ns.
unsigned long long sinceStart() {
    if (const InterruptTimeReader read = interruptTimeReader()) {
        ULONGLONG time = 0;
        read(&time);
        return time;
    }
    return ::GetTickCount64() * 10000ULL;
}

constexpr unsigned long long UnitsPerSecond = 10000000ULL;

} // namespace

SystemClock::SystemClock()
    : m_originSeconds(static_cast<long long>(sinceStart() / UnitsPerSecond)) {}

double SystemClock::Read_Clock() {
    const unsigned long long now = sinceStart();
    const auto origin = static_cast<unsigned long long>(m_originSeconds) * UnitsPerSecond;
    return static_cast<double>(now - origin) / static_cast<double>(UnitsPerSecond);
}

LocalDateTime SystemClock::Read_LocalTime() {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    LocalDateTime t;
    t.year = local.wYear;
    t.month = local.wMonth;
    t.day = local.wDay;
    t.hour = local.wHour;
    t.minute = local.wMinute;
    t.second = local.wSecond;
    return t;
}

} // namespace zeltak
