// What Windows itself says about the top-level windows, for the installer test under wine: one
// line per visible window whose title starts with the argument (every visible window without
// one), as
//   hwnd=<hex> front=<0|1> topmost=<0|1> rect=<left> <top> <right> <bottom> client=<x> <y>
//   title=<UTF-8>
// The rectangle is GetWindowRect's, the one the strip docks by, and client the client area's
// top left corner, both in the screen's pixels (the X root window's under wine).
// "--version" prints the Windows version the process is told (RtlGetVersion).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                        length, nullptr, nullptr);
    return bytes;
}

std::wstring titleOf(HWND window) {
    wchar_t buffer[512] = {};
    const int length = GetWindowTextW(window, buffer, 512);
    return std::wstring(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

struct Query {
    std::wstring prefix;
    HWND front;
};

BOOL CALLBACK report(HWND window, LPARAM parameter) {
    const Query& query = *reinterpret_cast<const Query*>(parameter);
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    const std::wstring title = titleOf(window);
    if (title.compare(0, query.prefix.size(), query.prefix) != 0) {
        return TRUE;
    }
    RECT rect{};
    GetWindowRect(window, &rect);
    POINT client{0, 0};
    ClientToScreen(window, &client);
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    std::printf("hwnd=%llx front=%d topmost=%d rect=%ld %ld %ld %ld client=%ld %ld title=%s\n",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)),
                window == query.front ? 1 : 0, (exStyle & WS_EX_TOPMOST) != 0 ? 1 : 0, rect.left,
                rect.top, rect.right, rect.bottom, client.x, client.y, utf8(title).c_str());
    return TRUE;
}

int printVersion() {
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (rtlGetVersion == nullptr || rtlGetVersion(&info) != 0) {
        return 1;
    }
    std::printf("%lu.%lu.%lu\n", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wstring(argv[1]) == L"--version") {
        return printVersion();
    }
    Query query{argc > 1 ? argv[1] : L"", GetForegroundWindow()};
    EnumWindows(report, reinterpret_cast<LPARAM>(&query));
    return std::fflush(stdout) == 0 ? 0 : 1;
}
