// The fax page of the document sheet: its controls at activation by the phonebook switch and the
// job type, and the phonebook button, which names the phonebook's folder in the user's registry
// and calls the fax front end's phonebook, or does nothing without the front end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/services/sys_locks.h"
#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "sheet_fixture.h"
#include "sheet_pictures.h"
#include "ui/pages/fax_page.h"
#include "ui/pages/page_entries.h"
#include "win/registry.h"

namespace {

// Setting ids the tests write with StoreInBoth before the page opens, since the controls' state is
// read from them at activation.
constexpr WORD kPhonebookAllowed = 4125;
constexpr WORD kJobType = 334;
const std::u16string kKeyName = u"Software\\Quoratek\\Fax";
const std::u16string kPhonebookFolder = u"C:\\QUORATEK\\Fax\\Phonebook";

// Returns the key's unnamed value. A missing key and a missing or non-string value give different
// marker texts, so a failed comparison shows which step went wrong.
std::u16string KeyDefault(const std::u16string& keyName) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return u"<no key>";
    // Zero-filled because registry strings need not be stored with a terminator. RegQueryValueExW
    // takes the size in bytes, not characters; a value too long for the buffer makes it fail and
    // yields "<no value>".
    WCHAR value[300] = {};
    DWORD bytes = sizeof value;
    DWORD type = 0;
    const LONG read =
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_SZ ? std::u16string(value) : u"<no value>";
}

// INVALID_FILE_ATTRIBUTES has every bit set, so a missing path would pass the directory test if it
// were not ruled out first.
bool IsFolder(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Runs the fax page alone in a sheet, on a registry that knows only this page. The front end is
// absent unless a test calls InstallFrontEnd, which must come before Run and Probe.
class FaxPage : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        // The page's template is the resource module's: the joined module stands for both.
        FreeLibrary(fixture::g_module);
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(VQ_BUTTON_RESOURCES, u"C:\\res\\joined.xrs", &error));
        fixture::g_module =
            LoadLibraryExW(u"C:\\res\\joined.xrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(fixture::g_module, nullptr);
        // The base fixture's registry is destroyed before its pointer is overwritten, or it would
        // leak. The count passed below must match the entries array.
        Sht_DestroyRegistry(state_.registry);
        const DialogEntry* entries[] = {&kFaxPageEntry};
        state_.registry = Sht_CreateRegistry(entries, 1);
        ASSERT_NE(state_.registry, nullptr);
    }
    void TearDown() override {
        // Null in tests that never installed the front end.
        if (frontEnd_) FreeLibrary(frontEnd_);
        SheetTest::TearDown();
    }
    // Holding this handle keeps the module loaded after the sheet closes, so Probe reads the same
    // instance, with its recorded calls, that the button used.
    void InstallFrontEnd() {
        DWORD error = 0;
        const std::u16string path = std::u16string(plat::kDriverFolder) + u"vqfaxfe.DLL";
        ASSERT_TRUE(plat::InstallModule(VQ_FAX_FRONT_END_FILE, path, &error));
        frontEnd_ = LoadLibraryW(path.c_str());
        ASSERT_NE(frontEnd_, nullptr);
    }
    // The cast is unchecked: T must match the export's real signature, and the name must exist,
    // since a null result would be called.
    template <typename T>
    T Probe(const char* name) {
        return reinterpret_cast<T>(GetProcAddress(frontEnd_, name));
    }
    INT_PTR Run(plat::DialogScript script) {
        return RunPages({kFaxPageEntry.descriptor}, std::move(script));
    }
    HMODULE frontEnd_ = nullptr;
};

}  // namespace

