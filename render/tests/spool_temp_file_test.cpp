// Spool temporary files as the disk and the machine registry see them: absolute positions and
// the high-water mark, the log of live files, the orphan clean-up beside other processes' jobs
// and the disk-full box, with somebody to answer it and without.
#include "render/output/spool_temp_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "child_process.h"
#include "core/services/flavour.h"
#include "core/services/sys_locks.h"
#include "file_size_limit.h"
#include "plat/blocked.h"
#include "plat/clock.h"
#include "plat/machine.h"
#include "plat/script.h"
#include "render/output/file_primitives.h"
#include "render/output/page_store.h"
#include "render_fixture.h"

namespace {

const std::u16string kLogFolder = u"Software\\QUORATEK\\QNT Printer Driver\\TempFile\\";

// The log entry of a path: its time stamp, or nullopt when there is no key.
std::optional<std::u16string> LogEntry(const std::u16string& keyName) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kLogFolder + keyName).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    WCHAR stamp[64] = {};
    DWORD bytes = sizeof stamp;
    DWORD type = 0;
    RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(stamp), &bytes);
    RegCloseKey(key);
    return type == REG_SZ ? std::u16string(stamp) : std::u16string(u"(not a text)");
}

std::u16string Slashed(std::u16string path) {
    for (auto& c : path)
        if (c == u'\\') c = u'/';
    return path;
}

bool Exists(const WCHAR* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// The test program is linked with the page store's two transaction calls wrapped, so that a
// test can act as another writer between a transacted create and its commit: `g_beforeCommit`
// runs once, before the next commit, with the path of the last key created in a transaction.
std::u16string g_lastTransactedKey;
std::function<void(const std::u16string& key)> g_beforeCommit;

}  // namespace

extern "C" {
LONG WINAPI __real_RegCreateKeyTransactedW(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM,
                                           struct _SECURITY_ATTRIBUTES*, PHKEY, LPDWORD, HANDLE,
                                           PVOID);
BOOL WINAPI __real_CommitTransaction(HANDLE);

LONG WINAPI __wrap_RegCreateKeyTransactedW(HKEY key, LPCWSTR subKey, DWORD reserved,
                                           LPWSTR keyClass, DWORD options, REGSAM access,
                                           struct _SECURITY_ATTRIBUTES* security, PHKEY result,
                                           LPDWORD disposition, HANDLE transaction,
                                           PVOID extended) {
    g_lastTransactedKey = subKey ? subKey : u"";
    return __real_RegCreateKeyTransactedW(key, subKey, reserved, keyClass, options, access,
                                          security, result, disposition, transaction, extended);
}

BOOL WINAPI __wrap_CommitTransaction(HANDLE transaction) {
    if (auto before = std::exchange(g_beforeCommit, nullptr)) before(g_lastTransactedKey);
    return __real_CommitTransaction(transaction);
}
}  // extern "C"

namespace {

class TempFileTest : public PrinterTest {
  protected:
    void SetUp() override {
        PrinterTest::SetUp();
        ASSERT_EQ(Out_TempLogSetBase(kTempLogDefaultBase), 0);
        SYSTEMTIME start{2024, 3, 0, 5, 14, 7, 9, 0};
        plat::UseVirtualClock(start);
        ASSERT_EQ(Out_TempFileInit(&file_, 0, nullptr), 0);
    }
    void TearDown() override {
        g_beforeCommit = nullptr;
        Out_TempFileDelete(&file_);
        PrinterTest::TearDown();
    }
    SpoolTempFile file_{};
};

TEST_F(TempFileTest, PositionsAreAbsoluteAndTheSizeIsTheHighestWritten) {
    ASSERT_EQ(Out_TempFileCreate(&file_), 0);
    std::vector<BYTE> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i);
    EXPECT_EQ(Out_TempFileWrite(&file_, bytes.data(), 100), 100);
    EXPECT_EQ(Out_TempFileSeek(&file_, 40), 40);
    const BYTE over[10] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(Out_TempFileWrite(&file_, over, 10), 10);
    EXPECT_EQ(Out_TempFileSize(&file_), 100);
    EXPECT_EQ(file_.position, 50u);

