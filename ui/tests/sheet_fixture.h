// The fixture sheet of the framework's tests: a printer "Office" of the sample model, its
// settings in a SheetState and the sheet's SheetSession, and the static tables of two tab pages
// (paper, finishing), a nested sheet of two pages opened by a button of the first page, and a
// modal dialog opened by another. Every page's procedure follows the dispatch's contract; the
// items' handlers record what they were sent and answer what a test asks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "build_paths.h"
#include "core/model/model_file.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "dialog_helpers.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/windows_script.h"
#include "resource_module_fixture.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/settings_warnings.h"
#include "ui/sheet/sheet_state.h"
#include "win/prsht.h"

namespace fixture {

// Dialog indexes and templates of the fixture.
inline constexpr int kPaperPage = 1;
inline constexpr int kFinishingPage = 2;
inline constexpr int kInnerA = 11;
inline constexpr int kInnerB = 26;
inline constexpr int kMoreDialog = 4;
inline constexpr WORD kPaperTemplate = 9101;
inline constexpr WORD kFinishingTemplate = 9102;
inline constexpr WORD kInnerATemplate = 9111;
inline constexpr WORD kInnerBTemplate = 9126;
inline constexpr WORD kMoreTemplate = 9104;
// Controls.
inline constexpr int kPaperCombo = 3001;
inline constexpr int kPortrait = 3002;
inline constexpr int kNestedButton = 3010;
inline constexpr int kMoreButton = 3011;
inline constexpr int kLooseScrollBar = 3020;  // no item of the page
inline constexpr int kDuplexCheck = 3101;
inline constexpr int kCopiesEdit = 3102;
inline constexpr int kInnerCheck = 3201;
inline constexpr int kMoreCopies = 3301;
// A pseudo setting of the nested page.
inline constexpr WORD kPseudoSetting = 0x9001;

// What an item handler was sent.
struct Call {
    int dialogIndex;
    int controlId;
    UINT message;
    UINT code;  // WM_NOTIFY: the notification; WM_COMMAND: the notification code
    bool operator==(const Call&) const = default;
};
inline std::vector<Call> g_calls;
// Answers by (control id, message); a WM_NOTIFY answer by (control id, code).
inline std::map<std::pair<int, UINT>, INT_PTR> g_answers;
// Paper written by the paper combo's selection, as a control's store would write it.
inline LONG g_chosenPaper = 11;

inline UINT CodeOf(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam) return reinterpret_cast<const NMHDR*>(lParam)->code;
    if (message == WM_COMMAND) return HIWORD(wParam);
    return 0;
}

inline INT_PTR Recorder(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item, const void*) {
    const UINT code = CodeOf(message, wParam, lParam);
    g_calls.push_back({Sht_GetDialogIndex(context), item->controlId, message, code});
    auto answer = g_answers.find({item->controlId, message == WM_NOTIFY ? code : message});
    return answer == g_answers.end() ? 0 : answer->second;
}

// The paper combo: a selection stores the chosen paper into the current settings.
inline INT_PTR PaperCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* data) {
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
        BYTE* settings = nullptr;
        BYTE* printerData = nullptr;
        Sht_GetContextSettings(context, &settings, &printerData);
        const SHORT paper = static_cast<SHORT>(g_chosenPaper);
        Ddm_SetValue(setting::kPaperSize, settings, printerData, kDdmInt16, sizeof paper, &paper);
    }
    return Recorder(context, message, wParam, lParam, item, data);
}