TEST_F(FaxPage, ActivationEnablesThePhonebookAndTheJobTypeControl) {
    struct Case {
        LONG allowed, jobType;
        bool phonebook, jobControl;
    };
    // The two controls vary independently: 0/5 disables only the phonebook button, 1/1 only the
    // job type control, and 1/5 neither.
    const Case cases[] = {{0, 5, false, true}, {1, 1, true, false}, {1, 5, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allowed << "/" << c.jobType);
        StoreInBoth(kPhonebookAllowed, c.allowed);
        StoreInBoth(kJobType, c.jobType);
        // Static, so the lambda can use it without a capture; it outlives each case and must be
        // cleared for the next.
        static std::vector<bool> seen;
        seen.clear();
        static std::string picture;
        picture = c.allowed ? "fax_page_phonebook_on" : "fax_page";
        Run([](HWND sheet, const plat::ModalCall&) {
            HWND page = dlg::Page(sheet, 0);
            // The order is phonebook enabled, phonebook visible, job control enabled, as in the
            // expected vector below.
            seen = {dlg::Enabled(GetDlgItem(page, kPhonebookButton)),
                    dlg::Visible(GetDlgItem(page, kPhonebookButton)),
                    dlg::Enabled(GetDlgItem(page, 1090))};
            EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path(picture)));
            dlg::PressCancel(sheet);
        });
        // The middle value is true in every case: a disallowed phonebook is dimmed, not hidden.
        EXPECT_EQ(seen, (std::vector<bool>{c.phonebook, true, c.jobControl}));
    }
}

TEST_F(FaxPage, ThePhonebookButtonNamesTheFolderAndCallsTheFrontEnd) {
    InstallFrontEnd();
    StoreInBoth(kPhonebookAllowed, 1);
    static std::vector<INT_PTR> answers;
    static HWND page;
    static std::u16string directoryBefore, directoryAfter;
    answers.clear();
    Run([](HWND sheet, const plat::ModalCall&) {
        page = dlg::Page(sheet, 0);
        WCHAR current[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, current);
        directoryBefore = current;
        const DialogItem* item = Sht_FindItem(page, 52, kPhonebookButton);
        // Twice: the second time every folder exists already and the call still happens.
        for (int n = 0; n < 2; ++n) {
            MessageContext context{};
            Sht_InitContext(&context, page, sheet, 52, WM_COMMAND, kKindTabPage);
            // The handler is called directly because its answer is what the test checks; a
            // simulated click would not return it.
            answers.push_back(Ui_FaxPhonebookButton(&context, WM_COMMAND,
                                                    MAKEWPARAM(kPhonebookButton, BN_CLICKED), 0,
                                                    item, item->typeData));
        }
        GetCurrentDirectoryW(MAX_PATH, current);
        directoryAfter = current;
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(answers, (std::vector<INT_PTR>{1, 1}));
    EXPECT_EQ(Probe<int (*)()>("TestFax_PhonebookCalls")(), 2);
    // By now the sheet has closed, so page serves only as a value to compare, not as a window.
    EXPECT_EQ(Probe<HWND (*)()>("TestFax_PhonebookOwner")(), page);
    EXPECT_EQ(std::u16string(Probe<const WCHAR* (*)()>("TestFax_PhonebookKey")()), kKeyName);
    EXPECT_EQ(KeyDefault(kKeyName), kPhonebookFolder);
    EXPECT_TRUE(IsFolder(kPhonebookFolder));
    // The current directory is shared by the whole process, so a change left behind by the button
    // would redirect later relative paths.
    EXPECT_EQ(directoryAfter, directoryBefore);
}

// InstallFrontEnd is deliberately not called. The handler then answers 0, where it answers 1 with
// the front end present.
TEST_F(FaxPage, WithoutTheFrontEndTheClickDoesNothing) {
    StoreInBoth(kPhonebookAllowed, 1);
    static std::vector<INT_PTR> answers;
    answers.clear();
    Run([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        const DialogItem* item = Sht_FindItem(page, 52, kPhonebookButton);
        MessageContext context{};
        Sht_InitContext(&context, page, sheet, 52, WM_COMMAND, kKindTabPage);
        answers.push_back(Ui_FaxPhonebookButton(&context, WM_COMMAND,
                                                MAKEWPARAM(kPhonebookButton, BN_CLICKED), 0, item,
                                                item->typeData));
        // Another button's command is not the phonebook's.
        answers.push_back(Ui_FaxPhonebookButton(&context, WM_COMMAND, MAKEWPARAM(1090, BN_CLICKED),
                                                0, item, item->typeData));
        // This click takes the normal route through the page and adds nothing to answers, which
        // therefore still holds two entries. Its effect is covered by the message box check: a
        // missing front end is passed over silently.
        dlg::Click(page, kPhonebookButton);
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(answers, (std::vector<INT_PTR>{0, 0}));
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}