    BYTE read[20];
    EXPECT_EQ(Out_TempFileSeek(&file_, 90), 90);
    EXPECT_EQ(Out_TempFileRead(&file_, read, 20), -1);  // would end past the size
    EXPECT_EQ(Out_TempFileRead(&file_, read, 10), 10);
    EXPECT_EQ(read[0], 90);
    EXPECT_EQ(Out_TempFileSeek(&file_, 45), 45);
    EXPECT_EQ(Out_TempFileRead(&file_, read, 10), 10);
    EXPECT_EQ(read[4], 0xEE);
    EXPECT_EQ(read[5], 50);
    EXPECT_EQ(Out_TempFileRead(&file_, read, 0), 0);
    EXPECT_EQ(Out_TempFileSeek(&file_, 101), -1);
    EXPECT_EQ(Out_TempFileSeek(&file_, 100), 100);
    EXPECT_EQ(Out_TempFileSeekEnd(&file_), 100);
    EXPECT_EQ(Out_TempFileWrite(&file_, nullptr, 0), 0);
}

// Offsets and sizes are kept as signed 32-bit numbers: a write that would take the file past
// them fails and leaves the file as it was; the arrays of stored pages stop at 65,535 entries.
TEST_F(TempFileTest, NothingPassesItsFieldWidth) {
    ASSERT_EQ(Out_TempFileCreate(&file_), 0);
    // Far into a sparse file, as a job of two gigabytes would have got.
    constexpr DWORD kNearTheEnd = 0x7FFFFFF0;
    ASSERT_EQ(Rdr_SeekFile(file_.file, static_cast<LONG>(kNearTheEnd)), LONG{kNearTheEnd});
    file_.position = file_.size = kNearTheEnd;
    const std::vector<BYTE> bytes(16, 0xAB);
    EXPECT_EQ(Out_TempFileWrite(&file_, bytes.data(), 16), -1);
    EXPECT_EQ(file_.position, kNearTheEnd);
    EXPECT_EQ(Out_TempFileSize(&file_), LONG{kNearTheEnd});
    EXPECT_EQ(Out_TempFileWrite(&file_, bytes.data(), 15), 15);
    EXPECT_EQ(Out_TempFileSize(&file_), 0x7FFFFFFF);
    EXPECT_EQ(Out_TempFileWrite(&file_, bytes.data(), 1), -1);

    GrowArray array{};
    ASSERT_EQ(Out_ArrayInit(&array), 0);
    ASSERT_EQ(Out_ArrayAlloc(&array, sizeof(PageOffsetEntry), 0xFFF0), 0);
    const PageOffsetEntry last{1, 2, 3};
    ASSERT_EQ(Out_ArrayPut(&array, 0xFFEF, &last), 0);
    EXPECT_EQ(Out_ArrayGrow(&array), -1);
    EXPECT_EQ(Out_ArrayCapacity(&array), 0xFFF0);
    PageOffsetEntry kept{};
    ASSERT_EQ(Out_ArrayGet(&array, 0xFFEF, &kept), 0);
    EXPECT_EQ(kept.end, 2u);
    EXPECT_EQ(Out_ArrayPut(&array, 0xFFF0, &last), -1);
    Out_ArrayFree(&array);
}

TEST_F(TempFileTest, ALiveFileIsLoggedUntilItIsDeleted) {
    ASSERT_EQ(Out_TempFileCreate(&file_), 0);
    std::u16string path = file_.path;
    EXPECT_EQ(path.rfind(u"C:\\Windows\\Temp\\KVP", 0), 0u);
    EXPECT_EQ(Out_TempFileIsOpen(&file_), 1);
    EXPECT_EQ(LogEntry(Slashed(path)), u"[2024,03/05,14:07:09]");

    // A new file replaces the object's previous one, which goes with its log entry.
    ASSERT_EQ(Out_TempFileCreate(&file_), 0);
    EXPECT_FALSE(Exists(path.c_str()));
    EXPECT_EQ(LogEntry(Slashed(path)), std::nullopt);
    std::u16string second = file_.path;
    EXPECT_NE(second, path);

    EXPECT_EQ(Out_TempFileDelete(&file_), 0);
    EXPECT_FALSE(Exists(second.c_str()));
    EXPECT_EQ(LogEntry(Slashed(second)), std::nullopt);
    EXPECT_EQ(Out_TempFileIsOpen(&file_), -1);
    EXPECT_EQ(file_.path[0], 0);
    BYTE byte = 0;
    EXPECT_EQ(Out_TempFileWrite(&file_, &byte, 1), -1);
    EXPECT_EQ(Out_TempFileSeekEnd(&file_), -1);
    EXPECT_EQ(Out_TempFileDelete(&file_), 0);  // nothing left to delete
}

