// The printer-search wizard as a user drives it: a broadcast search and its list, a typed
// address with its field checks, the community field, and the messages of each failure.
#include <functional>
#include <latch>
#include <string>

#include "dialog_helpers.h"
#include "vudova_fixture.h"

namespace {

constexpr char16_t kGetInfoDialog[] = u"Get Printer Information";
constexpr char16_t kSearchingDialog[] = u"Searching for a Printer";
constexpr int kIdTitle = 2103;
constexpr int kIdSpecifyAddress = 3203;
constexpr int kIdIpx = 3205;
// The four address fields have consecutive ids, so kIdIpFirst + 3 is 3304, the last one.
constexpr int kIdIpFirst = 3301;
constexpr int kIdIpxNetwork = 3305;
constexpr int kIdCommunity = 3309;
constexpr int kIdPrinterList = 3401;

class WizardTest : public VudovaTest {
  protected:
    // The base SetUp must run first, because it provides the port_ and rir_ pointers used here.
    void SetUp() override {
        VudovaTest::SetUp();
        port_->kind = -1;  // the port's printer is unknown: the wizard opens
        rir_->deviceCount = 2;
        rir_->devices[0] = {"192.0.2.10", "printer-a"};
        rir_->devices[1] = {"192.0.2.11", ""};  // its host name cannot be read
    }
    // Runs `user` on the wizard once it is shown; progress dialogs are waited out.
    void Drive(std::function<void(HWND sheet)> user) {
        // The script keeps its own copy of user, but the locals that user captures by reference
        // must live until Select returns.
        plat::SetDialogScript([user](HWND window, const plat::ModalCall& call) {
            if (call.caption == kGetInfoDialog || call.caption == kSearchingDialog)
                AwaitWorker();
            else if (call.kind == plat::ModalKind::PropertySheet)
                user(window);
        });
    }
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> texts;
        for (const auto& box : plat::MessageBoxCalls())
            texts.push_back(box.text);
        return texts;
    }
};

}  // namespace

// Next runs the search, whose progress dialog is waited out by the script, so the list can be read
// as soon as PressNext returns. Two printers answer and one line is expected, in the form of
// address, tab, host name.
TEST_F(WizardTest, BroadcastSearchListsPrintersWithHostNames) {
    std::vector<std::u16string> lines;
    Drive([&](HWND sheet) {
        dlg::PressNext(sheet);
        HWND list = GetDlgItem(dlg::CurrentPage(sheet), kIdPrinterList);
        // LB_GETCOUNT answers -1 on error, in which case the loop does not run and the comparison
        // after Select fails.
        const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int line = 0; line < count; ++line) {
            WCHAR text[300] = {};
            SendMessageW(list, LB_GETTEXT, line, reinterpret_cast<LPARAM>(text));
            lines.push_back(reinterpret_cast<const char16_t*>(text));
        }
        // No line is clicked first, so Finish has to take the one printer listed.
        dlg::PressFinish(sheet);
    });
    Open();
    EXPECT_EQ(Select(), 0);
    // The printer whose host name could not be read is left out.
    EXPECT_EQ(lines, std::vector<std::u16string>{u"192.0.2.10\tprinter-a"});
    EXPECT_STREQ(rir_->lastFindAddress, "255.255.255.255");
    EXPECT_EQ(rir_->lastFindProtocol, 1);
    EXPECT_STREQ(rir_->lastFilter, "1.3.6.1.4.1.9999");
    EXPECT_EQ(String("_VUDOVA_NetworkAddress"), "192.0.2.10");
    EXPECT_EQ(String("_VUDOVA_HostName"), "printer-a");
    EXPECT_TRUE(Boxes().empty());
}

// Differs from an empty answer: a printer is found, then dropped for its empty host name, and the
// user must get the same message as when none is found. The script ends without Finish, so Select
// returns 0 but no device is chosen and reads answer 7.
TEST_F(WizardTest, SearchThatKeepsNoPrinterReturnsToTheMethodPage) {
    // One printer answers the search but its host name cannot be read: nothing is kept.
    rir_->deviceCount = 1;
    rir_->devices[0] = {"192.0.2.11", ""};
    bool backOnFirst = false;
    Drive([&](HWND sheet) {
        dlg::PressNext(sheet);
        backOnFirst = dlg::CurrentPage(sheet) == dlg::Page(sheet, 0);
    });
    Open();
    EXPECT_EQ(Select(), 0);
    EXPECT_TRUE(backOnFirst);
    EXPECT_EQ(Boxes(),
              std::vector<std::u16string>{u"Unable to find Office printer from the network."});
    EXPECT_EQ(String("_VUDOVA_NetworkAddress"), "");
    EXPECT_EQ(last, 7);
}

