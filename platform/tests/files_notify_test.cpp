// Folder change notifications: which changes signal a handle, that it stays signalled until
// re-armed, that a blocked wait wakes, and the refusals of paths that are not folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "machine_test.h"
#include "plat/blocked.h"
#include "plat/machine.h"

namespace {

constexpr DWORD kEverything = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                              FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                              FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SECURITY;

// The host path helpers are public because the case tables' lambdas reach them through a reference
// to this base class, where protected members would be refused. The watch stays protected, so a
// case can only make a change, not look at the handle.
class ChangeNotifications : public MachineTest {
  public:
    std::string Host(const char* relative) const { return Root() + "/c/" + relative; }
    std::string HostRoot() const { return Root(); }

  protected:
    // The folder and its file must be there before the watch opens, or the fixture's own writes
    // would count as the first change. The watch is asked for as "watched" while the folder on
    // disk is "Watched", so each test also relies on names matching whatever their case.
    void SetUp() override {
        MachineTest::SetUp();
        std::filesystem::create_directories(Root() + "/c/Watched");
        std::filesystem::create_directories(Root() + "/c/Other");
        WriteDriveFile("Watched/a.cfg", "[LOG]\nLog=0\n");
        watch = FindFirstChangeNotificationW(u"C:\\watched", FALSE, kEverything);
        ASSERT_NE(watch, INVALID_HANDLE_VALUE);
    }
    // Runs even when SetUp stopped at its assertion, hence the check for a handle that was not
    // opened. Closing must succeed in whatever state a test left the watch, including one whose
    // folder was moved away.
    void TearDown() override {
        if (watch != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(FindCloseChangeNotification(watch));
        }
        MachineTest::TearDown();
    }
    // A timeout of 0 looks at the handle without sleeping. Every result but WAIT_OBJECT_0 reads as
    // false, a failed wait included.
    bool Signalled() const { return WaitForSingleObject(watch, 0) == WAIT_OBJECT_0; }
    HANDLE watch = INVALID_HANDLE_VALUE;
};

// The cases run in order and build on each other: "removed file" deletes what "new file" made,
// "renamed into place" leaves the Log=2 text that is read back later, and "new folder" leaves the
// Sub that the last check writes into. The first rewrite keeps the file at 12 bytes, so comparing
// sizes before and after would miss it.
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
             // Written in the other folder first, so that the rename onto a.cfg is the one thing
             // that touches the watched folder. The temporary stream closes at the end of its
             // statement, before the file moves.
             std::ofstream(t.Host("Other/n.cfg")) << "[LOG]\nLog=2\n";
             std::filesystem::rename(t.Host("Other/n.cfg"), t.Host("Watched/a.cfg"));
         }},
        {"access rights", [](const auto& t) { chmod(t.Host("Watched/a.cfg").c_str(), 0400); }},
        {"new folder", [](const auto& t) { mkdir(t.Host("Watched/Sub").c_str(), 0755); }},
    };
    // Opening the watch does not signal it, nor does what SetUp wrote before. Without this check
    // the first case could pass on an old signal.
    EXPECT_FALSE(Signalled());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*this);
        EXPECT_TRUE(Signalled());
        EXPECT_TRUE(Signalled()) << "a wait does not reset it";
        // Re-arming must clear everything the case caused. A rewrite truncates the file and then
        // writes it, and a leftover of either step would show as a signal in the next check.
        ASSERT_TRUE(FindNextChangeNotification(watch));
        EXPECT_FALSE(Signalled());
    }
    // Changes elsewhere, reading and a change inside a subfolder are not the folder's.
    std::ofstream(Host("Other/b.cfg")) << "x";
    // Serves twice: the text proves that the rename replaced a.cfg, and the read itself must leave
    // the watch quiet. The owner can still read the file after the 0400 case.
    EXPECT_EQ(ReadDriveFile("Watched/a.cfg"), "[LOG]\nLog=2\n");
    // The new file also changes Sub's own modification time, and Sub is an entry of the watched
    // folder; even so the watch must stay quiet.
    std::ofstream(Host("Watched/Sub/c.cfg")) << "x";
    EXPECT_FALSE(Signalled());
}

