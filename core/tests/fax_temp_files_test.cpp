// The direct-fax temporary-file lists in the user's hive: recording, numbering, the purge's
// week on the layer's virtual clock with windows of the window table, the refusal to touch
// files outside the temporary folder, registration through the sample model's key paths, and
// the send-list block.
#include "core/storage/fax_temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ddm/doc_prop_split.h"
#include "ddm/shared/driver_data_path.h"
#include "plat/clock.h"
#include "plat/le_bytes.h"
#include "plat/script.h"
#include "store_fixture.h"

namespace {

// Relative to HKEY_CURRENT_USER. Tests that don't build key paths from the model keep their
// records here.
constexpr const WCHAR* kList = u"Software\\VQ\\Test\\TempFile";
// The ull suffix keeps the arithmetic in 64 bits, so a 30-day step of 2,592,000,000 ms, more than
// a signed 32-bit value holds, stays exact.
constexpr ULONGLONG kDayMs = 24ull * 60 * 60 * 1000;

// The tests plant records with PutEntry, bypassing Fax_AddTempFileRecord, so that they can hold
// dead windows, foreign instances or missing files. Entries then reads the raw registry values
// back, so the results do not depend on the code under test.
class FaxTempFilesTest : public StoreTest {
  protected:
    // The base fixture is set up first because the folders are created below its Root(). The clock
    // must be virtual before any file is stamped, since file ages are measured against it.
    void SetUp() override {
        StoreTest::SetUp();
        for (const char* folder : {"/c/Windows/Temp/sub", "/c/Users"})
            std::filesystem::create_directories(Root() + folder);
        // The third field is the weekday, so the 2 after it is the day of the month and the 9 is
        // the hour.
        SYSTEMTIME start{2026, 3, 0, 2, 9, 0, 0, 0};
        plat::UseVirtualClock(start);
    }

    // A file written "now" on the layer's clock.
    static void MakeFile(const std::u16string& path) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A fatal failure here leaves only this helper; the calling test carries on.
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        // The last-write time is set by hand so that it follows the virtual clock that the tests
        // advance. The two null arguments leave the creation and access times as they are.
        EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &now));
        // The handle was opened with share mode 0, so it has to be closed before anything else can
        // open the file.
        CloseHandle(h);
    }
    static bool FileExists(const std::u16string& path) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // The list's entries by value name.
    static std::map<std::u16string, DFaxInfo> Entries(const WCHAR* path = kList) {
        // A missing key and a key without values both come back as an empty map.
        std::map<std::u16string, DFaxInfo> out;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
        WCHAR name[300];
        for (DWORD i = 0;; ++i) {
            // RegEnumValueW overwrites both sizes with the actual lengths, so they are set again
            // for each value.
            DWORD length = 300, size = sizeof(DFaxInfo);
            DFaxInfo info{};
            // Any failure ends the loop, not just the end of the values: a value larger than
            // DFaxInfo would stop the listing there. A shorter one, such as the four bytes of
            // "Other", is accepted and leaves the rest of info zero.
            if (RegEnumValueW(key, i, name, &length, nullptr, nullptr,
                              reinterpret_cast<BYTE*>(&info), &size) != ERROR_SUCCESS)
                break;
            out[name] = info;
        }
        RegCloseKey(key);
        return out;
    }
    static void PutEntry(const std::u16string& name, const std::u16string& file, HWND window,
                         HINSTANCE instance) {
        PutEntry(kList, name, file, window, instance);
    }
    static void PutEntry(const std::u16string& list, const std::u16string& name,
                         const std::u16string& file, HWND window, HINSTANCE instance) {
        DFaxInfo info{};
        // The limit includes the terminator, so at most 263 characters of the path are kept.
        lstrcpynW(info.fileName, file.c_str(), 264);
        // Handles are stored as plain integers, which is why the checks cast a window or instance
        // to uintptr_t before comparing.
        info.window = reinterpret_cast<uintptr_t>(window);
        info.instance = reinterpret_cast<uintptr_t>(instance);
        std::vector<BYTE> bytes(sizeof info);
        std::memcpy(bytes.data(), &info, sizeof info);
        SetUserValue(list, name.c_str(), REG_BINARY, bytes);
    }

    // Never used as a loaded module, only compared. It has to differ from the 0x123 that the purge
    // test uses for a foreign program.
    const HINSTANCE instance_ = reinterpret_cast<HINSTANCE>(0x7A0000);
};

