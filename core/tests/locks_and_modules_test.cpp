// Numbered locks, the driver folder and the resource module of each driver library's build,
// over modules installed into the test's machine root.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <windows.h>

#include "core/flavour.h"
#include "core/sys_locks.h"
#include "core/sys_text.h"
#include "machine_test.h"
#include "plat/library.h"
#include "plat/machine.h"

namespace {

std::string Built(const char* name) {
    return std::string(VQ_LIBRARY_DIR) + "/" + name;
}

class CoreModules : public MachineTest {
  protected:
    // Installs the library's own string table as its module at `windowsPath` and makes it the
    // module handle, as the loader's notification would.
    HMODULE InstallOwnModule(const std::u16string& windowsPath) {
        DWORD error = 0;
        EXPECT_TRUE(plat::InstallModule(Built(VQ_OWN_STRINGS), windowsPath, &error)) << error;
        HMODULE module = LoadLibraryExW(windowsPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(module, nullptr);
        Sys_SetModuleHandle(module);
        return module;
    }
    void InstallResourceModule(const std::u16string& folder) {
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(Built("vqprnres.xrs"), folder + u"vqprnres.xrs", &error));
    }
    const std::u16string driverFolder_{plat::kDriverFolder};
};

TEST_F(CoreModules, SlotsBeyondTheLibrarysTableAreIgnored) {
    EXPECT_EQ(Sys_InitLock(flavour::kLockSlotCount), 0);
    EXPECT_EQ(Sys_InitLock(-1), 0);
    Sys_EnterLock(flavour::kLockSlotCount);  // nothing happens, nothing fails
    Sys_LeaveLock(flavour::kLockSlotCount);
    Sys_EnterLock(0);  // never created: skipped
    Sys_LeaveLock(0);
    EXPECT_EQ(Sys_InitLock(0), 1);
    EXPECT_EQ(Sys_InitLock(0), 1);
    Sys_DeleteLock(flavour::kLockSlotCount);
}

TEST_F(CoreModules, ASlotExcludesOtherThreadsButNotItsOwner) {
    ASSERT_EQ(Sys_InitLock(flavour::kSlotModule), 1);
    Sys_EnterLock(flavour::kSlotModule);
    Sys_EnterLock(flavour::kSlotModule);  // nested, as slot 1 is taken inside itself
    std::atomic<bool> entered{false};
    std::thread other([&] {
        SlotLock lock(flavour::kSlotModule);
        entered = true;
    });
    Sys_LeaveLock(flavour::kSlotModule);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered);
    Sys_LeaveLock(flavour::kSlotModule);
    other.join();
    EXPECT_TRUE(entered);
}

TEST_F(CoreModules, DriverFolderIsTheModulesFolderAndNeedsRoomForAPath) {
    InstallOwnModule(driverFolder_ + u"vqlib.dll");
    WCHAR folder[MAX_PATH] = {};
    EXPECT_EQ(Sys_GetDriverFolder(folder, 519), 0);
    EXPECT_EQ(folder[0], 0);
    ASSERT_EQ(Sys_GetDriverFolder(folder, 520), 1);
    EXPECT_EQ(plat::CompareNoCase(folder, driverFolder_), 0);
}

TEST_F(CoreModules, ResourceModuleIsCountedAndFreedWithTheLastReference) {
    InstallOwnModule(driverFolder_ + u"vqlib.dll");
    InstallResourceModule(driverFolder_);
    Sys_LoadResourceModule();
    Sys_LoadResourceModule();  // a second, overlapping exported call
    HMODULE resources = Sys_GetResourceModule();
    ASSERT_NE(resources, nullptr);
    int language = 0;
    ASSERT_EQ(Sys_GetResourceLanguageNumber(&language), 1);
    EXPECT_EQ(language, 1033);

    Sys_ReleaseResourceModule();
    WCHAR text[40];
    EXPECT_GT(LoadStringW(resources, 16, text, 40), 0);  // still loaded
    Sys_ReleaseResourceModule();
    EXPECT_EQ(GetModuleHandleW(u"vqprnres.xrs"), nullptr);
    Sys_ReleaseResourceModule();  // at zero: nothing changes
    EXPECT_EQ(GetModuleHandleW(u"vqprnres.xrs"), nullptr);
}

TEST_F(CoreModules, ResourcePathLongerThanAPathIsNotLoaded) {
    // A folder of 259 characters: the module name "a" fits, vqprnres.xrs (12) would not.
    std::u16string folder = u"C:\\";
    while (folder.size() < 259) {
        std::u16string part(std::min<size_t>(100, 258 - folder.size()), u'd');
        folder += part + u"\\";
    }
    ASSERT_EQ(folder.size(), 259u);
    InstallOwnModule(folder + u"a");
    InstallResourceModule(folder);
    EXPECT_EQ(Sys_GetResourceModule(), nullptr);
    int language = 0;
    EXPECT_EQ(Sys_GetResourceLanguageNumber(&language), 0);

    // The same layout one level up loads.
    Sys_ResetProcessState();
    InstallOwnModule(driverFolder_ + u"a");
    InstallResourceModule(driverFolder_);
    EXPECT_NE(Sys_GetResourceModule(), nullptr);
}

TEST_F(CoreModules, CustomPaperNameFromTheResourceModule) {
    WCHAR name[48] = {};
    // Without a resource module the built-in word is used.
    ASSERT_EQ(Sys_FormatCustomPaperName(4, name), 1);
    EXPECT_EQ(std::u16string(name), u"Custom5");
    EXPECT_EQ(Sys_FormatCustomPaperName(0, nullptr), 0);
    Sys_ResetProcessState();
    InstallOwnModule(driverFolder_ + u"vqlib.dll");
    InstallResourceModule(driverFolder_);
    ASSERT_EQ(Sys_FormatCustomPaperName(0, name), 1);
    EXPECT_EQ(std::u16string(name), u"Custom1");
}

#if defined(VQ_FLAVOUR_PRNUI)
TEST_F(CoreModules, DllInitializeCreatesAndDeletesTheSevenSlots) {
    HMODULE module = reinterpret_cast<HMODULE>(0x1000);
    EXPECT_EQ(DllInitialize(module, DLL_PROCESS_ATTACH), TRUE);
    EXPECT_EQ(Sys_GetModuleHandle(), module);
    EXPECT_EQ(DllInitialize(module, 7), TRUE);
    EXPECT_EQ(DllInitialize(module, DLL_PROCESS_DETACH), TRUE);
}
#endif

}  // namespace
