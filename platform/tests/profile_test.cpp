// Profile files as the driver's configuration readers and the favorites export see them: the
// answers, their size rules, lookups ignoring case, and writes that keep the file whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <windows.h>

#include "machine_test.h"
#include "plat/machine.h"

namespace {

class Profile : public MachineTest {
  protected:
    // Writes raw bytes to C:\cfg\<name> and answers its Windows path.
    std::u16string PutFile(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(Root() + "/c/cfg");
        WriteDriveFile("cfg/" + name, bytes);
        return u"C:\\cfg\\" + plat::FromUtf8(name);
    }
    // Waits until a file's last change lies far enough back that what is read of it may be
    // kept: a tenth of a second, or two seconds where the host keeps whole seconds.
    static void SettleFile(const std::string& host) {
        struct stat st;
        ASSERT_EQ(stat(host.c_str(), &st), 0);
        std::this_thread::sleep_for(st.st_ctim.tv_nsec == 0 ? std::chrono::milliseconds(2100)
                                                            : std::chrono::milliseconds(150));
    }
};

// Splits a double-zero-terminated answer of `length` characters into its texts.
std::vector<std::u16string> List(const WCHAR* buffer, DWORD length) {
    std::vector<std::u16string> items;
    std::u16string current;
    for (DWORD i = 0; i < length; ++i) {
        if (buffer[i]) {
            current += buffer[i];
        } else {
            items.push_back(current);
            current.clear();
        }
    }
    return items;
}

const char kOddFile[] =
    "; leading comment\r\n"
    "orphan=before any section\r\n"
    "[ Header ]\r\n"
    "  Model Name =  VQ 5000 / X-1  \r\n"
    "Quoted=\" padded \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "; a comment inside\r\n"
    "NoEquals\r\n"
    "\r\n"
    "[LOG]\n"
    "Log=1\n"
    "LOGOUT.DDMID=0x101\n"
    "logout.ddmid = 0x102\n"
    "[header]\r\n"
    "Model Name=second section of the same name\r\n";

TEST_F(Profile, ValuesAreTrimmedUnquotedAndFoundWhateverTheCase) {
    std::u16string file = PutFile("odd.ini", kOddFile);
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* expected;
    } cases[] = {
        {u"Header", u"Model Name", u"VQ 5000 / X-1"},
        {u"HEADER", u"model name", u"VQ 5000 / X-1"},
        {u"Header", u"Quoted", u" padded "},
        {u"Header", u"Single", u"x"},
        {u"Header", u"Half", u"\"open"},
        {u"Header", u"Empty", u""},
        {u"Header", u"NoEquals", u""},
        {u"Header", u"orphan", u"dflt"},
        {u"Header", u"; a comment inside", u"dflt"},
        {u"log", u"LogOut.DDMID", u"0x101"},
        {u"Missing", u"Log", u"dflt"},
    };
    for (const auto& c : cases) {
        WCHAR buffer[64];
        DWORD n = GetPrivateProfileStringW(c.section, c.key, u"dflt", buffer, 64, file.c_str());
        EXPECT_EQ(std::u16string(buffer), c.expected) << plat::ToUtf8(c.key);
        EXPECT_EQ(n, plat::WideLength(c.expected)) << plat::ToUtf8(c.key);
    }
}

