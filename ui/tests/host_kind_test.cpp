// The host of a sheet told from windows built here: a shell window owning a sheet frame that
// holds a page, the sheet's title in each language of the title table, the printer-UI
// library's titles when a module of that name is loaded, our string 751, and the checks that
// differ before and after version 5.1.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "core/services/sys_locale.h"
#include "plat/facts.h"
#include "plat/library.h"
#include "ui/library/host_kind.h"
#include "ui/tests/resource_module_fixture.h"

namespace {

constexpr WORD kUserDefaultsSheet = 0x11;  // document sheet on the user's defaults
constexpr WORD kDeviceSheet = 0x12;
constexpr WORD kApplicationSheet = 0x21;  // document sheet of an application

class HostKind : public ResourceModuleTest {
  protected:
    void TearDown() override {
        for (HWND w : {page_, sheet_, shell_})
            if (w) DestroyWindow(w);
        if (shellModule_) FreeLibrary(shellModule_);
        ResourceModuleTest::TearDown();
    }
    // The shell's window (of the module installed under `shellName`, none when empty) owning a
    // sheet frame with `title` that holds one page; answers the page.
    HWND Build(const std::u16string& title, const std::u16string& shellName = u"SHELL32.dll") {
        if (!shellName.empty()) {
            DWORD error = 0;
            const std::u16string path = u"C:\\Windows\\System32\\" + shellName;
            EXPECT_TRUE(plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnui_strings.xrs",
                                            path, &error));
            shellModule_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
            EXPECT_NE(shellModule_, nullptr);
        }
        shell_ = CreateWindowExW(0, u"Static", u"Printers", WS_POPUP, 0, 0, 400, 300, nullptr,
                                 nullptr, shellModule_, nullptr);
        sheet_ = CreateWindowExW(0, u"Static", title.c_str(), WS_POPUP, 0, 0, 300, 200, shell_,
                                 nullptr, nullptr, nullptr);
        page_ = CreateWindowExW(0, u"Static", u"Page", WS_CHILD, 0, 0, 200, 100, sheet_, nullptr,
                                nullptr, nullptr);
        EXPECT_TRUE(shell_ && sheet_ && page_);
        return page_;
    }
    static void SetVersion(DWORD major, DWORD minor) {
        plat::OsVersionFacts os;
        os.major = major;
        os.minor = minor;
        plat::SetOsVersion(os);
        Sys_ResetLocaleFacts();
    }
    HMODULE shellModule_ = nullptr;
    HWND shell_ = nullptr, sheet_ = nullptr, page_ = nullptr;
};

struct TitleCase {
    const char16_t* title;
    WORD expected;
};

}  // namespace

TEST_F(HostKind, TheSheetTitleInEachLanguageTellsPreferencesFromDefaults) {
    const TitleCase cases[] = {
        {u"P 5000 印刷設定", kHostPrintingPreferences},
        {u"P 5000 標準の設定", kHostPrintingDefaults},
        {u"P 5000 Printing Preferences", kHostPrintingPreferences},
        {u"P 5000 Printing Defaults", kHostPrintingDefaults},
        {u"P 5000 인쇄 기본 설정", kHostPrintingPreferences},
        {u"P 5000 기본값으로 인쇄", kHostPrintingDefaults},
        {u"P 5000 打印首选项", kHostPrintingPreferences},
        {u"P 5000 打印默认值", kHostPrintingDefaults},
        {u"P 5000 列印喜好設定", kHostPrintingPreferences},
        {u"P 5000 正在列印預設值", kHostPrintingDefaults},
        {u"Options d'impression de P 5000", kHostPrintingPreferences},
        {u"Impression par défaut de P 5000", kHostPrintingDefaults},
        {u"P 5000 Druckeinstellungen", kHostPrintingPreferences},
        {u"P 5000 Druckstandardwerte", kHostPrintingDefaults},
        {u"Preferenze stampa di P 5000", kHostPrintingPreferences},
        {u"Impostazioni predef. di stampa di P 5000", kHostPrintingDefaults},
        {u"Preferencias de impresión de P 5000", kHostPrintingPreferences},
        {u"Valores predeterminados de impresión de P 5000", kHostPrintingDefaults},
        // The table's texts keep their case; our string 751 ("Properties") is the last test.
        {u"P 5000 printing preferences", kHostPrintingDefaults},
        {u"P 5000 Properties", kHostPrintingPreferences},
        {u"", kHostPrintingDefaults},
    };
    for (const TitleCase& c : cases) {
        HWND page = Build(c.title, u"");
        const auto row = &c - cases;
        EXPECT_EQ(Ui_GetHostKind(page, kUserDefaultsSheet), c.expected) << row;
        EXPECT_EQ(Ui_GetHostKind(page, kDeviceSheet), c.expected) << row;
        // A document sheet of an application is the application's, whatever its title.
        EXPECT_EQ(Ui_GetHostKind(page, kApplicationSheet), kHostApplication);
        for (HWND* w : {&page_, &sheet_, &shell_}) {
            DestroyWindow(*w);
            *w = nullptr;
        }
    }
}

