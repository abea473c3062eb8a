#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zeltak {

// What is at a path, as the file commands see it: a regular file counts whatever its name,
// hidden (dot) files too; the path is taken exactly as given.
enum class PathKind {
    NoFile,      // nothing there, or a path through something that is not a directory
    RegularFile, // a regular file, or a link to one
    NotAFile,    // a directory, FIFO, device or socket
    Unknown,     // the test itself failed (no permission to look, a link loop, ...)
};
PathKind Path_Kind(const QString& path);

enum class ReadStatus { Ok, NoFile, Unreadable };

struct LogFileRead {
    ReadStatus status = ReadStatus::NoFile;
    // The file's text as UTF-8, its line ends untouched.
    std::string text;
};

// Reads the whole file before anything uses it. Only a regular file is read: anything else is
// NoFile at once, without waiting on it (a FIFO with no writer, a terminal).
LogFileRead Read_Log_File(const QString& path);

// Replaces the file at path with text (UTF-8, converted to the file's character set) in one
// step: on any failure a file already there stays as it was. false on failure.
bool Write_Log_File(const QString& path, std::string_view text);

// The character set of log files: the locale's (nl_langinfo(CODESET)); UTF-8 where the locale
// is plain ASCII (C, POSIX), which has no room for the log's Japanese.
std::string Log_File_Charset();

// File bytes to UTF-8. Bytes that are not valid in `charset` but are valid CP932 as a whole
// (a log saved on Japanese Windows) are read as CP932; otherwise each invalid byte becomes
// U+FFFD.
std::string Decode_Log_File(std::string_view bytes, const std::string& charset);

// UTF-8 to file bytes in `charset`; a character the charset cannot hold becomes '?', as a
// Windows ANSI conversion would make it.
std::string Encode_Log_File(std::string_view text, const std::string& charset);

} // namespace zeltak
