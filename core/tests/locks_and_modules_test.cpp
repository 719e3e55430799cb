// Numbered locks, the driver folder and the resource module of each driver library's build,
// over modules installed into the test's machine root.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <windows.h>

#include "build_paths.h"
#include "core/services/flavour.h"
#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"
#include "core/tests/lock_slot_checks.h"
#include "library_flavour.h"
#include "machine_test.h"
#include "plat/blocked.h"
#include "plat/library.h"
#include "plat/machine.h"

namespace {

// How long a test waits for the thread it steers to block before it fails.
constexpr int kBlockLimitMs = 10000;

std::string Built(const char* name) {
    return std::string(VQ_LIBRARY_DIR) + "/" + name;
}

// A resource source with only the given strings, for texts the shipped module lacks; every
// character is written as an escape so that any text survives the compiler's syntax.
std::string StringSource(const std::map<UINT, std::u16string>& strings) {
    std::string source;
    for (const auto& [id, text] : strings) {
        source += "STRING " + std::to_string(id) + " \"";
        for (char16_t c : text) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04X", static_cast<unsigned>(c));
            source += escape;
        }
        source += "\"\n";
    }
    return source;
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
    // Installs a resource module with only these strings under the shipped module's name,
    // compiled by the resource compiler the build uses.
    void InstallResourceStrings(const std::map<UINT, std::u16string>& strings) {
        std::string host;
        DWORD error = 0;
        ASSERT_TRUE(plat::MapPath(driverFolder_ + u"vqprnres.xrs", &host, &error)) << error;
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::string source = Root() + "/strings.rc.txt";
        std::ofstream(source, std::ios::binary | std::ios::trunc) << StringSource(strings);
        std::string command = std::string(VQ_VQRC_PATH) + " '" + source + "' '" + host + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const std::u16string driverFolder_{plat::kDriverFolder};
};

// Enters a slot that is not created: a programming error that checked builds stop at, and
// that other builds pass over as the lock service documents.
TEST_F(CoreModules, SlotsBeyondTheLibrarysTableAreIgnored) {
    // vqprnui's table has seven slots, vqrender's nine.
    for (const auto& [library, count] :
         {std::pair{&flavour::kInterface, 7}, std::pair{&flavour::kRenderer, 9}}) {
        SCOPED_TRACE(LibraryName(*library));
        const AsLibrary as(*library);
        EXPECT_EQ(Sys_InitLock(count - 1), 1);
        EXPECT_EQ(Sys_InitLock(count), 0);
        EXPECT_EQ(Sys_InitLock(-1), 0);
        Sys_EnterLock(count);  // nothing happens, nothing fails
        Sys_LeaveLock(count);
        Sys_EnterLock(-1);
        Sys_LeaveLock(-1);
        Sys_DeleteLock(count);
    }
}

TEST_F(CoreModules, ASlotUsedBeforeItIsCreatedIsAProgrammingError) {
    Sys_DeleteLock(0);
    EnterUncreated(0);
    EXPECT_EQ(Sys_InitLock(0), 1);
    EXPECT_EQ(Sys_InitLock(0), 1);
    SlotLock lock(0);
}

// Threads that all take a fresh slot's first use at once build its section once: a second
// build under a holder would let two threads in, and the shared count would lose increments.
TEST_F(CoreModules, ConcurrentFirstUsesCreateTheSlotOnce) {
    constexpr int kThreads = 4, kRounds = 200, kEntries = 10;
    const int slot = flavour::Current().slotPjlDate;
    for (int round = 0; round < kRounds; ++round) {
        Sys_DeleteLock(slot);
        std::latch start(kThreads);
        long count = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                start.arrive_and_wait();
                ASSERT_EQ(Sys_InitLock(slot), 1);
                for (int i = 0; i < kEntries; ++i) {
                    SlotLock lock(slot);
                    const long seen = count;
                    std::this_thread::yield();
                    count = seen + 1;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        ASSERT_EQ(count, kThreads * kEntries) << "round " << round;
    }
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
    EXPECT_TRUE(plat::WaitForBlockedEnters(1, kBlockLimitMs));
    Sys_LeaveLock(flavour::kSlotModule);
    // Held once more: the other is still blocked entering.
    EXPECT_TRUE(plat::WaitForBlockedEnters(1, 0));
    EXPECT_FALSE(entered);
    Sys_LeaveLock(flavour::kSlotModule);
    other.join();
    EXPECT_TRUE(entered);
}

TEST_F(CoreModules, DriverFolderIsTheModulesFolderAndNeedsRoomForAPath) {
    InstallOwnModule(driverFolder_ + u"vqlib.dll");
    WCHAR folder[MAX_PATH + 8];
    std::fill(std::begin(folder), std::end(folder), u'x');
    EXPECT_EQ(Sys_GetDriverFolder(folder, 519), 0);
    EXPECT_EQ(folder[0], u'x');  // untouched
    EXPECT_EQ(Sys_GetDriverFolder(nullptr, 520), 0);
    ASSERT_EQ(Sys_GetDriverFolder(folder, 520), 1);
    EXPECT_EQ(plat::CompareNoCase(folder, driverFolder_), 0);
    EXPECT_EQ(folder[MAX_PATH], u'x');  // nothing past the 520 bytes given

    // The folder is read once; a later module handle does not change it.
    InstallOwnModule(u"C:\\Elsewhere\\vqlib.dll");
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

TEST_F(CoreModules, OverlappingCallsOnManyThreadsShareOneCount) {
    ASSERT_EQ(Sys_InitLock(flavour::kSlotModule), 1);
    InstallOwnModule(driverFolder_ + u"vqlib.dll");
    InstallResourceModule(driverFolder_);
    std::atomic<int> missing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                Sys_LoadResourceModule();  // as an exported entry point does
                WCHAR text[40];
                if (LoadStringW(Sys_GetResourceModule(), 16, text, 40) <= 0) ++missing;
                Sys_ReleaseResourceModule();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(missing, 0);                                  // never freed while a call held it
    EXPECT_EQ(GetModuleHandleW(u"vqprnres.xrs"), nullptr);  // freed with the last release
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

TEST_F(CoreModules, CustomPaperNameDropsTheTextsTrailingDigits) {
    InstallOwnModule(driverFolder_ + u"vqlib.dll");
    InstallResourceStrings({{16, u"User 2 size 12"}});
    WCHAR name[48] = {};
    ASSERT_EQ(Sys_FormatCustomPaperName(4, name), 1);
    EXPECT_EQ(std::u16string(name), u"User 2 size 5");
    ASSERT_EQ(Sys_FormatCustomPaperName(19, name), 1);
    EXPECT_EQ(std::u16string(name), u"User 2 size 20");
}

TEST_F(CoreModules, CustomPaperNameTakesAtMost32CharactersOfTheText) {
    InstallOwnModule(driverFolder_ + u"vqlib.dll");
    std::u16string text(31, u'p');
    InstallResourceStrings({{16, text + u"77"}});
    WCHAR name[48] = {};
    ASSERT_EQ(Sys_FormatCustomPaperName(0, name), 1);
    EXPECT_EQ(std::u16string(name), text + u"1");  // "7" was the 32nd character, then dropped
}

TEST_F(CoreModules, LanguageNumberComesFromTheFlavoursString) {
    InstallOwnModule(driverFolder_ + u"vqlib.dll");
    InstallResourceStrings({{5146, u"1041"}, {17, u"12345"}});
    // vqprnui reads string 5146; vqrender string 17, of which four characters count.
    for (const auto& [library, number] :
         {std::pair{&flavour::kInterface, 1041}, std::pair{&flavour::kRenderer, 1234}}) {
        const AsLibrary as(*library);
        int language = 0;
        ASSERT_EQ(Sys_GetResourceLanguageNumber(&language), 1);
        EXPECT_EQ(language, number) << LibraryName(*library);
        EXPECT_EQ(Sys_GetResourceLanguageNumber(nullptr), 0);
    }
}

TEST_F(CoreModules, LanguageNumberMissing) {
    InstallOwnModule(driverFolder_ + u"vqlib.dll");
    InstallResourceStrings({{16, u"Custom"}});
    int language = -1;
    EXPECT_EQ(Sys_GetResourceLanguageNumber(&language), 0);
    EXPECT_EQ(language, -1);
}

TEST_F(CoreModules, FormsFolderIsTheWindowsDriveAndTheResourceText) {
    InstallOwnModule(driverFolder_ + u"vqlib.dll");
    InstallResourceStrings({{9374, u":\\Forms\\Of\\Vq\\"}});
    WCHAR* folder = Sys_GetFormsFolder();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(std::u16string(folder), u"C:\\Forms\\Of\\Vq\\");
    GlobalFree(folder);
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/c/Forms/Of/Vq"));
}

}  // namespace
