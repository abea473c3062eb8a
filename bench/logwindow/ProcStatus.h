#pragma once

#include <fstream>
#include <string>

namespace zeltak::bench {

// One kibibyte figure of /proc/self/status ("VmRSS", "VmHWM", ...); -1 when it is not there.
inline long statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = field + ':';
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    return -1;
}

} // namespace zeltak::bench
