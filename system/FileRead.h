#pragma once

#include <QString>

#include <cstddef>
#include <string>

namespace zeltak {

// What is at a path: a regular file counts whatever its name, hidden (dot) files too; the path
// is taken exactly as given.
enum class PathKind {
    NoFile,      // nothing there, or a path through something that is not a directory
    RegularFile, // a regular file, or a link to one
    NotAFile,    // a directory, FIFO, device or socket
    Unknown,     // the test itself failed (no permission to look, a link loop, ...)
};
PathKind pathKind(const QString& path);

enum class ReadStatus { Ok, NoFile, Unreadable, TooLarge };

struct FileBytes {
    ReadStatus status = ReadStatus::NoFile;
    std::string bytes;
};

// Reads the whole of a regular file: anything else is NoFile at once, without waiting on it (a
// FIFO with no writer, a terminal), even should the path turn into one after a look. A file of
// more than `limit` bytes is TooLarge, whatever size it claims.
FileBytes readRegularFile(const QString& path, std::size_t limit);

} // namespace zeltak
