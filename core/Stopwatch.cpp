/*
 * Turns button clicks and timer ticks into window updates and history log entries. Start sets the
 * marks that Tick, Lap and Stop measure from; Stop folds the run into sngTotal, which later runs
 * build on until Reset clears it. Initialise has to come first, since showDuration builds the
 * window caption from the strCaption it saves.
 */
#include "Stopwatch.h"

#include "TimeFormat.h"

#include <cmath>

namespace zeltak {

void Stopwatch::showDuration(const std::string& text) {
    m_view.setDisplayText(text);
    m_view.setCaption(strCaption + " - " + text);
}

void Stopwatch::Initialise() {
    m_view.setStopEnabled(false);
    m_view.setResetEnabled(false);
    m_view.setStartEnabled(true);
    m_view.setDisplayText(ZeroDisplay);
    // Read before the time is appended below, or the saved caption would contain it.
    strCaption = m_view.caption();
    m_view.setCaption(strCaption + " - " + ZeroDisplay);
}

void Stopwatch::Start() {
    m_view.setStopEnabled(true);
    m_view.setResetEnabled(true);
    m_view.setResetCaption(LapCaption);
    m_view.setStartEnabled(false);

    m_view.setTimer1Interval(TickMilliseconds);
    m_view.setTimer1Enabled(true);

    const double t = m_clock.Read_Clock();
    sngStart = t;
    sngLap = t;

    m_log.Add_Entry(HistoryLog::Start_Entry(m_view.shownStamp(), m_view.displayText()));
}

void Stopwatch::Tick() {
    // Only the current run is floored; earlier runs keep their fraction, so a run carried on
    // from 2.6 s shows 3 s at its first tick.
    const double e = std::floor(m_clock.Read_Clock() - sngStart) + sngTotal;
    showDuration(Format_Duration(e));
}

void Stopwatch::Lap() {
    // A lap of 7.9 s is logged as 00:00:07, and the next one counts from the new mark, so the 0.9
    // s is in neither.
    const double l = std::floor(m_clock.Read_Clock() - sngLap);
    sngLap = m_clock.Read_Clock();
    m_log.Add_Entry(HistoryLog::Lap_Entry(Format_Duration(l), m_view.displayText()));
}

void Stopwatch::Stop() {
    m_view.setStopEnabled(false);
    m_view.setResetEnabled(true);
    m_view.setResetCaption(ResetCaption);
    m_view.setStartEnabled(true);
    m_view.focusStart();

    // With 2.6 s kept, a run of 3.5 s gives 6.1. sngStart stays put, so a second Stop without a
    // Start would count the run again.
    sngTotal = (m_clock.Read_Clock() - sngStart) + sngTotal;

    m_view.setTimer1Enabled(false);
    m_view.setTimer1Interval(0);

    const double l = std::floor(m_clock.Read_Clock() - sngLap);
    sngLap = m_clock.Read_Clock();
    // The display keeps the text of the last tick, and so does the entry.
    m_log.Add_Entry(HistoryLog::Stop_Entry(Format_Duration(l), m_view.displayText()));
}

void Stopwatch::Reset() {
    m_view.setStopEnabled(false);
    m_view.setResetEnabled(false);
    m_view.setStartEnabled(true);
    m_view.focusStart();

    // The two marks can stay, as Start sets both anew.
    sngTotal = 0;
    showDuration(ZeroDisplay);

    m_view.setTimer1Enabled(false);
    m_view.setTimer1Interval(0);

    m_log.Add_Entry(HistoryLog::Reset_Entry());
}

void Stopwatch::Lap_Or_Reset() {
    if (m_view.resetCaption() == LapCaption) {
        Lap();
    } else {
        Reset();
    }
}

} // namespace zeltak
