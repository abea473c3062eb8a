#pragma once

#include <string_view>

namespace zeltak {

// The log window's text box, as the history log writes it. Writing it fires the box's change
// event, which copies the box's text back into the history log (HistoryLog::Mirror_Back).
class LogView {
public:
    virtual ~LogView() = default;

    // The text box's text := text.
    virtual void writeLog(std::string_view text) = 0;

    // The text box's text := line + its text, where `whole` is the result. A text box that
    // holds a long log can insert the one line at the top instead of taking the whole text.
    virtual void prependLog(std::string_view line, std::string_view whole) {
        (void)line;
        writeLog(whole);
    }
};

} // namespace zeltak
