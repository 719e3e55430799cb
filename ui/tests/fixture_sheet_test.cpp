// The fixture sheet in the platform's property-sheet frame and through the common
// property-sheet host: pages that answer their dialog index, the notification order reaching
// the items, OK, Apply and Cancel moving the settings snapshots once per activation, the
// host's result, a nested sheet and a modal dialog opened from a page, and pictures of the
// pages before and after a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "core/services/config_file.h"
#include "core/storage/user_store.h"
#include "modelgen/sample_model.h"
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

// The rows a combo box offers, and the one selected ("" for none).
std::vector<std::u16string> Rows(HWND combo) {
    std::vector<std::u16string> rows;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT n = 0; n < count; ++n) {
        WCHAR text[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, n, reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}
std::u16string Selected(HWND combo) {
    const LRESULT row = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (row < 0) return u"";
    WCHAR text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, row, reinterpret_cast<LPARAM>(text));
    return text;
}

// The user picks the paper size by its name in the paper combo.
void ChoosePaper(HWND page, const char16_t* name) {
    HWND combo = GetDlgItem(page, fixture::kPaperCombo);
    const LRESULT row = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(name));
    ASSERT_GE(row, 0) << "no row for the paper";
    dlg::ChooseEntry(combo, static_cast<int>(row));
}

