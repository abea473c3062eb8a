#pragma once

#include <string>

namespace zeltak {

// What the stopwatch may do to the strip window. The time display text and the caption of the
// lap/reset button live in the window and are read back from it: the user may type into the
// display, and the button's caption decides whether a click is a lap or a reset.
class StopwatchView {
public:
    virtual ~StopwatchView() = default;

    virtual std::string displayText() const = 0;
    virtual void setDisplayText(const std::string& text) = 0;

    virtual std::string caption() const = 0;
    virtual void setCaption(const std::string& text) = 0;

    virtual void setStartEnabled(bool enabled) = 0;
    virtual void setStopEnabled(bool enabled) = 0;
    virtual void setResetEnabled(bool enabled) = 0;
    virtual std::string resetCaption() const = 0;
    virtual void setResetCaption(const std::string& text) = 0;
    virtual void focusStart() = 0;

    // Interval in milliseconds; 0 means none.
    virtual void setTimer1Interval(int milliseconds) = 0;
    virtual void setTimer1Enabled(bool enabled) = 0;

    // The date stamp the window shows right now.
    virtual std::string shownStamp() const = 0;
};

} // namespace zeltak