TEST_F(ChangeNotifications, ABlockedWaitWakesOnAChange) {
    // The change comes once the wait has looked at the watch and sleeps.
    std::thread writer([this] {
        // If no wait is seen to block, nothing is written and the main thread's wait runs into its
        // timeout, so the test fails instead of passing on a change that came too early.
        if (plat::WaitForBlockedWaits(1, 10000))
            std::ofstream(Host("Watched/a.cfg"), std::ios::app) << "Extra=1\n";
    });
    // An expectation, not an assertion: returning here would destroy a thread that has not been
    // joined, which ends the whole process.
    EXPECT_EQ(WaitForSingleObject(watch, 10000), WAIT_OBJECT_0);
    writer.join();
}

TEST_F(ChangeNotifications, AFolderMovedAwayOrAnotherMachineRootStaysSignalled) {
    std::filesystem::rename(Host("Watched"), Host("Moved"));
    EXPECT_TRUE(Signalled());
    // Re-arming reports success although the watch can no longer become quiet. A caller learns
    // that the folder is gone from the signal coming straight back, not from an error.
    ASSERT_TRUE(FindNextChangeNotification(watch));
    EXPECT_TRUE(Signalled()) << "the name now means another folder, or none";

    std::filesystem::rename(Host("Moved"), Host("Watched"));
    // The fixture's watch belongs to the moved folder, so a second one is opened, after the name
    // is back in place, so that this rename is not among its changes.
    HANDLE other = FindFirstChangeNotificationW(u"C:\\Watched", FALSE, kEverything);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    plat::SetMachineRoot(Root());  // the same folder, named through another root's generation
    // No file was touched since the handle was opened, so setting the root, even to the same path,
    // is what signalled it.
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(FindCloseChangeNotification(other));
}

