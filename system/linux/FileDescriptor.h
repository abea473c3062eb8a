#pragma once

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace zeltak {

// Owns a POSIX file descriptor and closes it however the scope ends, an allocation failure
// or an early return included. A negative value owns nothing.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Hands the descriptor over; this object owns nothing afterwards.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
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
