// Processes by id: a running process opens and tells its creation time, the same through every
// handle; one that has ended is not there any more.
#include <chrono>

#include <windows.h>

#include "child_process.h"
#include "machine_test.h"
#include "plat/machine.h"

namespace {

ULONGLONG Ticks(const FILETIME& time) {
    return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

bool CreationTime(HANDLE process, FILETIME* created) {
    FILETIME exited, kernel, user;
    return GetProcessTimes(process, created, &exited, &kernel, &user) != FALSE;
}

// The second process's part: runs until the parent releases it.
TEST(ProcessChild, Wait) {
    if (TestChildMode().empty()) GTEST_SKIP() << "runs as a second process";
    TellParent("running");
    WaitForParent();
}

class Processes : public MachineTest {};

TEST_F(Processes, ARunningProcessTellsItsCreationTime) {
    FILETIME own{};
    ASSERT_TRUE(CreationTime(GetCurrentProcess(), &own));
    // The host's clock, not the layer's (which a test may set): the process began before now.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const ULONGLONG nowTicks =
        static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::microseconds>(now).count() +
                               11644473600LL * 1000000) *
        10;
    EXPECT_LE(Ticks(own), nowTicks);
    EXPECT_GT(Ticks(own), nowTicks - 24ULL * 3600 * 10000000ULL);

    HANDLE self = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    FILETIME again{};
    ASSERT_TRUE(CreationTime(self, &again));
    EXPECT_EQ(Ticks(again), Ticks(own));
    EXPECT_TRUE(CloseHandle(self));
}

TEST_F(Processes, AProcessThatEndedIsGone) {
    ChildProcess child("ProcessChild.Wait", Root());
    ASSERT_TRUE(child.Started());
    ASSERT_EQ(child.ReadLine(), "running");
    HANDLE running =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(child.Pid()));
    ASSERT_NE(running, nullptr);
    FILETIME created{};
    EXPECT_TRUE(CreationTime(running, &created));
    EXPECT_TRUE(child.Passed());
    EXPECT_EQ(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(child.Pid())),
        nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A handle keeps telling the process it was opened on.
    FILETIME still{};
    EXPECT_TRUE(CreationTime(running, &still));
    EXPECT_EQ(Ticks(still), Ticks(created));
    CloseHandle(running);

    EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    FILETIME none{};
    EXPECT_FALSE(CreationTime(nullptr, &none));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
