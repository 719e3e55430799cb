// The status tool of the printer "Office": its printer-id value in the printer's data, the
// tool's values under the user's key that value names, the count of open sheets, and the launch
// as the shell journal records it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plat/script.h"
#include "sheet_fixture.h"
#include "ui/controls/shared_items.h"
#include "ui/sheet/status_tool.h"

namespace {

// The printer's digits follow this text directly, with no backslash between, so each printer has
// its own key beside the others under Software\VQ.
constexpr char16_t kPrefix[] = u"Software\\VQ\\Users";

class StatusTool : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        // The journals of modal calls and message boxes outlive a single test, so they are emptied
        // here and the tests can count entries from zero.
        plat::ClearModalCalls();
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        // ShellExecute reports success with a value above 32. A test that made launches fail must
        // not leave that answer to the next one.
        plat::SetShellExecuteAnswer(42);
        SheetTest::TearDown();
    }
    void SetText(WORD ddmid, const char16_t* text) {
        const WCHAR* value = text;
        // A text setting is passed as the address of a pointer to the text, while the length
        // counts the text's bytes with its terminator: nine characters give 20.
        ASSERT_EQ(Ddm_SetValue(ddmid, session_->current.settings, session_->current.printerData,
                               kDdmText, static_cast<LONG>((lstrlenW(text) + 1) * 2), &value),
                  kDdmOk);
    }
    // The printer-id text expected from the printer's stored PRNID bytes.
    std::u16string ExpectedId() const {
        // Builds the text from the raw bytes without the driver's own formatter, so the comparison
        // is independent of it. Each byte gives two upper-case digits, with 0x0A becoming 0A. If
        // PRNID cannot be read, the failure is recorded here and the test goes on.
        DWORD type = 0;
        std::vector<BYTE> id;
        EXPECT_TRUE(Raw(u"PRNID", &type, &id));
        std::u16string text = kPrefix;
        for (BYTE b : id) {
            // Room for two digits and the terminator that snprintf writes.
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02X", b);
            text += static_cast<char16_t>(digits[0]);
            text += static_cast<char16_t>(digits[1]);
        }
        return text;
    }
    std::u16string PrinterIdValue() const {
        DWORD type = 0;
        std::vector<BYTE> bytes;
        // A missing value and one of another type both come back as an empty text. Otherwise the
        // text is read up to its terminator, which must be part of the stored bytes.
        if (!Raw(u"PrinterID", &type, &bytes) || type != REG_SZ) return {};
        return reinterpret_cast<const char16_t*>(bytes.data());
    }
    static bool KeyExists(const std::u16string& path) {
        HKEY key = nullptr;
        // Opening never creates a key, unlike RegCreateKeyExW, so this check cannot itself bring
        // about the key that a test expects to be absent.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    static bool Value(const std::u16string& path, const char16_t* name, DWORD* type,
                      std::vector<BYTE>* bytes) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        DWORD size = 0;
        // The first query has no buffer and only asks for the type and size, and the second
        // fetches the data. A missing value ends as false and the key is closed either way.
        bool read = RegQueryValueExW(key, name, nullptr, type, nullptr, &size) == ERROR_SUCCESS;
        if (read) {
            bytes->assign(size, 0);
            read =
                RegQueryValueExW(key, name, nullptr, type, bytes->data(), &size) == ERROR_SUCCESS;
        }
        RegCloseKey(key);
        return read;
    }
    static std::u16string Text(const std::vector<BYTE>& bytes) {
        // Reads up to the terminator, so it suits only values stored with one.
        return reinterpret_cast<const char16_t*>(bytes.data());
    }
    // What a sheet does when it opens: the registration with the counter raised by one.
    int OpenSheet() {
        // Build, raise, write and free have to come in this order. The built registration carries
        // the count stored so far, which is why a second open ends at 2.
        StatusToolRegistration* registration = nullptr;
        if (!Dev_BuildStatusToolRegistration(printer_, state_.model, session_->current.settings,
                                             session_->current.printerData, &registration))
            return 0;
        registration->referenceCounter += 1;
        // The result is held until the registration has been freed, so a failed write does not
        // leak it.
        const int written = Dev_WriteStatusToolRegistration(printer_, state_.model, registration);
        Dev_FreeStatusToolRegistration(registration);
        return written;
    }
    DWORD Counter() {
        BYTE* value = nullptr;
        // A count that no test expects, so a failed read shows up as a wrong number instead of
        // passing as 0.
        DWORD counter = 0xDEAD;
        if (Dev_ReadStatusToolValue(printer_, &value, u"ReferenceCounter") == kHkcuRead)
            std::memcpy(&counter, value, sizeof counter);
        // The buffer that comes back belongs to the caller and is freed with GlobalFree.
        if (value) GlobalFree(value);
        return counter;
    }
    // Keeps only the launches, since the journal holds other kinds of modal call too. The entries
    // are copies, so they stay usable after the journal is cleared.
    std::vector<plat::ModalCall> ShellCalls() const {
        std::vector<plat::ModalCall> calls;
        for (const plat::ModalCall& call : plat::ModalCalls())
            if (call.kind == plat::ModalKind::ShellExecute) calls.push_back(call);
        return calls;
    }
};

}  // namespace

