#pragma once

#include <string>
#include <string_view>

namespace zeltak {

// The line rules of log files, on text already converted to UTF-8.

// Open: a line ends at CR LF or at a lone CR; a lone LF is no line end and stays in its line;
// a last line without a line end counts too. Every line comes back followed by CR LF, so an
// empty file gives "" and "a\r\nb" gives "a\r\nb\r\n".
std::string Read_Log_Lines(std::string_view fileText);

// Save: the log text followed by one CR LF.
std::string Log_File_Text(std::string_view logText);

} // namespace zeltak
