// Item handlers the settings pages share: visibility rules between controls, range and unit
// labels, the mm/inch radio pair, the button that resets a list of settings, and the static
// child that carries a page's picture.
#include <cstdint>

#include "core/rules/option_lists.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/shared_items.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/device_link.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "ui/sheet/status_tool.h"
#include "win/prsht.h"

namespace {

// String ids of the two unit names; Ctl_SetUnitLabels picks one by the unit mode, where 0 is mm
// and anything else inch.
constexpr UINT kUnitMm = 460;
constexpr UINT kUnitInch = 461;
constexpr int kUnitChars = 32;
constexpr int kRangeSuffix = 466;
constexpr int kRefreshAll = 1;
constexpr WORD kRangeValueType = 4;

// The per-type data of a radio group: the count of its buttons and their control ids. The unit
// pair has two, the mm button first.
struct UnitPairData {
    std::int32_t count;
    const int* ids;
};

// True for the two messages after which a control must show current values: the sheet's refresh
// and the activation of its page. The notification header is read only for WM_NOTIFY with a
// non-null lParam, as for other messages lParam is no such pointer.
bool IsShowMessage(UINT message, LPARAM lParam) {
    if (message == kRefreshMessage) return true;
    return message == WM_NOTIFY && lParam &&
           reinterpret_cast<const NMHDR*>(lParam)->code == PSN_SETACTIVE;
}

// The handlers below pass each message on through this, either before or after their own work. A
// dialog without a default handler yields 0.
INT_PTR CallDefault(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                    const DialogItem* item, const void* typeData) {
    ItemHandler standard = Sht_GetDefaultHandler(context);
    return standard ? standard(context, message, wParam, lParam, item, typeData) : 0;
}

// Hiding alone would leave a control enabled, and its keyboard mnemonic could still reach it, so
// both states change together.
void ShowControl(HWND control, int shown) {
    if (!control) return;
    EnableWindow(control, shown);
    ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
}

}  // namespace

// The return value tells whether the rule could be tested, and *shown holds the answer. It returns
// 0 for a missing argument or an unknown deciding control, and callers must then ignore *shown.
int Ctl_TestVisibilityRule(const MessageContext* context, HWND dialog, const DialogItem* item,
                           const ShowRule* rule, int* shown) {
    if (!context || !dialog || !item || !rule || !shown) return 0;
    const DialogItem* deciding = Sht_FindItem(dialog, context->dialogIndex, rule->controlId);
    if (!deciding) return 0;
    *shown = 1;
    const BoundValue* bound = Sht_GetCurrentBoundValue(dialog, deciding);
    // A deciding control with no bound value at the moment hides nothing, so *shown keeps its 1.
    if (!bound) return 1;
    // The rule's value is widened without its sign, so -1 is compared as 0x00000000FFFFFFFF.
    const ULONGLONG value = static_cast<DWORD>(rule->value);
    // The deciding control must be bound to the rule's setting; its value counts only when compare
    // is 1. With a rule value of 3, a bound 4 then hides the control, while under another compare
    // mode the 4 still shows it.
    if (bound->ddmid != rule->ddmid ||
        (rule->compare == 1 && Ddm_CompareValues(bound->type, &bound->slot, &value) != 0))
        *shown = 0;
    return 1;
}

// A rule that cannot be tested leaves the control and its buddy as they are. Otherwise both get
// the same state, which keeps a label or unit text in step with its field.
int Ctl_ApplyVisibilityRule(const MessageContext* context, HWND dialog, const DialogItem* item,
                            const ShowRule* rule) {
    int shown = 0;
    if (!Ctl_TestVisibilityRule(context, dialog, item, rule, &shown)) return 0;
    ShowControl(GetDlgItem(dialog, item->controlId), shown);
    if (rule->buddyId != kNoStringId) ShowControl(GetDlgItem(dialog, rule->buddyId), shown);
    return 1;
}

// The maximum comes before the minimum in the parameters, but Utl_FormatRange takes the minimum
// first. On success the caller owns the text and releases it with GlobalFree.
int Ctl_FormatRangeText(HWND dialog, LPARAM, WORD ddmid, LONG maximum, LONG minimum, int unitMode,
                        WCHAR** text) {
    if (!text) return 0;
    const int inch = unitMode != 0;
    if (inch) {
        minimum = Utl_MmToInchValue(minimum, ddmid);
        maximum = Utl_MmToInchValue(maximum, ddmid);
        int flags[2] = {};
        if (Ddm_IsCustomPaperSizeId(ddmid) && Sht_GetUnitMode(Sht_GetWindowState(dialog), flags) &&
            flags[1]) {
            // Rounds to the nearest multiple of ten by integer division: 847 gives 852 / 10 = 85
            // and then 850, while 844 gives 840.
            minimum = (minimum + 5) / 10 * 10;
            maximum = (maximum + 5) / 10 * 10;
        }
    }
    int decimals = 0;
    // The output is reset on failure, so a setting without known decimals is formatted as a whole
    // number.
    if (!Utl_GetLengthDecimals(ddmid, inch, &decimals)) decimals = 0;
    return Utl_FormatRange(Sys_GetResourceModule(), minimum, maximum, decimals, inch, text);
}

