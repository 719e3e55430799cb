// Directory search: DOS wildcard patterns matched without case, the order and contents of the
// entries, "." and ".." as Windows lists them, and the end of a search.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <windows.h>

#include "machine_test.h"
#include "plat/machine.h"

namespace {

// A small folder is laid out with host files and then searched through the Windows calls, so each
// test compares what Windows code would see with what is on disk. Most tests go through Find,
// which gathers a whole search into a list; the lists are compared as they come, so order and dot
// entries count. Every file holds five bytes, which the size check relies on. The last test makes
// folders of its own and changes them between searches.
class FindFiles : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        std::string dir = Root() + "/c/Data";
        std::filesystem::create_directories(dir + "/Sub");
        for (const char* name : {"Alpha.txt", "beta.TXT", "gamma.log", "noext", "a.b.txt"})
            std::ofstream(dir + "/" + name) << "12345";
    }
};

// Collects the names in the order the search gives them. FindFirstFileW already fills in the first
// entry, hence the loop that tests at its end. A search that cannot start returns an empty list
// and sets `error`, which is otherwise left alone.
std::vector<std::string> Find(const WCHAR* pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) {
        if (error) *error = GetLastError();
        return names;
    }
    do {
        names.push_back(plat::ToUtf8(data.cFileName));
    } while (FindNextFileW(h, &data));
    // Read before FindClose, which could change the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

using Names = std::vector<std::string>;

TEST_F(FindFiles, PatternsFollowTheDosWildcardRules) {
    // The order ignores case: "a.b.txt" precedes "Alpha.txt" because '.' sorts before 'l', and
    // "Sub" comes last although capitals precede small letters in plain byte order.
    const Names all = {".", "..", "a.b.txt", "Alpha.txt", "beta.TXT", "gamma.log", "noext", "Sub"};
    // "*.*" also takes names without a dot, such as "noext", while "*." takes only names without
    // an extension, the dot entries among them. A star runs across dots, so "a*.txt" finds
    // "a.b.txt".
    struct Case {
        const WCHAR* pattern;
        Names names;
    } cases[] = {
        {u"C:\\Data\\*", all},
        {u"C:\\Data\\*.*", all},
        {u"C:\\data\\*.TXT", {"a.b.txt", "Alpha.txt", "beta.TXT"}},
        {u"C:\\Data\\?ETA.*", {"beta.TXT"}},
        {u"C:\\Data\\alpha.txt", {"Alpha.txt"}},
        {u"C:\\Data\\*.", {".", "..", "noext", "Sub"}},
        {u"C:\\Data\\no?xt", {"noext"}},
        {u"C:\\Data\\gamma.lo?", {"gamma.log"}},
        {u"C:\\Data\\gamma.log?", {"gamma.log"}},  // '?' may match nothing at the end
        {u"C:\\Data\\a*.txt", {"a.b.txt", "Alpha.txt"}},
        {u"C:/Data/s*", {"Sub"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Find(c.pattern), c.names) << plat::ToUtf8(c.pattern);
    }
}

TEST_F(FindFiles, EntriesCarryAttributesSizesAndTimes) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(u"C:\\Data\\noext", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.cAlternateFileName[0], 0);
    // The time is also read through an open handle, and both routes must give the same value to
    // the last unit.
    FILETIME written{};
    HANDLE f = CreateFileW(u"C:\\Data\\noext", GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_TRUE(GetFileTime(f, nullptr, nullptr, &written));
    CloseHandle(f);
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, written.dwHighDateTime);
    // A pattern without wildcards yields one entry and then the ordinary end of a search.
    EXPECT_FALSE(FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    // The first close ended the handle's life, so a second must be refused.
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    h = FindFirstFileW(u"C:\\Data\\Sub", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(data.nFileSizeLow, 0u);
    FindClose(h);
}

TEST_F(FindFiles, ADriveRootHasNoDotEntries) {
    EXPECT_EQ(Find(u"C:\\*"), Names{"Data"});
}

TEST_F(FindFiles, RelativePatternsUseTheCurrentDirectory) {
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Data"));
    EXPECT_EQ(Find(u"*.log"), Names{"gamma.log"});
    // An empty folder still lists its two dot entries.
    EXPECT_EQ(Find(u"Sub\\*"), (Names{".", ".."}));
}

TEST_F(FindFiles, FailuresAnswerWindowsErrors) {
    // A folder that exists but holds no match differs from a folder that does not exist, and
    // climbing above the drive's root is refused.
    struct Case {
        const WCHAR* pattern;
        DWORD error;
    } cases[] = {
        {u"C:\\Data\\*.doc", ERROR_FILE_NOT_FOUND},
        {u"C:\\Data\\", ERROR_FILE_NOT_FOUND},
        {u"C:\\None\\*", ERROR_PATH_NOT_FOUND},
        {u"C:\\..\\*", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        // Starts at 0, so a search that wrongly succeeds cannot pass the comparison below.
        DWORD error = 0;
        EXPECT_EQ(Find(c.pattern, &error), Names{}) << plat::ToUtf8(c.pattern);
        EXPECT_EQ(error, c.error) << plat::ToUtf8(c.pattern);
    }
}

}  // namespace

// A search for one plain name in a settled folder, repeated after the folder changed at once:
// the entries are those of the folder as it is now, never those of the search before.
TEST_F(FindFiles, APlainNameIsSearchedInTheFolderAsItIsNow) {
    // Each change works in a folder named after it, so none sees another's files. `found` is
    // written in sorted order.
    struct Change {
        const char* name;
        void (*apply)(const std::string& dir);
        std::vector<std::string> found;
    };
    const Change kChanges[] = {
        {"another case added",
         [](const std::string& dir) { std::ofstream(dir + "/ALPHA.txt") << "1"; },
         {"ALPHA.txt", "Alpha.txt"}},
        {"renamed to another case",
         [](const std::string& dir) {
             std::filesystem::rename(dir + "/Alpha.txt", dir + "/ALPHA.TXT");
         },
         {"ALPHA.TXT"}},
        {"removed",
         [](const std::string& dir) { std::filesystem::remove(dir + "/Alpha.txt"); },
         {}},
    };
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        const std::string dir = Root() + "/c/Data/" + change.name;
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/Alpha.txt") << "12345";
        // The folder's last change lies far enough back for its names to be remembered.
        struct stat st;
        ASSERT_EQ(stat(dir.c_str(), &st), 0);
        // A stamp with no nanoseconds is taken as one of whole seconds, which needs over two
        // seconds to age; a finer stamp needs far less.
        std::this_thread::sleep_for(st.st_ctim.tv_nsec == 0 ? std::chrono::milliseconds(2100)
                                                            : std::chrono::milliseconds(150));
        const std::u16string pattern = u"C:\\Data\\" + plat::FromUtf8(change.name) + u"\\alpha.TXT";
        EXPECT_EQ(Find(pattern.c_str()), std::vector<std::string>{"Alpha.txt"});
        // The second search runs on an unchanged folder, where remembered names may serve; the
        // change follows with no pause.
        EXPECT_EQ(Find(pattern.c_str()), std::vector<std::string>{"Alpha.txt"});
        change.apply(dir);
        std::vector<std::string> found = Find(pattern.c_str());
        // Sorted bytewise to match the table: 'L' comes before 'l', so "ALPHA.txt" precedes
        // "Alpha.txt".
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, change.found);
    }
}
