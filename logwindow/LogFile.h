#pragma once

#include "FileRead.h"

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace zeltak {

// What is at a path, as the file commands see it.
PathKind Path_Kind(const QString& path);

// Open refuses log files larger than this. A history log is a few kilobytes; the window holds
// the whole text several times over (as UTF-8, as UTF-16 and laid out), so a file far larger
// than any log would only exhaust the memory.
inline constexpr std::size_t MaxLogFileBytes = std::size_t{128} * 1024 * 1024;
// The most a log that Open made can hold: each byte of the file at most three in UTF-8 (an
// invalid byte becomes U+FFFD, a CP932 half-width kana its three bytes).
inline constexpr std::size_t MaxOpenedLogBytes = 3 * MaxLogFileBytes;

struct LogFileRead {
    ReadStatus status = ReadStatus::NoFile;
    // The file's text as UTF-8, its line ends untouched.
    std::string text;
};

// Reads the whole file before anything uses it. Only a regular file is read: anything else is
// NoFile at once, without waiting on it (a FIFO with no writer, a terminal). A file of more
// than `limit` bytes is TooLarge, whatever size it claims.
LogFileRead Read_Log_File(const QString& path, std::size_t limit = MaxLogFileBytes);

// Replaces the file at path with text (UTF-8, converted to the file's character set) in one
// step: on any failure a file already there stays as it was. false on failure.
bool Write_Log_File(const QString& path, std::string_view text);

// The character set of log files: the locale's; UTF-8 where the locale is plain ASCII (C,
// POSIX), which has no room for the log's Japanese.
std::string Log_File_Charset();

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing beyond
// U+10FFFF, no sequence cut short.
bool isValidUtf8(std::string_view text);

// File bytes to UTF-8. Bytes that are not valid in `charset` but are valid CP932 as a whole
// (a log saved on Japanese Windows) are read as CP932; otherwise each byte that is not valid
// becomes U+FFFD. The result is always valid UTF-8; bytes already valid UTF-8 in a UTF-8
// charset come back as they are, without a copy.
std::string Decode_Log_File(std::string bytes, const std::string& charset);

// UTF-8 to file bytes in `charset`; a character the charset cannot hold becomes '?', as a
// Windows ANSI conversion would make it.
std::string Encode_Log_File(std::string_view text, const std::string& charset);

} // namespace zeltak
