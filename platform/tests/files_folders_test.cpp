// The machine's fixed folders, temporary file names, the current directory and full path names,
// with the Windows size-query rule of each.
#include <filesystem>

#include <windows.h>

#include "machine_test.h"
#include "plat/machine.h"

namespace {

class Folders : public MachineTest {};

TEST_F(Folders, FixedFoldersAnswerWithTheSizeQueryRule) {
    struct Case {
        UINT (*call)(LPWSTR, UINT);
        const char* text;
        const char* host;
    } cases[] = {
        {GetWindowsDirectoryW, "C:\\Windows", "/c/Windows"},
        {GetSystemDirectoryW, "C:\\Windows\\System32", "/c/Windows/System32"},
        {[](LPWSTR b, UINT n) -> UINT { return GetTempPathW(n, b); }, "C:\\Windows\\Temp\\",
         "/c/Windows/Temp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        UINT length = static_cast<UINT>(strlen(c.text));
        EXPECT_EQ(c.call(nullptr, 0), length + 1);
        WCHAR small[8] = {u'x'};
        EXPECT_EQ(c.call(small, length < 8 ? length : 8), length + 1);
        EXPECT_EQ(small[0], u'x');
        WCHAR buf[MAX_PATH];
        EXPECT_EQ(c.call(buf, length + 1), length);
        EXPECT_EQ(plat::ToUtf8(buf), c.text);
        EXPECT_TRUE(std::filesystem::is_directory(Root() + c.host));
    }
}

TEST_F(Folders, TempFileNamesAreUniqueAndCreatedWhenTheNumberIsZero) {
    WCHAR folder[MAX_PATH];
    ASSERT_EQ(GetTempPathW(MAX_PATH, folder), 16u);
    WCHAR first[MAX_PATH], second[MAX_PATH];
    UINT a = GetTempFileNameW(folder, u"KVP", 0, first);
    UINT b = GetTempFileNameW(folder, u"KVP", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    // "C:\Windows\Temp\KVP" + 1 to 4 upper-case hexadecimal digits + ".tmp"
    auto shaped = [](const std::string& name) {
        const std::string prefix = "C:\\Windows\\Temp\\KVP", suffix = ".tmp";
        if (name.size() < prefix.size() + suffix.size() + 1 || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            return false;
        }
        std::string digits =
            name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        return digits.size() <= 4 &&
               digits.find_first_not_of("0123456789ABCDEF") == std::string::npos;
    };
    EXPECT_TRUE(shaped(plat::ToUtf8(first))) << plat::ToUtf8(first);
    EXPECT_TRUE(shaped(plat::ToUtf8(second))) << plat::ToUtf8(second);
    std::string host = plat::ToUtf8(first).substr(std::string("C:\\Windows\\Temp\\").size());
    EXPECT_TRUE(std::filesystem::is_regular_file(Root() + "/c/Windows/Temp/" + host));
    // The created file is closed: it can be opened exclusively and written at once.
    HANDLE h = CreateFileW(first, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST_F(Folders, TempFileNameWithAGivenNumberOnlyBuildsTheName) {
    std::filesystem::create_directories(Root() + "/c/T");
    WCHAR name[MAX_PATH];
    EXPECT_EQ(GetTempFileNameW(u"C:\\T", u"QTFXYZ", 0x11A2B, name), 0x1A2Bu);
    EXPECT_EQ(plat::ToUtf8(name), "C:\\T\\QTF1A2B.tmp");
    EXPECT_FALSE(std::filesystem::exists(Root() + "/c/T/QTF1A2B.tmp"));
    EXPECT_EQ(GetTempFileNameW(u"C:\\T\\", nullptr, 0xC, name), 0xCu);
    EXPECT_EQ(plat::ToUtf8(name), "C:\\T\\C.tmp");
}

TEST_F(Folders, TempFileNameFailures) {
    WCHAR name[MAX_PATH] = {u'x'};
    EXPECT_EQ(GetTempFileNameW(u"C:\\NoSuch", u"KVP", 0, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_EQ(GetTempFileNameW(u"C:\\..\\tmp", u"KVP", 0, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    std::u16string tooLong = u"C:\\" + std::u16string(MAX_PATH - 16, u'a');
    EXPECT_EQ(GetTempFileNameW(tooLong.c_str(), u"KVP", 1, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
}

TEST_F(Folders, CurrentDirectoryMustExistAndResolvesRelativeNames) {
    WCHAR buf[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 3u);
    EXPECT_EQ(plat::ToUtf8(buf), "C:\\");
    std::filesystem::create_directories(Root() + "/c/Work");
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Work"));
    EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), 8u);
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 7u);
    EXPECT_EQ(plat::ToUtf8(buf), "C:\\Work");

    HANDLE h = CreateFileW(u"rel.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(std::filesystem::exists(Root() + "/c/Work/rel.txt"));

    struct Case {
        const WCHAR* name;
        DWORD error;
    } cases[] = {
        {u"C:\\Work\\Gone", ERROR_FILE_NOT_FOUND},
        {u"C:\\Gone\\Gone", ERROR_PATH_NOT_FOUND},
        {u"C:\\Work\\rel.txt", ERROR_DIRECTORY},
        {u"C:\\..\\..", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(SetCurrentDirectoryW(c.name));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(plat::CurrentDirectory(), u"C:\\Work");
}

TEST_F(Folders, FullPathNames) {
    std::filesystem::create_directories(Root() + "/c/Work");
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Work"));
    struct Case {
        const WCHAR* name;
        const char* full;
        const char* filePart;
    } cases[] = {
        {u"x.txt", "C:\\Work\\x.txt", "x.txt"},   {u"C:\\a\\b\\..\\c", "C:\\a\\c", "c"},
        {u"\\top.txt", "C:\\top.txt", "top.txt"}, {u"C:\\dir\\", "C:\\dir\\", nullptr},
        {u"c:/a/./b", "C:\\a\\b", "b"},
    };
    for (const auto& c : cases) {
        WCHAR buf[MAX_PATH];
        LPWSTR part = buf;
        DWORD n = GetFullPathNameW(c.name, MAX_PATH, buf, &part);
        EXPECT_EQ(n, strlen(c.full));
        EXPECT_EQ(plat::ToUtf8(buf), c.full);
        if (c.filePart) {
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(plat::ToUtf8(part), c.filePart);
        } else {
            EXPECT_EQ(part, nullptr);
        }
    }
    WCHAR small[4];
    EXPECT_EQ(GetFullPathNameW(u"x.txt", 4, small, nullptr), 14u);
}

}  // namespace
