// File handles at the boundary: creation dispositions with their errors, share modes across
// handles, delete-on-close, pointers and sizes with their high parts, times, and bytes that
// land at the mapped host path.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <windows.h>

#include "machine_test.h"
#include "plat/machine.h"

namespace {

// Every test in this group starts with an existing C:\Data, so a test can write or open files
// there at once, and a "path not found" answer means that some other folder is missing.
class FileHandles : public MachineTest {
  protected:
    // The base set-up runs first because the folder is made below Root(). create_directories also
    // makes the drive folder "c" if it is missing, and accepts folders that already exist.
    void SetUp() override {
        MachineTest::SetUp();
        std::filesystem::create_directories(Root() + "/c/Data");
    }
};

// Calls CreateFileW without security attributes or a template file. On failure the caller gets
// INVALID_HANDLE_VALUE and must read GetLastError before the next call that could set it. On
// success the caller owns the handle and has to close it, because a handle left open would hold
// its share claims against later opens.
HANDLE Open(const WCHAR* name, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    return CreateFileW(name, access, share, nullptr, disposition, flags | FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Runs each of the five dispositions against an absent file and against one holding the five bytes
// "hello". A sizeAfter of 5 therefore means the old content survived, and 0 that the file is new
// or was emptied. In the rows where nothing exists and nothing opens, sizeAfter is not looked at.
TEST_F(FileHandles, EveryCreationDispositionWithItsError) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        uint64_t sizeAfter;
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, 0},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, 5},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 5},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, 5},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
    };
    for (const auto& c : cases) {
        // Clears what the row before left behind, so that "exists" depends on this row alone.
        // Removing a file that is not there is no error.
        std::filesystem::remove(Root() + "/c/Data/f.txt");
        if (c.exists) WriteDriveFile("Data/f.txt", "hello");
        SCOPED_TRACE(testing::Message()
                     << "disposition " << c.disposition << " exists " << c.exists);
        // Puts in a value that no row expects. A successful open has to set the last error itself,
        // to ERROR_SUCCESS or ERROR_ALREADY_EXISTS, and a call that left it untouched would fail
        // the row.
        SetLastError(12345);
        HANDLE h = Open(u"C:\\Data\\f.txt", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        // Read before CloseHandle, which could change it. For CREATE_ALWAYS and OPEN_ALWAYS on an
        // existing file the handle is valid and the error is still ERROR_ALREADY_EXISTS, which is
        // how a caller learns that the file was there before.
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        // The file must be on the disk if the open succeeded or if it was there before. CREATE_NEW
        // on an existing file is the mixed case: no handle, yet the size must still be 5. In the
        // other branch a failed open must not have created anything.
        if (c.opens || c.exists) {
            EXPECT_EQ(std::filesystem::file_size(Root() + "/c/Data/f.txt"), c.sizeAfter);
        } else {
            EXPECT_FALSE(DriveFileExists("Data/f.txt"));
        }
    }
}

