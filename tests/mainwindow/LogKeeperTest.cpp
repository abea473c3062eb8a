#include "LogKeeperFixture.h"
#include "PrivateFiles.h"
#include "RunLock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <functional>
#include <optional>

using zeltak::LogKeeper;
using zeltak::test::fileBytes;
using zeltak::test::LogKeeperTest;

namespace {

// Another run, live: it holds its lock file, made at path, as a run of the program does.
class OtherLiveRun {
public:
    explicit OtherLiveRun(const QString& path) {
        std::string error;
        claimed = lock.claim(zeltak::systemPath(path), error) == zeltak::RunLock::Claim::Claimed;
        EXPECT_TRUE(claimed) << error;
    }
    void end() { lock.letGo(); }

    bool claimed = false;

private:
    zeltak::RunLock lock;
};

const QString NoFileMessage = QStringLiteral("ファイルが存在しません");

// Every kind of line end and characters the text box would change if it were asked.
const std::string OddText = "typed\r\n"
                            "lf\n"
                            "cr\r"
                            "\xE6\x97\xA5\xE6\x9C\xAC"
                            " <00:00:05>  00:00:05\t\r\n"
                            "no end";

TEST_F(LogKeeperTest, ChangesReachTheFileOnTheNextTurnAndAtMostOnceASecond) {
    EXPECT_EQ(keeper().writes(), 0);
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();

    // The first change after a quiet second goes out at once, but not inside the click.
    click(strip->btnStart);
    EXPECT_EQ(kept(), "<no file>");
    ASSERT_TRUE(keeper().timer->isActive());
    EXPECT_EQ(keeper().timer->interval(), 0);
    keeper().keepDue();
    EXPECT_EQ(kept(), expected());

    // Within the second: the write waits for the rest of it, however often the log changes.
    clock.advance(0.3);
    click(strip->btnReset); // lap
    EXPECT_EQ(keeper().timer->interval(), 700);
    clock.advance(0.2);
    click(strip->btnStop);
    const std::string withStop = expected();
    keeper().keepDue(); // come due early: waits on
    EXPECT_NE(kept(), withStop);
    EXPECT_TRUE(keeper().timer->isActive());
    EXPECT_EQ(keeper().timer->interval(), 500);
    clock.advance(0.5);
    keeper().keepDue();
    EXPECT_EQ(kept(), withStop);
    EXPECT_EQ(keeper().writes(), 2);

    // The bytes are those Save writes.
    dialogs.savePaths.push_back(dir.filePath(QStringLiteral("saved.txt")));
    strip->logView().mnuSave->trigger();
    EXPECT_EQ(kept(), fileBytes(dir.filePath(QStringLiteral("saved.txt"))));
}

TEST_F(LogKeeperTest, NothingIsWrittenWhileTheLogStaysTheSame) {
    // Idle, then the log window shown and hidden: no change, no write.
    runFor(30);
    click(strip->btnLog);
    strip->logView().mnuEnd->trigger();
    runFor(5);
    EXPECT_EQ(keeper().writes(), 0);

    // Running: a minute of ticks writes nothing after the start entry.
    click(strip->btnStart);
    runFor(60);
    EXPECT_EQ(keeper().writes(), 1);

    // A change undone before it was written leaves nothing to write.
    const std::string before(strip->strLogSave());
    click(strip->btnReset);
    strip->historyLog().Mirror_Back(before);
    runFor(2);
    EXPECT_EQ(keeper().writes(), 1);
}

TEST_F(LogKeeperTest, EveryWayTheLogChangesIsKept) {
    const QString opened = dir.filePath(QStringLiteral("opened.txt"));
    {
        QFile file(opened);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(" 01/01 09:00 00:00:00\t\r\n\r\n");
    }
    frmLogView& view = strip->logView();
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"entry",
         [&] {
             click(strip->btnStart);
         }},
        {"typed in the log window",
         [&] {
             QTest::keyClicks(view.txtLog, QStringLiteral("note"));
         }},
        {"clear",
         [&] {
             click(strip->BtnLogCls);
         }},
        {"open",
         [&] {
             dialogs.openPaths.push_back(opened);
             view.mnuOpen->trigger();
         }},
        {"new",
         [&] {
             dialogs.answers.push_back(zeltak::vbOK);
             view.mnuNew->trigger();
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const int before = keeper().writes();
        runFor(1.5);
        change.make();
        runFor(1.0);
        EXPECT_EQ(keeper().writes(), before + 1);
        EXPECT_EQ(kept(), expected());
    }
}

TEST_F(LogKeeperTest, EndingKeepsWhatIsPendingAtOnce) {
    struct Ending {
        const char* name;
        std::function<void(frmZELTAK&)> end;
    };
    const Ending endings[] = {
        {"X",
         [&](frmZELTAK& run) {
             click(run.btnEnd);
         }},
        {"closing the strip",
         [](frmZELTAK& run) {
             run.close();
         }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        strip = startRun();
        click(strip->btnStart);
        settle();
        clock.advance(0.2);
        click(strip->btnReset);
        ASSERT_NE(kept(), expected());
        ending.end(*strip);
        EXPECT_EQ(kept(), expected());
        EXPECT_FALSE(keeper().timer->isActive());
    }
    // A program that ended gives up its lock file and leaves its log.
    const QString log = keeper().filePath();
    strip.reset();
    EXPECT_TRUE(QFile::exists(log));
    EXPECT_FALSE(
        QFile::exists(QString(log).replace(QStringLiteral(".log"), QStringLiteral(".lock"))));
}

// Qt's xcb plugin calls exit(1) when the connection to the X server breaks: no aboutToQuit,
// no destructors. What was pending is written all the same.
TEST_F(LogKeeperTest, ExitWritesWhatIsPending) {
    // The child runs this test anew from the start, in a folder it is told of.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!qEnvironmentVariableIsSet("ZELTAK_TEST_EXIT_FOLDER")) {
        qputenv("ZELTAK_TEST_EXIT_FOLDER",
                QFile::encodeName(dir.filePath(QStringLiteral("exit/zeltak"))));
    }
    const QString shared = qEnvironmentVariable("ZELTAK_TEST_EXIT_FOLDER");
    const auto lapsThenExit = [this] {
        strip = startRun(qEnvironmentVariable("ZELTAK_TEST_EXIT_FOLDER"));
        click(strip->btnStart);
        settle();
        for (int lap = 0; lap < 3; ++lap) {
            clock.advance(0.05);
            click(strip->btnReset);
        }
        // std::exit runs no destructor of the test's: the child's own folder goes here.
        dir.remove();
        std::exit(1);
    };
    EXPECT_EXIT(lapsThenExit(), testing::ExitedWithCode(1), "");
    qunsetenv("ZELTAK_TEST_EXIT_FOLDER");
    const QStringList logs = QDir(shared).entryList({QStringLiteral("*.log")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1) << logs.join(' ').toStdString();
    const std::string text = fileBytes(shared + '/' + logs[0]);
    EXPECT_EQ(std::count(text.begin(), text.end(), '<'), 3) << text; // three laps
    EXPECT_EQ(text.size(), 4 * 24 + 2) << text;
    // Nothing else left behind: no lock file, no temporary.
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), logs);
}

