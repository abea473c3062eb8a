// The file stage of Open on one file: its bytes read, decoded and split into the log's lines,
// as the log window does before it fills its text box. Prints the sizes and the time; run it
// under /usr/bin/time -v (open-peak.sh does) for the peak memory.
// Usage: logfile_open_stage FILE
#include "LogFile.h"
#include "LogFileText.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    zeltak::LogFileRead file = zeltak::Read_Log_File(QString::fromLocal8Bit(argv[1]));
    if (file.status != zeltak::ReadStatus::Ok) {
        std::printf("not read: status %d\n", static_cast<int>(file.status));
        return 1;
    }
    const std::size_t decoded = file.text.size();
    const std::string log = zeltak::Read_Log_Lines(file.text);
    std::string().swap(file.text);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("decoded %zu bytes, log %zu bytes, %.2f s\n", decoded, log.size(), seconds);
    return 0;
}