// Another job makes the entry of the name this one was told was new, before this one's commit:
// the registry refuses the commit, the other job's entry stays as it wrote it, and the file is
// made under the next name. An entry added without asking whether it is new is written over.
TEST_F(TempFileTest, ANameAnotherJobLogsBeforeTheCommitIsPassedOver) {
    constexpr DWORD kOtherWriter = 0x4242;
    std::u16string raced;
    g_beforeCommit = [&](const std::u16string& key) {
        raced = key;
        HKEY entry = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &entry, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(entry, u"WriterProcess", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&kOtherWriter), sizeof kOtherWriter),
                  ERROR_SUCCESS);
        RegCloseKey(entry);
    };
    ASSERT_EQ(Out_TempFileCreate(&file_), 0);
    ASSERT_EQ(raced.rfind(kLogFolder, 0), 0u) << plat::ToUtf8(raced);
    const std::u16string racedName = raced.substr(kLogFolder.size());
    EXPECT_NE(racedName, Slashed(file_.path));
    EXPECT_EQ(LogEntry(Slashed(file_.path)), u"[2024,03/05,14:07:09]");

    HKEY entry = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, raced.c_str(), 0, KEY_READ, &entry), ERROR_SUCCESS);
    DWORD writer = 0, bytes = sizeof writer;
    EXPECT_EQ(RegQueryValueExW(entry, u"WriterProcess", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(&writer), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(writer, kOtherWriter);
    EXPECT_EQ(RegQueryValueExW(entry, nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(entry);
    std::u16string racedPath = racedName;
    for (auto& c : racedPath)
        if (c == u'/') c = u'\\';
    EXPECT_FALSE(Exists(racedPath.c_str()));

    // A log entry added for a name of no choice (the fallback name) takes the entry over.
    g_beforeCommit = [](const std::u16string& key) {
        HKEY entry = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &entry, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(entry);
    };
    EXPECT_EQ(Out_TempLogAdd(u"D:\\Temp\\KVP12.tmp"), 0);
    EXPECT_EQ(LogEntry(u"D:/Temp/KVP12.tmp"), u"[2024,03/05,14:07:09]");
}

TEST_F(TempFileTest, LogKeysNameThePathWithSlashesUnderTheBase) {
    EXPECT_EQ(Out_TempLogAdd(u"D:\\Temp\\KVP12.tmp"), 0);
    EXPECT_EQ(LogEntry(u"D:/Temp/KVP12.tmp"), u"[2024,03/05,14:07:09]");
    // Beside the stamp, the entry names this process as the file's writer.
    HKEY entry = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kLogFolder + u"D:/Temp/KVP12.tmp").c_str(), 0,
                            KEY_READ, &entry),
              ERROR_SUCCESS);
    DWORD writer = 0, bytes = sizeof writer;
    EXPECT_EQ(RegQueryValueExW(entry, u"WriterProcess", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(&writer), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(writer, GetCurrentProcessId());
    FILETIME created{};
    bytes = sizeof created;
    EXPECT_EQ(RegQueryValueExW(entry, u"WriterCreated", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(&created), &bytes),
              ERROR_SUCCESS);
    EXPECT_NE(created.dwLowDateTime | created.dwHighDateTime, 0u);
    RegCloseKey(entry);
    EXPECT_EQ(Out_TempLogRemove(u"D:\\Temp\\KVP12.tmp"), 0);
    EXPECT_EQ(LogEntry(u"D:/Temp/KVP12.tmp"), std::nullopt);
    EXPECT_EQ(Out_TempLogRemove(u"D:\\Temp\\KVP12.tmp"), -1);

    // The model's key path replaces the base; one too long for it is refused, not cut.
    ASSERT_EQ(Out_TempLogSetBase(u"Software\\VQ\\P 5000_X-1\\"), 0);
    EXPECT_EQ(Out_TempLogAdd(u"C:\\Windows\\Temp\\KVP1.tmp"), 0);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"Software\\VQ\\P 5000_X-1\\TempFile\\C:/Windows/Temp/KVP1.tmp", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // A key path without its closing backslash still names the model's own key.
    ASSERT_EQ(Out_TempLogSetBase(u"Software\\VQ\\Model"), 0);
    EXPECT_EQ(Out_TempLogAdd(u"C:\\Windows\\Temp\\KVP2.tmp"), 0);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"Software\\VQ\\Model\\TempFile\\C:/Windows/Temp/KVP2.tmp", 0, KEY_READ,
                            &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Out_TempLogRemove(u"C:\\Windows\\Temp\\KVP2.tmp"), 0);
    ASSERT_EQ(Out_TempLogSetBase(u"Software\\VQ\\P 5000_X-1\\"), 0);
    std::u16string tooLong(kTempLogBaseChars + 1, u'k');
    EXPECT_EQ(Out_TempLogSetBase(tooLong.c_str()), -1);
    EXPECT_EQ(Out_TempLogSetBase(nullptr), -1);
    EXPECT_EQ(Out_TempLogRemove(u"C:\\Windows\\Temp\\KVP1.tmp"), 0);
}

TEST_F(TempFileTest, OrphanCleanUpDeletesOnlyLoggedTemporaryFiles) {
    EXPECT_EQ(Out_TempLogCleanOrphans(), -1);  // no log yet

    const std::u16string gone = u"C:\\Windows\\Temp\\KVP1.tmp";
    const std::u16string left = u"C:\\Windows\\Temp\\KVP2.tmp";
    const std::u16string held = u"C:\\Windows\\Temp\\KVP3.tmp";
    const std::u16string foreign = u"C:\\Users\\report.doc";
    std::filesystem::create_directories(Root() + "/c/Windows/Temp");
    std::filesystem::create_directories(Root() + "/c/Users");
    WriteDriveFile("Windows/Temp/KVP2.tmp", "left behind");
    WriteDriveFile("Windows/Temp/KVP3.tmp", "in use");
    WriteDriveFile("Users/report.doc", "keep me");
    for (const auto& path : {gone, left, held, foreign})
        ASSERT_EQ(Out_TempLogAdd(path.c_str()), 0);
    HANDLE inUse = CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);

    EXPECT_EQ(Out_TempLogCleanOrphans(), 0);
    EXPECT_EQ(LogEntry(Slashed(gone)), std::nullopt);
    EXPECT_EQ(LogEntry(Slashed(left)), std::nullopt);
    EXPECT_FALSE(Exists(left.c_str()));
    // A file held without sharing is still being written: it stays, and so does its entry, for
    // a later clean-up once it is let go.
    EXPECT_TRUE(LogEntry(Slashed(held)).has_value());
    EXPECT_TRUE(Exists(held.c_str()));
    // The log is shared by the machine: a name that is not one of ours is never deleted.
    EXPECT_TRUE(LogEntry(Slashed(foreign)).has_value());
    EXPECT_EQ(ReadDriveFile("Users/report.doc"), "keep me");
    CloseHandle(inUse);
    EXPECT_EQ(Out_TempLogCleanOrphans(), 0);
    EXPECT_EQ(LogEntry(Slashed(held)), std::nullopt);
    EXPECT_FALSE(Exists(held.c_str()));
}