// The prefix must match exactly, including case and the underscore, but no digits need to follow
// it. A null name is answered with 0.
TEST_F(FaxTempFilesTest, ListValueNames) {
    const struct {
        const WCHAR* name;
        int belongs;
    } cases[] = {{u"DFaxInfo_1", 1}, {u"DFaxInfo_", 1},   {u"dfaxinfo_1", 0},
                 {u"DFaxInfo", 0},   {u"XDFaxInfo_1", 0}, {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Fax_IsTempFileValueName(c.name), c.belongs) << (c.name ? "name" : "null");
}

TEST_F(FaxTempFilesTest, RecordingTwiceKeepsOneAndNumbersFillTheFirstGap) {
    const HWND window = plat::CreateTestWindow({nullptr, nullptr, instance_, 0});
    const std::u16string file = u"C:\\Windows\\Temp\\fax1.tmp";
    Fax_AddTempFileRecord(kList, file.c_str(), window, instance_);
    // The same path in another case, with the same window and instance, counts as the same record,
    // and the spelling recorded first is kept.
    Fax_AddTempFileRecord(kList, u"c:\\windows\\temp\\FAX1.TMP", window, instance_);
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(std::u16string(Entries()[u"DFaxInfo_1"].fileName), file);
    EXPECT_EQ(Entries()[u"DFaxInfo_1"].window, reinterpret_cast<uintptr_t>(window));

    // Entries 1 and 3 present, and a value of someone else's: the next one is 2.
    PutEntry(u"DFaxInfo_3", u"C:\\Windows\\Temp\\fax3.tmp", window, instance_);
    SetUserValue(kList, u"Other", REG_SZ, {'x', 0, 0, 0});
    Fax_AddTempFileRecord(kList, u"C:\\Windows\\Temp\\fax2.tmp", window, instance_);
    const auto entries = Entries();
    ASSERT_EQ(entries.count(u"DFaxInfo_2"), 1u);
    EXPECT_EQ(std::u16string(entries.at(u"DFaxInfo_2").fileName), u"C:\\Windows\\Temp\\fax2.tmp");
    EXPECT_EQ(entries.count(u"Other"), 1u);
    // DFaxInfo_1 to DFaxInfo_3 and the foreign value "Other".
    EXPECT_EQ(entries.size(), 4u);

    // The same file from another window is another record.
    Fax_AddTempFileRecord(kList, file.c_str(), nullptr, instance_);
    // Numbers 1 to 3 are taken, so the first gap is now 4.
    EXPECT_EQ(Entries().count(u"DFaxInfo_4"), 1u);
}

TEST_F(FaxTempFilesTest, PurgeKeepsAWeekAfterTheOwnerIsGone) {
    const HWND open = plat::CreateTestWindow({nullptr, nullptr, instance_, 0});
    const HWND closed = plat::CreateTestWindow({nullptr, nullptr, instance_, 0});
    // The handle value stays usable as data after this, but it no longer names a window, which
    // makes its records ownerless.
    ASSERT_TRUE(plat::DestroyTestWindow(closed));
    const std::u16string owned = u"C:\\Windows\\Temp\\owned.tmp";
    const std::u16string orphan = u"C:\\Windows\\Temp\\orphan.tmp";
    const std::u16string reused = u"C:\\Windows\\Temp\\reused.tmp";
    MakeFile(owned);
    MakeFile(orphan);
    MakeFile(reused);
    PutEntry(u"DFaxInfo_1", owned, open, instance_);
    PutEntry(u"DFaxInfo_2", orphan, closed, instance_);
    // The window handle now belongs to another program.
    PutEntry(u"DFaxInfo_3", reused, open, reinterpret_cast<HINSTANCE>(0x123));
    PutEntry(u"DFaxInfo_4", u"C:\\Windows\\Temp\\gone.tmp", open, instance_);

    Fax_PurgeTempFiles(kList);  // the file that is gone goes, whatever its window
    EXPECT_EQ(Entries().size(), 3u);
    EXPECT_EQ(Entries().count(u"DFaxInfo_4"), 0u);

    // Six days are less than the week, so the ownerless records and their files both stay.
    plat::AdvanceClock(6 * kDayMs);
    Fax_PurgeTempFiles(kList);
    EXPECT_EQ(Entries().size(), 3u);
    EXPECT_TRUE(FileExists(orphan));

    // 6 + 2 = 8 days since the files were written, which is past the week. Only the record whose
    // window is open and whose instance matches survives.
    plat::AdvanceClock(2 * kDayMs);
    Fax_PurgeTempFiles(kList);
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::u16string(entries.begin()->second.fileName), owned);
    EXPECT_TRUE(FileExists(owned));
    EXPECT_FALSE(FileExists(orphan));
    EXPECT_FALSE(FileExists(reused));
}

