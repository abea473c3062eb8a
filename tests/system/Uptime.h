#pragma once

namespace zeltak::test {

// The system's own count of the time since the machine started, sleep included, in seconds
// (whole seconds, rounded up, where the system counts so); negative when it does not say.
double uptime();
// How far behind the clock that count may be, in seconds.
double uptimeLag();

} // namespace zeltak::test
