// The log window with a long history log, at 1 000, 100 000 and 1 000 000 lines, through the
// strip as the user drives it: an entry, a key typed at the top and at the foot of the log, "L"
// after the window was closed, and File > Open against a bare QPlainTextEdit::setPlainText of
// the same text in the same run; then the naive forms that write the whole text box anew.
// Each timed step includes the event loop's turn after it (layout and paint of the shown box).
//   QT_QPA_PLATFORM=offscreen ./logwindow_bench
//   ./logwindow_bench --benchmark_filter=Keystroke

#include "ProcStatus.h"

#include "FakeClock.h"
#include "FakeWindowSystem.h"
#include "HistoryLog.h"
#include "LogFileText.h"
#include "LogViewOwner.h"
#include "ScriptedDialogs.h"

#include "LogTextBox.h"
#include "frmLogView.h"
#include "frmZELTAK.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

class Owner final : public zeltak::LogViewOwner {
public:
    bool blnMove() const override { return true; }
    void Change_Move() override {}
};

// n entries as the stopwatch writes them, newest first.
std::string historyText(int n) {
    std::string text;
    text.reserve(static_cast<std::size_t>(n) * 24);
    for (int i = 0; i < n; ++i) {
        text += i % 3 == 0 ? " 02/17 15:54 00:00:00\t\r\n" : " <00:00:05>  00:00:05\t\r\n";
    }
    return text;
}

const std::string Entry = " <00:00:03> *00:00:07";

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The strip after Form_Load, its log n lines long, the log window shown.
struct LoadedStrip {
    explicit LoadedStrip(int n) : strip(clock, windowSystem, dialogs, [] {}) {
        strip.Form_Load();
        const std::string text = historyText(n);
        strip.btnLog_Click();
        strip.logView().writeLog(text);
        strip.historyLog().Mirror_Back(text);
        strip.logView().logTextBox().finishFill();
        settle();
    }
    frmLogView& view() { return strip.logView(); }
    zeltak::test::FakeClock clock;
    zeltak::test::FakeWindowSystem windowSystem;
    zeltak::test::ScriptedDialogs dialogs;
    frmZELTAK strip;
};

constexpr int Sizes[] = {1000, 100000, 1000000};

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : Sizes) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMicrosecond);
}

// The start-up share of the log window: Form_Load and the first turn of the event loop.
void BM_FormLoad(benchmark::State& state) {
    zeltak::test::FakeClock clock;
    zeltak::test::FakeWindowSystem windowSystem;
    zeltak::test::ScriptedDialogs dialogs;
    int menuBars = 0;
    for (auto _ : state) {
        frmZELTAK strip(clock, windowSystem, dialogs, [] {});
        strip.Form_Load();
        QCoreApplication::processEvents();
        menuBars = 0;
        for (QWidget* w : QApplication::allWidgets()) {
            menuBars += qobject_cast<QMenuBar*>(w) != nullptr;
        }
    }
    state.counters["menu_bars"] = menuBars;
}

void BM_AddEntry(benchmark::State& state) {
    LoadedStrip s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.strip.historyLog().Add_Entry(Entry);
        QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(s.strip.strLogSave().size());
}

// One key typed by the user, at the top of the log or at its foot: a letter, then Backspace,
// and so on, so that the line keeps its length.
void keystroke(benchmark::State& state, QTextCursor::MoveOperation where) {
    LoadedStrip s(static_cast<int>(state.range(0)));
    QPlainTextEdit& box = *s.view().txtLog;
    box.moveCursor(where);
    box.ensureCursorVisible();
    settle();
    const std::size_t before = s.strip.strLogSave().size();
    bool typed = false;
    for (auto _ : state) {
        QTest::keyClick(&box, typed ? Qt::Key_Backspace : Qt::Key_X);
        typed = !typed;
        QCoreApplication::processEvents();
    }
    if (s.strip.strLogSave().size() != before + (typed ? 1 : 0)) {
        state.SkipWithError("the history log did not follow the box");
    }
}
void BM_Keystroke_Top(benchmark::State& state) {
    keystroke(state, QTextCursor::Start);
}
void BM_Keystroke_Foot(benchmark::State& state) {
    keystroke(state, QTextCursor::End);
}

// "L" on an unchanged log after the window was closed: until the box holds all of the log.
void BM_ShowLog_AfterClose(benchmark::State& state) {
    LoadedStrip s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.view().mnuEnd->trigger();
        settle();
        state.ResumeTiming();
        s.strip.btnLog_Click();
        s.strip.logView().logTextBox().finishFill();
        QCoreApplication::processEvents();
    }
}

std::string writeLogFile(const QTemporaryDir& dir, const std::string& text) {
    const std::string path = dir.filePath(QStringLiteral("bench.log")).toStdString();
    QFile file(QString::fromStdString(path));
    const auto size = static_cast<qint64>(text.size());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), size) != size) {
        qFatal("could not write %s", path.c_str());
    }
    return path;
}