// A file outside the temporary folder is never opened or deleted: its record stays while its
// owner lives, and goes alone once the owner is gone.
TEST_F(FaxTempFilesTest, PurgeNeverTouchesFilesOutsideTheTemporaryFolder) {
    WriteDriveFile("Users/keep.txt", "mine");
    WriteDriveFile("Windows/Temp/sub/nested.tmp", "x");
    // Two of the paths start inside the temporary folder but climb out of it. In the fourth, three
    // steps up from sub pass Temp and Windows to the drive's root, then go down to Users/keep.txt.
    // The nested file shows that a subfolder of the temporary folder counts as outside too.
    const std::u16string paths[] = {
        u"C:\\Users\\keep.txt",
        u"C:\\Windows\\Temp\\..\\..\\Users\\keep.txt",
        u"C:\\Windows\\Temp\\sub\\nested.tmp",
        u"C:\\Windows\\Temp\\sub/../../../Users/keep.txt",
        u"C:\\Users\\missing.txt",
    };
    const HWND open = plat::CreateTestWindow({nullptr, nullptr, instance_, 0});
    const HWND closed = plat::CreateTestWindow({nullptr, nullptr, instance_, 0});
    ASSERT_TRUE(plat::DestroyTestWindow(closed));
    std::vector<std::u16string> owned, orphaned;
    // Each path gets two records, so odd numbers belong to the open window and even ones to the
    // closed window.
    unsigned long n = 1;
    for (const auto& path : paths) {
        for (const HWND window : {open, closed}) {
            const std::u16string name = u"DFaxInfo_" + plat::FromUtf8(std::to_string(n++));
            PutEntry(name, path, window, instance_);
            (window == open ? owned : orphaned).push_back(name);
        }
    }
    plat::AdvanceClock(30 * kDayMs);
    Fax_PurgeTempFiles(kList);
    const auto entries = Entries();
    // This includes the record of missing.txt: outside the folder, a missing file does not cost a
    // record its place while the owner lives, unlike gone.tmp in the test above.
    for (const auto& name : owned)
        EXPECT_EQ(entries.count(name), 1u) << plat::ToUtf8(name);
    for (const auto& name : orphaned)
        EXPECT_EQ(entries.count(name), 0u) << plat::ToUtf8(name);
    EXPECT_EQ(ReadDriveFile("Users/keep.txt"), "mine");
    EXPECT_TRUE(DriveFileExists("Windows/Temp/sub/nested.tmp"));

    // The owner's window closes: the records go, the files stay.
    ASSERT_TRUE(plat::DestroyTestWindow(open));
    // The clock has not moved since the last purge; for files outside the folder, losing the owner
    // is enough.
    Fax_PurgeTempFiles(kList);
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(ReadDriveFile("Users/keep.txt"), "mine");
    EXPECT_TRUE(DriveFileExists("Windows/Temp/sub/nested.tmp"));
}

