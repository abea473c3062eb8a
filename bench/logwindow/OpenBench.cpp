// File > Open of big files through the real path (read, lines, the text box filled and
// painted), one file per child process so each peak memory is its own:
//   build/bench/logwindow/logwindow_open_bench            all cases
//   build/bench/logwindow/logwindow_open_bench line10m    one case
// Prints the time until the box holds the whole log and has painted, the longest stretch the
// event loop was kept from running (what the user feels as a frozen window), and the peak
// resident memory (VmHWM) against the size of the file. Figures only; nothing is asserted.

#include "ProcStatus.h"

#include "HistoryLog.h"
#include "LogViewOwner.h"
#include "ScriptedDialogs.h"

#include "frmLogView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class Owner final : public zeltak::LogViewOwner {
public:
    bool blnMove() const override { return true; }
    void Change_Move() override {}
};

struct Case {
    const char* name;
    std::string (*make)();
};

std::string longLine(std::size_t n) {
    std::string line(n, 'x');
    line.append("\r\n");
    return line;
}

// Lines as the stopwatch writes them: mostly laps, now and then a start.
std::string normalLog(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 64);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += i % 50 == 0 ? " 02/17 15:54 00:00:00\t\r\n" : " <00:00:05>  00:00:05\t\r\n";
    }
    return text;
}

const Case Cases[] = {
    {"line128k",
     [] {
         return longLine(128 * 1024);
     }},
    {"line256k",
     [] {
         return longLine(256 * 1024);
     }},
    {"line10m",
     [] {
         return longLine(10 * 1000 * 1000);
     }},
    {"log100m",
     [] {
         return normalLog(100 * 1000 * 1000);
     }},
};

long peakKiB() {
    return zeltak::bench::statusKiB("VmHWM");
}

// The box is done once no fill is pending: a box filled in one go is done at once.
template <typename View> bool filling(const View& view) {
    if constexpr (requires { view.isFilling(); }) {
        return view.isFilling();
    }
    return false;
}

int runCase(const Case& c, int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.log"));
    std::size_t fileSize = 0;
    {
        const std::string bytes = c.make();
        fileSize = bytes.size();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                static_cast<qint64>(bytes.size())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    zeltak::HistoryLog log;
    Owner owner;
    zeltak::test::ScriptedDialogs dialogs;
    frmLogView view(log, owner, dialogs);
    log.setView(&view);
    view.show();
    app.processEvents();
    const long before = peakKiB();

    // A timer that should fire every 10 ms: the longest gap between its ticks is how long the
    // window did not answer.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });

    clock.start();
    ticker.start();
    dialogs.openPaths.push_back(path);
    qint64 openCall = 0;
    QTimer::singleShot(0, &view, [&] {
        const qint64 start = clock.elapsed();
        view.mnuOpen->trigger();
        openCall = clock.elapsed() - start;
    });
    app.processEvents();
    while (filling(view) || clock.elapsed() == 0) {
        app.processEvents(QEventLoop::WaitForMoreEvents);
    }
    view.txtLog->repaint();
    app.processEvents();
    const qint64 total = clock.elapsed();
    longestStall = std::max(longestStall, total - lastTick);

    const auto asDouble = [](auto n) {
        return static_cast<double>(n);
    };
    std::printf(
        "%-9s file %7.1f MB  open %8.2f s  longest stall %8.3f s (Open's own call "
        "%.3f s)  peak %7.1f MB (%.1fx file; %.1f MB before)  log %s\n",
        c.name, asDouble(fileSize) / 1e6, asDouble(total) / 1e3, asDouble(longestStall) / 1e3,
        asDouble(openCall) / 1e3, asDouble(peakKiB()) / 1024.0,
        asDouble(peakKiB() - before) * 1024.0 / asDouble(fileSize), asDouble(before) / 1024.0,
        log.strLogSave().size() == fileSize ? "ok" : "DIFFERENT");
    std::fflush(stdout);
    log.setView(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        for (const Case& c : Cases) {
            if (std::strcmp(argv[1], c.name) == 0) {
                return runCase(c, argc, argv);
            }
        }
        std::fprintf(stderr, "unknown case %s\n", argv[1]);
        return 2;
    }
    int status = 0;
    for (const Case& c : Cases) {
        std::string command = "'";
        command.append(argv[0]).append("' ").append(c.name);
        status |= std::system(command.c_str());
    }
    return status == 0 ? 0 : 1;
}
