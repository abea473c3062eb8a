#pragma once

#include "GapText.h"
#include "LogView.h"

#include <functional>
#include <string>
#include <string_view>

namespace zeltak {

// The history log: one text, newest entry first, each entry a line ending in TAB CR LF. The
// log window's text box mirrors it both ways, so after an edit or an Open the text may hold any
// lines at all; the log never parses it.
class HistoryLog {
public:
    static constexpr const char* EntryEnd = "\t\r\n";

    explicit HistoryLog(LogView* view = nullptr) : m_view(view) {}
    void setView(LogView* view) { m_view = view; }

    // Called after every change of the text, whoever made it: an entry, Clear, the text box.
    // It may also be called when the text stayed the same.
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

    // Held with room before it: an entry goes in front without copying the rest.
    std::string_view strLogSave() const { return m_strLogSave.view(); }

    // strLogSave := entry + TAB CR LF + strLogSave, then the text box gets the new text.
    void Add_Entry(const std::string& entry);

    // The text box := "", then strLogSave := "". Nothing is asked.
    void Clear();

    // The text box's change event: whatever it now holds is the history log.
    void Mirror_Back(std::string_view text) {
        m_strLogSave.assign(text);
        changed();
    }
    // The same, for a box that says which of its bytes changed: removed bytes from offset on
    // became added, and the rest of the text is as it was.
    void Mirror_Back(std::size_t offset, std::size_t removed, std::string_view added) {
        m_strLogSave.replace(offset, removed, added);
        changed();
    }

    // The four kinds of entry, without their TAB CR LF.
    static std::string Start_Entry(const std::string& stamp, const std::string& display);
    static std::string Lap_Entry(const std::string& lap, const std::string& display);
    static std::string Stop_Entry(const std::string& lap, const std::string& display);
    static std::string Reset_Entry();

private:
    void changed() {
        if (m_changed) {
            m_changed();
        }
    }

    GapText m_strLogSave;
    LogView* m_view = nullptr;
    std::function<void()> m_changed;
};

} // namespace zeltak