// Two runs can be given one name: the same pid (each in a pid namespace of its own) and the
// same local time (the hour that comes twice in autumn). Neither writes over the other's log,
// and none waits for the other's lock.
TEST_F(LogKeeperTest, ARunNeverTakesTheNameOfAnother) {
    QDir().mkpath(folder());
    struct Other {
        const char* name;
        bool live;
    };
    for (const Other other : {Other{"a run that is over", false}, Other{"a live run", true}}) {
        SCOPED_TRACE(other.name);
        strip = startRun();
        const QString mine = keeper().filePath();
        const QString mineLock =
            QString(mine).replace(QStringLiteral(".log"), QStringLiteral(".lock"));
        // The other run's files under the name this run would take first.
        std::optional<OtherLiveRun> live;
        if (other.live) {
            live.emplace(mineLock);
            ASSERT_TRUE(live->claimed);
        } else {
            QFile file(mine);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("ended\r\n");
        }
        click(strip->btnStart);
        settle();
        EXPECT_NE(keeper().filePath(), mine);
        EXPECT_EQ(kept(), expected());
        if (other.live) {
            EXPECT_TRUE(QFile::exists(mineLock));
            EXPECT_FALSE(QFile::exists(mine));
            live->end();
        } else {
            EXPECT_EQ(fileBytes(mine), "ended\r\n");
            EXPECT_FALSE(QFile::exists(mineLock));
        }
    }
}

