#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace zeltak::test {

// system_test_child, beside the test binary, started with args; the first line it prints is
// waited for (a few seconds: under wine a new process takes a while). Killed at the end.
class ChildProcess {
public:
    explicit ChildProcess(const QStringList& args) {
        QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/system_test_child");
        if (QCoreApplication::applicationFilePath().endsWith(QLatin1String(".exe"))) {
            program += QLatin1String(".exe");
        }
        m_process.setProgram(program);
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~ChildProcess() { kill(); }

    // The next line it prints, without its line end; empty when none comes in time.
    QByteArray readLine(int timeoutMs = 20000) {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < timeoutMs &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
        }
        return m_process.readLine().trimmed();
    }

    // Ends it as a crash would, and waits until it is gone.
    void kill() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(20000);
        }
    }

private:
    QProcess m_process;
};

} // namespace zeltak::test
