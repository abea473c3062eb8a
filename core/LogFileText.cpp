/*
 * Rewrites line ends in one pass on opening and only appends one on saving.
 */
#include "LogFileText.h"

namespace zeltak {

std::string Read_Log_Lines(std::string_view fileText) {
    std::string out;
    out.reserve(fileText.size() + fileText.size() / 16 + 2);
    std::size_t lineStart = 0;
    const std::size_t n = fileText.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (fileText[i] != '\r') {
            continue;
        }
        out.append(fileText.substr(lineStart, i - lineStart));
        out.append("\r\n");
        // Steps over the pair's LF: in "a\r\nb" the CR is at 1 and the next line starts at 3.
        if (i + 1 < n && fileText[i + 1] == '\n') {
            ++i;
        }
        lineStart = i + 1;
    }
    // False after a final line end, so no empty line is added.
    if (lineStart < n) {
        out.append(fileText.substr(lineStart));
        out.append("\r\n");
    }
    return out;
}

std::string Log_File_Text(std::string_view logText) {
    std::string out;
    out.reserve(logText.size() + 2);
    out.append(logText);
    out.append("\r\n");
    return out;
}

} // namespace zeltak
