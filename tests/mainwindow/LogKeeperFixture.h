#pragma once

#include "FakeClock.h"
#include "FakeWindowSystem.h"
#include "LogFile.h"
#include "LogFileText.h"
#include "LogKeeper.h"
#include "ScriptedDialogs.h"
#include "frmLogView.h"
#include "frmZELTAK.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace zeltak::test {

inline std::string fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "<no file>";
    }
    return file.readAll().toStdString();
}

class LogKeeperTest : public ::testing::Test {
protected:
    LogKeeperTest() { strip = startRun(); }

    // A program start: the strip loaded, keeping its log in the folder.
    std::unique_ptr<frmZELTAK> startRun(const QString& in = QString()) {
        auto run = std::make_unique<frmZELTAK>(clock, windowSystem, dialogs, [] {});
        run->keepLog(in.isEmpty() ? folder() : in);
        run->Form_Load();
        settle(*run);
        return run;
    }

    QString folder() const { return dir.filePath(QStringLiteral("state/zeltak")); }
    LogKeeper& keeper() const { return *strip->logKeeper(); }

    // What the event loop does for a timer due at once, and with the writing thread's
    // report; a later timer waits for the test.
    static void settle(frmZELTAK& run) {
        if (run.logKeeper()->timer->isActive() && run.logKeeper()->timer->interval() == 0) {
            run.logKeeper()->keepDue();
        }
        run.logKeeper()->waitForWrites();
    }
    void settle() { settle(*strip); }

    // Lets the fake clock run, the stopwatch tick and the pending write come due.
    void runFor(double seconds) {
        for (double t = 0.1; t <= seconds + 1e-9; t += 0.1) {
            clock.advance(0.1);
            if (strip->Timer1->isActive() && std::lround(t * 10) % 2 == 0) {
                strip->Timer1_Timer();
            }
            strip->Timer3_Timer();
            if (keeper().timer->isActive()) {
                keeper().keepDue();
            }
            keeper().waitForWrites();
        }
    }

    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    std::string kept() const {
        keeper().waitForWrites();
        return fileBytes(keeper().filePath());
    }
    // The bytes a Save of the current log writes.
    std::string expected() const {
        return zeltak::Encode_Log_File(zeltak::Log_File_Text(strip->strLogSave()),
                                       zeltak::Log_File_Charset());
    }

    QStringList files() const {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir;
    FakeClock clock;
    FakeWindowSystem windowSystem;
    ScriptedDialogs dialogs;
    std::unique_ptr<frmZELTAK> strip;
};

} // namespace zeltak::test