// The printer name becomes part of the message text, so its percent signs must come out unchanged.
// With no devices the search is certain to produce that message.
TEST_F(WizardTest, PrinterNameIsNeverReadAsAFormat) {
    rir_->deviceCount = 0;
    Drive([](HWND sheet) { dlg::PressNext(sheet); });
    Open();
    // Calls the entry directly because the Select helper has a fixed printer name.
    EXPECT_EQ(select(device_, nullptr, "port", "%s%n%x", "1.3"), 0);
    EXPECT_EQ(Boxes(),
              std::vector<std::u16string>{u"Unable to find %s%n%x printer from the network."});
}

// Walks one address through three presses of Finish. The first field takes 19 and refuses 300,
// then 0 and 2 follow, and Finish reports the missing fourth field. With 9 added the address is
// complete but the printer fails to answer, which gives the second message. The third press
// succeeds with 19.0.2.9.
TEST_F(WizardTest, TypedAddressIsCheckedAsTyped) {
    std::u16string afterBadDigit;
    std::vector<UINT> beepsOfGoodText;
    std::vector<UINT> beepsOfBadText;
    // Starts as true, so the check below fails if the script never reaches the page.
    bool ipxEnabled = true;
    Drive([&](HWND sheet) {
        dlg::Click(dlg::CurrentPage(sheet), kIdSpecifyAddress);
        dlg::PressNext(sheet);
        HWND page = dlg::CurrentPage(sheet);
        ipxEnabled =
            dlg::Enabled(GetDlgItem(page, kIdIpx)) || dlg::Enabled(GetDlgItem(page, kIdIpxNetwork));
        HWND first = GetDlgItem(page, kIdIpFirst);
        dlg::Type(first, u"19");
        // Taken between the two inputs, so that a beep for valid text is told apart from the one
        // for 300.
        beepsOfGoodText = plat::Beeps();
        dlg::Type(first, u"300");
        afterBadDigit = dlg::Text(first);
        beepsOfBadText = plat::Beeps();
        // Three of four fields: the address is incomplete.
        dlg::Type(GetDlgItem(page, kIdIpFirst + 1), u"0");
        dlg::Type(GetDlgItem(page, kIdIpFirst + 2), u"2");
        dlg::PressFinish(sheet);
        // The printer does not answer at first.
        rir_->initDeviceResult = -1;
        dlg::Type(GetDlgItem(page, kIdIpFirst + 3), u"9");
        dlg::PressFinish(sheet);
        rir_->initDeviceResult = 0;
        dlg::PressFinish(sheet);
    });
    Open();
    EXPECT_EQ(Select(), 0);
    EXPECT_EQ(afterBadDigit, u"19");
    EXPECT_TRUE(beepsOfGoodText.empty());
    EXPECT_EQ(beepsOfBadText, std::vector<UINT>{MB_OK});
    EXPECT_FALSE(ipxEnabled);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], u"Incorrect address specified.");
    EXPECT_EQ(boxes[1].substr(0, 69),
              u"Unable to get printer information from the specified printer address.");
    EXPECT_EQ(String("_VUDOVA_NetworkAddress"), "19.0.2.9");
}

TEST_F(WizardTest, PageTitleIsTheBoldMessageFont) {
    LOGFONTW title = {};
    Drive([&](HWND sheet) {
        HFONT font = reinterpret_cast<HFONT>(
            SendMessageW(GetDlgItem(dlg::CurrentPage(sheet), kIdTitle), WM_GETFONT, 0, 0));
        // The font's description is copied while the sheet is still open, so the checks do not
        // need the handle afterwards.
        if (font) GetObjectW(font, sizeof(title), &title);
        dlg::PressCancel(sheet);
    });
    Open();
    Select();
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    // The expected character set is read from the system, as it depends on the machine's settings.
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    EXPECT_EQ(std::u16string(title.lfFaceName), u"MS Shell Dlg");
    EXPECT_EQ(title.lfWeight, 700);
    // 9 * 96 / 72 is 12, and the negative sign asks for character height instead of cell height.
    EXPECT_EQ(title.lfHeight, -12);  // 9 points at 96 pixels per inch
    EXPECT_EQ(title.lfCharSet, metrics.lfMessageFont.lfCharSet);
}