TEST_F(Profile, SectionAndKeyListsAreDoubleTerminated) {
    std::u16string file = PutFile("odd.ini", kOddFile);
    WCHAR buffer[256];
    DWORD n = GetPrivateProfileSectionNamesW(buffer, 256, file.c_str());
    EXPECT_EQ(List(buffer, n), (std::vector<std::u16string>{u"Header", u"LOG"}));
    EXPECT_EQ(buffer[n], 0);
    EXPECT_EQ(n, 11u);  // "Header\0LOG\0"
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"x", buffer, 256, file.c_str()), n);

    n = GetPrivateProfileStringW(u"header", nullptr, u"x", buffer, 256, file.c_str());
    EXPECT_EQ(List(buffer, n), (std::vector<std::u16string>{u"Model Name", u"Quoted", u"Single",
                                                            u"Half", u"Empty", u"NoEquals"}));

    // A section's lines keep repeated keys (the trace log reads every LOGOUT.DDMID line).
    n = GetPrivateProfileSectionW(u"Log", buffer, 256, file.c_str());
    EXPECT_EQ(List(buffer, n), (std::vector<std::u16string>{u"Log=1", u"LOGOUT.DDMID=0x101",
                                                            u"logout.ddmid=0x102"}));
    n = GetPrivateProfileSectionW(u"Header", buffer, 256, file.c_str());
    EXPECT_EQ(List(buffer, n)[0], u"Model Name=VQ 5000 / X-1");
    EXPECT_EQ(List(buffer, n)[1], u"Quoted=\" padded \"");
}

TEST_F(Profile, CutAnswersFollowTheWindowsSizeRules) {
    std::u16string file = PutFile("s.ini", "[Alpha]\nKey=abcdef\n[Beta]\n");
    struct Case {
        const char16_t* section;  // null: section list
        const char16_t* key;      // null: key list
        DWORD size;
        DWORD answer;
        std::u16string content;  // the first `answer` + 2 characters (+1 for a single text)
    } cases[] = {
        {u"Alpha", u"Key", 7, 6, std::u16string(u"abcdef\0", 7)},
        {u"Alpha", u"Key", 4, 3, std::u16string(u"abc\0", 4)},
        {u"Alpha", u"Key", 1, 0, std::u16string(u"\0", 1)},
        {nullptr, nullptr, 12, 11, std::u16string(u"Alpha\0Beta\0\0", 12)},
        {nullptr, nullptr, 11, 9, std::u16string(u"Alpha\0Bet\0\0", 11)},
        {nullptr, nullptr, 7, 5, std::u16string(u"Alpha\0\0", 7)},
        {nullptr, nullptr, 4, 2, std::u16string(u"Al\0\0", 4)},
        {nullptr, nullptr, 2, 0, std::u16string(u"\0\0", 2)},
        {u"Alpha", nullptr, 5, 4, std::u16string(u"Key\0\0", 5)},
        {u"Alpha", nullptr, 4, 2, std::u16string(u"Ke\0\0", 4)},
    };
    for (const auto& c : cases) {
        std::u16string buffer(16, u'#');
        DWORD n =
            GetPrivateProfileStringW(c.section, c.key, u"", buffer.data(), c.size, file.c_str());
        EXPECT_EQ(n, c.answer) << c.size;
        EXPECT_EQ(buffer.substr(0, c.content.size()), c.content) << c.size;
        EXPECT_EQ(buffer[c.size], u'#') << "wrote past the buffer, size " << c.size;
    }
    std::u16string buffer(16, u'#');
    EXPECT_EQ(GetPrivateProfileSectionW(u"alpha", buffer.data(), 8, file.c_str()), 6u);
    EXPECT_EQ(buffer.substr(0, 8), std::u16string(u"Key=ab\0\0", 8));
    EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer.data(), 8, file.c_str()), 6u);
    EXPECT_EQ(buffer.substr(0, 8), std::u16string(u"Alpha\0\0\0", 8).substr(0, 6) + u'\0' + u'\0');
}

TEST_F(Profile, DefaultsAndMissingFiles) {
    WCHAR buffer[16];
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"K", u"dflt  ", buffer, 16, u"C:\\none.ini"), 4u);
    EXPECT_EQ(std::u16string(buffer), u"dflt");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"K", nullptr, buffer, 16, u"C:\\none.ini"), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer, 16, u"C:\\none.ini"), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"K", 42, u"C:\\none.ini"), 42u);
}

