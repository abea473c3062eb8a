#pragma once

#include "Clock.h"
#include "HistoryLog.h"
#include "StopwatchView.h"

#include <string>

namespace zeltak {

// The stopwatch commands. Each runs to completion on the GUI thread; the enabled state of the
// buttons is what keeps a command from being reached in the wrong state.
class Stopwatch {
public:
    static constexpr const char* LapCaption = "II";
    static constexpr const char* ResetCaption = "R";
    static constexpr const char* StartCaption = "●";
    static constexpr const char* StopCaption = "■";
    static constexpr const char* ZeroDisplay = "00:00:00";
    static constexpr int TickMilliseconds = 200;

    Stopwatch(StopwatchView& view, Clock& clock, HistoryLog& log)
        : m_view(view), m_clock(clock), m_log(log) {}

    // The stopwatch's share of the window's load, before the window is shown.
    void Initialise();
    // Load, after the window is shown.
    void Clear_Total() { sngTotal = 0; }

    void Start();
    void Tick();
    void Lap();
    void Stop();
    void Reset();
    // The lap/reset button: a lap exactly when its caption is "II".
    void Lap_Or_Reset();

    // Seconds of the runs stopped since the last reset (with fraction).
    double sngTotal = 0;
    // Clock reading at which the current run began.
    double sngStart = 0;
    // Clock reading of the last lap mark (start, lap or stop).
    double sngLap = 0;
    // The window's designed caption, captured at load.
    std::string strCaption;

private:
    void showDuration(const std::string& text);

    StopwatchView& m_view;
    Clock& m_clock;
    HistoryLog& m_log;
};

} // namespace zeltak
