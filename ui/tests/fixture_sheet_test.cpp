// The fixture sheet in the platform's property-sheet frame and through the common
// property-sheet host: pages that answer their dialog index, the notification order reaching
// the items, OK, Apply and Cancel moving the settings snapshots once per activation, the
// host's result, a nested sheet and a modal dialog opened from a page, and pictures of the
// pages before and after a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "plat/gdi_dc_paint.h"
#include "plat/heaps.h"
#include "plat/script.h"
#include "sheet_fixture.h"
#include "win/commctrl.h"

namespace {

using fixture::Call;

int IndexOf(HWND dialog) {
    int index = -1;
    SendMessageW(dialog, kQueryIndexMessage, 0, reinterpret_cast<LPARAM>(&index));
    return index;
}

// The paper combo's selection, as the page receives it from the control.
void ChoosePaper(HWND page, LONG paper) {
    fixture::g_chosenPaper = paper;
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(fixture::kPaperCombo, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, fixture::kPaperCombo)));
}

size_t CountOf(UINT code, int controlId) {
    return std::count_if(fixture::g_calls.begin(), fixture::g_calls.end(), [&](const Call& c) {
        return c.message == WM_NOTIFY && c.code == code && c.controlId == controlId;
    });
}

class FixtureSheet : public SheetTest {
  public:
    SheetState* State() { return &state_; }
    PROPSHEETPAGEW PageFor(const DialogDescriptor& descriptor) const { return Page(descriptor); }

  protected:
    void SetUp() override {
        SheetTest::SetUp();
        state_.compstuiCallback = fixture::RecordResult;
        static HPROPSHEETPAGE first = reinterpret_cast<HPROPSHEETPAGE>(0x1234);
        state_.pageHandles = &first;
    }
    void TearDown() override {
        state_.pageHandles = nullptr;
        SheetTest::TearDown();
    }
};