TEST_F(TempFileTest, OrphansAreCleanedWhenAskedAtInit) {
    std::filesystem::create_directories(Root() + "/c/Windows/Temp");
    WriteDriveFile("Windows/Temp/KVP7.tmp", "crashed job");
    ASSERT_EQ(Out_TempLogAdd(u"C:\\Windows\\Temp\\KVP7.tmp"), 0);
    SpoolTempFile other{};
    EXPECT_EQ(Out_TempFileInit(&other, 0, nullptr), 0);
    EXPECT_TRUE(DriveFileExists("Windows/Temp/KVP7.tmp"));
    EXPECT_EQ(Out_TempFileInit(&other, 1, nullptr), 0);
    EXPECT_FALSE(DriveFileExists("Windows/Temp/KVP7.tmp"));
    EXPECT_EQ(Out_TempFileInit(nullptr, 0, nullptr), -1);
}

TEST_F(TempFileTest, CancelInTheDiskFullBoxMakesTheFileUnusableButDeletable) {
    SetActiveWindow(plat::CreateTestWindow({}));
    ASSERT_EQ(Out_TempFileCreate(&file_), 0);
    std::u16string path = file_.path;
    std::vector<BYTE> bytes(5000, 0x42);
    plat::SetMessageBoxAnswers({IDCANCEL});
    {
        FileSizeLimit full(3000);
        EXPECT_EQ(Out_TempFileWrite(&file_, bytes.data(), 5000), -1);
    }
    auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Error");
    EXPECT_EQ(boxes[0].text,
              u"Unable to write to print file. \nCheck that you have sufficient disk space on C "
              u"drive. \n\nClick \"OK\" to try again or \n\"Cancel\" to stop printing.");
    EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);

    // What reached the disk still counts for the size, but the file is done with.
    EXPECT_EQ(file_.size, 3000u);
    BYTE byte = 0;
    EXPECT_EQ(Out_TempFileWrite(&file_, &byte, 1), -1);
    EXPECT_EQ(Out_TempFileRead(&file_, &byte, 1), -1);
    EXPECT_EQ(Out_TempFileSeek(&file_, 0), -1);
    EXPECT_EQ(Out_TempFileIsOpen(&file_), -1);
    EXPECT_EQ(Out_TempFileDelete(&file_), 0);
    EXPECT_FALSE(Exists(path.c_str()));
    EXPECT_EQ(LogEntry(Slashed(path)), std::nullopt);
}