TEST_F(HostKind, TheTitleRememberedIsThatOfTheWindowBelowTheTop) {
    Build(u"Druckstandardwerte", u"");
    SetWindowTextW(shell_, u"Druckeinstellungen");  // the top window's own title is not read
    EXPECT_EQ(Ui_GetHostKind(page_, kUserDefaultsSheet), kHostPrintingDefaults);
    EXPECT_EQ(Ui_GetHostKind(sheet_, kUserDefaultsSheet), kHostPrintingDefaults);
    // A window with no parent has no title remembered: nothing matches but the fallback.
    EXPECT_EQ(Ui_GetHostKind(shell_, kUserDefaultsSheet), kHostPrintingDefaults);
}

TEST_F(HostKind, ThePrinterUiTitlesCountOnlyWhileThatLibraryIsLoaded) {
    DWORD error = 0;
    ASSERT_TRUE(
        plat::InstallModule(VQ_TEST_PRINTUI, u"C:\\Windows\\System32\\printui.dll", &error));
    const TitleCase cases[] = {
        {u"P 5000 test preferences sheet", kHostPrintingPreferences},
        {u"P 5000 TEST DEFAULTS SHEET", kHostPrintingDefaults},
        {u"Test Preferences", kHostPrintingDefaults},  // neither, nor string 751
    };
    for (const TitleCase& c : cases)
        EXPECT_EQ(Ui_MatchPrintUiTitle(nullptr, c.title), 0);  // not loaded: never loaded here
    EXPECT_EQ(GetModuleHandleW(u"printui.dll"), nullptr);
    HMODULE printUi = LoadLibraryW(u"printui.dll");
    ASSERT_NE(printUi, nullptr);
    for (const TitleCase& c : cases) {
        HWND page = Build(c.title, u"");
        EXPECT_EQ(Ui_GetHostKind(page, kUserDefaultsSheet), c.expected);
        for (HWND* w : {&page_, &sheet_, &shell_}) {
            DestroyWindow(*w);
            *w = nullptr;
        }
    }
    FreeLibrary(printUi);
    HWND page = Build(u"P 5000 test preferences sheet", u"");
    EXPECT_EQ(Ui_GetHostKind(page, kUserDefaultsSheet), kHostPrintingDefaults);
}

TEST_F(HostKind, BeforeVersion51TheShellsModuleDecidesInsteadOfTheFlags) {
    SetVersion(5, 0);
    EXPECT_EQ(Ui_GetHostKind(nullptr, kUserDefaultsSheet), kHostApplication);
    HWND page = Build(u"P 5000 Druckeinstellungen");
    EXPECT_EQ(Ui_GetHostKind(page, 0), kHostPrintingPreferences);
    EXPECT_EQ(Ui_GetHostKind(page, kApplicationSheet), kHostPrintingPreferences);
    SetWindowTextW(sheet_, u"P 5000 Druckstandardwerte");
    EXPECT_EQ(Ui_GetHostKind(page, 0), kHostPrintingDefaults);
    // A sheet with no parent window has its own module: not the shell's.
    HWND alone = CreateWindowExW(0, u"Static", u"Druckeinstellungen", WS_POPUP, 0, 0, 10, 10,
                                 nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Ui_GetHostKind(alone, kUserDefaultsSheet), kHostApplication);
    DestroyWindow(alone);
}

TEST_F(HostKind, BeforeVersion51AnotherModuleOrCaseIsAnApplication) {
    SetVersion(5, 0);
    for (const char16_t* name : {u"shell32.dll", u"EXPLORER.dll", u"SHELL32X.dll"}) {
        HWND page = Build(u"P 5000 Printing Preferences", name);
        EXPECT_EQ(Ui_GetHostKind(page, kUserDefaultsSheet), kHostApplication);
        for (HWND* w : {&page_, &sheet_, &shell_}) {
            DestroyWindow(*w);
            *w = nullptr;
        }
        FreeLibrary(shellModule_);
        shellModule_ = nullptr;
    }
    SetVersion(5, 1);
    HWND page = Build(u"P 5000 Printing Preferences", u"EXPLORER.dll");
    EXPECT_EQ(Ui_GetHostKind(page, kUserDefaultsSheet), kHostPrintingPreferences);
}
