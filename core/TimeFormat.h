#pragma once

#include "Clock.h"

#include <string>

namespace zeltak {

// "hh:mm:ss" for a number of seconds. The fraction of the seconds is rounded to the nearest
// whole second with ties to even (59.5 carries into "00:01:00", 58.5 stays "00:00:58"). Hours
// keep counting past 99 with at least two digits ("100:00:00"). Negative or NaN input, which
// no clock reading here can produce, shows "00:00:00".
std::string Format_Duration(double seconds);

// " mm/dd hh:mm": a leading space, month/day, hour (00..23):minute.
std::string Format_Stamp(const LocalDateTime& t);
std::string Format_Stamp(Clock& clock);

} // namespace zeltak
