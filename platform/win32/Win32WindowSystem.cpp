#include "Win32WindowSystem.h"
#include "Backends.h"
#include "ScreenPixels.h"
#include "WindowTitle.h"

#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <dwmapi.h>

// windows.h names GetWindowTextA or GetWindowTextW GetWindowText by a macro, which would rename
// the interface's member here; the wide call is made by its own name.
#undef GetWindowText

namespace zeltak {

namespace {

HWND toHwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

WindowHandle toHandle(HWND window) {
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

ScreenRect toScreenRect(const RECT& rect) {
    return {static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right),
            static_cast<int>(rect.bottom)};
}

// More than any title bar shows; keeps the buffer's size in range whatever a caller asks.
constexpr int MostTitleChars = 4096;

// Off the task bar: Windows lists a visible window there unless it is a tool window, or when it
// asks to be listed (WS_EX_APPWINDOW). Qt gives Qt::Tool windows WS_EX_TOOLWINDOW already, so
// this changes nothing for ours unless a style was changed under them.
bool keepOffTaskbar(HWND window) {
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    const LONG_PTR wanted = (style | WS_EX_TOOLWINDOW) & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW);
    if (wanted == style) {
        return ::IsWindow(window) != FALSE;
    }
    ::SetLastError(0);
    return ::SetWindowLongPtrW(window, GWL_EXSTYLE, wanted) != 0 || ::GetLastError() == 0;
}

} // namespace

std::optional<ScreenRect> dwmFrameBounds(WindowHandle window) {
    RECT rect{};
    if (FAILED(::DwmGetWindowAttribute(toHwnd(window), DWMWA_EXTENDED_FRAME_BOUNDS, &rect,
                                       sizeof rect))) {
        return std::nullopt;
    }
    return toScreenRect(rect);
}

Win32WindowSystem::Win32WindowSystem(
    std::function<std::optional<ScreenRect>(WindowHandle)> frameBounds)
    : m_frameBounds(std::move(frameBounds)) {}

bool Win32WindowSystem::start() {
    // Under the offscreen or minimal platform Qt's windows are no Win32 windows: nothing of ours
    // would be found or placed.
    return QGuiApplication::platformName() == QLatin1String("windows");
}

WindowHandle Win32WindowSystem::GetForegroundWindow() {
    return toHandle(::GetForegroundWindow());
}

std::optional<std::string> Win32WindowSystem::GetWindowText(WindowHandle window, int maxChars) {
    const HWND hwnd = toHwnd(window);
    if (window == 0 || !::IsWindow(hwnd)) {
        return std::nullopt;
    }
    // A character takes one or two UTF-16 units, so twice maxChars units hold maxChars whole
    // characters at least; a pair cut at the end lies past them and is cut off with the rest.
    const int units = 2 * std::clamp(maxChars, 0, MostTitleChars);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(units) + 1, L'\0');
    ::SetLastError(0);
    const int length = ::GetWindowTextW(hwnd, buffer.data(), units + 1);
    if (length == 0 && ::GetLastError() != 0 && !::IsWindow(hwnd)) {
        return std::nullopt; // gone between the two calls
    }
    return cutTitle(QString::fromWCharArray(buffer.data(), std::max(length, 0)), maxChars);
}

std::optional<ScreenRect> Win32WindowSystem::GetWindowRect(WindowHandle window) {
    const HWND hwnd = toHwnd(window);
    if (window == 0 || !::IsWindow(hwnd)) {
        return std::nullopt;
    }
    // A minimised window keeps a rectangle far off every screen (-32000, -32000): nothing to
    // dock to.
    if (::IsIconic(hwnd)) {
        return std::nullopt;
    }
    std::optional<ScreenRect> device = m_frameBounds ? m_frameBounds(window) : std::nullopt;
    if (!device) {
        RECT rect{};
        if (!::GetWindowRect(hwnd, &rect)) {
            return std::nullopt;
        }
        device = toScreenRect(rect);
    }
    return toLogicalPixels(*device);
}

bool Win32WindowSystem::isOwnWindow(WindowHandle window) {
    DWORD process = 0;
    if (window == 0 || ::GetWindowThreadProcessId(toHwnd(window), &process) == 0) {
        return false;
    }
    return process == ::GetCurrentProcessId();
}

bool Win32WindowSystem::setTopMost(WindowHandle window, bool above) {
    if (window == 0) {
        return false;
    }
    return ::SetWindowPos(toHwnd(window), above ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) != FALSE;
}

bool Win32WindowSystem::setSkipTaskbar(WindowHandle window) {
    if (window == 0 || !::IsWindow(toHwnd(window))) {
        return false;
    }
    return keepOffTaskbar(toHwnd(window));
}

bool Win32WindowSystem::setOnAllDesktops(WindowHandle) {
    // Windows has no public call that puts a window on every virtual desktop:
    // IVirtualDesktopManager only moves one to a given desktop, and pinning is the shell's
    // private interface. A window stays on the desktop it opened on.
    return false;
}

bool Win32WindowSystem::setStatesBeforeMap(WindowHandle window, bool above, bool allDesktops) {
    const HWND hwnd = toHwnd(window);
    if (window == 0 || !::IsWindow(hwnd) || ::IsWindowVisible(hwnd)) {
        return false;
    }
    // Windows takes every state from a hidden window as from a shown one; nothing is lost
    // before the first show. Every desktop stays out of reach, as above.
    (void)allDesktops;
    const bool offTaskbar = keepOffTaskbar(hwnd);
    return setTopMost(window, above) && offTaskbar;
}

std::unique_ptr<WindowSystem> createWin32WindowSystem() {
    auto windows = std::make_unique<Win32WindowSystem>();
    if (!windows->start()) {
        return nullptr;
    }
    return windows;
}

} // namespace zeltak