// The sheet's tray before it opens: the session's current settings and the ones it opened with.
void SetTray(SettingsSnapshot* snapshot, USHORT tray) {
    ASSERT_EQ(Ddm_SetValue(setting::kInputTray, snapshot->settings, snapshot->printerData,
                           kDdmUint16, sizeof tray, &tray),
              kDdmOk);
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
    // Runs the two tab pages through the common property-sheet host with the script; the
    // host's result.
    DWORD RunInCommonHost(plat::DialogScript script) {
        static FixtureSheet* test = nullptr;
        static HPROPSHEETPAGE handles[2] = {};
        test = this;
        struct Host {
            static LONG CALLBACK Sheet(PPROPSHEETUI_INFO info, LPARAM lParam) {
                // A sheet function passes a page's result on as the sheet's own.
                if (info->Reason == PROPSHEETUI_REASON_SET_RESULT)
                    info->Result = static_cast<ULONG_PTR>(
                        reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result);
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
        plat::SetDialogScript(std::move(script));
        DWORD result = 0xFFFF;
        EXPECT_EQ(CommonPropertySheetUIW(nullptr, Host::Sheet, 0, &result), 1);
        state_.pageHandles = nullptr;
        return result;
    }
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
    EXPECT_EQ(initialised, (std::vector<int>{kDialogItself, fixture::kPaperCombo,
                                             fixture::kPortrait, fixture::kNestedButton,
                                             fixture::kMoreButton, fixture::kTrayCombo}));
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
    ASSERT_NE(atOpen, modelgen::kSampleA5);
    // A5 feeds from tray 1 without a question.
    SetTray(&session_->current, modelgen::kSampleTray1);
    SetTray(&session_->saved, modelgen::kSampleTray1);
    static std::vector<LONG> applied;
    applied.clear();
    SheetSession* session = session_;
    const INT_PTR answer = RunSheet([session](HWND sheet, const plat::ModalCall&) {
        HWND paper = dlg::Page(sheet, 0);
        ChoosePaper(paper, u"A5");
        dlg::SelectTab(sheet, 1);  // the second page is made, so both receive PSN_APPLY
        dlg::PressApply(sheet);
        applied.push_back(Of(session->applied, setting::kPaperSize));
        ChoosePaper(paper, u"A3");
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(answer, 1);  // the frame's own answer: something was applied
    ASSERT_EQ(applied, std::vector<LONG>{modelgen::kSampleA5});
    EXPECT_EQ(Current(setting::kPaperSize), modelgen::kSampleA5);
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
    // The favourites' remembered list position goes with every apply.
    HKEY favorites = nullptr;
    ASSERT_EQ(Usr_OpenPrinterSubKey(printer_, state_.model, u"Favorite", &favorites), 1);
    const DWORD position = 3;
    ASSERT_EQ(RegSetValueExW(favorites, u"SelPosition", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&position), sizeof position),
              ERROR_SUCCESS);
    EXPECT_EQ(RunSheet([](HWND sheet, const plat::ModalCall&) { dlg::PressOk(sheet); }), 1);
    EXPECT_EQ(RegQueryValueExW(favorites, u"SelPosition", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(favorites);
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
        ChoosePaper(dlg::Page(sheet, 0), u"A5");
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
    SetTray(&session_->current, modelgen::kSampleTray1);
    SetTray(&session_->saved, modelgen::kSampleTray1);
    EXPECT_EQ(RunInCommonHost([](HWND sheet, const plat::ModalCall&) {
                  ChoosePaper(dlg::Page(sheet, 0), u"A5");
                  dlg::PressApply(sheet);
                  ChoosePaper(dlg::Page(sheet, 0), u"A3");
                  dlg::PressCancel(sheet);
              }),
              static_cast<DWORD>(CPSUI_OK));
    EXPECT_EQ(Current(setting::kPaperSize), modelgen::kSampleA5);

    // Cancelled without an apply, the host answers CPSUI_CANCEL.
    state_.appliedFlag = 0;
    EXPECT_EQ(RunInCommonHost([](HWND sheet, const plat::ModalCall&) { dlg::PressCancel(sheet); }),
              static_cast<DWORD>(CPSUI_CANCEL));
}

// Through the common host too, the paper page opens the nested sheet and the modal dialog on
// sessions of their own; what the nested sheet applied reaches the host's sheet.
TEST_F(FixtureSheet, TheCommonHostsPageOpensTheNestedSheetAndTheModalDialog) {
    static std::vector<int> indexes;
    static bool applyEnabled = false;
    indexes.clear();
    const DWORD result = RunInCommonHost([](HWND window, const plat::ModalCall& call) {
        if (call.caption == u"Nested") {
            indexes.push_back(IndexOf(dlg::Page(window, 0)));
            dlg::SelectTab(window, 1);
            indexes.push_back(IndexOf(dlg::Page(window, 1)));
            dlg::PressOk(window);
        } else if (call.caption == u"More settings") {
            indexes.push_back(IndexOf(window));
            dlg::Click(window, IDOK);
        } else {
            HWND paper = dlg::Page(window, 0);
            dlg::Click(paper, fixture::kNestedButton);
            applyEnabled = dlg::Enabled(GetDlgItem(window, IDC_PS_APPLYNOW));
            dlg::Click(paper, fixture::kMoreButton);
            dlg::PressOk(window);
        }
    });
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    EXPECT_EQ(indexes,
              (std::vector<int>{fixture::kInnerA, fixture::kInnerB, fixture::kMoreDialog}));
    EXPECT_TRUE(applyEnabled);
    EXPECT_EQ(CountOf(PSN_APPLY, fixture::kInnerCheck), 1u);
    EXPECT_EQ(CountOf(PSN_SETACTIVE, fixture::kMoreCopies), 1u);
    for (const plat::ModalCall& c : plat::ModalCalls())
        EXPECT_FALSE(c.forced) << std::string(c.caption.begin(), c.caption.end());
}

TEST_F(FixtureSheet, AMessageWithoutItsContextTakesTheDefaultAnswer) {
    HWND page = CreateSessionWindow(session_);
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

std::vector<int> RefreshedItems(int dialogIndex) {
    std::vector<int> ids;
    for (const Call& c : fixture::g_calls)
        if (c.message == kRefreshMessage && c.dialogIndex == dialogIndex)
            ids.push_back(c.controlId);
    return ids;
}

// A paper chosen in the combo goes through the constraint engine and the rules UI: a question
// or warning comes up as a message box, an accepted change is stored with the settings that
// follow it, and every item of the page is sent the refresh with the changed settings, so the
// paper source's combo shows the tray the rule moved to.
TEST_F(FixtureSheet, AChosenPaperRunsTheRulesAndRefreshesEveryControlOfThePage) {
    using modelgen::kSampleA5;
    using modelgen::kSampleLegal;
    using modelgen::kSampleLetter;
    const std::vector<int> everyItem = {kDialogItself,        fixture::kPaperCombo,
                                        fixture::kPortrait,   fixture::kNestedButton,
                                        fixture::kMoreButton, fixture::kTrayCombo};
    struct Case {
        const char* name;
        USHORT trayAtOpen;
        const char16_t* paper;
        int boxAnswer;            // 0: no box comes up
        const char16_t* boxText;  // a part of its text
        int stored;               // what the store answered
        LONG paperAfter;
        LONG trayAfter;
        std::vector<WORD> changed;  // sent with the refresh
        std::u16string shownPaper, shownTray;
    } cases[] = {
        {"A5 from tray 1",
         modelgen::kSampleTray1,
         u"A5",
         0,
         nullptr,
         1,
         kSampleA5,
         modelgen::kSampleTray1,
         {setting::kPaperSize},
         u"A5",
         u"Tray 1"},
        {"A5 from tray 2",
         modelgen::kSampleTray2,
         u"A5",
         IDOK,
         u"Paper Source: Tray 2",
         2,
         kSampleLetter,
         modelgen::kSampleTray2,
         {},
         u"Letter",
         u"Tray 2"},
        {"Legal from tray 3, moved",
         modelgen::kSampleTray3,
         u"Legal",
         IDOK,
         u"These settings will change:\nPaper Source: Auto Select",
         1,
         kSampleLegal,
         modelgen::kSampleAutoTray,
         {setting::kPaperSize, setting::kInputTray},
         u"Legal",
         u"Auto Select"},
        {"Legal from tray 3, kept",
         modelgen::kSampleTray3,
         u"Legal",
         IDCANCEL,
         u"These settings will change:\nPaper Source: Auto Select",
         2,
         kSampleLetter,
         modelgen::kSampleTray3,
         {},
         u"Letter",
         u"Tray 3 (L)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTray(&session_->current, c.trayAtOpen);
        SetTray(&session_->saved, c.trayAtOpen);
        fixture::g_calls.clear();
        fixture::g_stores.clear();
        fixture::g_refreshLists.clear();
        plat::ClearMessageBoxCalls();
        const int answer = c.boxAnswer;
        plat::SetMessageBoxScript([answer](const plat::MessageBoxCall&) { return answer; });
        static LONG paperAfter, trayAfter;
        static std::u16string shownPaper, shownTray;
        static bool applyEnabled;
        static HWND shownOn;
        SheetSession* session = session_;
        RunSheet([&c, session](HWND sheet, const plat::ModalCall&) {
            HWND page = dlg::Page(sheet, 0);
            shownOn = page;
            EXPECT_FALSE(dlg::Enabled(GetDlgItem(sheet, IDC_PS_APPLYNOW)));
            ChoosePaper(page, c.paper);
            paperAfter = Of(session->current, setting::kPaperSize);
            trayAfter = Of(session->current, setting::kInputTray);
            shownPaper = Selected(GetDlgItem(page, fixture::kPaperCombo));
            shownTray = Selected(GetDlgItem(page, fixture::kTrayCombo));
            applyEnabled = dlg::Enabled(GetDlgItem(sheet, IDC_PS_APPLYNOW));
            dlg::PressCancel(sheet);
        });
        plat::SetMessageBoxScript(nullptr);
        const auto boxes = plat::MessageBoxCalls();
        if (c.boxAnswer) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].text.find(c.boxText), std::u16string::npos)
                << std::string(boxes[0].text.begin(), boxes[0].text.end());
            EXPECT_EQ(boxes[0].owner, shownOn);  // modal on the page
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(fixture::g_stores,
                  (std::vector<std::pair<int, int>>{{fixture::kPaperCombo, c.stored}}));
        EXPECT_EQ(paperAfter, c.paperAfter);
        EXPECT_EQ(trayAfter, c.trayAfter);
        EXPECT_EQ(shownPaper, c.shownPaper);
        EXPECT_EQ(shownTray, c.shownTray);
        if (c.stored == 1) {
            EXPECT_EQ(RefreshedItems(fixture::kPaperPage), everyItem);
            EXPECT_EQ(fixture::g_refreshLists, std::vector<std::vector<WORD>>{c.changed});
        } else {
            EXPECT_TRUE(RefreshedItems(fixture::kPaperPage).empty());
        }
        // The refresh told the frame: Apply is offered exactly when something changed.
        EXPECT_EQ(applyEnabled, c.stored == 1);
    }
}

// A click on a setting's picture (message 2532 with the combo's id) steps the paper to its next
// value through the same store, and the page is refreshed as after a choice.
TEST_F(FixtureSheet, APictureClickStepsThePaperAndRefreshesThePage) {
    SetTray(&session_->current, modelgen::kSampleTray1);
    SetTray(&session_->saved, modelgen::kSampleTray1);
    static std::u16string shown;
    RunSheet([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        SendMessageW(page, kPictureClickMessage, fixture::kPaperCombo, 0);
        shown = Selected(GetDlgItem(page, fixture::kPaperCombo));
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(shown, u"Legal");               // the list's second value, after Letter
    EXPECT_EQ(fixture::g_stores.size(), 0u);  // the step stores itself, not the control
    EXPECT_EQ(RefreshedItems(fixture::kPaperPage).size(), std::size(fixture::kPaperItems));
    EXPECT_EQ(fixture::g_refreshLists, std::vector<std::vector<WORD>>{{setting::kPaperSize}});
}

// On a sheet where the user may not change settings, the bound controls show their values but
// are disabled, and so are the buttons and the layout's extra controls.
TEST_F(FixtureSheet, AViewOnlySheetShowsTheSettingsAndLetsNothingBeChanged) {
    state_.canChange = 0;
    struct Seen {
        int id;
        bool visible, enabled;
        bool operator==(const Seen&) const = default;
    };
    static std::vector<Seen> seen;
    static std::u16string shownPaper;
    seen.clear();
    RunSheet([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        // At the first activation, and again when the page comes back.
        for (int round = 0; round < 2; ++round) {
            for (int id :
                 {fixture::kPaperCombo, fixture::kPortrait, fixture::kTrayCombo,
                  fixture::kNestedButton, fixture::kMoreButton, fixture::kLooseScrollBar}) {
                HWND control = GetDlgItem(page, id);
                seen.push_back({id, dlg::Visible(control), dlg::Enabled(control)});
            }
            dlg::SelectTab(sheet, 1);
            dlg::SelectTab(sheet, 0);
        }
        shownPaper = Selected(GetDlgItem(page, fixture::kPaperCombo));
        dlg::PressCancel(sheet);
    });
    const std::vector<Seen> disabled = {
        {fixture::kPaperCombo, true, false}, {fixture::kPortrait, true, false},
        {fixture::kTrayCombo, true, false},  {fixture::kNestedButton, true, false},
        {fixture::kMoreButton, true, false}, {fixture::kLooseScrollBar, true, false}};
    std::vector<Seen> twice = disabled;
    twice.insert(twice.end(), disabled.begin(), disabled.end());
    EXPECT_EQ(seen, twice);
    EXPECT_EQ(shownPaper, u"Letter");
}

// The per-model configuration decides the tray combo over the constraint engine: hidden,
// dimmed, or shown with a value that a choice cannot change.
TEST_F(FixtureSheet, TheConfigurationHidesDimsOrHoldsABoundControl) {
    SetTray(&session_->current, modelgen::kSampleTray1);
    SetTray(&session_->saved, modelgen::kSampleTray1);
    struct Case {
        WORD flags;
        bool visible, enabled;
        int stored;  // what a choice of tray 2 answered; 0: no choice offered
    } cases[] = {
        {kCfgHide, false, false, 0},
        {kCfgDimOut, true, false, 0},
        {kCfgEnforced, true, true, 2},
    };
    void* own = state_.model->specialSettings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SpecialItem item{setting::kInputTray, modelgen::kSampleTray1, c.flags};
        SpecialSettings configuration{1, 0, &item, nullptr};
        state_.model->specialSettings = &configuration;
        fixture::g_stores.clear();
        static bool visible, enabled;
        static std::u16string shown;
        static bool offered;
        RunSheet([](HWND sheet, const plat::ModalCall&) {
            HWND tray = GetDlgItem(dlg::Page(sheet, 0), fixture::kTrayCombo);
            visible = dlg::Visible(tray);
            enabled = dlg::Enabled(tray);
            const LRESULT row = SendMessageW(tray, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(u"Tray 2"));
            offered = visible && enabled && row >= 0;
            if (offered) dlg::ChooseEntry(tray, static_cast<int>(row));
            shown = Selected(tray);
            dlg::PressCancel(sheet);
        });
        state_.model->specialSettings = own;
        EXPECT_EQ(visible, c.visible);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(offered, c.stored != 0);
        if (c.stored) {
            EXPECT_EQ(fixture::g_stores,
                      (std::vector<std::pair<int, int>>{{fixture::kTrayCombo, c.stored}}));
            EXPECT_EQ(shown, u"Tray 1");  // the refused choice is shown back
        }
        EXPECT_EQ(Current(setting::kInputTray), modelgen::kSampleTray1);
    }
}

// The media type's list is empty and every colour mode is disabled: neither combo offers a
// row, and neither a choice in it nor a step of the empty list to its next value (a picture's
// click) stores anything or refreshes the page.
TEST_F(FixtureSheet, AnEmptyListAndAListOfDisabledValuesOfferNothingAndStoreNothing) {
    const LONG media = Current(setting::kMediaType);
    const LONG colour = Current(setting::kColorMode);
    static std::vector<std::vector<std::u16string>> rows;
    static bool applyEnabled = true;
    rows.clear();
    plat::ClearMessageBoxCalls();
    RunSheet([](HWND sheet, const plat::ModalCall&) {
        dlg::SelectTab(sheet, 1);
        HWND page = dlg::Page(sheet, 1);
        for (int id : {fixture::kMediaCombo, fixture::kColourCombo}) {
            HWND combo = GetDlgItem(page, id);
            rows.push_back(Rows(combo));
            dlg::ChooseEntry(combo, 0);
            // A step first evaluates the combo's values again with the constraint engine,
            // which the colour list's stand-in exclusion does not survive: only the empty
            // list is stepped.
            if (id == fixture::kMediaCombo) SendMessageW(page, kPictureClickMessage, id, 0);
        }
        applyEnabled = dlg::Enabled(GetDlgItem(sheet, IDC_PS_APPLYNOW));
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(rows, (std::vector<std::vector<std::u16string>>{{}, {}}));
    EXPECT_TRUE(fixture::g_stores.empty());
    EXPECT_TRUE(RefreshedItems(fixture::kFinishingPage).empty());
    EXPECT_FALSE(applyEnabled);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    EXPECT_EQ(Current(setting::kMediaType), media);
    EXPECT_EQ(Current(setting::kColorMode), colour);
}

// Pictures of the nested sheet's pages, the modal dialog, the sheet's pages before and after the
// paper goes to A5 (from tray 1, which the rules accept without a question) and the whole frame
// after it. They go to the folder in VQ_SHEET_PICTURES, else to the temporary folder.
TEST_F(FixtureSheet, PagesArePicturedBeforeAndAfterAPaperChange) {
    SetTray(&session_->current, modelgen::kSampleTray1);
    SetTray(&session_->saved, modelgen::kSampleTray1);
    static std::vector<std::string> written;
    static std::filesystem::path dir;
    written.clear();
    const char* chosen = std::getenv("VQ_SHEET_PICTURES");
    dir = chosen && *chosen ? std::filesystem::path(chosen)
                            : std::filesystem::temp_directory_path() / "vq_sheet_pictures";
    std::filesystem::create_directories(dir);
    RunSheet([](HWND window, const plat::ModalCall& call) {
        const auto picture = [](HWND shown, const std::string& name) {
            const std::string path = (dir / (name + ".png")).string();
            if (plat::WriteWindowPng(shown, path)) written.push_back(path);
        };
        if (call.caption == u"Nested") {
            picture(dlg::Page(window, 0), "nested_a");
            dlg::SelectTab(window, 1);
            picture(dlg::Page(window, 1), "nested_b");
            dlg::PressCancel(window);
            return;
        }
        if (call.caption == u"More settings") {
            picture(window, "more");
            SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
            dlg::Click(window, IDOK);
            return;
        }
        HWND sheet = window;
        HWND paper = dlg::Page(sheet, 0);
        dlg::Click(paper, fixture::kNestedButton);
        dlg::Click(paper, fixture::kMoreButton);
        picture(paper, "paper_before");
        dlg::SelectTab(sheet, 1);
        picture(dlg::Page(sheet, 1), "finishing_before");
        dlg::SelectTab(sheet, 0);
        ChoosePaper(paper, u"A5");
        picture(paper, "paper_after");
        picture(sheet, "frame_after");
        dlg::SelectTab(sheet, 1);
        picture(dlg::Page(sheet, 1), "finishing_after");
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(written.size(), 8u);
    for (const std::string& path : written)
        EXPECT_GT(std::filesystem::file_size(path), 0u) << path;
}

}  // namespace
