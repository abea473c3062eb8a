#pragma once

#include "HistoryLog.h"
#include "LogView.h"
#include "StopwatchView.h"

#include <string>
#include <vector>

namespace zeltak::test {

// The log window's text box. Like the real one, every write fires its change event, which
// hands the box's new text back to the history log.
class FakeLogView final : public LogView {
public:
    void writeLog(std::string_view text) override {
        box = std::string(text);
        writes.emplace_back(text);
        if (log) {
            log->Mirror_Back(box);
        }
    }

    HistoryLog* log = nullptr;
    std::string box;
    std::vector<std::string> writes;
};

// The strip window's controls. Timer1 starts as designed (interval 0, so it never fires) and
// the lap/reset button starts with its designed caption "II".
class FakeStopwatchView final : public StopwatchView {
public:
    std::string displayText() const override { return display; }
    void setDisplayText(const std::string& text) override { display = text; }
    std::string caption() const override { return windowCaption; }
    void setCaption(const std::string& text) override { windowCaption = text; }

    void setStartEnabled(bool enabled) override {
        startEnabled = enabled;
        // A disabled button loses the keyboard focus.
        if (!enabled) {
            startFocused = false;
        }
    }
    void setStopEnabled(bool enabled) override { stopEnabled = enabled; }
    void setResetEnabled(bool enabled) override { resetEnabled = enabled; }
    std::string resetCaption() const override { return resetText; }
    void setResetCaption(const std::string& text) override { resetText = text; }
    // A disabled button cannot take the focus.
    void focusStart() override { startFocused = startEnabled; }

    void setTimer1Interval(int milliseconds) override { timerInterval = milliseconds; }
    void setTimer1Enabled(bool enabled) override { timerEnabled = enabled; }

    std::string shownStamp() const override { return stamp; }

    std::string display = "--:--:--";
    std::string windowCaption = "ZELTAK";
    bool startEnabled = true;
    bool stopEnabled = true;
    bool resetEnabled = true;
    bool startFocused = false;
    std::string resetText = "II";
    int timerInterval = 0;
    bool timerEnabled = false;
    std::string stamp = " 02/17 15:54";
};

} // namespace zeltak::test