INT_PTR Ctl_RangeLabelHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    HWND dialog = context ? context->window : nullptr;
    const SheetState* state = Sht_GetWindowState(dialog);
    if (state && item && item->bindingCount > 0 && IsShowMessage(message, lParam)) {
        const WORD ddmid = Sht_GetItemDdmid(item);
        LONG low = 0, high = 0, shownLow = 0, shownHigh = 0;
        WCHAR* range = nullptr;
        WCHAR label[kLabelChars] = {};
        // The steps depend on each other from left to right, and the label is replaced only if
        // they all succeed; otherwise the control keeps its previous text.
        if (Sht_GetItemRange(context, item, &low, &high) &&
            Utl_ConvertSettingValue(kStoredToShown, ddmid, kRangeValueType, low, &shownLow) &&
            Utl_ConvertSettingValue(kStoredToShown, ddmid, kRangeValueType, high, &shownHigh) &&
            Ctl_FormatRangeText(dialog, 0, ddmid, shownHigh, shownLow, state->unitMode, &range) &&
            Utl_BuildFeatureLabel(dialog, label, ddmid, item->labelFormatId, kRangeSuffix, range))
            SetDlgItemTextW(dialog, item->controlId, label);
        // The range text is released outside the condition because it may exist even when the
        // label built from it failed.
        if (range) GlobalFree(range);
    }
    return CallDefault(context, message, wParam, lParam, item, typeData);
}

// The id list ends with a 0, which is therefore no usable control id here. Without the resource
// text no label is changed.
int Ctl_SetUnitLabels(HWND dialog, int inch, const int* controlIds) {
    HMODULE resources = Sys_GetResourceModule();
    if (!controlIds || !resources) return 0;
    WCHAR unit[kUnitChars + 1] = {};
    if (LoadStringW(resources, inch ? kUnitInch : kUnitMm, unit, kUnitChars + 1) <= 0) return 0;
    for (const int* id = controlIds; *id; ++id)
        SetDlgItemTextW(dialog, *id, unit);
    return 1;
}

INT_PTR Ctl_UnitLabelHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData) {
    HWND dialog = context ? context->window : nullptr;
    const SheetState* state = Sht_GetWindowState(dialog);
    if (state && item && IsShowMessage(message, lParam)) {
        // A single control is passed as a list of one, closed by the 0 that Ctl_SetUnitLabels
        // stops at.
        const int ids[] = {item->controlId, 0};
        Ctl_SetUnitLabels(dialog, state->unitMode != 0, ids);
    }
    return CallDefault(context, message, wParam, lParam, item, typeData);
}

// The default handler runs first and its result is returned in every case; the unit logic only
// adds to it. Type data with fewer than two buttons is left to the default alone.
INT_PTR Ctl_UnitRadioPair(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData) {
    const INT_PTR result = CallDefault(context, message, wParam, lParam, item, typeData);
    HWND dialog = context ? context->window : nullptr;
    SheetState* state = Sht_GetWindowState(dialog);
    const auto* pair = static_cast<const UnitPairData*>(typeData);
    if (!state || !pair || pair->count < 2 || !pair->ids) return result;
    const int mm = pair->ids[0];
    const int inch = pair->ids[1];
    if (IsShowMessage(message, lParam)) {
        // CheckRadioButton clears the whole id range from the first to the last button, so the mm
        // id must not be above the inch id and no foreign button should lie between them.
        CheckRadioButton(dialog, mm, inch, state->unitMode != 0 ? inch : mm);
    } else if (message == WM_COMMAND) {
        // Any command id other than the inch button selects mm. The mode is set before the refresh
        // is requested, so that handlers reading unitMode afterwards find the new unit.
        Sht_SetUnitMode(state, LOWORD(wParam) == inch ? 1 : 0);
        Sht_RequestRefresh(context, kRefreshAll, nullptr, item);
    }
    return result;
}