TEST_F(Profile, IntegersTakeTheLeadingNumber) {
    std::u16string file = PutFile("i.ini",
                                  "[N]\nPlain=12\nText=12abc\nWord=abc\nNeg=-5\nEmpty=\n"
                                  "Quoted=\"7\"\nBig=4294967297\nHex=0x10\n");
    struct Case {
        const char16_t* key;
        UINT expected;
    } cases[] = {
        {u"Plain", 12},  {u"Text", 12},  {u"Word", 0}, {u"Neg", static_cast<UINT>(-5)},
        {u"Empty", 99},  {u"Quoted", 7}, {u"Big", 1},  {u"Hex", 0},
        {u"Absent", 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileIntW(u"n", c.key, 99, file.c_str()), c.expected)
            << plat::ToUtf8(c.key);
}

TEST_F(Profile, WritesCreateTheFileInTheWindowsFolderAsUtf16) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"Header", u"Model Name", u"VQ 5000", u"fav.ini"));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Header", u"Lang", u"1041", u"fav.ini"));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Sel Comment", u"Size", u"1", u"fav.ini"));
    ASSERT_TRUE(WritePrivateProfileStringW(u"HEADER", u"model NAME", u"VQ \u00e9", u"fav.ini"));

    std::u16string expected =
        u"\uFEFF[Header]\r\nModel Name=VQ \u00e9\r\nLang=1041\r\n[Sel Comment]\r\nSize=1\r\n";
    std::string bytes;
    for (char16_t c : expected) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    EXPECT_EQ(ReadDriveFile("Windows/fav.ini"), bytes);
    WCHAR buffer[32];
    GetPrivateProfileStringW(u"header", u"Model Name", u"", buffer, 32, u"C:\\WINDOWS\\FAV.INI");
    EXPECT_EQ(std::u16string(buffer), u"VQ \u00e9");

    // Nothing but the file is left in the folder: the temporary file was renamed into place.
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(Root() + "/c/Windows"))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 1u);
}

TEST_F(Profile, DeletingKeysAndSections) {
    std::u16string file = PutFile("d.ini",
                                  "; kept comment\r\n[A]\r\nx=1\r\nX=2\r\ny=3\r\n\r\n[B]\r\nz=4\r\n"
                                  "[a]\r\nx=5\r\n");
    ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"X", nullptr, file.c_str()));
    WCHAR buffer[64];
    DWORD n = GetPrivateProfileSectionW(u"A", buffer, 64, file.c_str());
    EXPECT_EQ(List(buffer, n), (std::vector<std::u16string>{u"y=3"}));
    ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"new", u"6", file.c_str()));
    EXPECT_EQ(ReadDriveFile("cfg/d.ini"),
              "; kept comment\r\n[A]\r\ny=3\r\nnew=6\r\n\r\n[B]\r\nz=4\r\n[a]\r\n");

    // Deleting a section removes every section of that name, so none comes back in its place.
    ASSERT_TRUE(WritePrivateProfileStringW(u"A", nullptr, nullptr, file.c_str()));
    n = GetPrivateProfileSectionNamesW(buffer, 64, file.c_str());
    EXPECT_EQ(List(buffer, n), (std::vector<std::u16string>{u"B"}));
    EXPECT_EQ(ReadDriveFile("cfg/d.ini"), "; kept comment\r\n[B]\r\nz=4\r\n");

    // Deleting what is not there succeeds and creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"K", nullptr, u"C:\\cfg\\absent.ini"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", nullptr, nullptr, u"C:\\cfg\\absent.ini"));
    EXPECT_FALSE(std::filesystem::exists(Root() + "/c/cfg/absent.ini"));
}

