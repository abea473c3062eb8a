#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace zeltak::test {

// A real 64 KiB tmpfs of the test's own, mounted on a private folder (root only). Where the
// system refuses the mount, mounted() is false and why() says why; the test then skips.
class SmallTmpfs {
public:
    SmallTmpfs() {
        if (!m_dir.isValid()) {
            m_why = "no temporary folder";
            return;
        }
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                    "size=64k,mode=0755") != 0) {
            m_why = std::string("mount refused: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallTmpfs() {
        if (m_mounted) {
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
        }
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& why() const { return m_why; }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QStringList names() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // Writes a file; false when the disk had no room for all of it.
    bool write(const QString& name, const std::string& bytes) const {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
               file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
    }

    // Fills every free block with a file of its own: after this, not one more byte fits.
    bool fill() const {
        const int fd = ::open(QFile::encodeName(path(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        const std::string chunk(4096, 'f');
        std::size_t want = chunk.size();
        while (true) {
            const ssize_t n = ::write(fd, chunk.data(), want);
            if (n < 0 && errno == ENOSPC && want == 1) {
                break;
            }
            if (n < 0 && errno == ENOSPC) {
                want = 1;
            } else if (n < 0 && errno != EINTR) {
                ::close(fd);
                return false;
            }
        }
        return ::close(fd) == 0;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::string m_why;
};

} // namespace zeltak::test