// "<name>.log.XXXXXX": a write that a kill or a full disk cut short. Those of runs that are
// over go at start and when the first write of a run tidies up; a live run's stay, and so do
// files that are not a run's.
TEST_F(LogKeeperTest, LeftoverTemporariesOfEndedRunsGo) {
    QDir().mkpath(folder());
    const auto make = [this](const QString& name) {
        QFile file(folder() + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(file.fileName());
    };
    const QString live = QStringLiteral("2026-01-01T090000-7");
    OtherLiveRun held(folder() + '/' + live + ".lock");
    ASSERT_TRUE(held.claimed);
    make(live + ".log.aB3dE9");
    make(QStringLiteral("2026-01-01T080000-6.log.Qx81Zz"));
    make(QStringLiteral("notes.log.backup"));
    strip = startRun();
    keeper().waitForWrites();
    EXPECT_EQ(files().join(' '),
              QStringList({live + ".lock", live + ".log.aB3dE9", "notes.log.backup"}).join(' '));

    // A run killed meanwhile.
    make(QStringLiteral("2026-01-01T100000-8-2.log.k9J2mN"));
    held.end(); // and the live one ended, before it logged anything
    click(strip->btnStart);
    settle();
    const QString mine = QFileInfo(keeper().filePath()).completeBaseName();
    EXPECT_EQ(files().join(' '),
              QStringList({mine + ".lock", mine + ".log", "notes.log.backup"}).join(' '));
}

TEST_F(LogKeeperTest, ARunThatNeverLoggedKeepsNothing) {
    runFor(3);
    click(strip->btnLog);
    click(strip->btnEnd);
    strip.reset();
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
}

// "Open the previous log" in the log window of a later run.
class PreviousLogTest : public LogKeeperTest {
protected:
    // A run that logged, had its text edited, and is over.
    std::string endedRunWith(const std::string& text) {
        auto run = startRun();
        run->logView().writeLog(text);
        run->historyLog().Mirror_Back(text);
        click(run->btnEnd);
        return std::string(run->strLogSave());
    }
    void openPrevious() { strip->logView().mnuPrevious->trigger(); }
    std::vector<QString> asked() {
        std::vector<QString> prompts;
        for (const auto& a : dialogs.asked) {
            prompts.push_back(a.prompt);
        }
        dialogs.asked.clear();
        return prompts;
    }
};

TEST_F(PreviousLogTest, SitsAfterOpenInTheFileMenu) {
    QStringList items;
    for (QAction* action : strip->logView().mnuFile->actions()) {
        items << action->text();
    }
    EXPECT_EQ(items, QStringList({"&New", "&Open", "前回のログを開く", "&Save", "&End"}));
}

TEST_F(PreviousLogTest, RestoresThePreviousRunByteForByteWithoutAskingWhenEmpty) {
    const std::string previous = endedRunWith(OddText);
    openPrevious();
    EXPECT_EQ(strip->strLogSave(), previous);
    EXPECT_TRUE(asked().empty());
    // The restored log is this run's log: new entries go on top, and it is kept again.
    click(strip->btnStart);
    EXPECT_EQ(strip->strLogSave().substr(strip->strLogSave().size() - previous.size()), previous);
    runFor(1.0);
    EXPECT_EQ(kept(), expected());
}

TEST_F(PreviousLogTest, AsksBeforeReplacingALogThatIsNotEmpty) {
    const std::string previous = endedRunWith(OddText);
    click(strip->btnStart);
    const std::string current(strip->strLogSave());

    dialogs.answers.push_back(zeltak::vbCancel);
    openPrevious();
    EXPECT_EQ(asked(),
              std::vector<QString>{QStringLiteral("現在の内容を破棄します、よろしいですか")});
    EXPECT_EQ(strip->strLogSave(), current);

    dialogs.answers.push_back(zeltak::vbOK);
    openPrevious();
    EXPECT_EQ(asked().size(), 1u);
    EXPECT_EQ(strip->strLogSave(), previous);
}

TEST_F(PreviousLogTest, WithNoneThereSaysSoAndChangesNothing) {
    click(strip->btnStart);
    const std::string current(strip->strLogSave());
    openPrevious();
    EXPECT_EQ(asked(), std::vector<QString>{NoFileMessage});
    EXPECT_EQ(strip->strLogSave(), current);

    // Without keeping there is nothing to read either.
    auto unkept = std::make_unique<frmZELTAK>(clock, windowSystem, dialogs, [] {});
    unkept->Form_Load();
    unkept->logView().mnuPrevious->trigger();
    EXPECT_EQ(asked(), std::vector<QString>{NoFileMessage});
}

TEST_F(PreviousLogTest, ARunningProgramsLogIsNeverThePrevious) {
    auto other = startRun();
    other->logView().writeLog("other's\r\n");
    other->historyLog().Mirror_Back("other's\r\n");
    settle(*other);
    ASSERT_TRUE(QFile::exists(other->logKeeper()->filePath()));
    EXPECT_NE(other->logKeeper()->filePath(), keeper().filePath());

    openPrevious();
    EXPECT_EQ(asked(), std::vector<QString>{NoFileMessage});
    EXPECT_EQ(strip->strLogSave(), "");

    other.reset(); // that program ends
    openPrevious();
    EXPECT_EQ(strip->strLogSave(), "other's\r\n");
}

TEST_F(LogKeeperTest, OnlyTheLastTenRunsStayAndARunningOneIsNeverRemoved) {
    QDir().mkpath(folder());
    const QDateTime now = QDateTime::currentDateTime();
    auto makeRun = [&](const QString& name, int hoursAgo) {
        QFile file(folder() + '/' + name + ".log");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\r\n");
        file.flush(); // or closing would write it, and set the time anew
        file.setFileTime(now.addSecs(-3600 * hoursAgo), QFileDevice::FileModificationTime);
    };
    QStringList survivors;
    for (int i = 1; i <= 12; ++i) {
        const QString name = QStringLiteral("dead-%1").arg(i, 2, 10, QLatin1Char('0'));
        makeRun(name, i);
        if (i <= 9) {
            survivors << name + ".log";
        }
    }
    // The oldest of all belongs to a program that still runs.
    makeRun(QStringLiteral("live"), 100);
    OtherLiveRun live(folder() + "/live.lock");
    ASSERT_TRUE(live.claimed);
    // A lock file of a killed run that never wrote its log.
    ASSERT_TRUE(QFile(folder() + "/orphan.lock").open(QIODevice::WriteOnly));
    survivors << QStringLiteral("live.log") << QStringLiteral("live.lock")
              << QFileInfo(keeper().filePath()).fileName()
              << QFileInfo(keeper().filePath()).completeBaseName() + ".lock";

    click(strip->btnStart);
    settle();
    survivors.sort();
    EXPECT_EQ(files(), survivors);
    live.end();
}

TEST_F(LogKeeperTest, AnUnwritableFolderIsToldOnceAndRetriedOnTheNextChange) {
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
    strip = startRun(blocker + QStringLiteral("/zeltak"));

    testing::internal::CaptureStderr();
    click(strip->btnStart);
    runFor(1.5);
    click(strip->btnReset);
    runFor(1.5);
    click(strip->btnEnd);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(keeper().writes(), 3);
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_EQ(told.rfind("zeltak: cannot keep the history log in ", 0), 0u) << told;
    const std::string log(strip->strLogSave());
    EXPECT_EQ(log.rfind(" <00:00:01>  00:00:01\t\r\n", 0), 0u) << log; // the lap, on the start

    // Once the folder can be made, the next change is kept.
    strip = startRun(blocker + QStringLiteral("/zeltak"));
    click(strip->btnStart);
    settle();
    EXPECT_EQ(kept(), "<no file>");
    QFile::remove(blocker);
    clock.advance(1.0);
    click(strip->btnStop);
    settle();
    EXPECT_EQ(kept(), expected());
}

} // namespace
