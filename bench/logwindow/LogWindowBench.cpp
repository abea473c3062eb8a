// The log window with a long history log: adding an entry and opening a file, each against
// the naive form that writes the whole text box anew.
//   QT_QPA_PLATFORM=offscreen ./logwindow_bench

#include "HistoryLog.h"
#include "LogFileText.h"
#include "LogViewOwner.h"
#include "ScriptedDialogs.h"

#include "LogTextBox.h"
#include "frmLogView.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

// A shown log window whose text box and history log hold n entries.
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

void BM_AddEntry_InsertAtTop(benchmark::State& state) {
    LoadedWindow w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        w.log.Add_Entry(Entry);
    }
    benchmark::DoNotOptimize(w.log.strLogSave().size());
}

// The whole log written into the box for every entry, and copied back by its change event.
void BM_AddEntry_NaiveWholeText(benchmark::State& state) {
    LoadedWindow w(static_cast<int>(state.range(0)));
    std::string log = w.log.strLogSave();
    for (auto _ : state) {
        log.insert(0, Entry + zeltak::HistoryLog::EntryEnd);
        w.view.txtLog->setPlainText(QString::fromStdString(log));
        w.log.Mirror_Back(w.view.txtLog->toPlainText().toStdString());
    }
}

std::string writeLogFile(const QTemporaryDir& dir, int n) {
    const std::string path = dir.filePath(QStringLiteral("bench.log")).toStdString();
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
    const std::string text = historyText(n);
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// File > Open as the program does it: the whole file read, then the box filled once.
void BM_Open_FillOnce(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = QString::fromStdString(writeLogFile(dir, n));
    LoadedWindow w(0);
    for (auto _ : state) {
        w.dialogs.openPaths.push_back(path);
        w.view.mnuOpen_Click();
        w.view.logTextBox().finishFill();
    }
    if (w.log.strLogSave().size() != historyText(n).size()) {
        state.SkipWithError("Open gave a different log");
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

// One key typed by the user into a long log: the box's text is copied back, line ends kept.
void BM_UserKeystroke_MirrorBack(benchmark::State& state) {
    LoadedWindow w(static_cast<int>(state.range(0)));
    w.view.txtLog->moveCursor(QTextCursor::Start);
    for (auto _ : state) {
        w.view.txtLog->insertPlainText(QStringLiteral("x"));
    }
}

BENCHMARK(BM_AddEntry_InsertAtTop)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddEntry_NaiveWholeText)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_FillOnce)->Arg(1000)->Arg(4000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Quadratic: 100 000 lines would take hours, so it runs at sizes that show the growth.
BENCHMARK(BM_Open_NaivePerLine)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UserKeystroke_MirrorBack)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
