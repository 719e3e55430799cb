// The machine's fixed folders, temporary file names, the current directory and full path names,
// with the Windows size-query rule of each.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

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

// A fixed folder reached through a link is refused as every other path through one is, also
// once it has been answered before.
TEST_F(Folders, AFixedFolderThroughALinkIsRefused) {
    WCHAR buf[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, buf), 0u);
    const std::string elsewhere = Root() + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::rename(Root() + "/c/Windows", elsewhere + "/Windows");
    std::filesystem::create_directory_symlink(elsewhere + "/Windows", Root() + "/c/Windows");
    ASSERT_TRUE(std::filesystem::is_directory(Root() + "/c/Windows/Temp"));
    EXPECT_EQ(GetTempPathW(MAX_PATH, buf), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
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

// Each search starts one number past where the one before started.
UINT After(UINT n) {
    return n % 0xFFFF + 1;
}

std::string TempName(const char* prefix, UINT n, bool lower) {
    char text[32];
    snprintf(text, sizeof text, lower ? "%s%x.tmp" : "%s%X.tmp", prefix, n);
    return text;
}

// A name held in another case is taken, as the file system of Windows sees it: the search skips
// it and makes no second file beside it, in a folder searched before (whose names have changed
// since) and in one searched for the first time; a name that came and went again is free.
TEST_F(Folders, TempFileNamesSkipANameHeldInAnotherCase) {
    // The first search of each case is made in a folder holding nothing that stops it, so that
    // the second starts one number past the first's answer.
    struct Case {
        const char* firstIn;
        const char* thenIn;
    } cases[] = {{"Same", "Same"}, {"Warm", "Cold"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thenIn);
        for (const char* folder : {c.firstIn, c.thenIn})
            std::filesystem::create_directories(Root() + "/c/" + folder);
        const std::u16string firstIn = u"C:\\" + plat::FromUtf8(c.firstIn);
        const std::u16string thenIn = u"C:\\" + plat::FromUtf8(c.thenIn);
        WCHAR name[MAX_PATH];
        const UINT first = GetTempFileNameW(firstIn.c_str(), u"KVP", 0, name);
        ASSERT_NE(first, 0u);
        const std::string host = Root() + "/c/" + c.thenIn + "/";
        std::ofstream(host + TempName("kvp", After(first), true)) << "held";
        std::ofstream(host + TempName("kVp", After(After(first)), true)) << "gone";
        std::filesystem::remove(host + TempName("kVp", After(After(first)), true));
        EXPECT_EQ(GetTempFileNameW(thenIn.c_str(), u"KVP", 0, name), After(After(first)));
        EXPECT_EQ(plat::ToUtf8(name),
                  plat::ToUtf8(thenIn) + "\\" + TempName("KVP", After(After(first)), false));
        EXPECT_TRUE(
            std::filesystem::is_regular_file(host + TempName("KVP", After(After(first)), false)));
        EXPECT_FALSE(std::filesystem::exists(host + TempName("KVP", After(first), false)));
        EXPECT_EQ(ReadDriveFile(std::string(c.thenIn) + "/" + TempName("kvp", After(first), true)),
                  "held");
    }
}

// A forked process keeps track of the folder's names on its own: what it does leaves the
// parent knowing of a name held in another case that came before the fork.
TEST_F(Folders, AForkedSearchLeavesTheParentsKnowledgeOfTheFolder) {
    WCHAR temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    WCHAR name[MAX_PATH];
    const UINT first = GetTempFileNameW(temp, u"KVP", 0, name);
    ASSERT_NE(first, 0u);
    const std::string host = Root() + "/c/Windows/Temp/";
    std::ofstream(host + TempName("kvp", After(first), true)) << "held";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Both processes start their next search at the same number.
        WCHAR childName[MAX_PATH];
        _exit(GetTempFileNameW(temp, u"KVP", 0, childName) == After(After(first)) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(GetTempFileNameW(temp, u"KVP", 0, name), After(After(After(first))));
    EXPECT_FALSE(std::filesystem::exists(host + TempName("KVP", After(first), false)));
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

// A name formed from a given number and then created is checked against the folder's names in
// any case, whether a name of another case came before the first such create or between two.
TEST_F(Folders, ACreateOfAFormedNameMeetsTheNameInAnotherCase) {
    std::filesystem::create_directories(Root() + "/c/T");
    const std::string host = Root() + "/c/T/";
    struct Case {
        UINT number;
        const char* held;  // the host's file of the same name in another case, or none
    } cases[] = {{0x21, "rdr21.TMP"}, {0x22, nullptr}, {0x23, "Rdr23.tmp"}, {0x24, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        if (c.held) std::ofstream(host + c.held) << "held";
        WCHAR name[MAX_PATH];
        ASSERT_EQ(GetTempFileNameW(u"C:\\T", u"RDR", c.number, name), c.number);
        HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (c.held) {
            EXPECT_EQ(file, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
            EXPECT_EQ(ReadDriveFile(std::string("T/") + c.held), "held");
        } else {
            ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
            CloseHandle(file);
            EXPECT_TRUE(DeleteFileW(name));
        }
    }
}

// The names of the folder last searched are kept while its watch vouches for them; a create
// there still meets a name of another case where the path has since come to lead to another
// folder, whether the folder itself was moved away or a folder above it was.
TEST_F(Folders, ACreateMeetsTheNameInAnotherCaseWhereTheKeptFolderWasReplaced) {
    const std::string drive = Root() + "/c/";
    const char* movedAway[] = {"P/T", "P"};
    UINT number = 0x31;
    for (const char* moved : movedAway) {
        SCOPED_TRACE(moved);
        std::filesystem::create_directories(drive + "P/T");
        WCHAR name[MAX_PATH];
        // Two names made and deleted: the first has the folder's names kept, the second is made
        // beside them.
        for (int i = 0; i < 2; ++i, ++number) {
            ASSERT_EQ(GetTempFileNameW(u"C:\\P\\T", u"RDR", number, name), number);
            HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
            CloseHandle(file);
            ASSERT_TRUE(DeleteFileW(name));
        }
        std::filesystem::rename(drive + moved, drive + moved + "Old");
        std::filesystem::create_directories(drive + "P/T");
        const std::string held = TempName("rdr", number, true);
        std::ofstream(drive + "P/T/" + held) << "held";
        ASSERT_EQ(GetTempFileNameW(u"C:\\P\\T", u"RDR", number, name), number);
        EXPECT_EQ(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
        EXPECT_EQ(ReadDriveFile("P/T/" + held), "held");
        EXPECT_FALSE(std::filesystem::exists(drive + "P/T/" + TempName("RDR", number, false)));
        std::filesystem::remove_all(drive + "P");
        std::filesystem::remove_all(drive + "POld");
        ++number;
    }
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
        {u"x.txt", "C:\\Work\\x.txt", "x.txt"},
        {u"C:\\a\\b\\..\\c", "C:\\a\\c", "c"},
        {u"\\top.txt", "C:\\top.txt", "top.txt"},
        {u"C:\\dir\\", "C:\\dir\\", nullptr},
        {u"c:/a/./b", "C:\\a\\b", "b"},
        // Already full, but for the drive letter's case and forward slashes; then what Windows
        // still trims: trailing dots and spaces, doubled separators, a name "." and the drive's
        // root.
        {u"c:\\Windows\\System32\\x.dll", "C:\\Windows\\System32\\x.dll", "x.dll"},
        {u"c:/Windows/System32\\x.dll", "C:\\Windows\\System32\\x.dll", "x.dll"},
        {u"C:\\a.\\b \\c..", "C:\\a\\b\\c", "c"},
        {u"C:\\a\\\\b\\.\\c", "C:\\a\\b\\c", "c"},
        {u"C:\\", "C:\\", nullptr},
        {u"\\\\?\\C:\\a\\b", "C:\\a\\b", "b"},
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

// The shell's folders of the current user: S_FALSE while a folder is missing unless it is to be
// made or not verified, E_INVALIDARG for a folder this machine does not know.
TEST_F(Folders, TheShellsFoldersOfTheUserAreUnderTheProfile) {
    const std::u16string profile = u"C:\\Users\\" + plat::CurrentUser();
    WCHAR path[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_FALSE);
    EXPECT_EQ(std::u16string(path), u"");
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, path),
              S_OK);
    EXPECT_EQ(std::u16string(path), profile + u"\\Documents");
    EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, path),
              S_OK);
    EXPECT_NE(GetFileAttributesW(path) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::u16string(path), profile);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::u16string(path), u"C:\\Windows");
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x001A, nullptr, 0, path), E_INVALIDARG);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, nullptr), E_INVALIDARG);
}
