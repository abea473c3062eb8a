// The Win32 backend against real windows under wine (or Windows): wine's Notepad for another
// application's window, a Qt window of the test's own for ours. Needs a display for wine (run
// inside scripts/with-xvfb.sh). ZELTAK_TEST_DPI names the DPI the prefix was set to (96 unless
// said).

#include "Win32WindowSystem.h"
#include "CaseName.h"
#include "GraphicalSession.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// The backend's GetWindowText, not windows.h's macro for GetWindowTextW.
#undef GetWindowText

namespace zeltak {
// It sits in the namespace of ScreenRect so that argument-dependent lookup finds it, both for the
// messages streamed below and for GoogleTest when it prints a failed comparison.
std::ostream& operator<<(std::ostream& os, const ScreenRect& r) {
    return os << '(' << r.left << ',' << r.top << ")-(" << r.right << ',' << r.bottom << ')';
}
} // namespace zeltak

using zeltak::ScreenRect;
using zeltak::Win32WindowSystem;
using zeltak::WindowHandle;

namespace {

// A window handle is a pointer type, so it goes through an integer of pointer width before it
// becomes the backend's handle type. Expected values made here compare directly with what the
// backend returns.
WindowHandle handleOf(HWND window) {
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

// The condition is checked before the clock, so one that already holds returns true without a
// sleep, and the clock is read only after a failed check. Qt's events run between checks because
// the windows of this thread need them to make progress.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents();
        ::Sleep(20);
    }
    return true;
}

// Reads the rectangle in device pixels, with right and bottom one past the last pixel: a window
// put at 120,80 with size 500x300 reads (120,80)-(620,380).
ScreenRect windowRect(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Another process's window: wine's Notepad, started by the test and ended by its handle.
class Notepad {
public:
    Notepad() {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // CreateProcessW may write into its command line, so this has to be a writable array and
        // not a literal.
        wchar_t command[] = L"notepad.exe";
        if (!::CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &m_process)) {
            // Both members keep their null values here: the destructor then has nothing to end,
            // and SetUp fails on the null window.
            return;
        }
        // Each poll stores its result in m_window, so the first window found stays there. After 20
        // seconds without one it is still null, which SetUp reports.
        pollUntil([this] { return (m_window = find()) != nullptr; }, std::chrono::seconds(20));
    }
    ~Notepad() {
        // Null when the process never started. Otherwise termination is only requested, so the
        // wait gives the process up to five seconds to go before both handles are closed.
        if (m_process.hProcess) {
            ::TerminateProcess(m_process.hProcess, 0);
            ::WaitForSingleObject(m_process.hProcess, 5000);
            ::CloseHandle(m_process.hThread);
            ::CloseHandle(m_process.hProcess);
        }
    }
    // A copy would end the process and close its handles a second time.
    Notepad(const Notepad&) = delete;
    Notepad& operator=(const Notepad&) = delete;

    HWND window() const { return m_window; }

private:
    HWND find() const {
        // The callback must be a plain function pointer and so can capture nothing; the process id
        // goes in and the window comes out through this struct, passed by address.
        struct Search {
            DWORD process;
            HWND found;
        } search{m_process.dwProcessId, nullptr};
        ::EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD process = 0;
                ::GetWindowThreadProcessId(window, &process);
                // Hidden helper windows and owned windows such as dialogs are passed over, which
                // leaves the main window.
                if (process == s->process && ::IsWindowVisible(window) &&
                    ::GetWindow(window, GW_OWNER) == nullptr) {
                    s->found = window;
                    // Stops the enumeration at the first match. EnumWindows then returns FALSE as
                    // well, so its result says nothing about success and only the struct is read.
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
};

// One Notepad serves a whole suite, while each test gets a fresh backend. What a test does to
// Notepad's title, place or state is still there for the next, so tests set what they depend on
// and undo what would disturb others.
class Win32Backend : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        // QGuiApplication keeps references to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "win32_backend_tests";
        static char* argv[] = {name, nullptr};
        // This runs once for each suite, and Win32Title inherits it: the second suite finds the
        // application already there and starts only a Notepad of its own.
        if (!QGuiApplication::instance()) {
            new QGuiApplication(argc, argv); // for the whole run: Qt's platform is set up once
        }
        notepad = std::make_unique<Notepad>();
    }
    static void TearDownTestSuite() { notepad.reset(); }

    void SetUp() override {
        // The tests cast winId() to HWND, which holds only on Qt's windows platform. A failed
        // assertion here keeps the test body from running.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("windows"));
        ASSERT_NE(notepad->window(), nullptr) << "Notepad did not open a window";
        ASSERT_TRUE(windows.start());
    }

    // A window of ours, shown at a place in Qt's logical pixels.
    std::unique_ptr<QRasterWindow> ownWindow(const QRect& geometry, const QString& title) {
        auto window = std::make_unique<QRasterWindow>();
        window->setTitle(title);
        window->setGeometry(geometry);
        window->show();
        const HWND hwnd = reinterpret_cast<HWND>(window->winId());
        // An expectation, because a fatal assertion cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(
            pollUntil([&] { return ::IsWindowVisible(hwnd) != FALSE; }, std::chrono::seconds(10)));
        return window;
    }

    static std::unique_ptr<Notepad> notepad;
    Win32WindowSystem windows;
};

