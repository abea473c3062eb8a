// Saves a log as another user, for the tests that need an unprivileged user while the suite
// runs as root. Usage: write_log_file_as USER PATH BYTES [FILE_SIZE_LIMIT]
// Writes BYTES bytes of 'n' to PATH through Write_Log_File; with FILE_SIZE_LIMIT, no file may
// grow beyond that many bytes (a disk that fills up half way). Exits 0 when the save reported
// success, 1 when it reported failure, 77 when it cannot become USER.
#include "LogFile.h"

#include <QString>

#include <csignal>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 4) {
        return 2;
    }
    const passwd* user = ::getpwnam(argv[1]);
    if (!user || ::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 ||
        ::setuid(user->pw_uid) != 0) {
        return 77;
    }
    if (argc > 4) {
        // Past the limit write() fails with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = std::strtoull(argv[4], nullptr, 10);
        const rlimit fileSize{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) {
            return 2;
        }
    }
    const std::string text(std::strtoull(argv[3], nullptr, 10), 'n');
    return zeltak::Write_Log_File(QString::fromLocal8Bit(argv[2]), text) ? 0 : 1;
}
