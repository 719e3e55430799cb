// The fixture sheet of the framework's tests: a printer "Office" of the sample model, its
// settings in a SheetState and the sheet's SheetSession, and the static tables of two tab pages
// (paper, finishing), a nested sheet of two pages opened by a button of the first page, and a
// modal dialog opened by another. Every page's procedure follows the dispatch's contract; the
// items' handlers record what they were sent and answer what a test asks. Until the control
// layer's behaviours exist, the bound controls' handlers show their settings and store what the
// user chooses themselves, through the binding engine as those behaviours will.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "build_paths.h"
#include "core/model/model_file.h"
#include "core/rules/option_lists.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/option_list.h"
#include "core/settings/settings_access.h"
#include "dialog_helpers.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/windows_script.h"
#include "resource_module_fixture.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "ui/base/keyed_list.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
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
inline constexpr int kTrayCombo = 3004;
inline constexpr int kDuplexCheck = 3101;
inline constexpr int kCopiesEdit = 3102;
inline constexpr int kMediaCombo = 3105;   // its option list is empty
inline constexpr int kColourCombo = 3107;  // every value of its list is disabled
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
// What each store of a bound control answered: (control id, answer).
inline std::vector<std::pair<int, int>> g_stores;
// The changed-settings lists the paper combo received with the refresh message.
inline std::vector<std::vector<WORD>> g_refreshLists;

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

// Control types (behaviours of the control layer): 0 none, 1 combo box, 4 edit, 6 push button,
// 7 check box, 9 radio group.
inline constexpr WORD kCombo = 1;
inline constexpr WORD kEdit = 4;
inline constexpr WORD kCheck = 7;
inline constexpr WORD kRadio = 9;

// A list leaves out the values the constraint engine disabled or hid; the others may be picked
// (some of them after a question).
inline bool Listed(SHORT state) {
    return state != kStateDisabled && state != kStateHidden;
}

// The control shows its setting's state (hidden, dimmed or usable) and current value.
inline void ShowBound(MessageContext* context, const DialogItem* item) {
    HWND dialog = Sht_GetContextWindow(context);
    HWND control = GetDlgItem(dialog, item->controlId);
    if (!control) return;
    SHORT state = kStateAllowed;
    if (!Sht_GetItemState(dialog, item, &state, nullptr)) state = kStateAllowed;
    ShowWindow(control, state == kStateHidden ? SW_HIDE : SW_SHOW);
    // A combo box is dimmed for state 14 too.
    const bool dimmed = state == kStateDisabled || state == kStateHidden ||
                        state == kStateUsableDimmed ||
                        (item->controlType == kCombo && state == kStateUsable);
    // A view-only sheet's controls stay as the framework left them.
    if (Sht_GetCanChange(context)) EnableWindow(control, !dimmed);
    const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
    const LONG current = Sht_GetCurrentValueIndex(dialog, item);
    const WORD ddmid = Sht_GetCurrentBindingId(dialog, item);
    if (item->controlType == kCombo) {
        SendMessageW(control, CB_RESETCONTENT, 0, 0);
        for (LONG n = 0; list && n < Opt_GetCount(list); ++n) {
            SHORT valueState = kStateDisabled;
            if (!Sht_GetValueState(dialog, ddmid, n, &valueState, nullptr) || !Listed(valueState))
                continue;
            const LRESULT row = SendMessageW(control, CB_ADDSTRING, 0,
                                             reinterpret_cast<LPARAM>(Opt_GetItemText(list, n)));
            SendMessageW(control, CB_SETITEMDATA, row, n);
            if (n == current) SendMessageW(control, CB_SETCURSEL, row, 0);
        }
    } else if (item->controlType == kCheck) {
        CheckDlgButton(dialog, item->controlId, current == 0 ? BST_CHECKED : BST_UNCHECKED);
    } else if (item->controlType == kRadio && (current == 0 || current == 1)) {
        CheckRadioButton(dialog, item->controlId, item->controlId + 1,
                         item->controlId + static_cast<int>(current));
    } else if (item->controlType == kEdit) {
        BYTE* settings = nullptr;
        BYTE* printerData = nullptr;
        LONG value = 0;
        if (Sht_GetContextSettings(context, &settings, &printerData) &&
            Ddm_GetInt(ddmid, settings, printerData, &value) == 1)
            SetDlgItemInt(dialog, item->controlId, static_cast<UINT>(value), TRUE);
    }
}

// Stores value n of the control's list; a store that changed settings asks for the refresh
// that brings every control of the dialog up to date, a refused one shows the setting again.
inline void StoreBound(MessageContext* context, const DialogItem* item, LONG n) {
    HWND dialog = Sht_GetContextWindow(context);
    const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
    OptionItem* value = list ? Opt_GetItem(list, n) : nullptr;
    BoundValue* bound = Sht_GetCurrentBoundValue(dialog, item);
    if (!value || !bound) return;
    WORD* changed = nullptr;
    const int stored = Sht_SetSettingFromControl(context, item, bound,
                                                 static_cast<WORD>(list->type), value, &changed);
    g_stores.push_back({item->controlId, stored});
    if (stored == 1) {
        Sht_RequestRefresh(context, 1, changed, item);
        return;
    }
    if (changed) GlobalFree(changed);
    ShowBound(context, item);
}

