#pragma once

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace zeltak {

// Owns a POSIX file descriptor and closes it however the scope ends, an allocation failure
// or an early return included. A negative value owns nothing. Moving hands the descriptor
// over, so that each has one owner wherever it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Hands the descriptor over; this object owns nothing afterwards.
    int release() { return std::exchange(m_fd, -1); }
    // Closes what is owned, and owns fd instead.
    void reset(int fd = -1) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// Flushes the kernel's copy of a file to the disk: a file system that allocates late (NFS, ext4
// with a quota) reports a full disk only here. A file that cannot be synced at all is no failure.
inline bool synced(int fd) {
    if (fd < 0) {
        return false;
    }
    while (::fsync(fd) != 0) {
        if (errno == EINVAL || errno == EROFS) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace zeltak
