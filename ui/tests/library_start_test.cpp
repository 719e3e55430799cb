// vqprnui's start and end over the core: DllInitialize takes the interface library's record of
// values and creates its seven numbered locks at process attach, and deletes them at detach.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <windows.h>

#include "core/services/flavour.h"
#include "core/services/sys_locks.h"
#include "core/tests/lock_slot_checks.h"
#include "machine_test.h"
#include "plat/blocked.h"
#include "ui/library/dll_initialize.h"

namespace {

class LibraryStart : public MachineTest {};

// Enters a slot that is not created: a programming error that checked builds stop at, and
// that other builds pass over as the lock service documents.
TEST_F(LibraryStart, DllInitializeCreatesAndDeletesTheSevenSlots) {
    Sys_DeleteAllLocks();                 // as before the library is loaded
    flavour::Choose(flavour::kRenderer);  // whatever record the core held, the start chooses
    HMODULE module = reinterpret_cast<HMODULE>(0x1000);
    EXPECT_EQ(DllInitialize(module, DLL_PROCESS_ATTACH), TRUE);
    EXPECT_EQ(&flavour::Current(), &flavour::kInterface);
    EXPECT_EQ(Sys_GetModuleHandle(), module);
    EXPECT_EQ(DllInitialize(module, 7), TRUE);

    // Slot 6, the last one, now excludes another thread.
    Sys_EnterLock(6);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        SlotLock lock(6);
        entered = true;
    });
    EXPECT_TRUE(plat::WaitForBlockedEnters(1, 10000));
    EXPECT_FALSE(entered);
    Sys_LeaveLock(6);
    other.join();
    EXPECT_EQ(Sys_InitLock(7), 0);  // past the table

    // After detach every slot is gone, and a use of one is the programming error.
    EXPECT_EQ(DllInitialize(module, DLL_PROCESS_DETACH), TRUE);
    for (int slot = 0; slot < 7; ++slot)
        EnterUncreated(slot);
}

}  // namespace