TEST_F(TempFileTest, OkInTheDiskFullBoxRetriesFromThePositionReached) {
    SetActiveWindow(plat::CreateTestWindow({}));
    ASSERT_EQ(Out_TempFileCreate(&file_), 0);
    std::vector<BYTE> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 13);
    plat::SetMessageBoxAnswers({IDOK, IDCANCEL});
    {
        FileSizeLimit full(3000);
        EXPECT_EQ(Out_TempFileWrite(&file_, bytes.data(), 5000), -1);
    }
    EXPECT_EQ(plat::MessageBoxCalls().size(), 2u);
    // The retry wrote on from byte 3000, never again over what was there.
    std::string relative = plat::ToUtf8(Slashed(std::u16string(file_.path).substr(3)));
    std::string disk = ReadDriveFile(relative);
    ASSERT_EQ(disk.size(), 3000u);
    EXPECT_TRUE(std::equal(disk.begin(), disk.end(), bytes.begin(),
                           [](char a, BYTE b) { return static_cast<BYTE>(a) == b; }));
}

// With no window active on the rendering thread nobody can answer the box: none is shown, the
// write is tried a few times and then given up as Cancel would give it up.
TEST_F(TempFileTest, WithNobodyToAnswerAFullDiskFailsTheWriteAfterAFewTries) {
    ASSERT_EQ(GetActiveWindow(), nullptr);
    ASSERT_EQ(Out_TempFileCreate(&file_), 0);
    std::u16string path = file_.path;
    std::vector<BYTE> bytes(5000, 0x42);
    // Should a box be shown after all, these answers end the retries instead of the test.
    plat::SetMessageBoxAnswers({IDOK, IDOK, IDCANCEL});
    {
        FileSizeLimit full(3000);
        EXPECT_EQ(Out_TempFileWrite(&file_, bytes.data(), 5000), -1);
    }
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    EXPECT_EQ(file_.size, 3000u);
    BYTE byte = 0;
    EXPECT_EQ(Out_TempFileWrite(&file_, &byte, 1), -1);
    EXPECT_EQ(Out_TempFileIsOpen(&file_), -1);
    EXPECT_EQ(Out_TempFileDelete(&file_), 0);
    EXPECT_FALSE(Exists(path.c_str()));
}