TEST_F(Profile, WritesThatWouldBreakTheLinesAreRefused) {
    std::u16string file = PutFile("w.ini", "[S]\r\nk=v\r\n");
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    } cases[] = {
        {u"S", u"k", u"v\r\n[Injected]"},
        {u"S", u"a=b", u"v"},
        {u"S]x", u"k", u"v"},
        {u"S\n", u"k", u"v"},
        {u"S", u"[T]", u"v"},
        {nullptr, u"k", u"v"},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, file.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(ReadDriveFile("cfg/w.ini"), "[S]\r\nk=v\r\n");
    // A folder that does not exist is not created (only the Windows folder is).
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\nowhere\\x.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Profile, Utf8AndAnsiFilesAreRead) {
    std::u16string utf8 = PutFile("u.ini", "\xEF\xBB\xBF[S]\r\nName=Gr\xC3\xBC\xC3\x9F\r\n");
    std::u16string ansi = PutFile("a.ini", "[S]\r\nName=Gr\xFC\xDF\r\n");
    std::u16string plain = PutFile("p.ini", "[S]\nName=Gr\xC3\xBC\xC3\x9F\n");
    for (const auto& file : {utf8, ansi, plain}) {
        WCHAR buffer[16];
        GetPrivateProfileStringW(u"S", u"Name", u"", buffer, 16, file.c_str());
        EXPECT_EQ(std::u16string(buffer), u"Gr\u00fc\u00df") << plat::ToUtf8(file);
    }
    // A UTF-8 file keeps its encoding when rewritten; an ANSI one becomes UTF-16.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"\u00e9", plain.c_str()));
    EXPECT_EQ(ReadDriveFile("cfg/p.ini"), "[S]\r\nName=Gr\xC3\xBC\xC3\x9F\r\nK=\xC3\xA9\r\n");
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"1", utf8.c_str()));
    EXPECT_EQ(ReadDriveFile("cfg/u.ini"), "\xEF\xBB\xBF[S]\r\nName=Gr\xC3\xBC\xC3\x9F\r\nK=1\r\n");
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"1", ansi.c_str()));
    EXPECT_EQ(ReadDriveFile("cfg/a.ini").substr(0, 4), std::string("\xFF\xFE[\0", 4));
    WCHAR buffer[16];
    GetPrivateProfileStringW(u"S", u"Name", u"", buffer, 16, ansi.c_str());
    EXPECT_EQ(std::u16string(buffer), u"Gr\u00fc\u00df");
}

// This process and a child write forty keys each into one file of the Windows folder at
// once; every key of both must be there afterwards.
void TwoProcessesWriteOneFile() {
    const WCHAR* file = u"shared.ini";  // in the Windows folder
    auto writeKeys = [file](const char16_t* prefix) {
        for (int i = 0; i < 40; ++i) {
            std::u16string key = prefix + plat::FromUtf8(std::to_string(i));
            WritePrivateProfileStringW(u"S", key.c_str(), u"1", file);
        }
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        writeKeys(u"child");
        _exit(0);
    }
    writeKeys(u"parent");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char16_t* prefix : {u"child", u"parent"}) {
        for (int i = 0; i < 40; ++i) {
            std::u16string key = prefix + plat::FromUtf8(std::to_string(i));
            EXPECT_EQ(GetPrivateProfileIntW(u"S", key.c_str(), 0, file), 1u) << plat::ToUtf8(key);
        }
    }
}

TEST_F(Profile, TwoProcessesWritingOneFileLoseNothing) {
    TwoProcessesWriteOneFile();
}

TEST_F(Profile, OnlyStrictUtf8IsReadAsUtf8) {
    // Overlong forms and encoded surrogates are not UTF-8: such a file is an ANSI one.
    struct Case {
        const char* bytes;
        std::u16string value;
    } cases[] = {
        {"[S]\r\nName=\xC3\xA9\r\n", u"\u00e9"},
        {"[S]\r\nName=\xC0\xAF\r\n", u"\u00c0\u00af"},
        {"[S]\r\nName=\xED\xA0\x80\r\n", u"\u00ed\u00a0\u0080"},
        {"[S]\r\nName=\xF4\x90\x80\x80\r\n", u"\u00f4\u0090\u0080\u0080"},
    };
    for (const auto& c : cases) {
        std::u16string file = PutFile("strict.ini", c.bytes);
        WCHAR buffer[16];
        GetPrivateProfileStringW(u"S", u"Name", u"", buffer, 16, file.c_str());
        EXPECT_EQ(std::u16string(buffer), c.value) << c.bytes;
    }
}

