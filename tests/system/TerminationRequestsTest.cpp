#include "TerminationRequests.h"

#include "CaseName.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <signal.h>
#include <unistd.h>

using zeltak::TerminationRequests;

namespace {

// Each case runs in a process of its own: the signals are the process's.
struct SignalCase {
    const char* name;
    int number;
};

class TerminationRequestsTest : public ::testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The request reaches the event loop as endRequested() and the program lives on, to end in its
// own time; once it is through, it ends as if it had not handled the signal.
TEST_P(TerminationRequestsTest, ARequestComesAsAQtSignalAndTheEndIsTheSignals) {
    const int signalNumber = GetParam().number;
    const auto requestThenEnd = [signalNumber] {
        TerminationRequests requests;
        QSignalSpy asked(&requests, &TerminationRequests::endRequested);
        ::kill(::getpid(), signalNumber);
        if (!asked.wait(5000) || asked.count() != 1) {
            std::_Exit(3);
        }
        requests.endAsRequested();
        std::_Exit(4);
    };
    EXPECT_EXIT(requestThenEnd(), testing::KilledBySignal(signalNumber), "");
}

// Asked twice before the program is through: the user means it, and it ends at once.
TEST_P(TerminationRequestsTest, ASecondRequestEndsTheProgramAtOnce) {
    const int signalNumber = GetParam().number;
    const auto askTwice = [signalNumber] {
        TerminationRequests requests;
        ::kill(::getpid(), signalNumber);
        ::kill(::getpid(), signalNumber);
        std::_Exit(3);
    };
    EXPECT_EXIT(askTwice(), testing::KilledBySignal(signalNumber), "");
}

// nohup: a signal the parent set to be ignored stays ignored.
TEST_P(TerminationRequestsTest, AnIgnoredSignalStaysIgnored) {
    const int signalNumber = GetParam().number;
    const auto ignoredThenAsked = [signalNumber] {
        std::signal(signalNumber, SIG_IGN);
        TerminationRequests requests;
        QSignalSpy asked(&requests, &TerminationRequests::endRequested);
        ::kill(::getpid(), signalNumber);
        if (asked.wait(200)) {
            std::_Exit(3);
        }
        requests.endAsRequested(); // none came: returns
        std::_Exit(0);
    };
    EXPECT_EXIT(ignoredThenAsked(), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationRequestsTest,
                         ::testing::Values(SignalCase{"Term", SIGTERM},
                                           SignalCase{"Interrupt", SIGINT},
                                           SignalCase{"HangUp", SIGHUP}),
                         zeltak::test::caseName);

} // namespace