// The document sheets' property files lie in the user's driver data folder: the purge ages and
// deletes those as it does the temporary folder's, and no other file that merely names the
// folder on its way somewhere else.
TEST_F(FaxTempFilesTest, PurgeDeletesTheSheetsFilesInTheDriverDataFolder) {
    const std::u16string folder = Dpf_DriverDataFolder() + u"\\";
    // Dropping the first three characters removes the drive prefix "C:\", and the rest becomes a
    // path below the test drive's c folder.
    std::string onDrive = plat::ToUtf8(folder.substr(3));
    std::replace(onDrive.begin(), onDrive.end(), '\\', '/');
    std::filesystem::create_directories(Root() + "/c/" + onDrive);
    WriteDriveFile("Users/keep.txt", "mine");
    const std::u16string owned = folder + u"owned.dpf";
    const std::u16string orphan = folder + u"orphan.dpf";
    // The text begins with the driver data folder, so a bare prefix comparison would accept it.
    // Five steps up reach C:\Users\keep.txt when the folder lies five levels below C:\Users.
    const std::u16string escape = folder + u"..\\..\\..\\..\\..\\keep.txt";
    MakeFile(owned);
    MakeFile(orphan);
    const HWND open = plat::CreateTestWindow({nullptr, nullptr, instance_, 0});
    const HWND closed = plat::CreateTestWindow({nullptr, nullptr, instance_, 0});
    ASSERT_TRUE(plat::DestroyTestWindow(closed));
    PutEntry(u"DFaxInfo_1", owned, open, instance_);
    PutEntry(u"DFaxInfo_2", orphan, closed, instance_);
    PutEntry(u"DFaxInfo_3", folder + u"gone.dpf", open, instance_);
    PutEntry(u"DFaxInfo_4", escape, closed, instance_);

    Fax_PurgeTempFiles(kList);  // a file that is gone loses its record at once
    EXPECT_EQ(Entries().count(u"DFaxInfo_3"), 0u);
    // The owner is gone, but the file is new, so the record waits out the week.
    EXPECT_EQ(Entries().count(u"DFaxInfo_2"), 1u);

    plat::AdvanceClock(8 * kDayMs);
    Fax_PurgeTempFiles(kList);
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::u16string(entries.begin()->second.fileName), owned);
    EXPECT_TRUE(FileExists(owned));
    EXPECT_FALSE(FileExists(orphan));
    EXPECT_EQ(ReadDriveFile("Users/keep.txt"), "mine");
}

