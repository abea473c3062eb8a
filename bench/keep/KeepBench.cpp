// How often the kept log is written, and how much of it a kill can lose.
//   QT_QPA_PLATFORM=offscreen ./keep_bench [gap]
// 1. An hour of a running strip with a lap a minute, and a minute of typing in the log window,
//    on a fake clock: the writes counted.
// 2. On the real clock and event loop: from a lap to its text being in the file (what
//    kill -KILL right after an entry can lose), and the time of one write for logs of
//    several sizes.
// 3. On the real clock, logs of 1 000 to 1 000 000 lines: what one key typed at the top of the
//    log window costs the GUI thread and the whole process, with keeping and without; and
//    with a 100 MB log and a lap every 0.3 s, the longest gap between two ticks of a 100 ms
//    timer, with keeping and without.

#include "FakeClock.h"
#include "FakeWindowSystem.h"
#include "LogKeeper.h"
#include "LogTextBox.h"
#include "ProcStatus.h"
#include "ScriptedDialogs.h"
#include "SystemClock.h"
#include "frmLogView.h"
#include "frmZELTAK.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>

using namespace zeltak;

namespace {

// Steps a fake clock in 10 ms steps, ticking the stopwatch and firing the keeper's timer when
// it is due, as the event loop would.
class FakeRun {
public:
    explicit FakeRun(const QString& folder)
        : strip(std::make_unique<frmZELTAK>(clock, windowSystem, dialogs, [] {})) {
        strip->keepLog(folder);
        strip->Form_Load();
        step();
    }

    void step() {
        QTimer* timer = strip->logKeeper()->timer;
        if (timer->isActive() && !due) {
            due = clock.Read_Clock() + timer->interval() / 1000.0;
        }
        if (due && clock.Read_Clock() >= *due - 1e-9) {
            due.reset();
            strip->logKeeper()->keepDue();
        }
        // The writing thread's report, which the event loop would take.
        strip->logKeeper()->waitForWrites();
    }

    void runFor(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5); ++i) {
            clock.advance(0.01);
            ticks += 1;
            if (ticks % 20 == 0 && strip->Timer1->isActive()) {
                strip->Timer1_Timer();
            }
            step();
        }
    }

    test::FakeClock clock;
    test::FakeWindowSystem windowSystem;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<frmZELTAK> strip;
    std::optional<double> due;
    long ticks = 0;
};

void simulatedHour() {
    QTemporaryDir dir;
    FakeRun run(dir.path());
    QTest::mouseClick(run.strip->btnStart, Qt::LeftButton);
    run.step();
    for (int minute = 0; minute < 60; ++minute) {
        run.runFor(60);
        QTest::mouseClick(run.strip->btnReset, Qt::LeftButton); // a lap
        run.step();
    }
    run.runFor(5);
    std::printf("running strip, a lap a minute, 1 h (fake clock): %d writes "
                "(the start and 60 laps)\n",
                run.strip->logKeeper()->writes());

    const int before = run.strip->logKeeper()->writes();
    QPlainTextEdit* box = run.strip->logView().txtLog;
    for (int i = 0; i < 600; ++i) { // ten keys a second for a minute
        QTest::keyClick(box, Qt::Key_A);
        run.runFor(0.1);
    }
    run.runFor(2);
    std::printf("typing 10 keys/s in the log window for 60 s: %d writes\n",
                run.strip->logKeeper()->writes() - before);
}

std::string fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