// File > Open as the program does it, until the box holds the whole file and has painted.
void BM_Open(benchmark::State& state) {
    const std::string text = historyText(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = QString::fromStdString(writeLogFile(dir, text));
    LoadedStrip s(0);
    for (auto _ : state) {
        s.dialogs.openPaths.push_back(path);
        s.view().mnuOpen_Click();
        s.view().logTextBox().finishFill();
        QCoreApplication::processEvents();
    }
    if (s.strip.strLogSave().size() != text.size()) {
        state.SkipWithError("Open gave a different log");
    }
}

// The floor for Open: the same text set into a bare box of the same size and font, shown.
void BM_Open_BareSetPlainText(benchmark::State& state) {
    const std::string text = historyText(static_cast<int>(state.range(0)));
    LoadedStrip s(0);
    QPlainTextEdit bare;
    bare.setFont(s.view().txtLog->font());
    bare.resize(s.view().txtLog->size());
    bare.show();
    settle();
    for (auto _ : state) {
        bare.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        QCoreApplication::processEvents();
    }
}

// A shown log window whose text box and history log hold n entries, without the strip.
struct LoadedWindow {
    explicit LoadedWindow(int n) : view(log, owner, dialogs) {
        log.setView(&view);
        const std::string text = historyText(n);
        log.Mirror_Back(text);
        view.writeLog(text);
        view.logTextBox().finishFill();
        view.show();
    }
    ~LoadedWindow() { log.setView(nullptr); }
    zeltak::HistoryLog log;
    Owner owner;
    zeltak::test::ScriptedDialogs dialogs;
    frmLogView view;
};

// The whole log written into the box for every entry, and copied back by its change event.
void BM_AddEntry_NaiveWholeText(benchmark::State& state) {
    LoadedWindow w(static_cast<int>(state.range(0)));
    std::string log(w.log.strLogSave());
    for (auto _ : state) {
        log.insert(0, Entry + zeltak::HistoryLog::EntryEnd);
        w.view.txtLog->setPlainText(QString::fromStdString(log));
        w.log.Mirror_Back(w.view.txtLog->toPlainText().toStdString());
    }
}

// The same file read line by line, the box set to its text plus each line, and the change
// event copying the whole box back each time.
void BM_Open_NaivePerLine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string lines = zeltak::Read_Log_Lines(historyText(n));
    LoadedWindow w(0);
    for (auto _ : state) {
        w.view.txtLog->setPlainText(QString());
        w.log.Mirror_Back(std::string());
        std::size_t start = 0;
        while (start < lines.size()) {
            const std::size_t end = lines.find("\r\n", start) + 2;
            const QString line = QString::fromStdString(lines.substr(start, end - start));
            w.view.txtLog->setPlainText(w.view.txtLog->toPlainText() + line);
            w.log.Mirror_Back(w.view.txtLog->toPlainText().toStdString());
            start = end;
        }
    }
}

BENCHMARK(BM_FormLoad)->Unit(benchmark::kMillisecond);
// Fixed counts: the log grows by one line per entry or key, and should stay near its size.
BENCHMARK(BM_AddEntry)->Apply(sizes)->Iterations(2000);
BENCHMARK(BM_Keystroke_Top)->Apply(sizes)->Iterations(200);
BENCHMARK(BM_Keystroke_Foot)->Apply(sizes)->Iterations(200);
BENCHMARK(BM_ShowLog_AfterClose)->Apply(sizes)->Iterations(5);
// Open and its floor take turns per size, so that both see the machine in the same state.
void openSizes(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Open)->Arg(1000)->Iterations(200)->Apply(openSizes);
BENCHMARK(BM_Open_BareSetPlainText)->Arg(1000)->Iterations(200)->Apply(openSizes);
BENCHMARK(BM_Open)->Arg(100000)->Iterations(6)->Apply(openSizes);
BENCHMARK(BM_Open_BareSetPlainText)->Arg(100000)->Iterations(6)->Apply(openSizes);
BENCHMARK(BM_Open)->Arg(1000000)->Iterations(2)->Apply(openSizes);
BENCHMARK(BM_Open_BareSetPlainText)->Arg(1000000)->Iterations(2)->Apply(openSizes);
BENCHMARK(BM_AddEntry_NaiveWholeText)->Arg(100000)->Unit(benchmark::kMillisecond);
// Quadratic: 100 000 lines would take hours, so it runs at sizes that show the growth.
BENCHMARK(BM_Open_NaivePerLine)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

long rssKiB() {
    return zeltak::bench::statusKiB("VmRSS");
}

// Which of the libraries a menu bar's icons pull in are mapped now.
std::string imageLibraries() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::string found;
    for (const char* name : {"libQt6Svg", "libjpeg", "imageformats"}) {
        maps.clear();
        maps.seekg(0);
        while (std::getline(maps, line)) {
            if (line.find(name) != std::string::npos) {
                found += found.empty() ? name : std::string(" ") + name;
                break;
            }
        }
    }
    return found.empty() ? "none" : found;
}

// The first Form_Load of the process, with nothing loaded yet, and then the first "L": what
// start-up pays for the log window, and what its first show pays instead.
void coldStart() {
    zeltak::test::FakeClock clock;
    zeltak::test::FakeWindowSystem windowSystem;
    zeltak::test::ScriptedDialogs dialogs;
    const long before = rssKiB();
    QElapsedTimer timer;
    timer.start();
    frmZELTAK strip(clock, windowSystem, dialogs, [] {});
    strip.Form_Load();
    QCoreApplication::processEvents();
    const double load = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const long afterLoad = rssKiB();
    const std::string loadLibraries = imageLibraries();
    timer.restart();
    strip.btnLog_Click();
    QCoreApplication::processEvents();
    const double show = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::printf("cold Form_Load + first paint %6.2f ms  RSS +%5.2f MiB  image libraries: %s\n"
                "then the first L          %6.2f ms  RSS +%5.2f MiB  image libraries: %s\n",
                load, static_cast<double>(afterLoad - before) / 1024.0, loadLibraries.c_str(), show,
                static_cast<double>(rssKiB() - afterLoad) / 1024.0, imageLibraries().c_str());
    std::fflush(stdout);
}

// The offscreen platform says so for every raise(); it says nothing about the figures.
void quietRaise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("does not support raise"))) {
        return;
    }
    qt_message_output(type, context, message);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietRaise);
    QApplication app(argc, argv);
    coldStart();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