// The accented letter must be refused on Next: one message appears, the page stays, and the field
// returns to the community set before the wizard opened. The valid text then goes through the
// search and Finish, and reading the attribute gives the typed value.
TEST_F(WizardTest, CommunityFieldIsCheckedAndMasked) {
    std::u16string restored;
    bool stayed = false;
    Drive([&](HWND sheet) {
        HWND page = dlg::CurrentPage(sheet);
        HWND community = GetDlgItem(page, kIdCommunity);
        dlg::Type(community, u"caf\u00e0");
        dlg::PressNext(sheet);
        stayed = dlg::CurrentPage(sheet) == page;
        restored = dlg::Text(community);
        dlg::Type(community, u"public2");
        dlg::PressNext(sheet);
        dlg::PressFinish(sheet);
    });
    Open();
    // Without this the community field would be hidden.
    SetText("_VUDOVA_CommunityName", "private");
    EXPECT_EQ(Select(), 0);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(restored, u"private");
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{
                           u"Invalid value in Community name. Specify within a range of 0 to 32 "
                           u"alphanumeric characters."});
    // The search and the detail retrieval both used what the user typed.
    EXPECT_STREQ(rir_->lastCommunity, "public2");
    EXPECT_EQ(String("_VUDOVA_CommunityName"), "public2");
}

TEST_F(WizardTest, CommunityFieldIsHiddenWhenNoCommunityWasGiven) {
    // Starts as true, so a script that never ran cannot pass as a hidden field.
    bool visible = true;
    Drive([&](HWND sheet) {
        visible = dlg::Visible(GetDlgItem(dlg::CurrentPage(sheet), kIdCommunity));
    });
    Open();
    EXPECT_EQ(Select(), 0);
    EXPECT_FALSE(visible);
}

// Cancel ends the progress dialog at once; the worker still waiting for its printers is kept
// and the search page gives way to the method page.
TEST_F(WizardTest, CancelledSearchIsRetainedAndTheWizardGoesBack) {
    // Static, so that the hook below can reach the latch without capturing anything.
    static std::latch* release;
    std::latch releaseLatch(1);
    release = &releaseLatch;
    rir_->onFind = [] { release->wait(); };
    bool backOnFirst = false;
    plat::SetDialogScript([&](HWND window, const plat::ModalCall& call) {
        if (call.caption == kSearchingDialog) {
            // The worker is still held by the latch, so only the Cancel can end this dialog.
            dlg::Click(window, IDCANCEL);
        } else if (call.kind == plat::ModalKind::PropertySheet) {
            dlg::PressNext(window);
            backOnFirst = dlg::CurrentPage(window) == dlg::Page(window, 0);
        }
    });
    Open();
    EXPECT_EQ(Select(), 0);
    EXPECT_TRUE(backOnFirst);
    EXPECT_TRUE(Boxes().empty());
    // The device is closed while its worker is still blocked; releasing the latch afterwards lets
    // both threads end.
    EXPECT_EQ(close(device_), 0);
    // Keeps TearDown from closing the same device again.
    device_ = nullptr;
    releaseLatch.count_down();
    ASSERT_TRUE(plat::WaitForThreadsEnded(5000));
    // A session opened by the abandoned search must have been ended too.
    EXPECT_EQ(rir_->sessions.load(), 0);
    // The latch goes away with this test body, so the hook that uses it is removed.
    rir_->onFind = nullptr;
}

// Hebrew reads right to left: the wizard is mirrored and its warnings are right-aligned.
TEST_F(WizardTest, RightToLeftLanguageMirrorsTheWizard) {
    LONG_PTR exStyle = 0;
    Drive([&](HWND sheet) {
        exStyle = GetWindowLongPtrW(sheet, GWL_EXSTYLE);
        // The invalid letter is there only to raise a warning box whose style can be checked.
        dlg::Type(GetDlgItem(dlg::CurrentPage(sheet), kIdCommunity), u"caf\u00e0");
        dlg::PressNext(sheet);
    });
    Open();
    SetText("_VUDOVA_CommunityName", "private");
    // Two bytes wide, as the language attribute is read.
    uint16_t hebrew = 1037;
    ASSERT_EQ(set(device_, "_VUDOVA_LangId", &hebrew), 0);
    EXPECT_EQ(Select(), 0);
    EXPECT_TRUE(exStyle & WS_EX_LAYOUTRTL);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    constexpr UINT kRtlReading = 0x00100000, kRight = 0x00080000;
    // The mask drops icon and button bits, so both alignment flags must be set, whatever else the
    // box uses.
    EXPECT_EQ(boxes[0].type & (kRtlReading | kRight), kRtlReading | kRight);
}