TEST_F(StatusTool, TheFirstRegistrationMakesThePrinterIdAndWritesTheToolsValues) {
    // The printer must start without an identifier; otherwise the test could not show that the
    // registration makes one.
    ASSERT_FALSE(Exists(u"PRNID"));
    SetText(8209, u"192.0.2.7");
    // Given a value on purpose, so that the missing SNMPCNString below cannot be put down to an
    // empty setting.
    SetText(8212, u"secret-community");
    ASSERT_EQ(OpenSheet(), 1);
    // The printer got a PRNID, and the printer-id value is the prefix and its 32 digits.
    const std::u16string id = ExpectedId();
    // PRNID has 16 bytes and each gives two digits. The length check also catches an identifier
    // that was read as empty, where the expected text would be the bare prefix.
    ASSERT_EQ(id.size(), std::u16string(kPrefix).size() + 32);
    EXPECT_EQ(PrinterIdValue(), id);
    const std::u16string key = id + u"\\StatusTool";
    DWORD type = 0;
    std::vector<BYTE> bytes;
    ASSERT_TRUE(Value(key, u"DeviceAddress", &type, &bytes));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(Text(bytes), u"192.0.2.7");
    ASSERT_TRUE(Value(key, u"VantrelFileName", &type, &bytes));
    EXPECT_EQ(Text(bytes), u"vqstatus.dll");
    ASSERT_TRUE(Value(key, u"PollingInterval", &type, &bytes));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(*reinterpret_cast<DWORD*>(bytes.data()), 5000u);
    ASSERT_TRUE(Value(key, u"ReferenceCounter", &type, &bytes));
    // The count starts from 0 when nothing is stored, and OpenSheet raised it by one.
    EXPECT_EQ(*reinterpret_cast<DWORD*>(bytes.data()), 1u);
    // The sample model names no data file (entry 20): the value is left out.
    EXPECT_FALSE(Value(key, u"DataFileName", &type, &bytes));
    // The community is a password of the printer: never in the user's key in the clear.
    EXPECT_FALSE(Value(key, u"SNMPCNString", &type, &bytes));
    // A second registration keeps the same printer-id value.
    ASSERT_EQ(OpenSheet(), 1);
    EXPECT_EQ(PrinterIdValue(), id);
    EXPECT_EQ(Counter(), 2u);
}

TEST_F(StatusTool, TheCounterCountsOpenSheetsAndNeverDropsBelowZero) {
    struct Step {
        bool open;
        DWORD counter;
    } steps[] = {{true, 1}, {true, 2}, {false, 1}, {false, 0}, {false, 0}, {true, 1}};
    // The steps share one printer, so each count builds on the step before. A close at 0 still
    // answers 1 and leaves 0, and the next open then gives 1, so no debt is carried over from the
    // extra close.
    for (const Step& step : steps) {
        if (step.open)
            ASSERT_EQ(OpenSheet(), 1);
        else
            ASSERT_EQ(Dev_ReleaseStatusToolReference(printer_, state_.model), 1);
        EXPECT_EQ(Counter(), step.counter) << (step.open ? "open" : "close");
    }
    // A counter beyond 31 bits is no count of sheets: a close puts it to 0, not to 2^32 - 2.
    const DWORD wild = 0xFFFFFFFFu;
    // Written directly, because raising the counter one sheet at a time would never get there.
    ASSERT_EQ(Dev_WriteStatusToolValue(printer_, state_.model, &wild, sizeof wild, REG_DWORD,
                                       u"ReferenceCounter"),
              1);
    ASSERT_EQ(Dev_ReleaseStatusToolReference(printer_, state_.model), 1);
    EXPECT_EQ(Counter(), 0u);
}