// Handles only the click. 0 means done or not concerned, 1 that the listed settings could not all
// be reset; with change rights the default handler's result is returned instead.
INT_PTR Ctl_ResetSettingsButton(MessageContext* context, UINT message, WPARAM wParam,
                                const NMHDR* header, const DialogItem* item, const void* typeData,
                                const WORD* ddmids) {
    if (message != WM_COMMAND) return 0;
    HWND dialog = context ? context->window : nullptr;
    const SheetState* state = Sht_GetWindowState(dialog);
    if (!state || !item) return 0;
    // A user who may change settings gets the button's own action (the restore of the whole
    // dialog); one who may not gets back only the listed settings, those his own rights cover.
    if (state->canChange)
        return CallDefault(context, message, wParam, reinterpret_cast<LPARAM>(header), item,
                           typeData);
    SetFocus(GetDlgItem(dialog, item->controlId));
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!ddmids || !Sht_GetWindowSettings(dialog, &settings, &printerData)) return 1;
    // The id list ends with 0. The first reset that does not return 1 ends the loop, and the
    // refresh below is then not requested.
    for (const WORD* id = ddmids; *id; ++id)
        if (Ddm_ResetToDefault(context->model, settings, *id, printerData) != 1) return 1;
    Sht_RequestRefresh(context, kRefreshAll, nullptr, item);
    return 0;
}

INT_PTR Ctl_WebPageButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData) {
    const INT_PTR result = CallDefault(context, message, wParam, lParam, item, typeData);
    if (message != WM_COMMAND || !context) return result;
    // For a click the default handler's result is replaced by the outcome of opening the page: 0
    // when it opened, 1 when not.
    return Dev_OpenDeviceWebPage(context->window) ? 0 : 1;
}

INT_PTR Ctl_StatusToolButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData) {
    const INT_PTR result = CallDefault(context, message, wParam, lParam, item, typeData);
    if (!context || !item) return result;
    HWND page = context->window;
    if (message == WM_COMMAND) {
        const SheetState* state = Sht_GetWindowState(page);
        // Whether the tool is enabled is asked again at the click, so the launch does not depend
        // on the button having been hidden when the page was shown.
        if (state && Dev_IsStatusToolEnabled(page)) Dev_LaunchStatusTool(state->printer, page, 1);
    } else if (IsShowMessage(message, lParam) && !Dev_IsStatusToolEnabled(page)) {
        Ctl_ApplyState(GetDlgItem(page, item->controlId), kStateHidden);
    }
    return result;
}

// Creates a picture control at the given place or, when placeOf is not 0, over the control of that
// id. If that control cannot be found or measured, topLeft and size still apply.
int Pic_CreateStaticChild(HWND dialog, int controlId, int placeOf, POINT topLeft, SIZE size,
                          DWORD extendedStyle) {
    if (!dialog) return 0;
    RECT place = {topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy};
    if (placeOf != 0) {
        HWND named = GetDlgItem(dialog, placeOf);
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        // For a child window the normal position is given in the parent's client coordinates,
        // which is what CreateWindowExW expects, so no conversion is needed.
        if (named && GetWindowPlacement(named, &placement)) place = placement.rcNormalPosition;
    }
    // The child starts without a picture, and the styles centre a bitmap set later without
    // resizing the control to fit it. For a child window the menu argument carries the control id,
    // by which GetDlgItem finds it.
    HWND child = CreateWindowExW(
        extendedStyle, u"STATIC", nullptr,
        WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE | SS_REALSIZEIMAGE, place.left,
        place.top, place.right - place.left, place.bottom - place.top, dialog,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), Sys_GetResourceModule(), nullptr);
    if (!child) return 0;
    ShowWindow(child, SW_SHOW);
    // Puts the new child above its siblings, so the control whose place it takes does not cover
    // it. The zeros are ignored because of the two flags.
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    UpdateWindow(child);
    return 1;
}

// Rebuilds a setting's option list and the state array sized to it. Model and states are looked up
// before anything is released, so a failure there leaves the old data in place.
int Sht_ReloadItemInfo(HWND dialog, int, WORD ddmid) {
    ModelHandle* model = Sht_GetWindowModel(dialog);
    ValueStateArray* states = Sht_FindValueStates(dialog, ddmid);
    if (!model || !states) return 0;
    // The old list and states go before the new list is requested, so code that kept pointers to
    // either must fetch them again after this call.
    Sht_ReleaseOptionList(dialog, ddmid);
    Sht_FreeValueStates(states);
    OptionList* list = nullptr;
    // Here 0 means success, unlike in the calls around it. On failure no list is held and the
    // states stay freed.
    if (Sht_AcquireOptionList(dialog, Sys_GetResourceModule(), model, ddmid, 0, nullptr, &list) !=
        0)
        return 0;
    if (!list || !Sht_AllocValueStates(states, Opt_GetCount(list))) {
        // The list was acquired by this point, so it is given back when no states can be allocated
        // for it. On success it stays acquired for the dialog.
        Sht_ReleaseOptionList(dialog, ddmid);
        return 0;
    }
    return 1;
}
