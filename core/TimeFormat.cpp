#include "TimeFormat.h"

#include <cmath>
#include <cstdio>

namespace zeltak {

std::string Format_Duration(double seconds) {
    // Far beyond any real run, but keeps the integer conversions below defined.
    constexpr double maxSeconds = 3600.0 * 1e12;
    if (!(seconds > 0)) {
        seconds = 0;
    } else if (seconds > maxSeconds) {
        seconds = maxSeconds;
    }

    long long hours = static_cast<long long>(std::floor(seconds / 3600.0));
    const double rest = seconds - static_cast<double>(hours) * 3600.0;
    long long minutes = static_cast<long long>(std::floor(rest / 60.0));
    // nearbyint() rounds in the default FE_TONEAREST mode: ties go to the even neighbour.
    long long secs =
        static_cast<long long>(std::nearbyint(rest - static_cast<double>(minutes) * 60.0));

    minutes += secs / 60;
    secs %= 60;
    hours += minutes / 60;
    minutes %= 60;

    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", hours, minutes, secs);
    return buffer;
}

std::string Format_Stamp(const LocalDateTime& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " %02d/%02d %02d:%02d", t.month % 100, t.day % 100,
                  t.hour % 100, t.minute % 100);
    return buffer;
}

std::string Format_Stamp(Clock& clock) {
    return Format_Stamp(clock.Read_LocalTime());
}

} // namespace zeltak