TEST_F(StatusTool, BidiLinkWithoutAPrinterIdAnswers2AndCreatesNothing) {
    // A pointer that is not null but must not be used or freed. It shows that the call itself sets
    // the result to null when there is nothing to read.
    BYTE* value = reinterpret_cast<BYTE*>(1);
    EXPECT_EQ(Dev_ReadStatusToolValue(printer_, &value, u"BidiLink"), kHkcuNoPrinterId);
    EXPECT_EQ(value, nullptr);
    // A read must have no side effects: neither printer value and no user key may appear just
    // because something asked for BidiLink.
    EXPECT_FALSE(Exists(u"PrinterID"));
    EXPECT_FALSE(Exists(u"PRNID"));
    EXPECT_FALSE(KeyExists(kPrefix));
    // A missing output pointer gets its own answer, 0, apart from the answers for no printer id, a
    // missing value and a value read.
    EXPECT_EQ(Dev_ReadStatusToolValue(printer_, nullptr, u"BidiLink"), 0);
    // Once registered, the key is found; a value the tool has not written is missing (3), one it
    // wrote is read.
    ASSERT_EQ(OpenSheet(), 1);
    EXPECT_EQ(Dev_ReadStatusToolValue(printer_, &value, u"BidiLink"), kHkcuMissing);
    const DWORD link = 1;
    ASSERT_EQ(Dev_WriteStatusToolValue(printer_, state_.model, &link, sizeof link, REG_DWORD,
                                       u"BidiLink"),
              1);
    ASSERT_EQ(Dev_ReadStatusToolValue(printer_, &value, u"BidiLink"), kHkcuRead);
    EXPECT_EQ(*reinterpret_cast<DWORD*>(value), 1u);
    GlobalFree(value);
}

TEST_F(StatusTool, APrinterIdThatIsNotTheDriversOwnNamesNoKey) {
    // Printer data that points the user's key elsewhere, as another program could write it.
    std::u16string foreign = u"Software\\Victim";
    std::u16string name = u"PrinterID";
    ASSERT_EQ(
        SetPrinterDataW(printer_, name.data(), REG_SZ, reinterpret_cast<BYTE*>(foreign.data()),
                        static_cast<DWORD>((foreign.size() + 1) * 2)),
        static_cast<DWORD>(ERROR_SUCCESS));
    BYTE* value = nullptr;
    // The value exists and is a string, yet it is answered as if there were no printer id, so a
    // stored path is followed only when it is the driver's own.
    EXPECT_EQ(Dev_ReadStatusToolValue(printer_, &value, u"ReferenceCounter"), kHkcuNoPrinterId);
    ASSERT_EQ(OpenSheet(), 1);
    EXPECT_FALSE(KeyExists(u"Software\\Victim\\StatusTool"));
    // The registration put the driver's own value in its place and wrote under it.
    EXPECT_EQ(PrinterIdValue(), ExpectedId());
    // The count begins at 1 under the new key; nothing was taken over from the foreign path.
    EXPECT_EQ(Counter(), 1u);
}

TEST_F(StatusTool, APrinterIdWithoutAPrnIdFailsTheRegistration) {
    // A PRNID of the wrong size can be neither read nor replaced.
    BYTE wrong[20] = {1, 2, 3};
    std::u16string name = u"PRNID";
    ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_BINARY, wrong, sizeof wrong),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The registration gives up as a whole: without an identifier it stores no PrinterID, so later
    // reads do not find a half-made one.
    EXPECT_EQ(OpenSheet(), 0);
    EXPECT_FALSE(Exists(u"PrinterID"));
    // No key shared by every printer without an identifier.
    EXPECT_FALSE(KeyExists(std::u16string(kPrefix) + u"\\StatusTool"));
    // Starts with a character in it, so the empty text checked below must have been written by the
    // failing call.
    WCHAR text[kPrinterIdHexChars] = {u'x'};
    EXPECT_EQ(Dev_FormatPrinterId(printer_, text), 0);
    EXPECT_EQ(text[0], 0);
}

TEST_F(StatusTool, TheToolStartsFromTheDriverFolderWithThePrinterNameAsOneArgument) {
    const std::u16string program = std::u16string(plat::kDriverFolder) + u"vqstmon.exe";
    struct Case {
        DWORD update;
        const char16_t* parameters;
    } cases[] = {{0, u"\"Office\""}, {1, u"\"Office\" -u"}};
    for (const Case& c : cases) {
        // Each case counts exactly one launch, so the launch of the case before has to be cleared.
        plat::ClearModalCalls();
        ASSERT_EQ(Dev_LaunchStatusTool(printer_, nullptr, c.update), 1);
        const auto calls = ShellCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].caption, program);
        // The quotes keep a printer name with spaces together as one argument. The update switch
        // stands outside them, after the name.
        EXPECT_EQ(calls[0].parameters, c.parameters);
        EXPECT_EQ(calls[0].text, u"");  // the default verb
    }
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

TEST_F(StatusTool, AFailedLaunchNamesTheProgram) {
    // ShellExecute values up to 32 are errors, and 2 means that the file was not found.
    plat::SetShellExecuteAnswer(2);
    EXPECT_EQ(Dev_LaunchStatusTool(printer_, nullptr, 0), 0);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"The status tool vqstmon.exe cannot be started.");
    // The box type also carries the buttons, so the mask picks out the icon before comparing.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
}

