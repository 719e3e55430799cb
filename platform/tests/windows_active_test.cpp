// The active window of a thread: only top-level windows, per thread, gone with the window.
#include <windows.h>

#include <thread>

#include "machine_test.h"
#include "plat/script.h"

namespace {

class ActiveWindow : public MachineTest {};

TEST_F(ActiveWindow, TopLevelWindowsPerThreadUntilDestroyed) {
    EXPECT_EQ(GetActiveWindow(), nullptr);
    HWND frame = plat::CreateTestWindow({});
    HWND child = plat::CreateTestWindow({frame, nullptr, nullptr, 0});
    ASSERT_TRUE(frame && child);

    // The return value is the window active before the call, null here because none was yet.
    EXPECT_EQ(SetActiveWindow(frame), nullptr);
    EXPECT_EQ(GetActiveWindow(), frame);
    std::thread([] { EXPECT_EQ(GetActiveWindow(), nullptr); }).join();

    // Cleared so the code read below can only come from the refused call. Success would have
    // returned frame, the previous active window, so null means refusal.
    SetLastError(0);
    EXPECT_EQ(SetActiveWindow(child), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SetActiveWindow(GetDesktopWindow()), nullptr);
    // Still frame: neither refused call, for the child or the desktop, disturbed the active
    // window.
    EXPECT_EQ(GetActiveWindow(), frame);

    ASSERT_TRUE(plat::DestroyTestWindow(frame));
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

}  // namespace