// A bound control: shown at every activation and refresh, stored when the user picks a value.
inline INT_PTR BoundControl(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* data) {
    const UINT code = CodeOf(message, wParam, lParam);
    if (message == kRefreshMessage && item->controlId == kPaperCombo) {
        std::vector<WORD> ids;
        for (const WORD* id = reinterpret_cast<const WORD*>(lParam); id && *id; ++id)
            ids.push_back(*id);
        g_refreshLists.push_back(ids);
    }
    if ((message == WM_NOTIFY && code == PSN_SETACTIVE) || message == kRefreshMessage) {
        ShowBound(context, item);
    } else if (message == WM_COMMAND && item->controlType == kCombo && code == CBN_SELCHANGE) {
        HWND combo = GetDlgItem(Sht_GetContextWindow(context), item->controlId);
        const LRESULT row = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        if (row >= 0)
            StoreBound(context, item,
                       static_cast<LONG>(SendMessageW(combo, CB_GETITEMDATA, row, 0)));
    } else if (message == WM_COMMAND && item->controlType == kCheck && code == BN_CLICKED) {
        const bool checked =
            IsDlgButtonChecked(Sht_GetContextWindow(context), item->controlId) == BST_CHECKED;
        StoreBound(context, item, checked ? 0 : 1);
    }
    return Recorder(context, message, wParam, lParam, item, data);
}