std::unique_ptr<Notepad> Win32Backend::notepad;

TEST_F(Win32Backend, FrontWindowIsTheOneWithTheFocusOursOrNot) {
    ::SetForegroundWindow(notepad->window());
    // Activation can be refused or come late, so the test waits for the system's own answer before
    // it asks the backend.
    ASSERT_TRUE(pollUntil([&] { return ::GetForegroundWindow() == notepad->window(); },
                          std::chrono::seconds(10)));
    EXPECT_EQ(windows.GetForegroundWindow(), handleOf(notepad->window()));
    EXPECT_FALSE(windows.isOwnWindow(handleOf(notepad->window())));

    const auto own = ownWindow(QRect(100, 100, 300, 60), QStringLiteral("own"));
    own->requestActivate();
    const WindowHandle ours = static_cast<WindowHandle>(own->winId());
    ASSERT_TRUE(
        pollUntil([&] { return windows.GetForegroundWindow() == ours; }, std::chrono::seconds(10)));
    const zeltak::ForegroundWindow front = windows.queryForeground(250);
    EXPECT_EQ(front.handle, ours);
    EXPECT_TRUE(front.ours);
    EXPECT_EQ(front.title, "own");
}

struct TitleCase {
    const char* name;
    const wchar_t* title;
    int maxChars;
    const char* expected; // UTF-8
};

// GoogleTest picks this up to print the parameter by its name instead of its raw bytes.
void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class Win32Title : public Win32Backend, public ::testing::WithParamInterface<TitleCase> {};

// Notepad keeps the title of the previous case, but each case sets its own first. The result is an
// optional, so the cases that expect an empty title also fail if the backend answers none.
TEST_P(Win32Title, IsCutToCharactersAsUtf8) {
    const TitleCase& c = GetParam();
    ASSERT_TRUE(::SetWindowTextW(notepad->window(), c.title));
    EXPECT_EQ(windows.GetWindowText(handleOf(notepad->window()), c.maxChars), c.expected);
}

// SurrogatePairAtTheCut has three UTF-16 units for two characters: a limit of 2 counted in units
// would split the pair.
INSTANTIATE_TEST_SUITE_P(
    Titles, Win32Title,
    ::testing::Values(TitleCase{"AsciiWhole", L"Untitled - Notepad", 250, "Untitled - Notepad"},
                      TitleCase{"AsciiCut", L"Untitled - Notepad", 5, "Untit"},
                      TitleCase{"JapaneseCut", L"東京タワー - メモ帳", 3, "東京タ"},
                      // A character outside the BMP is two UTF-16 units and counts as one.
                      TitleCase{"SurrogatePairsCountOnce", L"\U0001D11E\U0001D11Eab", 3,
                                "\U0001D11E\U0001D11Ea"},
                      TitleCase{"SurrogatePairAtTheCut", L"a\U0001D11E", 2, "a\U0001D11E"},
                      TitleCase{"Empty", L"", 250, ""}, TitleCase{"NoCharacters", L"x", 0, ""}),
    zeltak::test::caseName);

