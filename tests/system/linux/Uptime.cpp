#include "Uptime.h"

#include <sys/sysinfo.h>

namespace zeltak::test {

// From sysinfo(), not /proc/uptime, which a container may show its own (LXCFS).
double uptime() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) {
        return -1;
    }
    return static_cast<double>(info.uptime);
}

// Rounded up: never behind.
double uptimeLag() {
    return 0;
}

} // namespace zeltak::test
