// Windows paths map into the machine root: case-insensitive lookup, no way out of the root.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
