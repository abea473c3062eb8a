#include "Uptime.h"

#include <windows.h>

namespace zeltak::test {

// The tick count counts sleep and hibernation too, in milliseconds.
double uptime() {
    return static_cast<double>(::GetTickCount64()) / 1000.0;
}

// The tick count moves on with the timer interrupt, every 15.6 ms unless a program asks for
// finer.
double uptimeLag() {
    return 0.05;
}

} // namespace zeltak::test