TEST_F(TempFileTest, TheDiskFullBoxNamesTheDriveOfThePath) {
    struct Case {
        const WCHAR* path;
        const char16_t* drive;
    } cases[] = {{u"d:\\spool\\KVP1.tmp", u"on D drive"},
                 {u"\\\\server\\KVP1.tmp", u"on   drive"},
                 {u"", u"on   drive"}};
    for (const Case& c : cases) {
        plat::ClearMessageBoxCalls();
        SpoolTempFile file{};
        Out_TempFileInit(&file, 0, nullptr);
        lstrcpynW(file.path, c.path, MAX_PATH);
        plat::SetMessageBoxAnswers({IDCANCEL});
        EXPECT_EQ(Out_AskDiskFull(&file), IDCANCEL);
        ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
        EXPECT_NE(plat::MessageBoxCalls()[0].text.find(c.drive), std::u16string::npos)
            << plat::ToUtf8(c.path);
    }
    EXPECT_EQ(Out_AskDiskFull(nullptr), IDCANCEL);
}

// The second process's part: a job with its temporary file logged and written, kept open (mode
// "open") or closed as between the close and the delete of Out_TempFileDelete (mode "closed")
// until the parent releases it; then its bytes must still be there and its file its own to
// delete.
TEST(TempFileChild, Job) {
    const std::string mode = TestChildMode();
    if (mode.empty()) GTEST_SKIP() << "runs as a second process";
    plat::SetMachineRoot(TestChildRoot());
    Sys_InitAllLocks();
    SpoolTempFile file{};
    ASSERT_EQ(Out_TempFileInit(&file, 0, nullptr), 0);
    ASSERT_EQ(Out_TempFileCreate(&file), 0);
    const BYTE page[] = "a stored page";
    ASSERT_EQ(Out_TempFileWrite(&file, page, sizeof page), static_cast<LONG>(sizeof page));
    if (mode == "closed") {
        CloseHandle(file.file);
        file.file = INVALID_HANDLE_VALUE;
    }
    TellParent(plat::ToUtf8(file.path));
    WaitForParent();
    if (mode == "open") {
        BYTE back[sizeof page] = {};
        ASSERT_EQ(Out_TempFileSeek(&file, 0), 0);
        ASSERT_EQ(Out_TempFileRead(&file, back, sizeof back), static_cast<LONG>(sizeof back));
        EXPECT_EQ(std::memcmp(back, page, sizeof page), 0);
    }
    EXPECT_EQ(Out_TempFileDelete(&file), 0);
}

// Another job's temporary file is its own while that job's process runs, held open or not: the
// clean-up at a job's start leaves the file and its entry alone.
TEST_F(TempFileTest, TheCleanUpLeavesARunningJobsFileAlone) {
    for (const char* mode : {"open", "closed"}) {
        SCOPED_TRACE(mode);
        ChildProcess job("TempFileChild.Job", Root(), mode);
        ASSERT_TRUE(job.Started());
        const std::u16string path = plat::FromUtf8(job.ReadLine());
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(Out_TempLogCleanOrphans(), 0);
        EXPECT_TRUE(Exists(path.c_str()));
        EXPECT_TRUE(LogEntry(Slashed(path)).has_value());
        EXPECT_TRUE(job.Passed());  // it read its page back and deleted its own file
        EXPECT_FALSE(Exists(path.c_str()));
        EXPECT_EQ(LogEntry(Slashed(path)), std::nullopt);
    }
}

