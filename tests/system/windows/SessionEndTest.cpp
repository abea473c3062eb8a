#include "TerminationRequests.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <windows.h>

namespace zeltak {
namespace {

// What Qt's Windows platform does with each message to one of its windows: the application's
// native event filters see it first.
bool deliver(UINT message, WPARAM wParam) {
    MSG msg{};
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = ENDSESSION_LOGOFF;
    qintptr result = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &msg,
                                                                   &result);
}

// The end of the session is one request, however many windows hear of it, and comes while the
// message is handled: once that returns the system may end the process. Qt's own handling goes
// on after it, and the program then returns from main() as it does after "X".
TEST(SessionEnd, IsOneRequestWhileTheMessageIsHandled) {
    TerminationRequests requests;
    QSignalSpy asked(&requests, &TerminationRequests::endRequested);
    EXPECT_FALSE(deliver(WM_QUERYENDSESSION, 0));
    EXPECT_EQ(asked.count(), 0) << "asking is Qt's (commitDataRequest)";
    EXPECT_FALSE(deliver(WM_ENDSESSION, FALSE));
    EXPECT_EQ(asked.count(), 0) << "the end was called off";
    EXPECT_FALSE(deliver(WM_ENDSESSION, TRUE));
    EXPECT_EQ(asked.count(), 1);
    EXPECT_FALSE(deliver(WM_ENDSESSION, TRUE));
    EXPECT_EQ(asked.count(), 1);
    requests.endAsRequested(); // returns
}

TEST(SessionEnd, GoesToNoObjectThatIsGone) {
    { TerminationRequests gone; }
    TerminationRequests requests;
    QSignalSpy asked(&requests, &TerminationRequests::endRequested);
    deliver(WM_ENDSESSION, TRUE);
    EXPECT_EQ(asked.count(), 1);
}

} // namespace
} // namespace zeltak