void realClock() {
    QTemporaryDir dir;
    SystemClock clock;
    test::FakeWindowSystem windowSystem;
    test::ScriptedDialogs dialogs;
    frmZELTAK strip(clock, windowSystem, dialogs, [] {});
    strip.keepLog(dir.path());
    strip.Form_Load();
    const QString file = strip.logKeeper()->filePath();
    QTest::mouseClick(strip.btnStart, Qt::LeftButton);
    QTest::qWait(1100);

    // Isolated entries (more than a second apart): from the click to the text in the file.
    double worst = 0;
    double total = 0;
    const int laps = 20;
    for (int i = 0; i < laps; ++i) {
        QElapsedTimer elapsed;
        elapsed.start();
        QTest::mouseClick(strip.btnReset, Qt::LeftButton);
        while (fileBytes(file).size() != strip.strLogSave().size() + 2) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        const double ms = static_cast<double>(elapsed.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        total += ms;
        QTest::qWait(1050);
    }
    std::printf("lap to file, entries over 1 s apart (real clock, %d laps): mean %.2f ms, "
                "worst %.2f ms\n",
                laps, total / laps, worst);

    // Entries in a burst: the second, right after the first was written, waits for the rest
    // of the second.
    QTest::mouseClick(strip.btnReset, Qt::LeftButton);
    while (fileBytes(file).size() != strip.strLogSave().size() + 2) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::mouseClick(strip.btnReset, Qt::LeftButton);
    while (fileBytes(file).size() != strip.strLogSave().size() + 2) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    std::printf("two laps at once: the second in the file after %.1f ms\n",
                static_cast<double>(elapsed.nsecsElapsed()) / 1e6);

    // One write of logs of several sizes (temporary file, fsync, rename), at the end.
    for (const int lines : {100, 10000, 100000}) {
        std::string text;
        for (int i = 0; i < lines; ++i) {
            text += " <00:00:05>  00:00:05\t\r\n";
        }
        strip.logView().writeLog(text);
        strip.historyLog().Mirror_Back(text);
        QElapsedTimer write;
        write.start();
        strip.logKeeper()->keepNow();
        std::printf("one write of a %d-line log (%zu bytes): %.2f ms\n", lines, text.size() + 2,
                    static_cast<double>(write.nsecsElapsed()) / 1e6);
        QTest::qWait(1050);
    }
}

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// n entries as the stopwatch writes them, newest first.
std::string historyText(long n) {
    std::string text;
    text.reserve(static_cast<std::size_t>(n) * 24);
    for (long i = 0; i < n; ++i) {
        text += i % 3 == 0 ? " 02/17 15:54 00:00:00\t\r\n" : " <00:00:05>  00:00:05\t\r\n";
    }
    return text;
}

// 40 keys at the top of the log window, ten a second, as typed.
void keystrokes(long lines, bool keep) {
    QTemporaryDir dir;
    SystemClock clock;
    test::FakeWindowSystem windowSystem;
    test::ScriptedDialogs dialogs;
    frmZELTAK strip(clock, windowSystem, dialogs, [] {});
    if (keep) {
        strip.keepLog(dir.path());
    }
    strip.Form_Load();
    const std::string text = historyText(lines);
    strip.btnLog_Click();
    strip.logView().writeLog(text);
    strip.historyLog().Mirror_Back(text);
    strip.logView().logTextBox().finishFill();
    QPlainTextEdit& box = *strip.logView().txtLog;
    box.moveCursor(QTextCursor::Start);
    QTest::qWait(1100);
    if (keep) {
        strip.logKeeper()->waitForWrites();
    }
    const int keys = 40;
    const double thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < keys; ++i) {
        QTest::keyClick(&box, Qt::Key_X);
        QTest::qWait(100);
    }
    if (keep) {
        strip.logKeeper()->keepNow();
    }
    const double thread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    std::printf("%8ld lines, keeping %-3s: a key at the top costs %7.3f ms on the GUI thread, "
                "%7.3f ms in all (%d writes)\n",
                lines, keep ? "on" : "off", thread * 1000 / keys, process * 1000 / keys,
                keep ? strip.logKeeper()->writes() : 0);
}

// The strip running with a 100 MB log, a lap every 0.3 s, for 6 s.
void longestGap(bool keep) {
    QTemporaryDir dir;
    SystemClock clock;
    test::FakeWindowSystem windowSystem;
    test::ScriptedDialogs dialogs;
    frmZELTAK strip(clock, windowSystem, dialogs, [] {});
    if (keep) {
        strip.keepLog(dir.path());
    }
    strip.Form_Load();
    strip.historyLog().Mirror_Back(historyText(100L * 1024 * 1024 / 24));
    QTest::mouseClick(strip.btnStart, Qt::LeftButton);
    QTest::qWait(1100);

    QElapsedTimer since;
    double longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, static_cast<double>(since.nsecsElapsed()) / 1e6);
        since.restart();
    });
    QTimer lap;
    lap.setInterval(300);
    QObject::connect(&lap, &QTimer::timeout,
                     [&] { QTest::mouseClick(strip.btnReset, Qt::LeftButton); });
    // The peak from here on (Linux resets it on "5").
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = bench::statusKiB("VmRSS");
    since.start();
    tick.start();
    lap.start();
    QTest::qWait(6000);
    std::printf("100 MB log, a lap every 0.3 s, 6 s, keeping %-3s: longest gap between 100 ms "
                "ticks %.1f ms (%d writes), peak memory %+.0f MiB over the %.0f MiB before\n",
                keep ? "on" : "off", longest, keep ? strip.logKeeper()->writes() : 0,
                static_cast<double>(bench::statusKiB("VmHWM") - before) / 1024,
                static_cast<double>(before) / 1024);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // "gap": the last part alone, in a process whose heap holds nothing of the others.
    const bool gapOnly = argc > 1 && std::string_view(argv[1]) == "gap";
    if (!gapOnly) {
        simulatedHour();
        realClock();
        for (const long lines : {1000L, 10000L, 100000L, 1000000L}) {
            keystrokes(lines, false);
            keystrokes(lines, true);
        }
    }
    longestGap(false);
    longestGap(true);
    return 0;
}