TEST_F(Win32Backend, FrameIsDwmsWhereItAnswersElseGetWindowRect) {
    const HWND hwnd = notepad->window();
    ::ShowWindow(hwnd, SW_RESTORE);
    ASSERT_TRUE(::MoveWindow(hwnd, 120, 80, 500, 300, TRUE));
    // Read back, not taken from the numbers asked for, so the comparison holds wherever the window
    // really landed.
    const ScreenRect plain = windowRect(hwnd);

    // wine answers E_NOTIMPL; Windows gives the visible frame, inside the invisible borders.
    if (const std::optional<ScreenRect> dwm = zeltak::dwmFrameBounds(handleOf(hwnd))) {
        EXPECT_TRUE(dwm->left >= plain.left && dwm->top >= plain.top && dwm->right <= plain.right &&
                    dwm->bottom <= plain.bottom)
            << *dwm << " in " << plain;
    }

    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    // Each edge is divided and rounded by itself, so the size follows from the rounded edges. At a
    // ratio of 1.5, (127,80)-(613,373) becomes (85,53)-(409,249).
    const auto logical = [ratio](const ScreenRect& r) {
        const auto l = [ratio](int v) {
            return static_cast<int>(std::lround(v / ratio));
        };
        return ScreenRect{l(r.left), l(r.top), l(r.right), l(r.bottom)};
    };
    // The function passed in takes the place of the DWM query. Answering none forces the fallback
    // on any system, whether or not DWM is there.
    Win32WindowSystem withoutDwm([](WindowHandle) { return std::optional<ScreenRect>(); });
    EXPECT_EQ(withoutDwm.GetWindowRect(handleOf(hwnd)), logical(plain));

    // Differs from the 120,80 500x300 asked for above on three sides, so a backend that ignored
    // the function's answer would not match.
    const ScreenRect drawn{127, 80, 613, 373};
    Win32WindowSystem withDwm([&](WindowHandle) { return std::optional<ScreenRect>(drawn); });
    EXPECT_EQ(withDwm.GetWindowRect(handleOf(hwnd)), logical(drawn));
}

TEST_F(Win32Backend, MinimisedWindowGivesNoRectangle) {
    const HWND hwnd = notepad->window();
    ::ShowWindow(hwnd, SW_MINIMIZE);
    ASSERT_TRUE(pollUntil([&] { return ::IsIconic(hwnd) != FALSE; }, std::chrono::seconds(10)));
    EXPECT_EQ(windows.GetWindowRect(handleOf(hwnd)), std::nullopt);
    // Only the rectangle is withheld: the window still exists and its title can be read.
    EXPECT_TRUE(windows.GetWindowText(handleOf(hwnd), 250).has_value());
    ::ShowWindow(hwnd, SW_RESTORE);
    // Notepad is shared, so the test waits until it is really restored before the next one uses
    // it.
    EXPECT_TRUE(pollUntil([&] { return ::IsIconic(hwnd) == FALSE; }, std::chrono::seconds(10)));
}