// A root given relative to the working folder (a relative TMPDIR makes one) names the same
// folders as its absolute form: a watch on it waits for a change like any other, where it used to
// be signalled for good and made everything kept under it be read again at every look.
TEST_F(ChangeNotifications, AMachineRootGivenRelativeToTheWorkingFolderIsWatchedAlike) {
    // The working folder belongs to the whole process, so later tests would inherit the change.
    // The destructor puts it back on an early return from an assertion too, and the object must be
    // made before the folder is changed, since it notes the old one when constructed.
    struct WorkingFolder {
        std::filesystem::path before = std::filesystem::current_path();
        ~WorkingFolder() { std::filesystem::current_path(before); }
    } restored;
    const std::filesystem::path absolute(Root());
    // Splits the root in two: for a root of /tmp/m1 the working folder becomes /tmp and the root
    // is given as "m1".
    std::filesystem::current_path(absolute.parent_path());
    plat::SetMachineRoot(absolute.filename().string());
    HANDLE relative = FindFirstChangeNotificationW(u"C:\\Watched", FALSE, kEverything);
    ASSERT_NE(relative, INVALID_HANDLE_VALUE);
    // A quiet handle right after opening is the point here: a watch that is signalled for good
    // would pass the check after the write, but not this one.
    EXPECT_EQ(WaitForSingleObject(relative, 0), WAIT_TIMEOUT);
    std::ofstream(Host("Watched/b.cfg")) << "x";
    EXPECT_EQ(WaitForSingleObject(relative, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(FindNextChangeNotification(relative));
    EXPECT_EQ(WaitForSingleObject(relative, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(FindCloseChangeNotification(relative));
    // The machine stays where the root named it when it was given.
    std::filesystem::current_path("/");
    // The relative name was resolved when it was set. Were it looked up afresh, "m1" would now
    // mean /m1.
    EXPECT_EQ(plat::MachineRoot(), Root());
}

// Each case needs Deep\Er to exist and be reachable when it starts. The first case makes a new
// one, the second has its rights given back at the end of the loop, and the third puts the root
// back under its own name.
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
             // The path ends up as it was, naming the very same folder, yet the watch must still
             // end: a check that only compared the path before and after would see no difference.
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
        // A sibling of Er, while Deeper.txt only begins with the same letters as Deep. Both alter
        // folders on the way to the watched one, so names must be compared whole and other entries
        // ignored.
        std::filesystem::create_directories(Host("Deep/Other"));
        std::filesystem::remove(Host("Deeper.txt"));
        std::filesystem::remove(Host("Deep/Other"));
        EXPECT_EQ(WaitForSingleObject(deep, 0), WAIT_TIMEOUT);
        c.change(*this);
        EXPECT_EQ(WaitForSingleObject(deep, 0), WAIT_OBJECT_0);
        // Unlike a change inside the folder, one above it cannot be cleared by re-arming. The
        // handle must be closed and a new one opened, as the next round does.
        ASSERT_TRUE(FindNextChangeNotification(deep));
        EXPECT_EQ(WaitForSingleObject(deep, 0), WAIT_OBJECT_0) << "stays signalled";
        EXPECT_TRUE(FindCloseChangeNotification(deep));
        // Undoes the "rights taken" case; with mode 0 left on Deep, the next round could not open
        // its watch or create Deep\Other. It changes nothing that matters after the other cases.
        chmod(Host("Deep").c_str(), 0755);
    }
}

TEST_F(ChangeNotifications, OnlyExistingFoldersCanBeWatched) {
    // A missing last name gives ERROR_FILE_NOT_FOUND, a missing folder before it
    // ERROR_PATH_NOT_FOUND, and a file in a folder's place ERROR_DIRECTORY. A filter must name at
    // least one change and no unknown bit, so both 0 and 0x80000000 are refused.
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
        // Two cases in a row expect ERROR_INVALID_PARAMETER; without the reset, the second could
        // pass on the error the first left.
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
    // The refused close must leave the event open, as it is still CloseHandle's to end.
    EXPECT_FALSE(FindCloseChangeNotification(event));
    CloseHandle(event);
}

// The records of a folder handle's change reads: what happened to which name, in the layout a
// reader walks, kept between reads, and none at all where more came than there was room for.
class FolderChangeRecords : public ChangeNotifications {
  protected:
    // Listing is the right that change reads ask for, and backup semantics is what lets
    // CreateFileW open a folder. Flags of 0 give a handle whose reads block, FILE_FLAG_OVERLAPPED
    // one whose reads are queued. The caller closes it.
    HANDLE OpenFolder(DWORD flags) {
        return CreateFileW(u"C:\\Watched", FILE_LIST_DIRECTORY,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    }
    // Each record as "action name", checking the walk's offsets on the way.
    static std::vector<std::string> Records(const DWORD* buffer, DWORD bytes) {
        std::vector<std::string> out;
        const auto* at = reinterpret_cast<const BYTE*>(buffer);
        // Zero bytes means no records, so the buffer is not looked at and the list comes back
        // empty.
        for (DWORD offset = 0; bytes != 0;) {
            const auto* r = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at + offset);
            // The 12 bytes are the three DWORDs before the name. For "new.cfg" the name takes 14
            // bytes, so the record ends at 26 and the next one starts at 28, the next multiple of
            // 4.
            EXPECT_LE(offset + 12 + r->FileNameLength, bytes);
            std::string name;
            // The length counts bytes, not characters, and no terminator follows the name. Cutting
            // each character to a char is enough for the ASCII names used here.
            for (DWORD i = 0; i < r->FileNameLength / 2; ++i)
                name += static_cast<char>(r->FileName[i]);
            out.push_back(std::to_string(r->Action) + " " + name);
            if (r->NextEntryOffset == 0) break;
            EXPECT_EQ(r->NextEntryOffset % 4, 0u);
            EXPECT_GE(r->NextEntryOffset, 12 + r->FileNameLength);
            offset += r->NextEntryOffset;
        }
        return out;
    }
    // Opens without truncating and writes nothing, so a new name gives a single "1" (added) record
    // with no "3" (modified) after it.
    void Touch(const char* name) { close(open(Host(name).c_str(), O_CREAT | O_WRONLY, 0644)); }
    // For a file that already exists, giving one "3" record. The temporary stream is closed before
    // the call returns, so the byte has reached the file by then.
    void Append(const char* name) { std::ofstream(Host(name), std::ios::app) << "x"; }
};

TEST_F(FolderChangeRecords, AQueuedReadNamesEachChangeInOrder) {
    const HANDLE folder = OpenFolder(FILE_FLAG_OVERLAPPED);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    // Starts signalled on purpose, so that the later timeout can only come from the read resetting
    // it.
    const HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    OVERLAPPED request{};
    request.hEvent = event;
    DWORD buffer[256];
    ASSERT_TRUE(ReadDirectoryChangesW(folder, buffer, sizeof buffer, FALSE, kEverything, nullptr,
                                      &request, nullptr));
    DWORD bytes = 99;
    EXPECT_FALSE(GetOverlappedResult(folder, &request, &bytes, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "reset when the read was queued";
    // A read still queued ends when cancelled; the recording goes on.
    EXPECT_TRUE(CancelIoEx(folder, &request));
    EXPECT_FALSE(GetOverlappedResult(folder, &request, &bytes, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    // The first cancel already ended the read, so there is nothing left to cancel.
    EXPECT_FALSE(CancelIoEx(folder, &request));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));

    // What comes between reads is kept for the next one, which completes at once.
    Touch("Watched/new.cfg");
    Append("Watched/a.cfg");
    std::filesystem::rename(Host("Watched/new.cfg"), Host("Watched/renamed.cfg"));
    unlink(Host("Watched/renamed.cfg").c_str());
    // Only the leaving half of this move concerns the folder, so it is recorded as a removal (2),
    // not as a rename pair (4 and 5) like the move within the folder.
    std::filesystem::rename(Host("Watched/a.cfg"), Host("Other/a.cfg"));
    Append("Other/b.cfg");  // another folder's
    ASSERT_TRUE(ReadDirectoryChangesW(folder, buffer, sizeof buffer, FALSE, kEverything, nullptr,
                                      &request, nullptr));
    // Checked before the result is asked for, to show that the read itself took the kept records
    // and no later call had to finish it.
    EXPECT_TRUE(HasOverlappedIoCompleted(&request));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(GetOverlappedResult(folder, &request, &bytes, FALSE));
    EXPECT_EQ(Records(buffer, bytes),
              (std::vector<std::string>{"1 new.cfg", "3 a.cfg", "4 new.cfg", "5 renamed.cfg",
                                        "2 renamed.cfg", "2 a.cfg"}));

    // A change made before the result is asked for completes a read queued before it.
    ASSERT_TRUE(ReadDirectoryChangesW(folder, buffer, sizeof buffer, FALSE, kEverything, nullptr,
                                      &request, nullptr));
    Touch("Watched/later.cfg");
    // Does not wait, so the change must be picked up during this call at the latest.
    ASSERT_TRUE(GetOverlappedResult(folder, &request, &bytes, FALSE));
    EXPECT_EQ(Records(buffer, bytes), std::vector<std::string>{"1 later.cfg"});
    CloseHandle(event);
    CloseHandle(folder);
}

TEST_F(FolderChangeRecords, MoreThanTheRoomOrTheFolderGoingGivesNoRecords) {
    const HANDLE folder = OpenFolder(FILE_FLAG_OVERLAPPED);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    OVERLAPPED request{};
    // 64 bytes. A name such as n1.cfg takes 12 + 12 = 24, so two records fit and a third would
    // need 72; the five files below need 120.
    alignas(4) DWORD buffer[16];  // room for a few short names only
    DWORD bytes = 0;
    // The first read begins the recording with its buffer's room.
    ASSERT_TRUE(ReadDirectoryChangesW(folder, buffer, sizeof buffer, FALSE, kEverything, nullptr,
                                      &request, nullptr));
    ASSERT_TRUE(CancelIoEx(folder, &request));
    for (const char* name :
         {"Watched/n1.cfg", "Watched/n2.cfg", "Watched/n3.cfg", "Watched/n4.cfg", "Watched/n5.cfg"})
        Touch(name);
    ASSERT_TRUE(ReadDirectoryChangesW(folder, buffer, sizeof buffer, FALSE, kEverything, nullptr,
                                      &request, nullptr));
    // Too many changes are not an error: the call succeeds, and the count of 0 is the only sign. A
    // reader must take 0 as "look at the whole folder again", not as "nothing happened".
    ASSERT_TRUE(GetOverlappedResult(folder, &request, &bytes, FALSE));
    EXPECT_EQ(bytes, 0u) << "every name is to be looked at again";

    ASSERT_TRUE(ReadDirectoryChangesW(folder, buffer, sizeof buffer, FALSE, kEverything, nullptr,
                                      &request, nullptr));
    // One record of 24 bytes fits, so an overflow costs only the records up to the read that
    // reported it.
    Append("Watched/n1.cfg");
    ASSERT_TRUE(GetOverlappedResult(folder, &request, &bytes, FALSE));
    EXPECT_EQ(Records(buffer, bytes), std::vector<std::string>{"3 n1.cfg"}) << "room again";

    ASSERT_TRUE(ReadDirectoryChangesW(folder, buffer, sizeof buffer, FALSE, kEverything, nullptr,
                                      &request, nullptr));
    // The queued read ends with success and 0 bytes, just as after an overflow, so a reader finds
    // out that the folder is gone only when it looks at it again.
    std::filesystem::rename(Host("Watched"), Host("Moved"));
    ASSERT_TRUE(GetOverlappedResult(folder, &request, &bytes, FALSE));
    EXPECT_EQ(bytes, 0u) << "the folder moved away";
    CloseHandle(folder);
}

TEST_F(FolderChangeRecords, BlockedReadersWakeOnAChange) {
    // A synchronous read blocks until a change comes; the change comes once it sleeps.
    const HANDLE folder = OpenFolder(0);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    std::thread writer([this] {
        if (plat::WaitForBlockedWaits(1, 10000)) Touch("Watched/new.cfg");
    });
    DWORD buffer[64];
    DWORD bytes = 0;
    // With no OVERLAPPED the count comes back through the bytes argument, which the queued reads
    // in these tests leave null.
    ASSERT_TRUE(ReadDirectoryChangesW(folder, buffer, sizeof buffer, FALSE, kEverything, &bytes,
                                      nullptr, nullptr));
    writer.join();
    EXPECT_EQ(Records(buffer, bytes), std::vector<std::string>{"1 new.cfg"});
    CloseHandle(folder);

    // A wait on a queued read's event ends when a change completes the read.
    const HANDLE queued = OpenFolder(FILE_FLAG_OVERLAPPED);
    ASSERT_NE(queued, INVALID_HANDLE_VALUE);
    OVERLAPPED request{};
    request.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(ReadDirectoryChangesW(queued, buffer, sizeof buffer, FALSE, kEverything, nullptr,
                                      &request, nullptr));
    std::thread second([this] {
        if (plat::WaitForBlockedWaits(1, 10000)) Append("Watched/a.cfg");
    });
    EXPECT_EQ(WaitForSingleObject(request.hEvent, 10000), WAIT_OBJECT_0);
    second.join();
    // The event already told that the read is complete, so asking without waiting must succeed.
    ASSERT_TRUE(GetOverlappedResult(queued, &request, &bytes, FALSE));
    EXPECT_EQ(Records(buffer, bytes), std::vector<std::string>{"3 a.cfg"});
    CloseHandle(request.hEvent);
    CloseHandle(queued);
}

TEST_F(FolderChangeRecords, Refusals) {
    const HANDLE file = CreateFileW(u"C:\\Watched\\a.cfg", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    const HANDLE plain = OpenFolder(0);
    const HANDLE queued = OpenFolder(FILE_FLAG_OVERLAPPED);
    // Opened with the right to read attributes alone: a valid folder handle that still may not
    // list names.
    const HANDLE blind = CreateFileW(u"C:\\Watched", FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_NE(plain, INVALID_HANDLE_VALUE);
    ASSERT_NE(queued, INVALID_HANDLE_VALUE);
    ASSERT_NE(blind, INVALID_HANDLE_VALUE);
    DWORD buffer[64];
    DWORD bytes = 0;
    OVERLAPPED request{};
    // Each case has one thing wrong and the rest valid, so the error can be traced to it. A
    // refused read queues nothing, which lets the request and the buffer go out of scope.
    struct Case {
        const char* what;
        HANDLE handle;
        void* buffer;
        BOOL subtree;
        DWORD filter;
        LPOVERLAPPED request;
        DWORD error;
    } cases[] = {
        {"a file", file, buffer, FALSE, kEverything, nullptr, ERROR_INVALID_PARAMETER},
        {"no right to list", blind, buffer, FALSE, kEverything, nullptr, ERROR_ACCESS_DENIED},
        {"no filter", plain, buffer, FALSE, 0, nullptr, ERROR_INVALID_PARAMETER},
        {"unaligned buffer", plain, reinterpret_cast<BYTE*>(buffer) + 2, FALSE, kEverything,
         nullptr, ERROR_INVALID_PARAMETER},
        {"the subtree", plain, buffer, TRUE, kEverything, nullptr, ERROR_NOT_SUPPORTED},
        {"queued on a synchronous handle", plain, buffer, FALSE, kEverything, &request,
         ERROR_INVALID_PARAMETER},
        {"synchronous on a queuing handle", queued, buffer, FALSE, kEverything, nullptr,
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Four bytes less than the array, so the case that starts 2 bytes in covers bytes 2 to 254
        // of 256 and is refused for its alignment, not for running past the end.
        EXPECT_FALSE(ReadDirectoryChangesW(c.handle, c.buffer, sizeof buffer - 4, c.subtree,
                                           c.filter, &bytes, c.request, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Only a folder's change reads are queued.
    EXPECT_EQ(CreateFileW(u"C:\\Watched\\a.cfg", GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    for (HANDLE h : {file, plain, queued, blind})
        CloseHandle(h);
}

}  // namespace