TEST_F(Profile, AWriteThatCannotTakeTheMachineLockFails) {
    std::filesystem::create_directories(Root() + "/system/profile.lock");  // not a lock file
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"locked.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DriveFileExists("Windows/locked.ini"));
}

TEST_F(Profile, TwoProcessesWritingOnAMachineNotYetMadeLoseNothing) {
    // The lock's folder is made with the root, so the first writers are serialised too.
    plat::SetMachineRoot(Root() + "/new/machine");
    TwoProcessesWriteOneFile();
    plat::SetMachineRoot(Root());
}

TEST_F(Profile, TheNextRewriteRemovesWhatKilledWritersLeft) {
    std::u16string file = PutFile("a.ini", "[S]\r\nk=1\r\n");
    // Temporary files of rewrites that never reached their rename, and a bystander.
    for (const char* name : {"a.ini.vqtmp-Ab12Cd", "b.ini.vqtmp-zz99zz", "notes.txt"})
        WriteDriveFile(std::string("cfg/") + name, "left behind");
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"2", file.c_str()));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Root() + "/c/cfg"))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.ini", "notes.txt"}));
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 0, file.c_str()), 2u);
}

}  // namespace

// A file read once is read again after any change, however it is made: the same size written
// in place at once, or another file renamed over it with the old modification time. The file
// has settled before the first read, so that a parse of it may be kept.
TEST_F(Profile, AFileChangedAfterItWasReadIsReadAgain) {
    struct Change {
        const char* name;
        void (*apply)(const std::string& host);
    };
    static const Change kChanges[] = {
        {"written in place",
         [](const std::string& host) {
             const int fd = open(host.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(pwrite(fd, "2", 1, 6), 1);
             close(fd);
         }},
        {"renamed over, old times",
         [](const std::string& host) {
             struct stat before;
             ASSERT_EQ(stat(host.c_str(), &before), 0);
             const std::string other = host + ".new";
             {
                 std::ofstream out(other, std::ios::binary);
                 out << "[S]\nK=2\n";
             }
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
             ASSERT_EQ(rename(other.c_str(), host.c_str()), 0);
         }},
    };
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        const std::u16string file = PutFile("kept.ini", "[S]\nK=1\n");
        const std::string host = Root() + "/c/cfg/kept.ini";
        SettleFile(host);
        EXPECT_EQ(GetPrivateProfileIntW(u"S", u"K", 0, file.c_str()), 1u);
        EXPECT_EQ(GetPrivateProfileIntW(u"S", u"K", 0, file.c_str()), 1u);
        change.apply(host);
        EXPECT_EQ(GetPrivateProfileIntW(u"S", u"K", 0, file.c_str()), 2u);
    }
}

// A file written again between every read, in a folder that has settled, is read afresh each
// time: what the name led to may be remembered, what the file holds may not.
TEST_F(Profile, AFileWrittenBetweenEveryReadIsReadAfreshEachTime) {
    const std::u16string file = PutFile("busy.ini", "[S]\nK=0\n");
    const std::string host = Root() + "/c/cfg/busy.ini";
    SettleFile(Root() + "/c/cfg");
    for (char value = '1'; value <= '6'; ++value) {
        const int fd = open(host.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, &value, 1, 6), 1);
        close(fd);
        EXPECT_EQ(GetPrivateProfileIntW(u"S", u"K", 0, file.c_str()), UINT(value - '0'));
    }
    // Gone, then back under another case of its name: the folder changed, so the name is
    // looked up again.
    ASSERT_EQ(unlink(host.c_str()), 0);
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"K", 7, file.c_str()), 7u);
    WriteDriveFile("cfg/BUSY.INI", "[S]\nK=8\n");
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"K", 0, file.c_str()), 8u);
}
