#include "FileRead.h"

#include "FileDescriptor.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace zeltak {

namespace {

// The path as the file system spells it; nullopt for a name no file can have.
std::optional<QByteArray> fileName(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0')) {
        return std::nullopt;
    }
    return name;
}

} // namespace

PathKind pathKind(const QString& path) {
    const std::optional<QByteArray> name = fileName(path);
    if (!name) {
        return PathKind::NoFile;
    }
    struct stat st {};
    if (::stat(name->constData(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? PathKind::NoFile : PathKind::Unknown;
    }
    return S_ISREG(st.st_mode) ? PathKind::RegularFile : PathKind::NotAFile;
}

FileBytes readRegularFile(const QString& path, std::size_t limit) {
    FileBytes result;
    if (pathKind(path) != PathKind::RegularFile) {
        return result;
    }
    const QByteArray name = *fileName(path);
    // O_NONBLOCK: should the path turn into a FIFO after the test, open() still returns at once
    // and the check below turns it away.
    const FileDescriptor file(
        ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const int fd = file.get();
    if (fd < 0) {
        result.status =
            errno == ENOENT || errno == ENOTDIR ? ReadStatus::NoFile : ReadStatus::Unreadable;
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return result;
    }
    // st_size is only a hint (files under /proc report 0, a file may grow while it is read):
    // the limit is checked on what is read as well.
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > limit) {
        result.status = ReadStatus::TooLarge;
        return result;
    }
    std::string& bytes = result.bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            const auto got = static_cast<std::size_t>(n);
            if (got > limit - bytes.size()) {
                bytes = std::string();
                result.status = ReadStatus::TooLarge;
                return result;
            }
            if (got > bytes.capacity() - bytes.size()) {
                // Doubling, but never past the limit.
                bytes.reserve(std::min(limit, std::max(bytes.size() + got, 2 * bytes.capacity())));
            }
            bytes.append(buffer, got);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            bytes = std::string();
            result.status = ReadStatus::Unreadable;
            return result;
        }
    }
    result.status = ReadStatus::Ok;
    return result;
}

} // namespace zeltak
