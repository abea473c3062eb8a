/*
 * Builds the log's entry lines and keeps log and text box in step, calling the change handler
 * last.
 */
#include "HistoryLog.h"

namespace zeltak {

void HistoryLog::Add_Entry(const std::string& entry) {
    const std::string line = entry + EntryEnd;
    // Goes first, as the view passed below must already include the line.
    m_strLogSave.prepend(line);
    if (m_view) {
        m_view->prependLog(line, m_strLogSave.view());
    }
    changed();
}

void HistoryLog::Clear() {
    if (m_view) {
        m_view->writeLog({});
    }
    // Comes after the box, so the log ends empty whatever was mirrored back.
    m_strLogSave.clear();
    changed();
}

std::string HistoryLog::Start_Entry(const std::string& stamp, const std::string& display) {
    return stamp + " " + display;
}

std::string HistoryLog::Lap_Entry(const std::string& lap, const std::string& display) {
    return " <" + lap + ">  " + display;
}

// The star replaces a lap's second space, so displays align: " <00:00:03> *00:00:07".
std::string HistoryLog::Stop_Entry(const std::string& lap, const std::string& display) {
    return " <" + lap + "> *" + display;
}

std::string HistoryLog::Reset_Entry() {
    return " --------------------";
}

} // namespace zeltak
