// Folder change notifications: which changes signal a handle, that it stays signalled until
// re-armed, that a blocked wait wakes, and the refusals of paths that are not folders.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <windows.h>

#include "machine_test.h"
#include "plat/blocked.h"
#include "plat/machine.h"

namespace {

constexpr DWORD kEverything = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                              FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                              FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SECURITY;

class ChangeNotifications : public MachineTest {
  public:
    std::string Host(const char* relative) const { return Root() + "/c/" + relative; }
    std::string HostRoot() const { return Root(); }

  protected:
    void SetUp() override {
        MachineTest::SetUp();
        std::filesystem::create_directories(Root() + "/c/Watched");
        std::filesystem::create_directories(Root() + "/c/Other");
        WriteDriveFile("Watched/a.cfg", "[LOG]\nLog=0\n");
        watch = FindFirstChangeNotificationW(u"C:\\watched", FALSE, kEverything);
        ASSERT_NE(watch, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        if (watch != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(FindCloseChangeNotification(watch));
        }
        MachineTest::TearDown();
    }
    bool Signalled() const { return WaitForSingleObject(watch, 0) == WAIT_OBJECT_0; }
    HANDLE watch = INVALID_HANDLE_VALUE;
};

TEST_F(ChangeNotifications, EveryKindOfChangeInTheFolderSignalsUntilRearmed) {
    struct Case {
        const char* what;
        std::function<void(const ChangeNotifications&)> change;
    } cases[] = {
        {"rewrite in place, same size",
         [](const auto& t) { std::ofstream(t.Host("Watched/a.cfg")) << "[LOG]\nLog=1\n"; }},
        {"new file", [](const auto& t) { std::ofstream(t.Host("Watched/vqdrv.cfg")) << "x"; }},
        {"removed file", [](const auto& t) { unlink(t.Host("Watched/vqdrv.cfg").c_str()); }},
        {"renamed into place",
         [](const auto& t) {
             std::ofstream(t.Host("Other/n.cfg")) << "[LOG]\nLog=2\n";
             std::filesystem::rename(t.Host("Other/n.cfg"), t.Host("Watched/a.cfg"));
         }},
        {"access rights", [](const auto& t) { chmod(t.Host("Watched/a.cfg").c_str(), 0400); }},
        {"new folder", [](const auto& t) { mkdir(t.Host("Watched/Sub").c_str(), 0755); }},
    };
    EXPECT_FALSE(Signalled());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*this);
        EXPECT_TRUE(Signalled());
        EXPECT_TRUE(Signalled()) << "a wait does not reset it";
        ASSERT_TRUE(FindNextChangeNotification(watch));
        EXPECT_FALSE(Signalled());
    }
    // Changes elsewhere, reading and a change inside a subfolder are not the folder's.
    std::ofstream(Host("Other/b.cfg")) << "x";
    EXPECT_EQ(ReadDriveFile("Watched/a.cfg"), "[LOG]\nLog=2\n");
    std::ofstream(Host("Watched/Sub/c.cfg")) << "x";
    EXPECT_FALSE(Signalled());
}

TEST_F(ChangeNotifications, ABlockedWaitWakesOnAChange) {
    // The change comes once the wait has looked at the watch and sleeps.
    std::thread writer([this] {
        if (plat::WaitForBlockedWaits(1, 10000))
            std::ofstream(Host("Watched/a.cfg"), std::ios::app) << "Extra=1\n";
    });
    EXPECT_EQ(WaitForSingleObject(watch, 10000), WAIT_OBJECT_0);
    writer.join();
}

TEST_F(ChangeNotifications, AFolderMovedAwayOrAnotherMachineRootStaysSignalled) {
    std::filesystem::rename(Host("Watched"), Host("Moved"));
    EXPECT_TRUE(Signalled());
    ASSERT_TRUE(FindNextChangeNotification(watch));
    EXPECT_TRUE(Signalled()) << "the name now means another folder, or none";

    std::filesystem::rename(Host("Moved"), Host("Watched"));
    HANDLE other = FindFirstChangeNotificationW(u"C:\\Watched", FALSE, kEverything);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    plat::SetMachineRoot(Root());  // the same folder, named through another root's generation
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(FindCloseChangeNotification(other));
}

TEST_F(ChangeNotifications, AFolderAboveThatChangesEndsTheWatch) {
    std::filesystem::create_directories(Host("Deep/Er"));
    auto watchDeep = [] {
        return FindFirstChangeNotificationW(u"C:\\Deep\\Er", FALSE, kEverything);
    };
    struct Case {
        const char* what;
        std::function<void(const ChangeNotifications&)> change;
    } cases[] = {
        {"replaced by another folder of the name",
         [](const auto& t) {
             std::filesystem::rename(t.Host("Deep"), t.Host("Old"));
             std::filesystem::create_directories(t.Host("Deep/Er"));
         }},
        {"rights taken", [](const auto& t) { chmod(t.Host("Deep").c_str(), 0); }},
        {"machine root's folder renamed",
         [](const auto& t) {
             std::filesystem::rename(t.HostRoot(), t.HostRoot() + ".moved");
             std::filesystem::rename(t.HostRoot() + ".moved", t.HostRoot());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HANDLE deep = watchDeep();
        ASSERT_NE(deep, INVALID_HANDLE_VALUE);
        // Names beside the path come and go without effect.
        std::ofstream(Host("Deeper.txt")) << "x";
        std::filesystem::create_directories(Host("Deep/Other"));
        std::filesystem::remove(Host("Deeper.txt"));
        std::filesystem::remove(Host("Deep/Other"));
        EXPECT_EQ(WaitForSingleObject(deep, 0), WAIT_TIMEOUT);
        c.change(*this);
        EXPECT_EQ(WaitForSingleObject(deep, 0), WAIT_OBJECT_0);
        ASSERT_TRUE(FindNextChangeNotification(deep));
        EXPECT_EQ(WaitForSingleObject(deep, 0), WAIT_OBJECT_0) << "stays signalled";
        EXPECT_TRUE(FindCloseChangeNotification(deep));
        chmod(Host("Deep").c_str(), 0755);
    }
}

TEST_F(ChangeNotifications, OnlyExistingFoldersCanBeWatched) {
    struct Case {
        const WCHAR* path;
        BOOL subtree;
        DWORD filter;
        DWORD error;
    } cases[] = {
        {u"C:\\Missing", FALSE, kEverything, ERROR_FILE_NOT_FOUND},
        {u"C:\\Missing\\Deeper", FALSE, kEverything, ERROR_PATH_NOT_FOUND},
        {u"C:\\Watched\\a.cfg", FALSE, kEverything, ERROR_DIRECTORY},
        {u"C:\\Watched", FALSE, 0, ERROR_INVALID_PARAMETER},
        {u"C:\\Watched", FALSE, 0x80000000u, ERROR_INVALID_PARAMETER},
        {u"C:\\Watched", TRUE, kEverything, ERROR_NOT_SUPPORTED},
        {nullptr, FALSE, kEverything, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(FindFirstChangeNotificationW(c.path, c.subtree, c.filter), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A folder reached through a link is refused as every path through one is.
    std::filesystem::create_directory_symlink(Host("Other"), Host("Linked"));
    EXPECT_EQ(FindFirstChangeNotificationW(u"C:\\Linked", FALSE, kEverything),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Other handles are not change notifications.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(FindNextChangeNotification(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindCloseChangeNotification(event));
    CloseHandle(event);
}

}  // namespace