TEST_F(FaxTempFilesTest, RegisteringRecordsTheTopLevelWindowInListB) {
    WCHAR a[MAX_PATH], b[MAX_PATH];
    ASSERT_EQ(Fax_BuildTempFileKeyPath(model_, 0, kFaxListASuffix, a, MAX_PATH), 1);
    ASSERT_EQ(Fax_BuildTempFileKeyPath(model_, 1, kFaxListBSuffix, b, MAX_PATH), 1);
    // The slash in the model's name P 5000/X-1 becomes an underscore in the key path.
    EXPECT_EQ(std::u16string(a), u"Software\\VQ\\P 5000_X-1\\DirectFax\\TempFile");
    EXPECT_EQ(std::u16string(b), u"Software\\VQ\\Users\\TempFile");
    // Ten characters are too few for the path. The later steps still read list B through b, so a
    // refused call must leave the buffer's earlier contents alone.
    EXPECT_EQ(Fax_BuildTempFileKeyPath(model_, 1, kFaxListBSuffix, b, 10), 0);
    EXPECT_EQ(Fax_BuildTempFileKeyPath(nullptr, 1, kFaxListBSuffix, b, MAX_PATH), 0);

    // A stale record in list A goes at the registration.
    const std::u16string old = u"C:\\Windows\\Temp\\old.tmp";
    MakeFile(old);
    // With no window and no instance the record has no owner, so only the file's age protects it.
    PutEntry(a, u"DFaxInfo_1", old, nullptr, nullptr);
    plat::AdvanceClock(8 * kDayMs);

    const HWND top = plat::CreateTestWindow({nullptr, nullptr, instance_, 0});
    // The page has top as its parent and no instance of its own, so the values checked below can
    // only come from the top-level window.
    const HWND page = plat::CreateTestWindow({top, nullptr, nullptr, 0});
    // The file is never created. Its record is still there afterwards, so list B is not purged
    // once the record has been added.
    Fax_RegisterTempFile(model_, page, u"C:\\Windows\\Temp\\new.tmp");
    EXPECT_TRUE(Entries(a).empty());
    EXPECT_FALSE(FileExists(old));
    const auto entries = Entries(b);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->second.window, reinterpret_cast<uintptr_t>(top));
    EXPECT_EQ(entries.begin()->second.instance, reinterpret_cast<uintptr_t>(instance_));

    // Cleaning below roots of the caller's own.
    Fax_CleanTempFileLists(nullptr, u"Software\\VQ\\P 5000_X-1", u"Software\\VQ\\Users");
    // The owner window is still open here, so only the missing file can have removed the record.
    EXPECT_EQ(Entries(b).size(), 0u) << "its file does not exist";
}

TEST_F(FaxTempFilesTest, SendListBlockHoldsTheDestinationsLastFirst) {
    // Every byte of an entry holds its mark, so the first byte of each copied entry shows which
    // one it is.
    std::vector<std::vector<BYTE>> entries;
    for (BYTE mark : {1, 2, 3, 4})
        entries.emplace_back(kFaxEntrySize, mark);
    ListNode nodes[4];
    for (int i = 0; i < 4; ++i) {
        nodes[i].data = entries[i].data();
        nodes[i].next = i + 1 < 4 ? &nodes[i + 1] : nullptr;
    }
    SheetFaxList list{};
    // Both limits count the terminator. The 41 characters of the short head take 82 bytes, which
    // is why the long head is read at 18 + 82 = 100 below.
    lstrcpynW(list.shortHead, u"To", 41);
    lstrcpynW(list.longHead, u"Quarterly figures", 671);
    list.entries = nodes;

    // Filling with 0xEE keeps bytes that were never written from passing as zeros.
    std::vector<BYTE> block(kFaxHeadSize + 3 * kFaxEntrySize, 0xEE);
    // The list has four entries but three are asked for, so the fourth is left out.
    ASSERT_EQ(Fax_BuildSendListBlock(3, &list, block.data()), 1);
    // Seven characters and the terminator, two bytes each, make 16 bytes; the 16-bit count follows
    // them.
    EXPECT_EQ(std::memcmp(block.data(), u"DFAX001", 16), 0);
    EXPECT_EQ(le::Load16(block.data() + 16), 3);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(block.data() + 18)), u"To");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(block.data() + 100)),
              u"Quarterly figures");
    // The slots hold marks 3, 2 and 1, the reverse of the list's order.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(block[kFaxHeadSize + i * kFaxEntrySize], 3 - i) << i;

    nodes[1].next = nullptr;  // a list of two
    // A list shorter than the count asked for is refused.
    EXPECT_EQ(Fax_BuildSendListBlock(3, &list, block.data()), 0);
    std::vector<BYTE> head(kFaxHeadSize);
    // With a count of 0 the block is the head alone, so a buffer of just that size is enough.
    EXPECT_EQ(Fax_BuildSendListBlock(0, &list, head.data()), 1);
    EXPECT_EQ(le::Load16(head.data() + 16), 0);
}

}  // namespace
