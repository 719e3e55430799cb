// Loading code libraries through the virtual namespace: one handle per file whatever the
// path's case, reference counts, DllMain notifications in order, and the Windows errors for
// missing files, files that are not libraries and missing exports.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <windows.h>

#include "build_paths.h"
#include "library_testlog.h"
#include "machine_test.h"
#include "plat/library.h"
#include "plat/machine.h"

namespace {

const std::u16string kDll = std::u16string(plat::kDriverFolder) + u"VqTest.dll";

class LibraryLoading : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        TestLog_Clear();
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(VQ_TESTDLL_PATH, kDll, &error)) << error;
    }
    void TearDown() override {
        MachineTest::TearDown();
        TestLog_Clear();
    }
    void WriteFile(const std::u16string& windowsPath, const std::string& bytes) {
        std::string host;
        DWORD error = 0;
        ASSERT_TRUE(plat::MapPath(windowsPath, &host, &error));
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
    }
};

std::u16string ModuleFileName(HMODULE module) {
    WCHAR buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
    return std::u16string(buffer, n);
}

// A bare name without an extension is the library's name with ".dll"; a trailing dot names a
// file without one. The ANSI entries load as the wide ones do.
TEST_F(LibraryLoading, BareNameWithoutExtensionGetsDll) {
    DWORD error = 0;
    ASSERT_TRUE(plat::InstallModule(VQ_TESTDLL_PATH, u"C:\\Windows\\System32\\VqBare.dll", &error))
        << error;
    HMODULE module = LoadLibraryA("VqBare");
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(ModuleFileName(module), u"C:\\Windows\\System32\\VqBare.dll");
    EXPECT_EQ(
        LoadLibraryExA("C:\\Windows\\System32\\VqBare.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH),
        module);
    EXPECT_EQ(LoadLibraryA("VqBare."), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    FreeLibrary(module);
    FreeLibrary(module);
}

TEST_F(LibraryLoading, SameFileAnswersSameHandleAndDllMainSeesAttachThenDetach) {
    HMODULE first = LoadLibraryW(u"c:\\WINDOWS\\system32\\SPOOL\\Drivers\\x64\\3\\vqtest.DLL");
    ASSERT_NE(first, nullptr) << GetLastError();
    ASSERT_EQ(TestLog_Count(), 1);
    EXPECT_EQ(TestLog_Reason(0), DWORD{DLL_PROCESS_ATTACH});
    EXPECT_EQ(TestLog_Instance(0), first);

    HMODULE second = LoadLibraryExW(kDll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_EQ(second, first);
    EXPECT_EQ(LoadLibraryW(u"VQTEST.DLL"), first);  // a bare name finds the loaded library
    EXPECT_EQ(TestLog_Count(), 1);
    EXPECT_EQ(GetModuleHandleW(u"vqtest.dll"), first);
    EXPECT_EQ(GetModuleHandleW(kDll.c_str()), first);
    EXPECT_EQ(ModuleFileName(first), u"C:\\WINDOWS\\system32\\SPOOL\\Drivers\\x64\\3\\vqtest.DLL");

    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(first, "TestDll_Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(TestLog_Count(), 1);  // still one reference
    EXPECT_TRUE(DisableThreadLibraryCalls(first));
    EXPECT_TRUE(FreeLibrary(second));
    ASSERT_EQ(TestLog_Count(), 2);
    EXPECT_EQ(TestLog_Reason(1), DWORD{DLL_PROCESS_DETACH});
    EXPECT_EQ(TestLog_Instance(1), first);

    EXPECT_EQ(GetModuleHandleW(u"vqtest.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetProcAddress(first, "TestDll_Answer"), nullptr);
}

TEST_F(LibraryLoading, AttachAnsweringFalseFailsTheLoadAndUnloads) {
    TestLog_SetRefuseAttach(1);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(kDll.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_DLL_INIT_FAILED});
    ASSERT_EQ(TestLog_Count(), 2);
    EXPECT_EQ(TestLog_Reason(0), DWORD{DLL_PROCESS_ATTACH});
    EXPECT_EQ(TestLog_Reason(1), DWORD{DLL_PROCESS_DETACH});
    EXPECT_EQ(GetModuleHandleW(u"vqtest.dll"), nullptr);

    // Nothing of the refused load lingers: the next load attaches afresh.
    TestLog_SetRefuseAttach(0);
    HMODULE module = LoadLibraryW(kDll.c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(TestLog_Count(), 3);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LibraryLoading, FailuresAnswerTheWindowsErrors) {
    WriteFile(u"C:\\drv\\text.dll", "MZ this is not a library");
    WriteFile(u"C:\\drv\\empty.dll", "");
    std::filesystem::create_directories(Root() + "/c/drv/folder.dll");
    ASSERT_EQ(mkfifo((Root() + "/c/drv/pipe.dll").c_str(), 0600), 0);
    struct Case {
        const char16_t* path;
        DWORD error;
    } cases[] = {
        {u"C:\\drv\\missing.dll", ERROR_MOD_NOT_FOUND},
        {u"C:\\nofolder\\x.dll", ERROR_MOD_NOT_FOUND},
        {u"C:\\drv\\folder.dll", ERROR_MOD_NOT_FOUND},
        {u"C:\\drv\\pipe.dll", ERROR_MOD_NOT_FOUND},
        {u"C:\\..\\..\\etc\\passwd", ERROR_MOD_NOT_FOUND},
        {u"C:\\drv\\text.dll", ERROR_BAD_EXE_FORMAT},
        {u"C:\\drv\\empty.dll", ERROR_BAD_EXE_FORMAT},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.path), nullptr) << plat::ToUtf8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << plat::ToUtf8(c.path);
    }
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    EXPECT_EQ(TestLog_Count(), 0);
}

TEST_F(LibraryLoading, OnlyTheModulesOwnExportsAreFound) {
    HMODULE module = LoadLibraryW(kDll.c_str());
    ASSERT_NE(module, nullptr);
    // Missing, a libc symbol, and an export of the library's own dependency.
    for (const char* name : {"TestDll_Missing", "malloc", "TestLog_Record"}) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
        EXPECT_EQ(GetLastError(), DWORD{ERROR_PROC_NOT_FOUND}) << name;
    }
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr);  // no ordinals
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LibraryLoading, ModuleFileNameTruncatesToSizeMinusOne) {
    HMODULE module = LoadLibraryW(kDll.c_str());
    ASSERT_NE(module, nullptr);
    const DWORD length = static_cast<DWORD>(kDll.size());
    struct Case {
        DWORD size;
        DWORD answer;
        DWORD copied;
        bool insufficient;
    } cases[] = {
        {length + 5, length, length, false},
        {length + 1, length, length, false},
        {length, length, length - 1, true},
        {2, 2, 1, true},
        {1, 1, 0, true},
    };
    for (const Case& c : cases) {
        std::u16string buffer(c.size + 1, u'#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(module, buffer.data(), c.size), c.answer) << c.size;
        EXPECT_EQ(GetLastError(), c.insufficient ? DWORD{ERROR_INSUFFICIENT_BUFFER} : 0u);
        EXPECT_EQ(buffer.substr(0, c.copied), kDll.substr(0, c.copied));
        EXPECT_EQ(buffer[c.copied], u'\0');
        EXPECT_EQ(buffer[c.size], u'#') << "wrote past the buffer";
    }
    WCHAR none[1] = {u'#'};
    EXPECT_EQ(GetModuleFileNameW(module, none, 0), 0u);
    EXPECT_EQ(none[0], u'#');

    // The running program has a Windows path too.
    std::u16string program = ModuleFileName(nullptr);
    EXPECT_EQ(program.substr(0, 3), u"C:\\");
    EXPECT_EQ(program.substr(program.size() - 4), u".exe");
    EXPECT_EQ(ModuleFileName(GetModuleHandleW(nullptr)), program);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LibraryLoading, DataLoadOfACodeLibraryReadsItsStringsWithoutRunningIt) {
    for (DWORD flags : {DWORD{LOAD_LIBRARY_AS_DATAFILE}, DWORD{DONT_RESOLVE_DLL_REFERENCES},
                        DWORD{LOAD_LIBRARY_AS_IMAGE_RESOURCE}}) {
        HMODULE module = LoadLibraryExW(kDll.c_str(), nullptr, flags);
        ASSERT_NE(module, nullptr) << flags;
        WCHAR text[64];
        EXPECT_EQ(LoadStringW(module, 32767, text, 64), 16);
        EXPECT_EQ(std::u16string(text), u"testdll own text");
        EXPECT_EQ(GetProcAddress(module, "TestDll_Answer"), nullptr);
        EXPECT_EQ(GetModuleHandleW(u"vqtest.dll"), nullptr);  // not a module of the process
        EXPECT_TRUE(FreeLibrary(module));
    }
    EXPECT_EQ(TestLog_Count(), 0);

    // Loaded as code, the same strings come from the embedded container.
    HMODULE module = LoadLibraryW(kDll.c_str());
    ASSERT_NE(module, nullptr);
    WCHAR text[64];
    EXPECT_EQ(LoadStringW(module, 32766, text, 64), 9);
    EXPECT_EQ(std::u16string(text), u"vqddm.dll");
    // A data load of a library already loaded as code shares its handle.
    HMODULE data = LoadLibraryExW(kDll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_EQ(data, module);
    EXPECT_TRUE(FreeLibrary(data));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(TestLog_Count(), 2);
}

// A code library loaded as a data file gives its embedded container's strings, found through
// its section headers: the test library with its headers cut off or pointing past its end loads
// and finds nothing, as a library without resources does; its container damaged, it is refused.
TEST_F(LibraryLoading, ALibrarysDataLoadFindsItsContainerThroughItsSectionHeaders) {
    std::ifstream in(VQ_TESTDLL_PATH, std::ios::binary);
    const std::string library((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(library.size(), 0x40u);
    uint64_t sectionHeaders = 0;  // e_shoff, at 0x28 of the ELF header
    std::memcpy(&sectionHeaders, library.data() + 0x28, sizeof sectionHeaders);
    ASSERT_LT(sectionHeaders, library.size());
    const size_t container = library.find("VQRS");
    ASSERT_NE(container, std::string::npos);
    std::string pastTheEnd = library;
    const uint64_t beyond = library.size();
    std::memcpy(pastTheEnd.data() + 0x28, &beyond, sizeof beyond);
    std::string damaged = library;
    damaged[container + 4] = static_cast<char>(0x7f);  // the container's version
    struct Case {
        const char* what;
        std::string bytes;
        int chars;  // LoadStringW's answer for string 32767; -1: the load is refused
    } cases[] = {
        {"whole", library, 16},
        {"its section headers cut off", library.substr(0, sectionHeaders), 0},
        {"its section headers past its end", pastTheEnd, 0},
        {"its ELF header alone", library.substr(0, 0x40), 0},
        {"its container damaged", damaged, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(u"C:\\drv\\data.dll", c.bytes);
        SetLastError(0);
        HMODULE module = LoadLibraryExW(u"C:\\drv\\data.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (c.chars < 0) {
            EXPECT_EQ(module, nullptr);
            EXPECT_EQ(GetLastError(), DWORD{ERROR_BAD_EXE_FORMAT});
            continue;
        }
        ASSERT_NE(module, nullptr) << GetLastError();
        WCHAR text[64] = {};
        EXPECT_EQ(LoadStringW(module, 32767, text, 64), c.chars);
        if (c.chars) {
            EXPECT_EQ(std::u16string(text), u"testdll own text");
        }
        EXPECT_TRUE(FreeLibrary(module));
    }
    EXPECT_EQ(TestLog_Count(), 0);
}

// A data file freed and loaded again answers as before, also when the loader kept it; a file
// put in its place is read afresh, and so is any file after the process's reset.
TEST_F(LibraryLoading, AFreedDataFileLoadedAgainAnswersItsOwnTextsOrItsReplacements) {
    struct Settle {
        int64_t before = plat::SetDataFileSettleNs(0);  // every file is kept
        ~Settle() { plat::SetDataFileSettleNs(before); }
    } settle;
    const std::u16string resources = std::u16string(plat::kDriverFolder) + u"vqprnres.xrs";
    DWORD error = 0;
    ASSERT_TRUE(
        plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs", resources, &error));
    auto text = [](const std::u16string& path, UINT id) {
        HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(module, nullptr) << GetLastError();
        WCHAR buffer[64] = {};
        int n = module ? LoadStringW(module, id, buffer, 64) : 0;
        EXPECT_TRUE(!module || FreeLibrary(module));
        return std::u16string(buffer, static_cast<size_t>(n));
    };
    EXPECT_EQ(text(resources, 265), u"Printer Settings");
    EXPECT_EQ(text(resources, 265), u"Printer Settings");
    EXPECT_EQ(text(kDll, 32767), u"testdll own text");

    // The test library's container, installed under the resource module's name.
    ASSERT_TRUE(plat::InstallModule(VQ_TESTDLL_PATH, resources, &error));
    EXPECT_EQ(text(resources, 32767), u"testdll own text");
    EXPECT_EQ(text(resources, 265), u"");
    ASSERT_TRUE(
        plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs", resources, &error));
    EXPECT_EQ(text(resources, 265), u"Printer Settings");
    plat::ResetAll();
    EXPECT_EQ(text(resources, 265), u"Printer Settings");
}

// A data file still loaded is the one its path names, in any case, also after another file of
// its folder changes; once a file is put in its place the path names that one, and the module
// still loaded keeps answering its own texts.
TEST_F(LibraryLoading, ALoadedDataFileIsFoundByItsPathUntilAnotherFileTakesItsPlace) {
    const std::u16string folder(plat::kDriverFolder);
    const std::u16string resources = folder + u"vqprnres.xrs";
    DWORD error = 0;
    ASSERT_TRUE(
        plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs", resources, &error));
    const DWORD flags = LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES;
    auto text = [](HMODULE module, UINT id) {
        WCHAR buffer[64] = {};
        const int n = LoadStringW(module, id, buffer, 64);
        return std::u16string(buffer, static_cast<size_t>(n > 0 ? n : 0));
    };
    HMODULE held = LoadLibraryExW(resources.c_str(), nullptr, flags);
    ASSERT_NE(held, nullptr) << GetLastError();
    for (const std::u16string& path : {resources, folder + u"VQPRNRES.XRS", resources}) {
        HMODULE again = LoadLibraryExW(path.c_str(), nullptr, flags);
        EXPECT_EQ(again, held);
        EXPECT_TRUE(FreeLibrary(again));
        WriteFile(folder + u"status.log", "another program's log");
    }

    ASSERT_TRUE(plat::InstallModule(VQ_TESTDLL_PATH, resources, &error));
    HMODULE replaced = LoadLibraryExW(resources.c_str(), nullptr, flags);
    ASSERT_NE(replaced, nullptr) << GetLastError();
    EXPECT_NE(replaced, held);
    EXPECT_EQ(text(replaced, 32767), u"testdll own text");
    EXPECT_EQ(text(held, 265), u"Printer Settings");
    EXPECT_EQ(LoadLibraryExW(resources.c_str(), nullptr, flags), replaced);
    EXPECT_TRUE(FreeLibrary(replaced));
    EXPECT_TRUE(FreeLibrary(replaced));
    EXPECT_TRUE(FreeLibrary(held));
}

TEST_F(LibraryLoading, ResetTellsLoadedLibrariesTheProcessEnds) {
    HMODULE module = LoadLibraryW(kDll.c_str());
    ASSERT_NE(module, nullptr);
    plat::ResetAll();
    ASSERT_EQ(TestLog_Count(), 2);
    EXPECT_EQ(TestLog_Reason(1), DWORD{DLL_PROCESS_DETACH});
    EXPECT_FALSE(FreeLibrary(module));
}

// Frees the library when told to, and ends as a library's closing thread does.
struct Freeing {
    HMODULE module;
    HANDLE go;
};
DWORD WINAPI FreeWhenTold(LPVOID parameter) {
    const auto* f = static_cast<const Freeing*>(parameter);
    WaitForSingleObject(f->go, INFINITE);
    FreeLibraryAndExitThread(f->module, 0);
}

// Hands the test library's last reference to a thread that frees it once the process's exit
// is in the library's code (a static's destructor, waiting for that thread), and exits.
[[noreturn]] void ExitWhileAThreadFreesTheLibrary() {
    HMODULE module = LoadLibraryW(kDll.c_str());
    using Hold = void (*)(HANDLE, HANDLE);
    auto hold = reinterpret_cast<Hold>(GetProcAddress(module, "TestDll_HoldExit"));
    Freeing freeing{module, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE thread = CreateThread(nullptr, 0, FreeWhenTold, &freeing, 0, nullptr);
    if (!hold || !freeing.go || !thread) std::_Exit(2);
    hold(freeing.go, thread);
    std::exit(0);
}

// The library stays for the exit, which ends the process as it would on Windows, where the exit
// stops the thread first.
TEST_F(LibraryLoading, ALibraryFreedDuringTheProcesssExitStaysForTheExit) {
    EXPECT_EXIT(ExitWhileAThreadFreesTheLibrary(), testing::ExitedWithCode(0), "");
}

}  // namespace

// kernel32 is in every process: found without a load, its loader entries bound by name, and
// never unloaded by a FreeLibrary too many.
TEST_F(LibraryLoading, Kernel32IsResidentAndServesTheLoaderByName) {
    HMODULE kernel = GetModuleHandleW(u"kernel32");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(GetModuleHandleW(u"KERNEL32.DLL"), kernel);
    EXPECT_EQ(GetModuleHandleW(u"C:\\Windows\\System32\\kernel32.dll"), kernel);
    EXPECT_EQ(LoadLibraryW(u"kernel32.dll"), kernel);
    using LoadA = HMODULE(WINAPI*)(LPCSTR, HANDLE, DWORD);
    using Free = BOOL(WINAPI*)(HMODULE);
    using Find = FARPROC(WINAPI*)(HMODULE, LPCSTR);
    auto load = reinterpret_cast<LoadA>(GetProcAddress(kernel, "LoadLibraryExA"));
    auto free = reinterpret_cast<Free>(GetProcAddress(kernel, "FreeLibrary"));
    auto find = reinterpret_cast<Find>(GetProcAddress(kernel, "GetProcAddress"));
    ASSERT_NE(load, nullptr);
    ASSERT_NE(free, nullptr);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(GetProcAddress(kernel, "NoSuchEntry"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    // Through the bound entries: the test library loads, answers an export, and goes.
    const std::string path = plat::ToUtf8(kDll);
    HMODULE dll = load(path.c_str(), nullptr, 0);
    ASSERT_NE(dll, nullptr);
    EXPECT_NE(find(dll, "TestDll_Answer"), nullptr);
    EXPECT_TRUE(free(dll));

    EXPECT_TRUE(FreeLibrary(kernel));
    EXPECT_TRUE(FreeLibrary(kernel));  // one more than loaded: it stays
    EXPECT_NE(GetProcAddress(kernel, "GetProcAddress"), nullptr);
}
