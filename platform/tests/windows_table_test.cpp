// The window table: parents, owners and ancestors, and the data slots of a window.
#include <windows.h>

#include "machine_test.h"
#include "plat/script.h"

namespace {

// Fixture for the window table tests. MachineTest does the set-up, and each test creates its
// windows through plat::CreateTestWindow and then questions them with plain Win32 calls.
class WindowTable : public MachineTest {};

// Builds frame > page > control as a chain of children, and popup as a top-level window with a
// child of its own. The owner passed for popup is control, but ownership goes to the top-level
// window above it, so the table below expects frame.
TEST_F(WindowTable, ParentsOwnersAndAncestors) {
    HWND desktop = GetDesktopWindow();
    HWND frame = plat::CreateTestWindow({});
    HWND page = plat::CreateTestWindow({frame, nullptr, nullptr, 0});
    HWND control = plat::CreateTestWindow({page, nullptr, nullptr, 0});
    HWND popup = plat::CreateTestWindow({nullptr, control, nullptr, 0});  // owned by frame
    HWND popupChild = plat::CreateTestWindow({popup, nullptr, nullptr, 0});
    ASSERT_TRUE(frame && page && control && popup && popupChild);

    // GetParent answers the owner for an owned top-level window, while GA_PARENT ignores owners.
    // So popup has frame as its parent but the desktop as its GA_PARENT, and only GA_ROOTOWNER
    // climbs from popupChild through popup to frame.
    struct Case {
        HWND window;
        HWND parent, gaParent, gaRoot, gaRootOwner;
    } cases[] = {
        {frame, nullptr, desktop, frame, frame},  {page, frame, frame, frame, frame},
        {control, page, page, frame, frame},      {popup, frame, desktop, popup, frame},
        {popupChild, popup, popup, popup, frame}, {desktop, nullptr, nullptr, nullptr, nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_TRUE(IsWindow(c.window)) << i;
        EXPECT_EQ(GetParent(c.window), c.parent) << i;
        EXPECT_EQ(GetAncestor(c.window, GA_PARENT), c.gaParent) << i;
        EXPECT_EQ(GetAncestor(c.window, GA_ROOT), c.gaRoot) << i;
        EXPECT_EQ(GetAncestor(c.window, GA_ROOTOWNER), c.gaRootOwner) << i;
    }

    // Destroying a window takes its children and the windows it owns with it.
    EXPECT_TRUE(plat::DestroyTestWindow(frame));
    for (HWND gone : {frame, page, control, popup, popupChild})
        EXPECT_FALSE(IsWindow(gone));
    EXPECT_TRUE(IsWindow(desktop));
    EXPECT_FALSE(plat::DestroyTestWindow(desktop));
    // A null parent is also a valid answer for a top-level window, so the error is cleared first
    // and then tells the two apart.
    SetLastError(0);
    EXPECT_EQ(GetParent(frame), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(plat::CreateTestWindow({frame, nullptr, nullptr, 0}), nullptr);
}

TEST_F(WindowTable, DataSlots) {
    // Wider than 32 bits, so a slot that cut the pointer would show up.
    auto instance = reinterpret_cast<HINSTANCE>(0x7ff000000000);
    HWND dialog = plat::CreateTestWindow({nullptr, nullptr, instance, DLGWINDOWEXTRA});
    HWND plain = plat::CreateTestWindow({});
    EXPECT_EQ(GetWindowLongPtrW(dialog, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(instance));

    // Each set returns the value it replaces: first 0, then 0x1234.
    EXPECT_EQ(SetWindowLongPtrW(dialog, GWLP_USERDATA, 0x1234), 0);
    EXPECT_EQ(SetWindowLongPtrW(dialog, GWLP_USERDATA, -1), 0x1234);
    EXPECT_EQ(GetWindowLongPtrW(dialog, GWLP_USERDATA), -1);
    EXPECT_EQ(SetWindowLongPtrW(dialog, DWLP_USER, 0x5678), 0);
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 0x5678);
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_MSGRESULT), 0);
    EXPECT_EQ(GetWindowLongPtrW(plain, GWLP_USERDATA), 0);

    // Slots past the window's extra bytes, and unknown indexes, are refused.
    for (int index : {DWLP_USER, DLGWINDOWEXTRA - 7, -100}) {
        SetLastError(0);
        // The window without extra bytes has no room for DWLP_USER. On the dialog, DLGWINDOWEXTRA
        // is 30, so an 8-byte slot at 23 would end at 31, one byte too far.
        EXPECT_EQ(SetWindowLongPtrW(index == DWLP_USER ? plain : dialog, index, 1), 0) << index;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << index;
    }
    plat::DestroyTestWindow(dialog);
    SetLastError(0);
    // The slot last held -1, so the 0 cannot be old data.
    EXPECT_EQ(GetWindowLongPtrW(dialog, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