// The colour combo's list stands for a model whose rules exclude every colour mode: at each
// activation and refresh every value is marked disabled before the control is shown.
inline INT_PTR ExcludedColours(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* data) {
    const UINT code = CodeOf(message, wParam, lParam);
    if ((message == WM_NOTIFY && code == PSN_SETACTIVE) || message == kRefreshMessage) {
        HWND dialog = Sht_GetContextWindow(context);
        const WORD ddmid = Sht_GetCurrentBindingId(dialog, item);
        const ValueStateArray* states = Sht_FindValueStates(dialog, ddmid);
        for (LONG n = 0; states && n < states->valueCount; ++n)
            Sht_SetValueState(dialog, ddmid, n, kStateDisabled);
    }
    return BoundControl(context, message, wParam, lParam, item, data);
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
inline constexpr SettingBinding kTrayBinding[] = {{setting::kInputTray, 3}};
inline constexpr SettingBinding kMediaBinding[] = {{setting::kMediaType, 3}};
inline constexpr SettingBinding kColourBinding[] = {{setting::kColorMode, 3}};
inline constexpr SettingBinding kPseudoBinding[] = {{kPseudoSetting, 0}};

inline constexpr DialogItem kPaperItems[] = {
    {kDialogItself, 0, nullptr, 0, Recorder, nullptr, -3, -3, nullptr},
    {kPaperCombo, 1, kPaperBinding, kCombo, BoundControl, nullptr, 3000, -3, nullptr},
    {kPortrait, 1, kOrientationBinding, kRadio, BoundControl, nullptr, -3, -3, nullptr},
    {kNestedButton, 0, nullptr, 6, OpenNested, nullptr, -3, -3, nullptr},
    {kMoreButton, 0, nullptr, 6, OpenMore, nullptr, -3, -3, nullptr},
    {kTrayCombo, 1, kTrayBinding, kCombo, BoundControl, nullptr, 3005, -3, nullptr},
};
inline constexpr DialogItem kFinishingItems[] = {
    {kDuplexCheck, 1, kDuplexBinding, kCheck, BoundControl, nullptr, -3, -3, nullptr},
    {kCopiesEdit, 1, kCopiesBinding, kEdit, BoundControl, nullptr, 3103, -3, nullptr},
    {kMediaCombo, 1, kMediaBinding, kCombo, BoundControl, nullptr, 3106, -3, nullptr},
    {kColourCombo, 1, kColourBinding, kCombo, ExcludedColours, nullptr, 3108, -3, nullptr},
};
inline constexpr DialogItem kInnerAItems[] = {
    {kInnerCheck, 1, kPseudoBinding, 7, Recorder, nullptr, -3, -3, nullptr},
};
inline constexpr DialogItem kInnerBItems[] = {
    {kDialogItself, 0, nullptr, 0, Recorder, nullptr, -3, -3, nullptr},
};
inline constexpr DialogItem kMoreItems[] = {
    {kMoreCopies, 1, kCopiesBinding, kEdit, BoundControl, nullptr, 3302, -3, nullptr},
    {IDOK, 0, nullptr, 6, MoreOk, nullptr, -3, -3, nullptr},
};
inline constexpr HelpMapEntry kHelpMap[] = {{kPaperCombo, 101}, {0, 0}};
inline constexpr int kExtraControls[] = {kLooseScrollBar, -3};

inline constexpr DialogLayout kPaperLayout = {kPaperItems,    6, kTabPageHelpContext, kHelpMap,
                                              kExtraControls, 0};
inline constexpr DialogLayout kFinishingLayout = {kFinishingItems, 4,       kTabPageHelpContext,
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
        fixture::g_stores.clear();
        fixture::g_refreshLists.clear();
        state_.printer = printer_;
        state_.creationWord = 1;
        state_.canChange = 1;
        state_.sheetFlags = kSheetDocument | kSheetUserDefaults;
        // The opening repairs and warnings have their own tests; here the settings a test gives
        // are the ones the sheet opens with.
        state_.warningsBuilt = 1;
        state_.model = Ddd_OpenModel(printer_);
        ASSERT_NE(state_.model, nullptr);
        state_.registry = Sht_CreateRegistry(fixture::kEntries, 5);
        ASSERT_NE(state_.registry, nullptr);
        // The media type's list is empty: the model offers none at all. The model cannot say so
        // (a feature without items has no list), so the sheet's cache holds it from the start,
        // kept by a reference of the fixture's own; the registry frees it with the sheet.
        auto* empty = static_cast<OptionList*>(GlobalAlloc(GPTR, sizeof(OptionList)));
        auto* entry =
            static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
        ASSERT_TRUE(empty && entry);
        *empty = {setting::kMediaType, nullptr, kStyleList, kDdmUint32, 0, nullptr};
        *entry = {setting::kMediaType, empty, 1};
        ASSERT_TRUE(Lst_Add(state_.registry->optionLists, setting::kMediaType, kAnySubkey, entry));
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

    // The sheet's cache holds, for `ddmid`, a list of these values and names in the setting's
    // own value type, as the model's list would give them.
    void CacheOptionList(WORD ddmid, const std::u16string& name,
                         const std::vector<std::pair<LONG, std::u16string>>& items) {
        WORD type = 0;
        LONG length = 8;
        BYTE slot[8] = {};
        ASSERT_EQ(Ddm_GetValue(ddmid, session_->current.settings, session_->current.printerData,
                               &type, &length, slot),
                  kDdmOk)
            << ddmid;
        const auto copy = [](const std::u16string& text) {
            auto* out = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
            if (out) std::memcpy(out, text.c_str(), text.size() * sizeof(WCHAR));
            return out;
        };
        auto* list = static_cast<OptionList*>(GlobalAlloc(GPTR, sizeof(OptionList)));
        auto* entries =
            static_cast<OptionItem*>(GlobalAlloc(GPTR, items.size() * sizeof(OptionItem)));
        auto* entry =
            static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
        ASSERT_TRUE(list && entries && entry);
        for (size_t n = 0; n < items.size(); ++n)
            entries[n] = {static_cast<ULONGLONG>(items[n].first), copy(items[n].second), nullptr,
                          nullptr};
        *list = {ddmid,
                 copy(name),
                 kStyleList,
                 static_cast<SHORT>(type),
                 static_cast<LONG>(items.size()),
                 entries};
        *entry = {ddmid, list, 1};
        ASSERT_TRUE(Lst_Add(state_.registry->optionLists, ddmid, kAnySubkey, entry));
    }
    // The setting's value in the sheet's current and saved settings alike, in its own type.
    void StoreInBoth(WORD ddmid, LONG value) {
        for (SettingsSnapshot* s : {&session_->current, &session_->saved}) {
            WORD type = 0;
            LONG length = 8;
            BYTE slot[8] = {};
            ASSERT_EQ(Ddm_GetValue(ddmid, s->settings, s->printerData, &type, &length, slot),
                      kDdmOk)
                << ddmid;
            ASSERT_EQ(Ddm_SetValue(ddmid, s->settings, s->printerData, type,
                                   static_cast<LONG>(Ddm_TypeWidth(type)), &value),
                      kDdmOk)
                << ddmid;
        }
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
    // Runs the pages in the platform's sheet frame with the script; the frame's answer.
    INT_PTR RunPages(std::initializer_list<const DialogDescriptor*> descriptors,
                     plat::DialogScript script) {
        std::vector<PROPSHEETPAGEW> pages;
        for (const DialogDescriptor* d : descriptors)
            pages.push_back(Page(*d));
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof header;
        header.dwFlags = PSH_PROPSHEETPAGE;
        header.pszCaption = u"Office Printing Preferences";
        header.nPages = static_cast<UINT>(pages.size());
        header.ppsp = pages.data();
        plat::SetDialogScript(std::move(script));
        return PropertySheetW(&header);
    }
    // The two tab pages.
    INT_PTR RunSheet(plat::DialogScript script) {
        return RunPages({&fixture::kPaperDescriptor, &fixture::kFinishingDescriptor},
                        std::move(script));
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
