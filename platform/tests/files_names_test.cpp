// Calls on names: attributes, delete, move, copy and folders, with the errors Windows gives and
// the checks against open handles.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <windows.h>

#include "machine_test.h"
#include "plat/machine.h"

namespace {

// Every test begins with a.txt holding "alpha", b.txt holding "bravo" and an empty folder Sub.
// They are made directly on the host under Root()/c, which the calls see as C:\, so the results
// can be checked from both sides.
class FileNames : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        std::filesystem::create_directories(Root() + "/c/Data/Sub");
        WriteDriveFile("Data/a.txt", "alpha");
        WriteDriveFile("Data/b.txt", "bravo");
    }
};

// The caller picks the share mode because that is what later deletes and moves of the same file
// are judged by.
HANDLE OpenShared(const WCHAR* name, DWORD share) {
    return CreateFileW(name, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST_F(FileNames, AttributesOfFilesFoldersAndMissingNames) {
    // Taking away the host's write bits is what should show up as the read-only attribute.
    chmod((Root() + "/c/Data/b.txt").c_str(), 0444);
    // A missing last part of a path gives "file not found", a missing folder before it "path not
    // found", and a path climbing above the drive's root "access denied". An error of 0 marks a
    // name that must succeed.
    struct Case {
        const WCHAR* name;
        DWORD attributes;
        DWORD error;
    } cases[] = {
        {u"C:\\Data\\A.TXT", FILE_ATTRIBUTE_ARCHIVE, 0},
        {u"C:\\Data\\b.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0},
        {u"C:\\data\\sub", FILE_ATTRIBUTE_DIRECTORY, 0},
        {u"C:\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        {u"C:\\Data\\none.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {u"C:\\None\\none.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {u"C:\\..\\x", INVALID_FILE_ATTRIBUTES, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        // Cleared on each round, so an error left by the previous name cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(c.name), c.attributes);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(FileNames, DeleteFileIsJudgedAgainstOpenHandles) {
    // Deleting needs every open handle to share deletion, and this one shares reading only.
    HANDLE holder = OpenShared(u"C:\\Data\\a.txt", FILE_SHARE_READ);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileW(u"C:\\Data\\a.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(holder);

    // A handle that shares deletion keeps reading the file after its name is gone.
    holder = OpenShared(u"C:\\Data\\a.txt", FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_TRUE(DeleteFileW(u"c:\\data\\A.txt"));
    EXPECT_FALSE(DriveFileExists("Data/a.txt"));
    char buf[8];
    DWORD n = 0;
    // The buffer takes 8 bytes and the file has 5, so n comes back as 5. The bytes carry no
    // terminator, hence the string built from a length.
    ASSERT_TRUE(ReadFile(holder, buf, sizeof(buf), &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "alpha");
    CloseHandle(holder);

    // The first row counts on a.txt having been deleted above.
    struct Case {
        const WCHAR* name;
        DWORD error;
    } cases[] = {
        {u"C:\\Data\\a.txt", ERROR_FILE_NOT_FOUND},
        {u"C:\\None\\a.txt", ERROR_PATH_NOT_FOUND},
        {u"C:\\Data\\Sub", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(DeleteFileW(c.name));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // On a POSIX host the folder's permissions decide whether a file may be unlinked, not the
    // file's own mode. The refusal therefore has to come from a check of the read-only attribute.
    chmod((Root() + "/c/Data/b.txt").c_str(), 0444);
    EXPECT_FALSE(DeleteFileW(u"C:\\Data\\b.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// A delete through a link anywhere on the way is refused and leaves the file and the link.
TEST_F(FileNames, DeleteFileRefusesLinksOnTheWay) {
    // One link stands in the middle of a path and the other at its end, so both places are
    // covered.
    std::filesystem::create_directory_symlink(Root() + "/c/Data", Root() + "/c/Alias");
    std::filesystem::create_symlink(Root() + "/c/Data/a.txt", Root() + "/c/Data/link.txt");
    for (const WCHAR* name : {u"C:\\Alias\\a.txt", u"C:\\Data\\link.txt"}) {
        SCOPED_TRACE(plat::ToUtf8(name));
        EXPECT_FALSE(DeleteFileW(name));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_TRUE(DriveFileExists("Data/a.txt"));
    // is_symlink looks at the link itself, while a plain existence check would follow it to a.txt.
    EXPECT_TRUE(std::filesystem::is_symlink(Root() + "/c/Data/link.txt"));
}

TEST_F(FileNames, MoveFileExReplacesOnlyWhenAsked) {
    EXPECT_FALSE(MoveFileExW(u"C:\\Data\\a.txt", u"C:\\Data\\b.txt", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadDriveFile("Data/b.txt"), "bravo");
    // The target is spelled in another case but must replace the existing b.txt, as the read below
    // shows, instead of adding a second file beside it.
    ASSERT_TRUE(MoveFileExW(u"C:\\Data\\a.txt", u"C:\\Data\\B.TXT",
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(ReadDriveFile("Data/b.txt"), "alpha");
    EXPECT_FALSE(DriveFileExists("Data/a.txt"));

    ASSERT_TRUE(MoveFileExW(u"C:\\Data\\b.txt", u"C:\\Data\\Sub\\moved.txt", 0));
    EXPECT_EQ(ReadDriveFile("Data/Sub/moved.txt"), "alpha");

    // Rows that start from moved.txt have a good source, so their error must come from the target
    // or the flags. The replace flag does not let a file take the place of a folder.
    struct Case {
        const WCHAR* from;
        const WCHAR* to;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {u"C:\\Data\\gone.txt", u"C:\\Data\\x.txt", 0, ERROR_FILE_NOT_FOUND},
        {u"C:\\None\\gone.txt", u"C:\\Data\\x.txt", 0, ERROR_PATH_NOT_FOUND},
        {u"C:\\Data\\Sub\\moved.txt", u"C:\\None\\x.txt", 0, ERROR_PATH_NOT_FOUND},
        {u"C:\\Data\\Sub\\moved.txt", nullptr, 0, ERROR_INVALID_PARAMETER},
        {u"C:\\Data\\Sub\\moved.txt", u"C:\\Data\\x.txt", 0x4, ERROR_INVALID_PARAMETER},
        {u"C:\\Data\\Sub\\moved.txt", u"C:\\Data\\Sub", MOVEFILE_REPLACE_EXISTING,
         ERROR_ACCESS_DENIED},
        {u"C:\\Data\\Sub\\moved.txt", u"C:\\..\\x.txt", 0, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(MoveFileExW(c.from, c.to, c.flags));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // None of the refused moves may have cost the source its name.
    EXPECT_TRUE(DriveFileExists("Data/Sub/moved.txt"));
}

TEST_F(FileNames, MoveFileExChangesTheCaseOfAName) {
    // Ignoring case, the target name finds the source file itself. That must not count as an
    // existing target, so the move works even without the replace flag.
    ASSERT_TRUE(MoveFileExW(u"C:\\Data\\a.txt", u"C:\\Data\\A.TXT", 0));
    EXPECT_EQ(ReadDriveFile("Data/A.TXT"), "alpha");
    EXPECT_FALSE(DriveFileExists("Data/a.txt"));
}

TEST_F(FileNames, MoveFileExRespectsOpenHandles) {
    // Moving takes the old name away, so an open source has to share deletion just as for a
    // delete.
    HANDLE source = OpenShared(u"C:\\Data\\a.txt", FILE_SHARE_READ);
    EXPECT_FALSE(MoveFileExW(u"C:\\Data\\a.txt", u"C:\\Data\\c.txt", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(source);
    // An open target blocks replacement even with share value 7, and the error is "access denied"
    // instead of a sharing violation.
    HANDLE target = OpenShared(u"C:\\Data\\b.txt", 7);
    EXPECT_FALSE(MoveFileExW(u"C:\\Data\\a.txt", u"C:\\Data\\b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(target);
    // A delete-on-close handle follows its file to the new name.
    HANDLE temp = CreateFileW(u"C:\\Data\\t.tmp", GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_TRUE(MoveFileExW(u"C:\\Data\\t.tmp", u"C:\\Data\\u.tmp", 0));
    EXPECT_TRUE(DriveFileExists("Data/u.tmp"));
    // The close carries out the deletion, and it must hit u.tmp, the name the file has by now.
    CloseHandle(temp);
    EXPECT_FALSE(DriveFileExists("Data/u.tmp"));
}

TEST_F(FileNames, CopyFileCopiesBytesAndWriteTime) {
    struct stat before;
    ASSERT_EQ(stat((Root() + "/c/Data/a.txt").c_str(), &before), 0);
    // TRUE makes the call fail if the target exists; here it does not yet.
    ASSERT_TRUE(CopyFileW(u"C:\\Data\\a.txt", u"C:\\Data\\Sub\\copy.txt", TRUE));
    EXPECT_EQ(ReadDriveFile("Data/Sub/copy.txt"), "alpha");
    struct stat after;
    ASSERT_EQ(stat((Root() + "/c/Data/Sub/copy.txt").c_str(), &after), 0);
    // Seconds and nanoseconds are both compared, because a copy stamped with the current time
    // could fall within the same second as the source.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // An existing target gives ERROR_FILE_EXISTS here, where MoveFileExW reports
    // ERROR_ALREADY_EXISTS, and its bytes stay as they were.
    EXPECT_FALSE(CopyFileW(u"C:\\Data\\b.txt", u"C:\\Data\\Sub\\copy.txt", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadDriveFile("Data/Sub/copy.txt"), "alpha");
    ASSERT_TRUE(CopyFileW(u"C:\\Data\\b.txt", u"C:\\Data\\Sub\\copy.txt", FALSE));
    EXPECT_EQ(ReadDriveFile("Data/Sub/copy.txt"), "bravo");

    struct Case {
        const WCHAR* from;
        const WCHAR* to;
        DWORD error;
    } cases[] = {
        {u"C:\\Data\\gone.txt", u"C:\\Data\\x.txt", ERROR_FILE_NOT_FOUND},
        {u"C:\\Data\\a.txt", u"C:\\None\\x.txt", ERROR_PATH_NOT_FOUND},
        {u"C:\\Data\\Sub", u"C:\\Data\\x.txt", ERROR_ACCESS_DENIED},
        {u"C:\\Data\\a.txt", u"C:\\data\\A.txt", ERROR_SHARING_VIOLATION},  // onto itself
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(CopyFileW(c.from, c.to, FALSE));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A copy onto itself that opened its target for truncation first would have emptied a.txt.
    // Likewise, a copy with a bad source must not leave an empty x.txt behind.
    EXPECT_EQ(ReadDriveFile("Data/a.txt"), "alpha");
    EXPECT_FALSE(DriveFileExists("Data/x.txt"));
}

TEST_F(FileNames, CreateAndRemoveDirectories) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data\\New", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/c/Data/New"));
    // The same type serves the removal table further down. A file holding the name blocks a new
    // folder just as an existing folder does.
    struct Case {
        const WCHAR* name;
        DWORD error;
    } creates[] = {
        {u"C:\\data\\NEW", ERROR_ALREADY_EXISTS},
        {u"C:\\Data\\a.txt", ERROR_ALREADY_EXISTS},
        {u"C:\\None\\New", ERROR_PATH_NOT_FOUND},
        {u"C:\\..\\New", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : creates) {
        EXPECT_FALSE(CreateDirectoryW(c.name, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
    }

    // The folder needs content for the first removal below to fail as not empty.
    WriteDriveFile("Data/New/f.txt", "x");
    Case removes[] = {
        {u"C:\\Data\\New", ERROR_DIR_NOT_EMPTY},
        {u"C:\\Data\\a.txt", ERROR_DIRECTORY},
        {u"C:\\Data\\Gone", ERROR_FILE_NOT_FOUND},
        {u"C:\\None\\Gone", ERROR_PATH_NOT_FOUND},
        {u"C:\\", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : removes) {
        EXPECT_FALSE(RemoveDirectoryW(c.name));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Emptied first, so that being the current directory is the only reason left for the next
    // refusal.
    std::filesystem::remove(Root() + "/c/Data/New/f.txt");
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Data\\New"));
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\Data\\New"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Stepping out to the root releases the folder, and the same removal then succeeds, with the
    // name in another case.
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\"));
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\Data\\new"));
    EXPECT_FALSE(DriveFileExists("Data/New"));
}

}  // namespace
