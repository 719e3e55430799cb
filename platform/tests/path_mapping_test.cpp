// Windows paths map into the machine root: case-insensitive lookup, no way out of the root.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <windows.h>

#include "machine_test.h"
#include "plat/machine.h"

namespace {

class PathMapping : public MachineTest {};

std::string Map(std::u16string_view path, DWORD* error = nullptr) {
    std::string host;
    DWORD err = 0;
    bool ok = plat::MapPath(path, &host, &err);
    if (error) *error = err;
    return ok ? host : std::string();
}

TEST_F(PathMapping, DriveAndSeparatorsMapUnderTheRoot) {
    EXPECT_EQ(Map(u"C:\\Windows\\System32\\x.dll"), Root() + "/c/Windows/System32/x.dll");
    EXPECT_EQ(Map(u"c:/a/./b//c"), Root() + "/c/a/b/c");
    EXPECT_EQ(Map(u"\\\\?\\C:\\a\\b\\..\\d"), Root() + "/c/a/d");
    EXPECT_EQ(Map(u"relative\\f.txt"), Root() + "/c/relative/f.txt");
}

TEST_F(PathMapping, ExistingNamesAreFoundWhateverTheirCase) {
    std::filesystem::create_directories(Root() + "/c/Windows/System32");
    std::ofstream(Root() + "/c/Windows/System32/VqDdm.DLL") << "x";
    EXPECT_EQ(Map(u"C:\\WINDOWS\\system32\\vqddm.dll"), Root() + "/c/Windows/System32/VqDdm.DLL");
    EXPECT_EQ(Map(u"C:\\windows\\NewFolder\\new.txt"), Root() + "/c/Windows/NewFolder/new.txt");
}

TEST_F(PathMapping, EscapesAndForbiddenNamesAreRefused) {
    struct Case {
        std::u16string path;
        DWORD error;
    } cases[] = {
        {u"C:\\..\\etc\\passwd", ERROR_ACCESS_DENIED}, {u"C:\\a\\..\\..\\x", ERROR_ACCESS_DENIED},
        {u"\\\\server\\share\\x", ERROR_BAD_PATHNAME}, {u"C:\\a<b", ERROR_INVALID_NAME},
        {u"C:\\a\\b:stream", ERROR_INVALID_NAME},      {u"", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        DWORD err = 0;
        EXPECT_EQ(Map(c.path, &err), "") << plat::ToUtf8(c.path);
        EXPECT_EQ(err, c.error) << plat::ToUtf8(c.path);
    }
}

TEST_F(PathMapping, SymbolicLinksInsideTheTreeAreRefused) {
    std::filesystem::create_directories(Root() + "/c");
    ASSERT_EQ(symlink("/etc", (Root() + "/c/out").c_str()), 0);
    DWORD err = 0;
    EXPECT_EQ(Map(u"C:\\out\\passwd", &err), "");
    EXPECT_EQ(err, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// A name once found missing is remembered with its folder; whatever later appears under that
// name, in any case, a file, a folder or a link, is seen at once. The folders are left alone
// for a moment first, as a machine's System32 is, so that the remembered answers are used.
TEST_F(PathMapping, NamesThatAppearAfterAMissAreSeen) {
    std::filesystem::create_directories(Root() + "/c/Windows/Temp");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto attributes = [](const char16_t* path) {
        return GetFileAttributesW(reinterpret_cast<LPCWSTR>(path));
    };
    const auto profileValue = [](const char16_t* path) {
        WCHAR value[16] = {};
        GetPrivateProfileStringW(u"LOG", u"Log", u"-", value, 16, path);
        return std::u16string(value);
    };
    for (int look = 0; look < 2; ++look) {
        EXPECT_EQ(attributes(u"C:\\Windows\\System32\\vqdrv.cfg"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
        HANDLE h = CreateFileW(u"C:\\Windows\\new.cfg", GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        h = CreateFileW(u"C:\\Windows\\System32\\vqdrv.cfg", GENERIC_READ, FILE_SHARE_READ, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
        EXPECT_EQ(profileValue(u"C:\\Windows\\System32\\vqdrv.cfg"), u"-");
        WIN32_FIND_DATAW found;
        EXPECT_EQ(FindFirstFileW(u"C:\\Windows\\System32\\*", &found), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
        EXPECT_EQ(Map(u"C:\\Windows\\Temp\\x"), Root() + "/c/Windows/Temp/x");
    }

    // The folder and the file appear, named in another case than the one looked for.
    std::filesystem::create_directories(Root() + "/c/Windows/SYSTEM32");
    std::ofstream(Root() + "/c/Windows/SYSTEM32/VQDRV.CFG") << "[LOG]\nLog=1\n";
    EXPECT_NE(attributes(u"C:\\Windows\\System32\\vqdrv.cfg"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(profileValue(u"C:\\Windows\\System32\\vqdrv.cfg"), u"1");
    HANDLE h = CreateFileW(u"C:\\Windows\\System32\\vqdrv.cfg", GENERIC_READ, FILE_SHARE_READ,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(u"C:\\Windows\\System32\\*", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);

    // A link put where a name was missing is refused as any link is.
    ASSERT_EQ(symlink("/etc", (Root() + "/c/Windows/Temp/x").c_str()), 0);
    DWORD err = 0;
    EXPECT_EQ(Map(u"C:\\Windows\\Temp\\x\\passwd", &err), "");
    EXPECT_EQ(err, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    std::ofstream(Root() + "/c/Windows/new.cfg") << "x";
    h = CreateFileW(u"C:\\Windows\\new.cfg", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

// The last name of a path beside a folder written as it is on the disk: found in any case,
// refused when it is a link, missing only when no name matches in any case, each answer the
// same on a second look and through a search for the plain name.
TEST_F(PathMapping, TheLastNameBesideAnExactFolder) {
    const std::string folder = Root() + "/c/Windows/System32";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Mixed.Cfg") << "x";
    ASSERT_EQ(symlink("/etc/passwd", (folder + "/link.cfg").c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    struct Case {
        std::u16string path;
        std::string host;  // empty: refused
        bool searchFinds;
    } cases[] = {
        {u"C:\\Windows\\System32\\Mixed.Cfg", folder + "/Mixed.Cfg", true},
        {u"C:\\Windows\\System32\\MIXED.CFG", folder + "/Mixed.Cfg", true},
        {u"C:\\Windows\\System32\\link.cfg", "", false},
        {u"C:\\Windows\\System32\\none.cfg", folder + "/none.cfg", false},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            EXPECT_EQ(Map(c.path), c.host) << plat::ToUtf8(c.path);
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileW(c.path.c_str(), &found);
            EXPECT_EQ(search != INVALID_HANDLE_VALUE, c.searchFinds) << plat::ToUtf8(c.path);
            if (search != INVALID_HANDLE_VALUE) {
                EXPECT_EQ(std::u16string(found.cFileName), u"Mixed.Cfg");
                FindClose(search);
            }
        }
    }
    // A search for a name remembered missing still reports it as a missing file.
    WIN32_FIND_DATAW found;
    EXPECT_EQ(FindFirstFileW(u"C:\\Windows\\System32\\none.cfg", &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(PathMapping, ADrivesOwnFolderMayNotLeadOutOfTheRoot) {
    const std::string outside = Root() + "/outside";
    std::filesystem::create_directories(outside);
    ASSERT_EQ(symlink(outside.c_str(), (Root() + "/c").c_str()), 0);
    for (const char16_t* path : {u"C:\\", u"C:\\x.txt", u"c:\\Windows\\win.ini"}) {
        DWORD err = 0;
        EXPECT_EQ(Map(path, &err), "") << plat::ToUtf8(path);
        EXPECT_EQ(err, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << plat::ToUtf8(path);
    }
    HANDLE file = CreateFileW(u"C:\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(std::filesystem::is_empty(outside));
}

TEST_F(PathMapping, RelativePathsFollowTheCurrentDirectory) {
    plat::SetCurrentDirectoryPath(u"D:\\work");
    EXPECT_EQ(Map(u"a.txt"), Root() + "/d/work/a.txt");
    EXPECT_EQ(Map(u"\\top.txt"), Root() + "/d/top.txt");
    EXPECT_EQ(Map(u"C:x.txt"), Root() + "/c/x.txt");
}

TEST(Utf, RoundTripsAndReplacesBadSequences) {
    std::u16string text = u"A\u00e9\u65e5\U0001F600";
    EXPECT_EQ(plat::FromUtf8(plat::ToUtf8(text)), text);
    EXPECT_EQ(plat::FromUtf8("\xC3"), u"\uFFFD");
    EXPECT_EQ(plat::FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong '/' is not a separator
    EXPECT_EQ(plat::ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
}

TEST(Utf, CaseFoldingOfNames) {
    EXPECT_EQ(plat::CompareNoCase(u"Stra\u00dfe \u00e9t\u00e9", u"STRA\u00dfE \u00c9T\u00c9"), 0);
    EXPECT_EQ(plat::CompareNoCase(u"\u0444\u0430\u0439\u043b", u"\u0424\u0410\u0419\u041b"), 0);
    EXPECT_LT(plat::CompareNoCase(u"abc", u"ABD"), 0);
    EXPECT_GT(plat::CompareNoCase(u"abcd", u"ABC"), 0);
}

}  // namespace