INT_PTR OpenNested(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR OpenMore(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR MoreOk(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);

// A dialog procedure of the dispatch's contract.
template <int Index, WORD Kind>
INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SlotHandler handler = nullptr;
    int slot = -1;
    if (!Sht_LookupSlotHandler(message, wParam, lParam, Kind, &handler, &slot)) return FALSE;
    return Sht_CallSlotHandler(window, message, wParam, lParam, Index, Kind, handler);
}

inline constexpr SettingBinding kPaperBinding[] = {{setting::kPaperSize, 3}};
inline constexpr SettingBinding kOrientationBinding[] = {{setting::kOrientation, 3}};
inline constexpr SettingBinding kDuplexBinding[] = {{setting::kDuplex, 3}};
inline constexpr SettingBinding kCopiesBinding[] = {{setting::kCopies, 3}};
inline constexpr SettingBinding kPseudoBinding[] = {{kPseudoSetting, 0}};

// Control types (behaviours of the control layer): 0 none, 1 combo box, 4 edit, 6 push button,
// 7 check box, 9 radio group.
inline constexpr DialogItem kPaperItems[] = {
    {kDialogItself, 0, nullptr, 0, Recorder, nullptr, -3, -3, nullptr},
    {kPaperCombo, 1, kPaperBinding, 1, PaperCombo, nullptr, 3000, -3, nullptr},
    {kPortrait, 1, kOrientationBinding, 9, Recorder, nullptr, -3, -3, nullptr},
    {kNestedButton, 0, nullptr, 6, OpenNested, nullptr, -3, -3, nullptr},
    {kMoreButton, 0, nullptr, 6, OpenMore, nullptr, -3, -3, nullptr},
};
inline constexpr DialogItem kFinishingItems[] = {
    {kDuplexCheck, 1, kDuplexBinding, 7, Recorder, nullptr, -3, -3, nullptr},
    {kCopiesEdit, 1, kCopiesBinding, 4, Recorder, nullptr, 3103, -3, nullptr},
};
inline constexpr DialogItem kInnerAItems[] = {
    {kInnerCheck, 1, kPseudoBinding, 7, Recorder, nullptr, -3, -3, nullptr},
};
inline constexpr DialogItem kInnerBItems[] = {
    {kDialogItself, 0, nullptr, 0, Recorder, nullptr, -3, -3, nullptr},
};
inline constexpr DialogItem kMoreItems[] = {
    {kMoreCopies, 1, kCopiesBinding, 4, Recorder, nullptr, 3302, -3, nullptr},
    {IDOK, 0, nullptr, 6, MoreOk, nullptr, -3, -3, nullptr},
};
inline constexpr HelpMapEntry kHelpMap[] = {{kPaperCombo, 101}, {0, 0}};
inline constexpr int kExtraControls[] = {kLooseScrollBar, -3};

inline constexpr DialogLayout kPaperLayout = {kPaperItems,    5, kTabPageHelpContext, kHelpMap,
                                              kExtraControls, 0};
inline constexpr DialogLayout kFinishingLayout = {kFinishingItems, 2,       kTabPageHelpContext,
                                                  nullptr,         nullptr, 0};
inline constexpr DialogLayout kInnerALayout = {kInnerAItems, 1, 8888, nullptr, nullptr, 0};
inline constexpr DialogLayout kInnerBLayout = {kInnerBItems, 1, 8888, nullptr, nullptr, 0};
inline constexpr DialogLayout kMoreLayout = {kMoreItems, 2, 3080, nullptr, nullptr, 0};

inline constexpr DialogEntry kInnerAEntry = {kInnerA, &kInnerALayout, nullptr};
inline constexpr DialogEntry kInnerBEntry = {kInnerB, &kInnerBLayout, nullptr};
inline constexpr DialogEntry kMoreEntry = {kMoreDialog, &kMoreLayout, nullptr};
inline constexpr const DialogEntry* kPaperSubDialogs[] = {&kInnerAEntry, &kInnerBEntry,
                                                          &kMoreEntry};
inline const DialogDescriptor kPaperDescriptor = {
    kPaperTemplate, Procedure<kPaperPage, kKindTabPage>, kPaperPage, -3, 0, kPaperSubDialogs, 3};
inline const DialogDescriptor kFinishingDescriptor = {
    kFinishingTemplate, Procedure<kFinishingPage, kKindTabPage>, kFinishingPage, -3, 0, nullptr, 0};
inline const DialogEntry kPaperEntry = {kPaperPage, &kPaperLayout, &kPaperDescriptor};
inline const DialogEntry kFinishingEntry = {kFinishingPage, &kFinishingLayout,
                                            &kFinishingDescriptor};
// The sheet's entry list: the tab pages, then the paper page's sub-dialogs.
inline const DialogEntry* const kEntries[] = {&kPaperEntry, &kFinishingEntry, &kInnerAEntry,
                                              &kInnerBEntry, &kMoreEntry};
inline constexpr SubDialogDescriptor kNestedPages[] = {
    {kInnerATemplate, Procedure<kInnerA, kKindNestedPage>, kInnerA, -3, 0},
    {kInnerBTemplate, Procedure<kInnerB, kKindNestedPage>, kInnerB, -3, 0},
};
inline constexpr SubDialogDescriptor kMoreDescriptor = {
    kMoreTemplate, Procedure<kMoreDialog, kKindModalDialog>, kMoreDialog, -3, 0};

inline HMODULE g_module = nullptr;
// The compstui callback's calls: (page handle, result).
inline std::vector<std::pair<LPARAM, LPARAM>> g_results;
inline LONG_PTR CALLBACK RecordResult(HANDLE, UINT function, LPARAM page, LPARAM result) {
    if (function == CPSFUNC_SET_RESULT) g_results.push_back({page, result});
    return 1;
}

// A sub-dialog's session is made from the opener's current settings; when the dialog ends its
// current settings become the opener's.
// The opener's next apply or cancel is its own again.
inline void EndSubDialog(SheetSession* opener, SheetSession** session) {
    Sht_CopySnapshot(&opener->current, &(*session)->current);
    if (Sht_IsSnapshotReady(&(*session)->applied)) {
        if (!Sht_IsSnapshotReady(&opener->applied)) Sht_InitSnapshot(&opener->applied);
        Sht_CopySnapshot(&opener->applied, &(*session)->applied);
    }
    Sht_DestroySession(session);
    opener->state->commitDone = 0;
}

inline INT_PTR OpenNested(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* data) {
    Recorder(context, message, wParam, lParam, item, data);
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
    HWND page = Sht_GetContextWindow(context);
    SheetSession* opener = Sht_GetWindowSession(page);
    SheetSession* session = Sht_CreateSession(page, opener->state, &opener->current, nullptr);
    PROPSHEETPAGEW pages[2] = {};
    for (int n = 0; n < 2; ++n) {
        pages[n].dwSize = sizeof pages[n];
        pages[n].hInstance = g_module;
        pages[n].pszTemplate = MAKEINTRESOURCEW(kNestedPages[n].templateId);
        pages[n].pfnDlgProc = kNestedPages[n].procedure;
        pages[n].lParam = reinterpret_cast<LPARAM>(session);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = page;
    header.pszCaption = u"Nested";
    header.nPages = 2;
    header.ppsp = pages;
    PropertySheetW(&header);
    EndSubDialog(opener, &session);
    return 0;
}

inline INT_PTR OpenMore(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item, const void* data) {
    Recorder(context, message, wParam, lParam, item, data);
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
    HWND page = Sht_GetContextWindow(context);
    SheetSession* opener = Sht_GetWindowSession(page);
    SheetSession* session = Sht_CreateSession(page, opener->state, &opener->current, nullptr);
    DialogBoxParamW(g_module, MAKEINTRESOURCEW(kMoreDescriptor.templateId), page,
                    kMoreDescriptor.procedure, reinterpret_cast<LPARAM>(session));
    EndSubDialog(opener, &session);
    return 0;
}

// The modal dialog's OK: the items are asked first (2526); the first refusal keeps it open.
inline INT_PTR MoreOk(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                      const DialogItem* item, const void* data) {
    Recorder(context, message, wParam, lParam, item, data);
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    const INT_PTR refused =
        Sht_SendToAllItems(context, kCheckBeforeOkMessage, 0, 0, kMoreItems, 2, 0);
    if (!refused) EndDialog(dialog, IDOK);
    return 0;
}

}  // namespace fixture

// The printer "Office" of the sample model with its settings in a sheet state and the sheet's
// session; the fixture's dialog templates loaded from their resource module.
class SheetTest : public ResourceModuleTest {
  protected:
    void SetUp() override {
        ResourceModuleTest::SetUp();
        const std::u16string folder(plat::kDriverFolder);
        DWORD error = 0;
        for (const char* name : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL"})
            ASSERT_TRUE(plat::InstallModule(std::string(VQ_SAMPLE_MODEL_DIR) + "/" + name,
                                            folder + plat::FromUtf8(name), &error));
        ASSERT_TRUE(plat::InstallModule(VQ_SHEET_FIXTURE, u"C:\\res\\sheet.xrs", &error));
        fixture::g_module =
            LoadLibraryExW(u"C:\\res\\sheet.xrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(fixture::g_module, nullptr);
        fixture::g_calls.clear();
        fixture::g_answers.clear();
        fixture::g_results.clear();
        fixture::g_chosenPaper = 11;
        state_.printer = printer_;
        state_.creationWord = 1;
        state_.canChange = 1;
        state_.sheetFlags = kSheetDocument | kSheetUserDefaults;
        state_.model = Ddd_OpenModel(printer_);
        ASSERT_NE(state_.model, nullptr);
        state_.registry = Sht_CreateRegistry(fixture::kEntries, 5);
        ASSERT_NE(state_.registry, nullptr);
        ASSERT_EQ(Sht_InitSnapshot(&opened_), 1);
        ASSERT_EQ(Ddm_FillDefaults(state_.model, opened_.settings, opened_.printerData, u"Office"),
                  1);
        opened_.sheetData = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, 16));
        std::memset(opened_.sheetData, 0x5A, 16);
        opened_.sheetDataLength = 16;
        session_ = Sht_CreateSession(nullptr, &state_, &opened_, nullptr);
        ASSERT_NE(session_, nullptr);
    }
    void TearDown() override {
        Sht_DestroySession(&session_);
        Sht_DestroyRegistry(state_.registry);
        Sht_FreeWarnings(&state_.warnings);
        Sht_FreePortName(&state_);
        Pic_FreeBackgroundList(state_.savedBackgrounds);
        Sht_FreeSnapshot(&opened_);
        if (state_.model) Ddd_CloseModel(state_.model);
        plat::SetDialogScript(nullptr);
        if (fixture::g_module) FreeLibrary(fixture::g_module);
        ResourceModuleTest::TearDown();
    }

    PROPSHEETPAGEW Page(const DialogDescriptor& descriptor) const {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.hInstance = fixture::g_module;
        page.pszTemplate = MAKEINTRESOURCEW(descriptor.templateId);
        page.pfnDlgProc = descriptor.procedure;
        page.lParam = reinterpret_cast<LPARAM>(session_);
        return page;
    }
    // Runs the two tab pages in the platform's sheet frame with the script; the frame's answer.
    INT_PTR RunSheet(plat::DialogScript script) {
        PROPSHEETPAGEW pages[] = {Page(fixture::kPaperDescriptor),
                                  Page(fixture::kFinishingDescriptor)};
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof header;
        header.dwFlags = PSH_PROPSHEETPAGE;
        header.pszCaption = u"Office Printing Preferences";
        header.nPages = 2;
        header.ppsp = pages;
        plat::SetDialogScript(std::move(script));
        return PropertySheetW(&header);
    }
    LONG Current(WORD ddmid) const {
        LONG value = -1;
        EXPECT_EQ(
            Ddm_GetInt(ddmid, session_->current.settings, session_->current.printerData, &value),
            1);
        return value;
    }
    static LONG Of(const SettingsSnapshot& snapshot, WORD ddmid) {
        LONG value = -1;
        EXPECT_EQ(Ddm_GetInt(ddmid, snapshot.settings, snapshot.printerData, &value), 1);
        return value;
    }

    SheetState state_;
    SettingsSnapshot opened_;
    SheetSession* session_ = nullptr;
};
