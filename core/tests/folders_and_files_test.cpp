// Folders the core creates on the machine and the file tests it makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <windows.h>

#include "build_paths.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_text.h"
#include "machine_test.h"
#include "plat/clock.h"
#include "plat/facts.h"
#include "plat/library.h"
#include "plat/machine.h"

namespace {

// Runs the folder and file tests on the simulated machine, where drive C: is the directory c below
// Root(). That lets a test check on the host's file system what the core created through Windows
// paths.
class CoreFolders : public MachineTest {};

TEST_F(CoreFolders, FormsFolderIsCreatedAlongItsPath) {
    // The working directory is noted before and after, because creating the folders one by one
    // must not leave the process in another directory.
    WCHAR before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    WCHAR* folder = Sys_GetFormsFolder();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(std::u16string(folder), u"C:\\QUORATEK\\form\\");
    // The block holds the text and its terminator and nothing more: 17 characters and a zero make
    // 36 bytes. The caller owns it and releases it with GlobalFree.
    EXPECT_EQ(Sys_GetGlobalSize(folder), (plat::WideLength(folder) + 1) * sizeof(WCHAR));
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/c/QUORATEK/form"));
    WCHAR after[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, after);
    EXPECT_EQ(std::u16string(before), std::u16string(after));
    GlobalFree(folder);
    // An address that is not a global block has size 0, the same answer as for null.
    int local = 0;
    EXPECT_EQ(Sys_GetGlobalSize(&local), 0u);
    EXPECT_EQ(Sys_GetGlobalSize(nullptr), 0u);
}

TEST_F(CoreFolders, DebugLogFolder) {
    WCHAR folder[MAX_PATH] = {};
    ASSERT_EQ(Sys_CreateDebugLogFolder(folder), 1);
    EXPECT_EQ(std::u16string(folder), u"C:\\DEBUG_LOG\\WIN2000");
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/c/DEBUG_LOG/WIN2000"));
    EXPECT_EQ(Sys_CreateDebugLogFolder(folder), 1);  // existing folders are no error
}

TEST_F(CoreFolders, FileSizeAndAge) {
    FILETIME start{};
    GetSystemTimeAsFileTime(&start);
    // The clock is pinned to the present, so the ages below depend on AdvanceClock and not on how
    // fast the test runs.
    plat::UseVirtualClock(start);
    HANDLE file = CreateFileW(u"C:\\age.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "12345", 5, &written, nullptr);
    CloseHandle(file);
    EXPECT_EQ(Sys_GetFileSize(u"C:\\age.txt"), 5u);
    EXPECT_EQ(Sys_GetFileSize(u"C:\\missing.txt"), 0u);

    EXPECT_FALSE(Sys_IsFileOlderThan(u"C:\\age.txt", 60));
    EXPECT_FALSE(Sys_IsFileOlderThan(u"C:\\age.txt", 0));  // written now, not earlier
    // 61 seconds is just past the 60 second limit and far below the 3600 second one, so the two
    // checks fall on opposite sides.
    plat::AdvanceClock(61 * 1000);
    EXPECT_TRUE(Sys_IsFileOlderThan(u"C:\\age.txt", 60));
    EXPECT_FALSE(Sys_IsFileOlderThan(u"C:\\age.txt", 3600));
    // A missing file is not older than any age, even with a limit of 0.
    EXPECT_FALSE(Sys_IsFileOlderThan(u"C:\\missing.txt", 0));
}

TEST_F(CoreFolders, ProtectedModeNeedsTheBrowserLibrary) {
    EXPECT_FALSE(Sys_IsProtectedModeProcess());  // no ieframe.dll on this machine
    DWORD error = 0;
    ASSERT_TRUE(
        plat::InstallModule(VQ_IEFRAME_STUB, u"C:\\Windows\\System32\\ieframe.dll", &error));
    EXPECT_TRUE(Sys_IsProtectedModeProcess());
    plat::OsVersionFacts xp;
    xp.major = 5;
    xp.minor = 1;
    plat::SetOsVersion(xp);
    plat::ResetAll();  // forget the cached version test
    // The version is set again after the reset so that the next call judges 5.1 afresh.
    plat::SetOsVersion(xp);
    EXPECT_FALSE(Sys_IsProtectedModeProcess());
}

}  // namespace