// An entry that names no writer is judged by the file alone: held without sharing by a job of
// another process, it stays.
TEST_F(TempFileTest, AFileAnotherProcessHoldsStaysWhateverItsEntrySays) {
    ChildProcess job("TempFileChild.Job", Root(), "open");
    ASSERT_TRUE(job.Started());
    const std::u16string path = plat::FromUtf8(job.ReadLine());
    ASSERT_FALSE(path.empty());
    HKEY entry = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kLogFolder + Slashed(path)).c_str(), 0,
                            KEY_ALL_ACCESS, &entry),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(entry, u"WriterProcess"), ERROR_SUCCESS);
    RegCloseKey(entry);
    EXPECT_EQ(Out_TempLogCleanOrphans(), 0);
    EXPECT_TRUE(Exists(path.c_str()));
    EXPECT_TRUE(LogEntry(Slashed(path)).has_value());
    EXPECT_TRUE(job.Passed());
}

// The temporary folder never holds a file of ours that the log does not name, at whatever step
// a job is killed: while the log is held by another thread, a job making its file has not made
// it yet. Once the log is free the file is made and named.
TEST_F(TempFileTest, NoFileExistsBeforeItsLogEntry) {
    struct Job {
        SpoolTempFile* file;
        int result;
    } job{&file_, -1};
    auto ourFiles = [] {
        std::vector<std::u16string> found;
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(u"C:\\Windows\\Temp\\KVP*.tmp", &data);
        if (find == INVALID_HANDLE_VALUE) return found;
        do {
            found.push_back(std::u16string(u"C:\\Windows\\Temp\\") + data.cFileName);
        } while (FindNextFileW(find, &data));
        FindClose(find);
        return found;
    };
    HANDLE thread = nullptr;
    {
        SlotLock log(flavour::kSlotTempFileLog);
        thread = CreateThread(
            nullptr, 0,
            [](void* param) -> DWORD {
                auto* j = static_cast<Job*>(param);
                j->result = Out_TempFileCreate(j->file);
                return 0;
            },
            &job, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        ASSERT_TRUE(plat::WaitForBlockedEnters(1, 10000));
        for (const std::u16string& path : ourFiles())
            EXPECT_TRUE(LogEntry(Slashed(path)).has_value()) << plat::ToUtf8(path);
    }
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    ASSERT_EQ(job.result, 0);
    EXPECT_EQ(ourFiles(), std::vector<std::u16string>{file_.path});
    EXPECT_TRUE(LogEntry(Slashed(file_.path)).has_value());
}

// With no folder that takes a file, not even the fallback name's, the file is not made and no
// entry of the names tried stays in the log.
TEST_F(TempFileTest, WhereNoFolderTakesAFileNothingIsLeftLogged) {
    std::filesystem::remove_all(Root() + "/c");
    std::ofstream(Root() + "/c") << "not a drive";
    EXPECT_EQ(Out_TempFileCreate(&file_), -1);
    EXPECT_EQ(file_.path[0], 0);
    EXPECT_EQ(Out_TempFileIsOpen(&file_), -1);
    HKEY folder = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLogFolder.c_str(), 0, KEY_READ, &folder) ==
        ERROR_SUCCESS) {
        WCHAR name[MAX_PATH + 1];
        DWORD chars = MAX_PATH + 1;
        EXPECT_EQ(RegEnumKeyExW(folder, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
                  ERROR_NO_MORE_ITEMS)
            << plat::ToUtf8(name);
        RegCloseKey(folder);
    }
}

// A job killed in the middle leaves its file behind; the next clean-up deletes it.
TEST_F(TempFileTest, AKilledJobsFileGoesAtTheNextCleanUp) {
    ChildProcess job("TempFileChild.Job", Root(), "open");
    ASSERT_TRUE(job.Started());
    const std::u16string path = plat::FromUtf8(job.ReadLine());
    ASSERT_FALSE(path.empty());
    job.Kill();
    EXPECT_TRUE(Exists(path.c_str()));
    EXPECT_EQ(Out_TempLogCleanOrphans(), 0);
    EXPECT_FALSE(Exists(path.c_str()));
    EXPECT_EQ(LogEntry(Slashed(path)), std::nullopt);
}

}  // namespace