TEST_F(FixtureSheet, PagesAnswerTheirIndexAndTheirItemsSeeTheSheetsNotifications) {
    static std::vector<int> indexes;
    indexes.clear();
    static HWND frame = nullptr;
    const INT_PTR answer = RunSheet([](HWND sheet, const plat::ModalCall&) {
        frame = sheet;
        indexes.push_back(IndexOf(dlg::Page(sheet, 0)));
        dlg::SelectTab(sheet, 1);
        indexes.push_back(IndexOf(dlg::Page(sheet, 1)));
        // A notification without a slot (a tooltip asking for its text) is answered FALSE and
        // reaches no item.
        const size_t calls = fixture::g_calls.size();
        NMHDR tip{nullptr, 0, TTN_GETDISPINFOW};
        indexes.push_back(static_cast<int>(
            SendMessageW(dlg::Page(sheet, 1), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip))));
        EXPECT_EQ(fixture::g_calls.size(), calls);
        dlg::PressOk(sheet);
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(indexes, (std::vector<int>{fixture::kPaperPage, fixture::kFinishingPage, 0}));
    // The session's owner became the frame at the first page's initialisation.
    EXPECT_EQ(session_->owner, frame);
    // Every item of the paper page saw its initialisation and activation, in table order.
    std::vector<int> initialised;
    for (const Call& c : fixture::g_calls)
        if (c.message == WM_INITDIALOG && c.dialogIndex == fixture::kPaperPage)
            initialised.push_back(c.controlId);
    EXPECT_EQ(initialised,
              (std::vector<int>{kDialogItself, fixture::kPaperCombo, fixture::kPortrait,
                                fixture::kNestedButton, fixture::kMoreButton}));
    EXPECT_EQ(CountOf(PSN_SETACTIVE, fixture::kPortrait), 1u);
    // OK: both pages' items receive PSN_APPLY; the host hears of it once.
    EXPECT_EQ(CountOf(PSN_APPLY, fixture::kPaperCombo), 1u);
    EXPECT_EQ(CountOf(PSN_APPLY, fixture::kDuplexCheck), 1u);
    EXPECT_EQ(fixture::g_results.size(), 1u);
    EXPECT_EQ(fixture::g_results[0].second, CPSUI_OK);
    EXPECT_EQ(state_.appliedFlag, 1u);
    EXPECT_EQ(Sht_GetActivePage(&state_), fixture::kFinishingPage);
    // The apply released the bindings and marked every page to bind again.
    EXPECT_EQ(state_.registry->layouts[fixture::kPaperPage]->rebind, 1u);
    EXPECT_EQ(state_.registry->layouts[fixture::kFinishingPage]->rebind, 1u);
}

TEST_F(FixtureSheet, ApplyThenCancelKeepsWhatWasApplied) {
    const LONG atOpen = Of(opened_, setting::kPaperSize);
    ASSERT_NE(atOpen, 11);
    static std::vector<LONG> applied;
    applied.clear();
    SheetSession* session = session_;
    const INT_PTR answer = RunSheet([session](HWND sheet, const plat::ModalCall&) {
        HWND paper = dlg::Page(sheet, 0);
        ChoosePaper(paper, 11);
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(paper), 0);
        dlg::SelectTab(sheet, 1);  // the second page is made, so both receive PSN_APPLY
        dlg::PressApply(sheet);
        applied.push_back(Of(session->applied, setting::kPaperSize));
        ChoosePaper(paper, 8);
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(answer, 1);  // the frame's own answer: something was applied
    ASSERT_EQ(applied, std::vector<LONG>{11});
    EXPECT_EQ(Current(setting::kPaperSize), 11);
    // Apply told the host once for the two pages; Cancel after an Apply tells it OK again.
    ASSERT_EQ(fixture::g_results.size(), 2u);
    EXPECT_EQ(fixture::g_results[0], std::make_pair(LPARAM{0x1234}, LPARAM{CPSUI_OK}));
    EXPECT_EQ(fixture::g_results[1], std::make_pair(LPARAM{0x1234}, LPARAM{CPSUI_OK}));
    EXPECT_EQ(CountOf(PSN_APPLY, fixture::kPaperCombo), 1u);
    EXPECT_EQ(CountOf(PSN_APPLY, fixture::kDuplexCheck), 1u);
    EXPECT_EQ(CountOf(PSN_RESET, fixture::kPaperCombo), 1u);
    EXPECT_EQ(CountOf(PSN_RESET, fixture::kCopiesEdit), 1u);
}

// The job hook of this system is not available: an apply of settings that carry attached
// application data drops the mark and takes the sheet data the sheet opened with. A paper given
// by its size gets its length and width fields.
TEST_F(FixtureSheet, ApplyDropsTheAttachedDataMarkAndMarksAUserPapersFields) {
    const DWORD attached = 1;
    ASSERT_EQ(Ddm_SetValue(setting::kAppDataAttached, session_->current.settings,
                           session_->current.printerData, kDdmFlag32, sizeof attached, &attached),
              kDdmOk);
    std::memset(session_->current.sheetData, 0x11, session_->current.sheetDataLength);
    const SHORT userPaper = 256;
    ASSERT_EQ(Ddm_SetValue(setting::kPaperSize, session_->current.settings,
                           session_->current.printerData, kDdmInt16, sizeof userPaper, &userPaper),
              kDdmOk);
    const DWORD fields = 0;
    ASSERT_EQ(Ddm_SetValue(setting::kFields, session_->current.settings,
                           session_->current.printerData, kDdmUint32, sizeof fields, &fields),
              kDdmOk);
    EXPECT_EQ(RunSheet([](HWND sheet, const plat::ModalCall&) { dlg::PressOk(sheet); }), 1);
    EXPECT_EQ(Current(setting::kAppDataAttached), 0);
    ASSERT_EQ(session_->current.sheetDataLength, opened_.sheetDataLength);
    EXPECT_EQ(std::memcmp(session_->current.sheetData, opened_.sheetData, opened_.sheetDataLength),
              0);
    EXPECT_EQ(Current(setting::kFields) & (DM_PAPERLENGTH | DM_PAPERWIDTH),
              DM_PAPERLENGTH | DM_PAPERWIDTH);
    EXPECT_EQ(fixture::g_results.size(), 1u);
}

TEST_F(FixtureSheet, CancelWithoutApplyRestoresTheSettingsAtOpen) {
    const LONG atOpen = Of(opened_, setting::kPaperSize);
    const INT_PTR answer = RunSheet([](HWND sheet, const plat::ModalCall&) {
        ChoosePaper(dlg::Page(sheet, 0), 11);
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(Current(setting::kPaperSize), atOpen);
    EXPECT_TRUE(fixture::g_results.empty());
    EXPECT_EQ(state_.appliedFlag, 0u);
    // Items were asked to restore what they changed, then told of the reset.
    std::vector<UINT> order;
    for (const Call& c : fixture::g_calls)
        if (c.controlId == fixture::kPaperCombo &&
            (c.message == kCancelItemsMessage || c.code == PSN_RESET))
            order.push_back(c.message == WM_NOTIFY ? c.code : c.message);
    EXPECT_EQ(order, (std::vector<UINT>{kCancelItemsMessage, PSN_RESET}));
}

TEST_F(FixtureSheet, AnItemThatRefusesThePageExitKeepsThePage) {
    fixture::g_answers[{fixture::kPortrait, PSN_KILLACTIVE}] = 1;
    static HWND stayed = nullptr;
    RunSheet([](HWND sheet, const plat::ModalCall&) {
        HWND paper = dlg::Page(sheet, 0);
        dlg::SelectTab(sheet, 1);
        stayed = dlg::CurrentPage(sheet) == paper ? paper : nullptr;
        fixture::g_answers.clear();
        dlg::PressCancel(sheet);
    });
    EXPECT_NE(stayed, nullptr);
    // The refused exit ran the activation again: the items saw a second PSN_SETACTIVE.
    EXPECT_EQ(CountOf(PSN_SETACTIVE, fixture::kPortrait), 2u);
}

TEST_F(FixtureSheet, ANestedSheetAndAModalDialogRunOnTheirOwnSessions) {
    static std::vector<int> indexes;
    static bool applyEnabled = false;
    static std::u16string modalCaption;
    indexes.clear();
    fixture::g_answers[{fixture::kMoreCopies, kCheckBeforeOkMessage}] = 1;
    RunSheet([](HWND window, const plat::ModalCall& call) {
        if (call.caption == u"Office Printing Preferences") {
            HWND paper = dlg::Page(window, 0);
            dlg::Click(paper, fixture::kNestedButton);
            applyEnabled = dlg::Enabled(GetDlgItem(window, IDC_PS_APPLYNOW));
            dlg::Click(paper, fixture::kMoreButton);
            dlg::PressCancel(window);
        } else if (call.caption == u"Nested") {
            indexes.push_back(IndexOf(dlg::Page(window, 0)));
            dlg::SelectTab(window, 1);
            indexes.push_back(IndexOf(dlg::Page(window, 1)));
            dlg::PressOk(window);
        } else {
            modalCaption = call.caption;
            indexes.push_back(IndexOf(window));
            // The items' check refuses the first OK; Cancel, which no item of the dialog has,
            // goes to the standard item and leaves the dialog to its OK.
            dlg::Click(window, IDOK);
            EXPECT_TRUE(IsWindow(window));
            fixture::g_answers.clear();
            SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
            EXPECT_TRUE(IsWindow(window));
            dlg::Click(window, IDOK);
        }
    });
    EXPECT_EQ(indexes,
              (std::vector<int>{fixture::kInnerA, fixture::kInnerB, fixture::kMoreDialog}));
    EXPECT_EQ(modalCaption, u"More settings");
    // The nested sheet's apply told the outer frame that something changed.
    EXPECT_TRUE(applyEnabled);
    EXPECT_EQ(CountOf(PSN_APPLY, fixture::kInnerCheck), 1u);
    // The modal dialog was activated after its initialisation.
    EXPECT_EQ(CountOf(PSN_SETACTIVE, fixture::kMoreCopies), 1u);
    const auto forced = plat::ModalCalls();
    for (const plat::ModalCall& c : forced)
        EXPECT_FALSE(c.forced) << std::string(c.caption.begin(), c.caption.end());
}

TEST_F(FixtureSheet, TheCommonHostStaysOkAfterApplyThenCancel) {
    static FixtureSheet* test = nullptr;
    static HPROPSHEETPAGE handles[2] = {};
    test = this;
    struct Host {
        static LONG CALLBACK Sheet(PPROPSHEETUI_INFO info, LPARAM) {
            if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
            SheetState* state = test->State();
            state->compstuiCallback = info->pfnComPropSheet;
            state->compstuiHandle = info->hComPropSheet;
            const DialogDescriptor* pages[] = {&fixture::kPaperDescriptor,
                                               &fixture::kFinishingDescriptor};
            for (int n = 0; n < 2; ++n) {
                PROPSHEETPAGEW page = test->PageFor(*pages[n]);
                handles[n] = CreatePropertySheetPageW(&page);
                info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                      reinterpret_cast<LPARAM>(handles[n]), 0);
            }
            state->pageHandles = handles;
            return 1;
        }
    };
    plat::SetDialogScript([](HWND sheet, const plat::ModalCall&) {
        HWND paper = dlg::Page(sheet, 0);
        ChoosePaper(paper, 11);
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(paper), 0);
        dlg::PressApply(sheet);
        ChoosePaper(dlg::Page(sheet, 0), 8);
        dlg::PressCancel(sheet);
    });
    DWORD result = 0xFFFF;
    ASSERT_EQ(CommonPropertySheetUIW(nullptr, Host::Sheet, 0, &result), 1);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    EXPECT_EQ(Current(setting::kPaperSize), 11);

    // Cancelled without an apply, the host answers CPSUI_CANCEL.
    state_.appliedFlag = 0;
    plat::SetDialogScript([](HWND sheet, const plat::ModalCall&) { dlg::PressCancel(sheet); });
    ASSERT_EQ(CommonPropertySheetUIW(nullptr, Host::Sheet, 0, &result), 1);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
    state_.pageHandles = nullptr;
}

TEST_F(FixtureSheet, AMessageWithoutItsContextTakesTheDefaultAnswer) {
    plat::WindowSetup setup;
    setup.extraBytes = DLGWINDOWEXTRA;
    HWND page = plat::CreateTestWindow(setup);
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(session_));
    int index = -1;
    plat::FailGlobalAllocationAfter(0);
    const INT_PTR answer =
        Sht_CallSlotHandler(page, kQueryIndexMessage, 0, reinterpret_cast<LPARAM>(&index),
                            fixture::kPaperPage, kKindTabPage, Sht_OnQueryIndex);
    plat::FailGlobalAllocationAfter(-1);
    EXPECT_EQ(answer, FALSE);
    EXPECT_EQ(index, -1);  // nothing was dispatched
    EXPECT_EQ(Sht_CallSlotHandler(page, kQueryIndexMessage, 0, reinterpret_cast<LPARAM>(&index),
                                  fixture::kPaperPage, kKindTabPage, Sht_OnQueryIndex),
              0);
    EXPECT_EQ(index, fixture::kPaperPage);
    DestroyWindow(page);
}

// The pages are pictured on their own: the frame's picture paints its tab control over them.
TEST_F(FixtureSheet, PagesArePicturedBeforeAndAfterAPaperChange) {
    static std::vector<std::string> written;
    written.clear();
    RunSheet([](HWND sheet, const plat::ModalCall&) {
        const auto dir = std::filesystem::temp_directory_path() / "vq_sheet_pictures";
        std::filesystem::create_directories(dir);
        HWND paper = dlg::Page(sheet, 0);
        for (const char* stage : {"before", "after"}) {
            if (std::string(stage) == "after") ChoosePaper(paper, 11);
            const std::string path = (dir / (std::string("paper_") + stage + ".png")).string();
            if (plat::WriteWindowPng(paper, path)) written.push_back(path);
        }
        dlg::SelectTab(sheet, 1);
        const std::string path = (dir / "finishing.png").string();
        if (plat::WriteWindowPng(dlg::Page(sheet, 1), path)) written.push_back(path);
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(written.size(), 3u);
    for (const std::string& path : written)
        EXPECT_GT(std::filesystem::file_size(path), 0u) << path;
}

}  // namespace
