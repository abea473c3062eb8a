#pragma once

#include <QString>

#include <string_view>

namespace zeltak {

// Replaces the file at path with bytes as they are, in one step, and returns only once they are
// on the disk; false on failure, and a file already there keeps its bytes. Where the file may be
// written but its folder not (a shared folder), the file is rewritten in place instead, as
// editors do; a failure half-way through is reported then too.
bool replaceFile(const QString& path, std::string_view bytes);

} // namespace zeltak
