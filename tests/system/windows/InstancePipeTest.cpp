#include "InstanceChannel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include <sddl.h>

namespace zeltak {
namespace {

// The pipe of a slot, as the channel names it: by user and session.
std::wstring pipeName(int slot) {
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    ::CloseHandle(token);
    wchar_t* sid = nullptr;
    ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid);
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    std::wstring name = L"\\\\.\\pipe\\zeltak-" + std::wstring(sid) + L'-' +
                        std::to_wstring(session) + L'-' + std::to_wstring(slot);
    ::LocalFree(sid);
    return name;
}

// A pipe whose one instance is taken and never let go: like an instance too busy to answer. It
// counts as there, after a wait, so that no start takes its slot and leaves it unreachable;
// nothing is sent to it. Another slot is not held up by it.
TEST(InstancePipe, OneThatDoesNotAnswerInTimeCountsAsThere) {
    constexpr int Busy = 23;
    HANDLE pipe = ::CreateNamedPipeW(pipeName(Busy).c_str(), PIPE_ACCESS_INBOUND,
                                     PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    HANDLE taken =
        ::CreateFileW(pipeName(Busy).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(taken, INVALID_HANDLE_VALUE);

    InstanceChannel start;
    EXPECT_TRUE(start.reaches(Busy, "raise"));
    EXPECT_FALSE(start.reaches(Busy + 1, "raise"));
    DWORD waiting = 1;
    EXPECT_TRUE(::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr));
    EXPECT_EQ(waiting, 0u) << "nothing was sent";
    EXPECT_FALSE(start.listen(Busy)) << "the slot is someone's";

    ::CloseHandle(taken);
    ::CloseHandle(pipe);
}

} // namespace
} // namespace zeltak