// A missing folder answers ERROR_PATH_NOT_FOUND, where a missing file in an existing folder
// answers ERROR_FILE_NOT_FOUND. C:\Data\f.txt does not exist here, so the ERROR_INVALID_PARAMETER
// rows also show that arguments are judged before the file is looked up. The dispositions 0 and 6
// lie just outside the valid range of 1 to 5, and TRUNCATE_EXISTING is refused because it needs
// write access.
TEST_F(FileHandles, MissingFolderAndBadArgumentsAreRefused) {
    struct Case {
        const WCHAR* name;
        DWORD access;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {u"C:\\NoSuch\\f.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {u"C:\\NoSuch\\f.txt", GENERIC_WRITE, CREATE_NEW, ERROR_PATH_NOT_FOUND},
        {u"C:\\Data\\f.txt", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {u"C:\\Data\\f.txt", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
        {u"C:\\Data\\f.txt", GENERIC_READ, 6, ERROR_INVALID_PARAMETER},
        {nullptr, GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {u"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        // Escapes from the machine answer what the path mapping answers.
        {u"C:\\..\\..\\etc\\passwd", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {u"\\\\server\\share\\f.txt", GENERIC_READ, OPEN_EXISTING, ERROR_BAD_PATHNAME},
        {u"C:\\Data\\a|b", GENERIC_WRITE, CREATE_ALWAYS, ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        // The row with a null name gets a label of its own, since there is no string to convert.
        SCOPED_TRACE(c.name ? plat::ToUtf8(c.name) : "(null)");
        EXPECT_EQ(Open(c.name, c.access, 0, c.disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// Every spelling of a path that Windows settles to one name opens that file, including where
// the host holds another file under the spelling as written (a name with its trailing dot or
// space), and a name Windows forbids is refused however plain the rest of the path is.
TEST_F(FileHandles, EverySpellingOfAPathOpensTheFileItSettlesTo) {
    // The content tells which file was opened. The host really holds "twin." and "twin " beside
    // "twin", so an open that took the spelling literally would read "dot" or "space" instead of
    // "plain".
    WriteDriveFile("Data/f.txt", "plain");
    WriteDriveFile("Data/twin", "plain");
    WriteDriveFile("Data/twin.", "dot");
    WriteDriveFile("Data/twin ", "space");
    // The literal is split after \xa9 because a hexadecimal escape takes in every hex digit that
    // follows, and the "e" of "es" is one. Joined up, the escape would run on as \xa9e.
    std::filesystem::create_directories(Root() +
                                        "/c/Data/Donn\xc3\xa9"
                                        "es");
    WriteDriveFile(
        "Data/Donn\xc3\xa9"
        "es/\xc3\xa9.txt",
        "plain");
    // "twin. ." settles to "twin" because trailing dots and spaces are trimmed together. "none\.."
    // is taken out of the path by its text, as no folder "none" exists. "f.tx" shows that a name
    // which is only the beginning of another finds nothing. A colon is refused anywhere but after
    // the drive letter.
    struct Case {
        const WCHAR* name;
        DWORD error;  // ERROR_SUCCESS where it opens a file that reads "plain"
    } cases[] = {
        {u"C:\\Data\\f.txt", ERROR_SUCCESS},
        {u"c:/Data/f.txt", ERROR_SUCCESS},
        {u"C:\\Data/f.txt", ERROR_SUCCESS},
        {u"C:\\DATA\\F.TXT", ERROR_SUCCESS},
        {u"C:\\Data\\\\f.txt", ERROR_SUCCESS},
        {u"C:\\Data\\.\\f.txt", ERROR_SUCCESS},
        {u"C:\\Data\\none\\..\\f.txt", ERROR_SUCCESS},
        {u"\\\\?\\C:\\Data\\f.txt", ERROR_SUCCESS},
        {u"C:\\Data\\twin.", ERROR_SUCCESS},
        {u"C:\\Data\\twin ", ERROR_SUCCESS},
        {u"C:\\Data\\twin. .", ERROR_SUCCESS},
        {u"C:\\Data\\Donn\u00e9es\\\u00e9.txt", ERROR_SUCCESS},
        {u"C:\\Data\\f.tx", ERROR_FILE_NOT_FOUND},
        {u"C:\\Data\\f?.txt", ERROR_INVALID_NAME},
        {u"C:\\Data\\f\x01.txt", ERROR_INVALID_NAME},
        {u"C:\\Data:\\f.txt", ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.name));
        HANDLE h = Open(c.name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        if (c.error != ERROR_SUCCESS) {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), c.error);
            // A refused open leaves no handle to read from or to close.
            continue;
        }
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
        char bytes[16] = {};
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(h, bytes, sizeof bytes, &read, nullptr));
        // The string is built from the count that ReadFile reported, so a wrong count fails here
        // as well as wrong bytes.
        EXPECT_EQ(std::string(bytes, read), "plain");
        CloseHandle(h);
    }
}

TEST_F(FileHandles, EscapeThroughALinkIsRefused) {
    // The link is planted directly on the host, below the mapped drive, and leads out of the
    // machine's root. The expected answer is a refusal, not "file not found", so the caller learns
    // nothing about what lies behind the link.
    std::filesystem::create_directory_symlink("/etc", Root() + "/c/Data/out");
    EXPECT_EQ(Open(u"C:\\Data\\out\\hostname", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// A file read in place opens by its names as written, in one step; a link anywhere on the way
// is refused all the same, even one that stays inside the machine.
TEST_F(FileHandles, ReadsInPlaceRefuseLinksOnTheWay) {
    WriteDriveFile("Data/f.txt", "hello");
    // There are two kinds of link: Alias is a folder on the way to the file, and link.txt is the
    // last name itself. Both lead to a file inside the machine, so they are refused for being
    // links and not for where they end.
    std::filesystem::create_directory_symlink(Root() + "/c/Data", Root() + "/c/Alias");
    std::filesystem::create_symlink(Root() + "/c/Data/f.txt", Root() + "/c/Data/link.txt");
    // The last name reaches Alias in another case. A search that ignores case must apply the same
    // rule to links as a lookup of the name as written.
    for (const WCHAR* name : {u"C:\\Alias\\f.txt", u"C:\\Data\\link.txt", u"C:\\alias\\F.TXT"}) {
        SCOPED_TRACE(plat::ToUtf8(name));
        EXPECT_EQ(Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    for (const WCHAR* name : {u"C:\\Data\\f.txt", u"c:\\DATA\\F.txt"}) {
        SCOPED_TRACE(plat::ToUtf8(name));
        HANDLE h = Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        char bytes[8] = {};
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(h, bytes, sizeof bytes, &read, nullptr));
        EXPECT_EQ(std::string(bytes, read), "hello");
        // Its sharing is judged as for any other open.
        EXPECT_EQ(Open(u"C:\\Data\\f.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        // The first handle shares reading only, so the open for writing clashes with it although
        // the file was opened by the one-step way. The handle is closed straight after, or the
        // second spelling in the loop would start with an extra claim on the file.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        CloseHandle(h);
    }
    // A folder is no file to read in place.
    EXPECT_EQ(Open(u"C:\\Data", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// Opens that write a file there as written go in one step too: a link anywhere on the way is
// refused before anything is cut, a name written in another case opens the one file it names,
// and a read-only file is not opened for writing.
TEST_F(FileHandles, WritesInPlaceRefuseLinksAndFindTheFileInAnyCase) {
    WriteDriveFile("Data/f.txt", "hello");
    std::filesystem::create_directory_symlink(Root() + "/c/Data", Root() + "/c/Alias");
    std::filesystem::create_symlink(Root() + "/c/Data/f.txt", Root() + "/c/Data/link.txt");
    // CREATE_ALWAYS and TRUNCATE_EXISTING empty the file they open, while OPEN_EXISTING and
    // OPEN_ALWAYS leave its content alone. The refusal has to be the same for both sorts.
    for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING, OPEN_EXISTING, OPEN_ALWAYS}) {
        SCOPED_TRACE(testing::Message() << "disposition " << disposition);
        for (const WCHAR* name : {u"C:\\Alias\\f.txt", u"C:\\Data\\link.txt"}) {
            SCOPED_TRACE(plat::ToUtf8(name));
            EXPECT_EQ(Open(name, GENERIC_READ | GENERIC_WRITE, 0, disposition),
                      INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            // Checked after each refusal, because an open that followed the link and refused only
            // afterwards could already have emptied the target.
            EXPECT_EQ(ReadDriveFile("Data/f.txt"), "hello");
        }
    }
    HANDLE h = Open(u"c:\\DATA\\F.TXT", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A valid handle together with ERROR_ALREADY_EXISTS shows that the existing file was found
    // under the other spelling, and that no second file was made beside it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "new", 3, &written, nullptr));
    // Held without sharing, whichever spelling asks next.
    EXPECT_EQ(
        Open(u"C:\\Data\\f.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    // Three bytes were written to a file that held five. "new" rather than "newlo" shows that
    // CREATE_ALWAYS cut the old content first.
    EXPECT_EQ(ReadDriveFile("Data/f.txt"), "new");
    EXPECT_FALSE(std::filesystem::exists(Root() + "/c/DATA"));

    // Taking away the host's write permission makes the file read-only to the machine. No handle
    // is open at this point, so the error below must come from that and not from sharing.
    chmod((Root() + "/c/Data/f.txt").c_str(), 0444);
    for (DWORD disposition : {CREATE_ALWAYS, OPEN_EXISTING}) {
        EXPECT_EQ(Open(u"C:\\Data\\f.txt", GENERIC_WRITE, 0, disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    // The refused CREATE_ALWAYS must not have emptied the read-only file.
    EXPECT_EQ(ReadDriveFile("Data/f.txt"), "new");
}

TEST_F(FileHandles, ShareModesAreJudgedAcrossHandles) {
    // Sharing is judged in both directions: the second open's access must be allowed by the first
    // one's share mode, and the first one's access by the second's share mode. In the row R/SR
    // then R/0 the first half holds, but the second open shares nothing while the first is
    // reading, so it fails. In W/SR then R/SR|SW both halves hold and it opens.
    constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ,
                    SW = FILE_SHARE_WRITE;
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    } cases[] = {
        {R, 0, R, SR | SW, false},                  // an exclusive open blocks any reader
        {W, 0, W, SR | SW, false},                  // ... and any writer
        {R, SR, R, SR, true},                       // readers sharing reads
        {R, SR, W, SR, false},                      // read-share lets no writer in
        {R, SR, R, 0, false},                       // the second must let the first read
        {R | W, SR | SW, R | W, SR | SW, true},     // writers sharing everything
        {W, SR, R, SR | SW, true},                  // a writer that lets readers in
        {R, 0, FILE_READ_ATTRIBUTES, 0, true},      // no data access: no sharing check
        {FILE_READ_ATTRIBUTES, 0, R | W, 0, true},  // ... either way
    };
    WriteDriveFile("Data/Shared.txt", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare
                                        << " then " << c.secondAccess << "/" << c.secondShare);
        HANDLE first = Open(u"C:\\Data\\Shared.txt", c.firstAccess, c.firstShare, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        // The second open names the file in another case: it is the same file.
        HANDLE second = Open(u"c:\\DATA\\shared.TXT", c.secondAccess, c.secondShare, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
        if (second == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        } else {
            CloseHandle(second);
        }
        // Closed in each row, or its claim would carry over and decide the rows that follow.
        CloseHandle(first);
    }
    // Closing the blocking handle lets the next open in.
    HANDLE exclusive = Open(u"C:\\Data\\Shared.txt", R, 0, OPEN_EXISTING);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(u"C:\\Data\\Shared.txt", R, SR, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    CloseHandle(exclusive);
    HANDLE again = Open(u"C:\\Data\\Shared.txt", R, SR, OPEN_EXISTING);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

// The share check must come before the truncation. If CREATE_ALWAYS emptied the file first and
// then found the clash, the caller would get an error and the holder would have lost its data.
TEST_F(FileHandles, CreateAlwaysDoesNotTruncateAFileItCannotShare) {
    WriteDriveFile("Data/keep.txt", "keep me");
    HANDLE holder = Open(u"C:\\Data\\keep.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(u"C:\\Data\\keep.txt", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadDriveFile("Data/keep.txt"), "keep me");
    CloseHandle(holder);
}

// Follows a file through its states: marked for deletion but open to those who share deletion,
// then pending once the owner has closed, then gone with the last handle.
TEST_F(FileHandles, DeleteOnCloseRemovesTheFileWhenItsLastHandleCloses) {
    const WCHAR* name = u"C:\\Data\\scratch.tmp";
    HANDLE owner = Open(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY);
    ASSERT_NE(owner, INVALID_HANDLE_VALUE);
    // The pending delete needs every later opener to share deletion.
    EXPECT_EQ(Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // The reader shares writing because the owner holds write access, and deletion because of the
    // pending delete. With both it passes the share check.
    HANDLE reader = Open(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(owner);
    // The owner's close starts the deletion but does not finish it: the name stays on the disk
    // while the reader holds the file.
    EXPECT_TRUE(DriveFileExists("Data/scratch.tmp"));
    // A share mode of 7 is read, write and delete together (1 + 2 + 4), so sharing cannot be the
    // reason for this refusal.
    EXPECT_EQ(Open(name, GENERIC_READ, 7, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));  // delete pending
    CloseHandle(reader);
    EXPECT_FALSE(DriveFileExists("Data/scratch.tmp"));
}

// The file marked for deletion is deleted by name while its handle is open, and a new file takes
// that name. The close must therefore tell the file it opened from whatever bears the name now,
// since removing by path alone would delete the newcomer.
TEST_F(FileHandles, DeleteOnCloseSparesAFileThatTookTheNameSince) {
    HANDLE owner = Open(u"C:\\Data\\a.tmp", GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW,
                        FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(owner, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(DeleteFileW(u"C:\\Data\\a.tmp"));
    WriteDriveFile("Data/a.tmp", "newcomer");
    CloseHandle(owner);
    EXPECT_EQ(ReadDriveFile("Data/a.tmp"), "newcomer");
}

TEST_F(FileHandles, DirectoriesOpenOnlyWithBackupSemantics) {
    EXPECT_EQ(Open(u"C:\\Data", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A folder occupies its name as a file would, so CREATE_NEW reports it as existing, while
    // OPEN_EXISTING above reports access denied.
    EXPECT_EQ(Open(u"C:\\Data", GENERIC_READ, FILE_SHARE_READ, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    HANDLE dir =
        Open(u"C:\\Data", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_NE(dir, INVALID_HANDLE_VALUE);
    char byte;
    DWORD got = 1;
    // The open with FILE_FLAG_BACKUP_SEMANTICS gives a handle that answers questions about the
    // folder, such as its times, but it has no bytes to read.
    EXPECT_FALSE(ReadFile(dir, &byte, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    FILETIME write{};
    EXPECT_TRUE(GetFileTime(dir, nullptr, nullptr, &write));
    // One step of the high part is 2^32 ticks of 100 ns, about 430 seconds, so any real date since
    // 1601 gives a value other than zero.
    EXPECT_NE(write.dwHighDateTime, 0u);
    CloseHandle(dir);
}

TEST_F(FileHandles, WrittenBytesLandAtTheMappedHostPath) {
    std::filesystem::create_directories(Root() + "/c/Spool");
    // The folder was made as "Spool" and is named "SPOOL" here. The bytes must land in the
    // existing folder, not in a new one spelled the other way.
    HANDLE h = Open(u"c:\\SPOOL\\Job 1.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const char data[] = "\x1b%-12345X@PJL\r\n";
    DWORD written = 0;
    // sizeof counts the literal's closing zero byte, so one is taken off here and in the
    // comparisons below.
    ASSERT_TRUE(WriteFile(h, data, sizeof(data) - 1, &written, nullptr));
    EXPECT_EQ(written, sizeof(data) - 1);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    EXPECT_EQ(ReadDriveFile("Spool/Job 1.bin"), std::string(data, sizeof(data) - 1));
}

// The expected values follow one file pointer. Ten bytes are written, the pointer is set to 3, and
// reading four gives "3456" and leaves it at 7. Two back is 5, and one before the end is 9, where
// a read of eight finds only the last byte.
TEST_F(FileHandles, ReadsWritesAndPointerMoves) {
    HANDLE h = Open(u"C:\\Data\\p.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    char buf[8] = {};
    ASSERT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "3456");
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 5u);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_END), 9u);
    ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "9");
    ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));  // end of file: success, nothing read
    EXPECT_EQ(n, 0u);

    // The file has 10 bytes, so 11 before its end is position -1.
    EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // High parts: a position of 4 GiB + 16 and a low part that looks like failure.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
    // The high part goes in and comes out: the call reads the upper 32 bits from it and writes the
    // new position's upper half back.
    EXPECT_EQ(high, 1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Sets the size to the current pointer, so the file grows to 4 GiB + 16, which is 0x100000010:
    // 1 in the high part and 16 in the low.
    ASSERT_TRUE(SetEndOfFile(h));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 16u);
    EXPECT_EQ(sizeHigh, 1u);
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 0x100000010LL);
    // Without a high part the answer must fit 32 bits.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    high = 0;
    // With a high part given, the low -1 is read as unsigned, so this is position 4294967295. The
    // answer equals INVALID_SET_FILE_POINTER, and only the last error tells success from failure.
    // It still held ERROR_INVALID_PARAMETER from the call before, so success must clear it.
    EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_BEGIN), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(high, 0);

    LARGE_INTEGER to, now;
    to.QuadPart = 4;
    ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_BEGIN));
    // The same call now shortens the file, since the pointer stands at 4. Only "0123" remains, and
    // 5 before the new end is again position -1.
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 4u);
    to.QuadPart = -5;
    EXPECT_FALSE(SetFilePointerEx(h, to, &now, FILE_END));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    CloseHandle(h);
    EXPECT_EQ(ReadDriveFile("Data/p.bin"), "0123");
}

// Both handles share everything (7), so they can be open together, and each refusal below comes
// from the rights its own handle was opened with.
TEST_F(FileHandles, AccessRightsOfTheHandleAreEnforced) {
    WriteDriveFile("Data/r.txt", "abc");
    HANDLE reader = Open(u"C:\\Data\\r.txt", GENERIC_READ, 7, OPEN_EXISTING);
    HANDLE writer = Open(u"C:\\Data\\r.txt", GENERIC_WRITE, 7, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    char buf[4];
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(ReadFile(writer, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    FILETIME t{1, 1};
    EXPECT_FALSE(SetFileTime(reader, nullptr, nullptr, &t));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Both handles are closed before the read-only check, so that a sharing violation cannot take
    // the place of the refusal tested there.
    CloseHandle(reader);
    CloseHandle(writer);

    // A read-only file cannot be opened for writing, not even by the host's superuser.
    chmod((Root() + "/c/Data/r.txt").c_str(), 0444);
    EXPECT_EQ(Open(u"C:\\Data\\r.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileHandles, FileTimesAreHundredNanosecondsSince1601) {
    HANDLE h = Open(u"C:\\Data\\t.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 2020-01-01 00:00:00 UTC plus 1.5 s.
    const uint64_t ticks = 132223104000000000ull + 15000000ull;
    // The cast keeps the lower 32 bits, and the shift brings down the upper 32.
    FILETIME set{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &set));
    FILETIME created{}, accessed{}, written{};
    ASSERT_TRUE(GetFileTime(h, &created, &accessed, &written));
    EXPECT_EQ(written.dwLowDateTime, set.dwLowDateTime);
    EXPECT_EQ(written.dwHighDateTime, set.dwHighDateTime);
    CloseHandle(h);
    struct stat st;
    ASSERT_EQ(stat((Root() + "/c/Data/t.txt").c_str(), &st), 0);
    // The ticks make 13222310401.5 seconds since 1601. Less the 11644473600 seconds between 1601
    // and 1970, that is 1577836801.5, hence this second and the 500000000 nanoseconds below.
    EXPECT_EQ(st.st_mtim.tv_sec, 1577836801);
    EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);
}

TEST_F(FileHandles, ClosedAndForeignHandlesAreRefused) {
    HANDLE h = Open(u"C:\\Data\\c.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    // Nothing is opened between the two closes, so the value cannot have been given to another
    // file and must be refused.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The high part is widened to 64 bits before the shift, as shifting a 32-bit value by 32 is
// undefined. High 1 and low 16 give 0x100000010.
uint64_t Ticks(const FILETIME& t) {
    return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}

// Holds what the two identity queries say about one handle. Both members start as zeros, so a
// query that fails does not leave stray bytes to be compared.
struct Identity {
    BY_HANDLE_FILE_INFORMATION byHandle{};
    FILE_ID_INFO id{};
};

// Both answers of one handle, which must agree with each other.
Identity IdentityOf(HANDLE h) {
    Identity out;
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one. A failed query marks the test as failed and the function still returns.
    EXPECT_TRUE(GetFileInformationByHandle(h, &out.byHandle));
    EXPECT_TRUE(GetFileInformationByHandleEx(h, FileIdInfo, &out.id, sizeof out.id));
    return out;
}

// Compares the volume serial and split file index from one query, and the volume serial and
// 128-bit file ID from the other. If the two comparisons disagree, the test fails here, whatever
// its caller expected. The ID is an array of bytes, so it is compared with memcmp.
bool SameFile(const Identity& a, const Identity& b) {
    const bool byHandle = a.byHandle.dwVolumeSerialNumber == b.byHandle.dwVolumeSerialNumber &&
                          a.byHandle.nFileIndexHigh == b.byHandle.nFileIndexHigh &&
                          a.byHandle.nFileIndexLow == b.byHandle.nFileIndexLow;
    const bool byId = a.id.VolumeSerialNumber == b.id.VolumeSerialNumber &&
                      std::memcmp(&a.id.FileId, &b.id.FileId, sizeof a.id.FileId) == 0;
    EXPECT_EQ(byHandle, byId);
    return byId;
}

TEST_F(FileHandles, InformationByHandleNamesTheFileItWasOpenedOn) {
    WriteDriveFile("Data/a.txt", "hello");
    WriteDriveFile("Data/b.txt", "other");
    // A hard link is a second name for the same file, not a copy, so it must give the same
    // identity and bring the link count to 2.
    std::filesystem::create_hard_link(Root() + "/c/Data/a.txt", Root() + "/c/Data/a2.txt");
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE a = Open(u"C:\\Data\\a.txt", FILE_READ_ATTRIBUTES, all, OPEN_EXISTING);
    HANDLE again = Open(u"C:\\DATA\\A.TXT", GENERIC_READ, all, OPEN_EXISTING);
    HANDLE link = Open(u"C:\\Data\\a2.txt", GENERIC_READ, all, OPEN_EXISTING);
    HANDLE b = Open(u"C:\\Data\\b.txt", GENERIC_READ, all, OPEN_EXISTING);
    // Asks for no access at all, which is enough for the information queries. The flag is needed
    // because C:\Data is a folder.
    HANDLE folder = Open(u"C:\\Data", 0, all, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    for (HANDLE h : {a, again, link, b, folder})
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const Identity first = IdentityOf(a);
    EXPECT_TRUE(SameFile(first, IdentityOf(again)));
    EXPECT_TRUE(SameFile(first, IdentityOf(link)));
    EXPECT_FALSE(SameFile(first, IdentityOf(b)));
    EXPECT_FALSE(SameFile(first, IdentityOf(folder)));
    EXPECT_EQ(first.byHandle.nNumberOfLinks, 2u);
    EXPECT_EQ(first.byHandle.nFileSizeLow, 5u);
    EXPECT_EQ(first.byHandle.nFileSizeHigh, 0u);
    EXPECT_EQ(first.byHandle.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(IdentityOf(folder).byHandle.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    // Moved away and its name given to another file, the handle still tells of its own file.
    ASSERT_TRUE(MoveFileExW(u"C:\\Data\\b.txt", u"C:\\Data\\moved.txt", 0));
    // The newcomer has 10 bytes and the moved file 5 ("other"), so a handle that looked its old
    // path up again would be caught by the size as well as by the identity.
    WriteDriveFile("Data/b.txt", "a newcomer");
    HANDLE newcomer = Open(u"C:\\Data\\b.txt", GENERIC_READ, all, OPEN_EXISTING);
    ASSERT_NE(newcomer, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION moved{};
    ASSERT_TRUE(GetFileInformationByHandle(b, &moved));
    EXPECT_EQ(moved.nFileSizeLow, 5u);
    EXPECT_FALSE(SameFile(IdentityOf(b), IdentityOf(newcomer)));
    for (HANDLE h : {a, again, link, b, folder, newcomer})
        CloseHandle(h);
}

TEST_F(FileHandles, BasicInformationTellsTimesAndAttributes) {
    HANDLE h = Open(u"C:\\Data\\t.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 2020-01-01 00:00:00 UTC plus 1.5 s, set as the write time only.
    const uint64_t ticks = 132223104000000000ull + 15000000ull;
    const FILETIME set{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &set));
    FILETIME now{};
    // Taken after SetFileTime, so it is an upper bound for the moment the file was changed.
    GetSystemTimeAsFileTime(&now);
    FILE_BASIC_INFO basic{};
    ASSERT_TRUE(GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic));
    BY_HANDLE_FILE_INFORMATION byHandle{};
    ASSERT_TRUE(GetFileInformationByHandle(h, &byHandle));
    EXPECT_EQ(static_cast<uint64_t>(basic.LastWriteTime.QuadPart), ticks);
    EXPECT_EQ(Ticks(byHandle.ftLastWriteTime), ticks);
    EXPECT_EQ(static_cast<uint64_t>(basic.CreationTime.QuadPart), Ticks(byHandle.ftCreationTime));
    EXPECT_EQ(basic.FileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    // Setting the write time is itself a change of the file, which no caller can set back.
    const auto changed = static_cast<uint64_t>(basic.ChangeTime.QuadPart);
    EXPECT_GT(changed, ticks);
    // The allowance of 10000000 ticks is one second.
    EXPECT_LE(changed, Ticks(now) + 10000000);  // within the host clock's own steps
    CloseHandle(h);
    // Changing the permissions does not touch the write time, so the same ticks are expected again
    // below, now with the read-only attribute added.
    chmod((Root() + "/c/Data/t.txt").c_str(), 0444);
    h = Open(u"C:\\Data\\t.txt", FILE_READ_ATTRIBUTES, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic));
    EXPECT_EQ(basic.FileAttributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(static_cast<uint64_t>(basic.LastWriteTime.QuadPart), ticks);
    CloseHandle(h);
}

// A handle for the file's facts alone tells them and nothing of the data.
TEST_F(FileHandles, AHandleForFactsAloneTellsFactsOnly) {
    WriteDriveFile("Data/f.txt", "hello");
    // With FILE_READ_ATTRIBUTES alone, the size can be asked both ways below, while reading data
    // and setting times are refused.
    HANDLE h = Open(u"C:\\Data\\f.txt", FILE_READ_ATTRIBUTES, 0, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // It claims nothing, so an open that shares nothing still comes in beside it.
    HANDLE other = Open(u"C:\\Data\\f.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_NE(other, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(h, &info));
    EXPECT_EQ(info.nFileSizeLow, 5u);
    EXPECT_EQ(GetFileSize(h, nullptr), 5u);
    char buffer[8];
    DWORD n = 0;
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    const FILETIME set{1, 1};
    EXPECT_FALSE(SetFileTime(h, nullptr, nullptr, &set));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(other);
    CloseHandle(h);
}

TEST_F(FileHandles, InformationByHandleRefusals) {
    WriteDriveFile("Data/f.txt", "x");
    HANDLE h = Open(u"C:\\Data\\f.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A valid handle, but of a folder watch and not of a file. It must be refused with the same
    // error as a handle that does not exist.
    HANDLE watch = FindFirstChangeNotificationW(u"C:\\Data", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_NE(watch, INVALID_HANDLE_VALUE);
    // Larger than either structure, so the sizes given in the table, and not the real space,
    // decide the length checks. With the whole buffer offered, the last row can fail only for its
    // class.
    alignas(8) BYTE buffer[64] = {};
    struct Case {
        const char* what;
        HANDLE handle;
        FILE_INFO_BY_HANDLE_CLASS kind;
        DWORD size;
        DWORD error;
    } cases[] = {
        {"no handle", INVALID_HANDLE_VALUE, FileBasicInfo, sizeof(FILE_BASIC_INFO),
         ERROR_INVALID_HANDLE},
        {"a handle of no file", watch, FileBasicInfo, sizeof(FILE_BASIC_INFO),
         ERROR_INVALID_HANDLE},
        {"basic, one byte short", h, FileBasicInfo, sizeof(FILE_BASIC_INFO) - 1, ERROR_BAD_LENGTH},
        {"identity, one byte short", h, FileIdInfo, sizeof(FILE_ID_INFO) - 1, ERROR_BAD_LENGTH},
        {"a class not answered", h, static_cast<FILE_INFO_BY_HANDLE_CLASS>(1), sizeof buffer,
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared in each row, since neighbouring rows expect the same error and a value left from
        // the row before would let a call that sets none pass.
        SetLastError(0);
        EXPECT_FALSE(GetFileInformationByHandleEx(c.handle, c.kind, buffer, c.size));
        EXPECT_EQ(GetLastError(), c.error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    for (HANDLE bad : {INVALID_HANDLE_VALUE, watch}) {
        SetLastError(0);
        EXPECT_FALSE(GetFileInformationByHandle(bad, &info));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // A watch is ended by its own closing call, not by CloseHandle.
    FindCloseChangeNotification(watch);
    CloseHandle(h);
}

}  // namespace