TEST_F(Win32Backend, WindowGoneAnswersNone) {
    // STATIC is a system class, so no class has to be registered for a window that exists only to
    // be destroyed.
    const HWND gone = ::CreateWindowExW(0, L"STATIC", L"gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    ASSERT_TRUE(::DestroyWindow(gone));
    // A handle that was valid once and the null handle must give the same answers, and each setter
    // must report failure.
    for (const WindowHandle window : {handleOf(gone), WindowHandle{0}}) {
        EXPECT_EQ(windows.GetWindowText(window, 250), std::nullopt);
        EXPECT_EQ(windows.GetWindowRect(window), std::nullopt);
        EXPECT_FALSE(windows.isOwnWindow(window));
        EXPECT_FALSE(windows.setTopMost(window, true));
        EXPECT_FALSE(windows.setSkipTaskbar(window));
        EXPECT_FALSE(windows.setStatesBeforeMap(window, true, true));
    }
}

// Reads the style from the window itself, so the backend's return value is checked against the
// system's state.
bool topMost(HWND window) {
    return (::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

TEST_F(Win32Backend, TopMostIsSetAndCleared) {
    const auto own = ownWindow(QRect(150, 150, 291, 19), QStringLiteral("strip"));
    const HWND hwnd = reinterpret_cast<HWND>(own->winId());
    const QRect before = own->geometry();
    ASSERT_TRUE(windows.setTopMost(handleOf(hwnd), true));
    EXPECT_TRUE(topMost(hwnd));
    ASSERT_TRUE(windows.setTopMost(handleOf(hwnd), false));
    EXPECT_FALSE(topMost(hwnd));
    // Qt learns of a move or resize through events; without this, geometry() could still hold the
    // old value and hide a change.
    QCoreApplication::processEvents();
    EXPECT_EQ(own->geometry(), before) << "neither moved nor resized";
    // Another application's window too: the strip keeps it as the user set it otherwise.
    ASSERT_TRUE(windows.setTopMost(handleOf(notepad->window()), true));
    EXPECT_TRUE(topMost(notepad->window()));
    // Also puts the shared Notepad back for the tests that follow.
    ASSERT_TRUE(windows.setTopMost(handleOf(notepad->window()), false));
    EXPECT_FALSE(topMost(notepad->window()));
}

TEST_F(Win32Backend, StatesBeforeMapOnlyWhileHidden) {
    QRasterWindow window;
    window.setGeometry(200, 200, 291, 19);
    // Makes the native window without showing it, which is the state setStatesBeforeMap needs.
    window.create();
    const HWND hwnd = reinterpret_cast<HWND>(window.winId());
    ASSERT_FALSE(::IsWindowVisible(hwnd));
    ASSERT_TRUE(windows.setStatesBeforeMap(handleOf(hwnd), true, true));
    EXPECT_TRUE(topMost(hwnd));
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_EX_TOOLWINDOW) << "off the task bar";
    // WS_EX_APPWINDOW puts a visible window on the task bar, so it has to be absent as well.
    EXPECT_FALSE(style & WS_EX_APPWINDOW);
    EXPECT_FALSE(::IsWindowVisible(hwnd)) << "still hidden";

    window.show();
    ASSERT_TRUE(
        pollUntil([&] { return ::IsWindowVisible(hwnd) != FALSE; }, std::chrono::seconds(10)));
    // Asks for the opposite of what was set, so a call that acted in spite of returning false
    // would show as a lost topmost style.
    EXPECT_FALSE(windows.setStatesBeforeMap(handleOf(hwnd), false, false));
    EXPECT_TRUE(topMost(hwnd)) << "a shown window's states are left to the other calls";
}

// Qt's logical pixels at the prefix's DPI: the backend's rectangle of a Qt window is the frame Qt
// gives it, and another application's window at device pixels converts by the screen's ratio.
TEST_F(Win32Backend, RectanglesInQtsLogicalPixelsAtTheSystemDpi) {
    const char* dpiSetting = std::getenv("ZELTAK_TEST_DPI");
    const int dpi = dpiSetting ? std::atoi(dpiSetting) : 96;
    // 96 DPI is a ratio of 1, and 144 gives 1.5. Text that is no number reads as 0 and fails the
    // assertion below.
    const double ratio = dpi / 96.0;
    ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), ratio)
        << "Qt did not take the prefix's DPI";

    // Frameless, as the strip is docked: the window's rectangle is its geometry. (Qt learns a
    // frame's margins under wine only some time after the window is shown.)
    QRasterWindow own;
    own.setFlags(Qt::Tool | Qt::FramelessWindowHint);
    own.setGeometry(QRect(201, 161, 291, 19));
    own.show();
    const HWND ownHwnd = reinterpret_cast<HWND>(own.winId());
    ASSERT_TRUE(
        pollUntil([&] { return ::IsWindowVisible(ownHwnd) != FALSE; }, std::chrono::seconds(10)));
    const QRect frame = own.geometry();
    const std::optional<ScreenRect> ours = windows.GetWindowRect(handleOf(ownHwnd));
    ASSERT_TRUE(ours);
    // Qt rounds a logical place to whole device pixels: within a pixel.
    EXPECT_NEAR(ours->left, frame.left(), 1);
    EXPECT_NEAR(ours->top, frame.top(), 1);
    // QRect::right() is the last pixel inside, while ScreenRect's right is one past it: left 201
    // and width 291 give 491, and so 492. The bottom edge works the same way.
    EXPECT_NEAR(ours->right, frame.right() + 1, 1);
    EXPECT_NEAR(ours->bottom, frame.bottom() + 1, 1);

    const HWND hwnd = notepad->window();
    ::ShowWindow(hwnd, SW_RESTORE);
    // These edges, 300, 240, 1260 and 720, divide evenly by 1.25, 1.5 and 2, so at those ratios a
    // window that lands there needs no rounding.
    ASSERT_TRUE(::MoveWindow(hwnd, 300, 240, 960, 480, TRUE));
    const ScreenRect device = windowRect(hwnd);
    const auto l = [ratio](int v) {
        return static_cast<int>(std::lround(v / ratio));
    };
    EXPECT_EQ(windows.GetWindowRect(handleOf(hwnd)),
              (ScreenRect{l(device.left), l(device.top), l(device.right), l(device.bottom)}))
        << "device " << device;
}

// wine copies DISPLAY and WAYLAND_DISPLAY from Linux; on Windows neither decides anything.
TEST(WindowsStart, TakesNoDisplayFromTheEnvironment) {
    // The environment belongs to the whole process, so the values are kept here and put back at
    // the end.
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("QT_QPA_PLATFORM");
    EXPECT_FALSE(zeltak::graphicalSessionMissing());
    // With both displays named, a choice made from them would show up as QT_QPA_PLATFORM being
    // set.
    qputenv("DISPLAY", ":0");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    zeltak::preferDockablePlatform();
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) << "Qt's windows platform stays";
    qputenv("DISPLAY", display);
    qunsetenv("WAYLAND_DISPLAY");
    // A null value means the variable was not set before, and then it stays unset.
    if (!platform.isNull()) {
        qputenv("QT_QPA_PLATFORM", platform);
    }
}

} // namespace