TEST_F(StatusTool, APrinterNameWithAQuoteIsNotLaunched) {
    plat::PrinterSetup setup;
    // Placed between quotes on the command line, this name would end its argument at its first
    // inner quote and leave -x standing as a switch of its own. The launch is therefore refused
    // before the shell is called, and one message box is shown.
    setup.name = u"Front \"Desk\" -x";
    setup.dataFile = u"P5000X1.DDD";
    ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
    std::u16string name = setup.name;
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    EXPECT_EQ(Dev_LaunchStatusTool(printer, nullptr, 0), 0);
    ClosePrinter(printer);
    EXPECT_TRUE(ShellCalls().empty());
    EXPECT_EQ(plat::MessageBoxCalls().size(), 1u);
}

TEST_F(StatusTool, TheToolIsEnabledBySettingAndNotByACapability) {
    plat::WindowSetup setup;
    setup.extraBytes = DLGWINDOWEXTRA;
    HWND page = plat::CreateTestWindow(setup);
    ASSERT_NE(page, nullptr);
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(session_));
    struct Case {
        DWORD setting;
        bool capability50;
        // Setting 5199 turns the tool on, but capability 50 overrules it: with both present the
        // answer is 0.
        int enabled;
    } cases[] = {{1, false, 1}, {0, false, 0}, {1, true, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(Ddm_SetValue(5199, session_->current.settings, session_->current.printerData,
                               kDdmFlag32, sizeof c.setting, &c.setting),
                  kDdmOk);
        // Capability 50 lies in the second word as bit 18. The lines below clear it as well as set
        // it, so no case inherits it from another, and the sheet's other capabilities stay as they
        // are.
        const DWORD bit = 1u << (50 - 32);
        state_.capabilities[1] =
            c.capability50 ? state_.capabilities[1] | bit : state_.capabilities[1] & ~bit;
        EXPECT_EQ(Dev_IsStatusToolEnabled(page), c.enabled) << c.setting << c.capability50;
    }
    EXPECT_EQ(Dev_IsStatusToolEnabled(nullptr), 0);
    DestroyWindow(page);
}

// The status tool's button on a page: a click launches the tool for the sheet's printer with the
// update flag where the tool is enabled; where it is not, the page's activation hides the button
// and a click launches nothing.
TEST_F(StatusTool, TheButtonLaunchesTheToolWhereEnabledAndIsHiddenWhereNot) {
    constexpr int kButton = 3600;
    HWND page = CreateSessionWindow(session_);
    ASSERT_NE(page, nullptr);
    // Created visible, so a missing WS_VISIBLE later can only come from the handler.
    HWND button = CreateWindowExW(
        0, u"BUTTON", u"Status", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 50, 14, page,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButton)), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    const DialogItem item{kButton, 0,           nullptr,     6,      Ctl_StatusToolButton,
                          nullptr, kNoStringId, kNoStringId, nullptr};
    MessageContext context{};
    // One context serves both messages, as the handler takes the message it acts on from its own
    // parameter.
    Sht_InitContext(&context, page, nullptr, fixture::kPaperPage, WM_COMMAND, kKindTabPage);
    struct Case {
        DWORD setting;
        size_t launches;
        bool shown;
    } cases[] = {{1, 1, true}, {0, 0, false}};
    for (const Case& c : cases) {
        ASSERT_EQ(Ddm_SetValue(5199, session_->current.settings, session_->current.printerData,
                               kDdmFlag32, sizeof c.setting, &c.setting),
                  kDdmOk);
        plat::ClearModalCalls();
        NMHDR activation{page, 0, static_cast<UINT>(PSN_SETACTIVE)};
        // Activation comes before the click, as on a real page, because it is what shows or hides
        // the button.
        Ctl_StatusToolButton(&context, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activation), &item,
                             nullptr);
        // Reads the button's own style bit. IsWindowVisible would also depend on whether the
        // parent page is shown.
        EXPECT_EQ((GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE) != 0, c.shown) << c.setting;
        EXPECT_EQ(IsWindowEnabled(button) != FALSE, c.shown) << c.setting;
        // The click is handed straight to the handler, since a disabled button would not send one.
        // This proves that the handler checks the setting itself and does not rely on the button
        // being hidden.
        Ctl_StatusToolButton(&context, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED),
                             reinterpret_cast<LPARAM>(button), &item, nullptr);
        const auto calls = ShellCalls();
        ASSERT_EQ(calls.size(), c.launches) << c.setting;
        if (c.launches) {
            EXPECT_EQ(calls[0].caption, std::u16string(plat::kDriverFolder) + u"vqstmon.exe");
            EXPECT_EQ(calls[0].parameters, u"\"Office\" -u");
        }
    }
    // Destroying the page takes its child button with it.
    DestroyWindow(page);
}
