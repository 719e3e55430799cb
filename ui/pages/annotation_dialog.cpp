// The annotation dialog (25) opened from the Watermark tab: which of six items are printed on
// every page, where, and in which font and colour. An administrator may lock it for users.
#include <iterator>

#include "core/rules/option_lists.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/pages/watermark_dialogs.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/host_port.h"
#include "ui/sheet/message_dispatch.h"
#include "win/prsht.h"

// Runs dialog 25, where a list of six settings drives a check box and six position radio buttons,
// beside combos and checks for colour, face, size, bold and italic. The runner sends messages to
// the handlers in the item table, and most of them pass the message to the default handling and
// then apply the lock. The row chosen in the list decides which setting the check box and the
// radio buttons are bound to, so both rebind before the default handling shows a value. Settings
// that depend on the font face are rewritten whenever the face changes or the defaults are
// restored.
INT_PTR CALLBACK Ann_Dialog25Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 25, kKindModalDialog);
}

namespace {

constexpr int kEndOfControls = -3;
constexpr WORD kLockSetting = 5138;
constexpr WORD kAnnotationFace = 358;
constexpr int kItemList = 1578, kSwitch = 1369;
constexpr int kNoItemsString = 391;
constexpr int kEntryChars = 256;

bool IsNotify(UINT message, LPARAM lParam, int code) {
    // The null test comes first because lParam is read as a pointer. The notification codes are
    // negative, so the cast makes them comparable with the unsigned code field.
    return message == WM_NOTIFY && lParam &&
           reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(code);
}
// The value's text up to its last line break.
void ValueText(const WCHAR* text, WCHAR* out) {
    // The result is an empty string when there is no text, so callers can print it unchecked.
    out[0] = 0;
    if (!text) return;
    WCHAR* cut = nullptr;
    if (Utl_CutAtLastReturn(text, &cut) && cut) {
        // The cut copy belongs to this function and is freed after copying; at most 255 characters
        // and the terminator reach the caller's buffer.
        lstrcpynW(out, cut, kEntryChars);
        GlobalFree(cut);
    } else {
        lstrcpynW(out, text, kEntryChars);
    }
}

// Declared ahead because the handlers need rows of the item table, while the table itself needs
// the handlers' addresses.
const DialogItem* PositionItem();
const DialogItem* ListItem();

}  // namespace

// Gives three answers: 1 when the lock holds, 0 when it does not, and -1 when the lock must not be
// applied, either because the user can open the printer with full access or because the setting
// cannot be read. Without a sheet state, or with bit 0 of its flags clear, the answer is 0 before
// the lock setting is looked at.
int Ann_GetLockState(MessageContext* context) {
    HWND dialog = Sht_GetContextWindow(context);
    const SheetState* state = Sht_GetWindowState(dialog);
    if (!state || !(state->sheetFlags & 1)) return 0;
    if (Ui_GetHostKind(Sht_GetContextOwner(context), state->sheetFlags) != 1 &&
        state->printerName) {
        // A user with full access to the printer is the administrator the lock is not for.
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (OpenPrinterW(state->printerName, &printer, &rights)) {
            // Only the success of opening matters, so the handle is closed at once.
            ClosePrinter(printer);
            return -1;
        }
    }
    LONG lock = 0;
    if (!Ddm_GetInt(kLockSetting, context->settings, context->printerData, &lock)) return -1;
    return lock == 1 ? 1 : 0;
}

// Can only disable a control, never enable one, so the default handling must have set the
// control's state beforehand. Returns 1 with nothing to do when unlocked, and 0 without touching
// the control when the state is -1.
int Ann_ApplyLock(MessageContext* context, HWND control) {
    const int lock = Ann_GetLockState(context);
    if (lock == 0) return 1;
    if (lock == 1) return Ctl_ApplyState(control, kStateDisabled);
    return 0;
}

// Callback that adds one row per usable binding, with name, value and position parted by tabs. It
// only appends; it does not empty the list. Returns 0 only when the list control is missing.
int Ann_FillItemList(MessageContext* context, const DialogItem* item, const ListControlData*, int) {
    HWND dialog = Sht_GetContextWindow(context);
    HWND list = GetDlgItem(dialog, item->controlId);
    if (!list) return 0;
    // Tab stops for the second and third columns, in dialog units rather than pixels.
    const int stops[2] = {70, 100};
    SendMessageW(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
    const int current = Sht_GetCurrentBinding(dialog, item);
    int rows = 0;
    LRESULT selected = -1;
    for (int n = 0; n < item->bindingCount; ++n) {
        SHORT state = kStateAllowed;
        // A failed query ends the filling and keeps the rows added so far, while a disabled or
        // hidden setting is merely skipped.
        if (!Sht_GetSettingState(dialog, Sht_GetBindingIdAt(dialog, item, n), &state, nullptr))
            break;
        if (state == kStateDisabled || state == kStateHidden) continue;
        const OptionList* options = Sht_GetOptionListAt(dialog, item, n);
        const LONG valueIndex = Sht_GetValueIndexAt(dialog, item, n);
        if (!options || Opt_GetStyle(options) == 0 || valueIndex == -1) break;
        WCHAR value[kEntryChars], where[kEntryChars] = {};
        ValueText(Opt_GetItemText(options, valueIndex), value);
        // The position column stays empty unless the item is switched on.
        LONG on = 0;
        if (Ddm_GetInt(Sht_GetBindingIdAt(dialog, item, n), context->settings, context->printerData,
                       &on) &&
            on) {
            const DialogItem* position = PositionItem();
            // The same index n serves both tables: n = 2 is item setting 1298 and position setting
            // 353.
            const OptionList* places = Sht_GetOptionListAt(dialog, position, n);
            const LONG place = Sht_GetValueIndexAt(dialog, position, n);
            if (places && place >= 0) ValueText(Opt_GetItemText(places, place), where);
        }
        WCHAR row[3 * kEntryChars + 3] = {};
        wsprintfW(row, u"%s\t%s\t%s", Opt_GetName(options) ? Opt_GetName(options) : u"", value,
                  where);
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
        if (at < 0) break;
        // The row keeps its binding index, as row numbers drift once a setting is skipped: with
        // binding 1 hidden, binding 2 sits no later than row 1 in an unsorted list but still
        // carries 2.
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), n);
        if (n == current) selected = at;
        ++rows;
    }
    // An empty list shows a message row instead, and nothing is selected.
    if (rows == 0) {
        WCHAR none[128] = {};
        LoadStringW(Sys_GetResourceModule(), kNoItemsString, none, 128);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none));
    } else if (selected >= 0) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    }
    return 1;
}

// Returns 1 at once if the stored face is among those offered; otherwise lets the font group 2 be
// applied anew and returns that result. The array of written settings is only freed here, not
// reported to the sheet as FollowFace does.
int Ann_EnsureFaceInList(MessageContext* context, HWND) {
    if (!context) return 0;
    if (Wmk_FaceIsOffered(context, kAnnotationFace, true)) return 1;
    WORD* written = nullptr;
    int count = 0;
    const int applied =
        Wmk_ApplyFontFace(context, &written, &count, context->settings, context->printerData, 2);
    if (written) GlobalFree(written);
    return applied;
}

INT_PTR Ann_DialogHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    // Done before the default handling, so that the controls are set up from a face the list
    // offers.
    if (message == WM_INITDIALOG) Ann_EnsureFaceInList(context, dialog);
    // The fonts for the bold and italic check boxes live from activation until the page is left,
    // applied, reset or destroyed. Several of these messages can follow one another, so the
    // deletion may run more than once per creation.
    if (IsNotify(message, lParam, PSN_SETACTIVE)) Wmk_CreateCheckBoxFonts(dialog, 1584, 1585);
    if (IsNotify(message, lParam, PSN_KILLACTIVE) || IsNotify(message, lParam, PSN_APPLY) ||
        IsNotify(message, lParam, PSN_RESET) || message == WM_DESTROY)
        Wmk_DeleteCheckBoxFonts(dialog);
    return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
}

INT_PTR Ann_ItemHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item, const void* typeData) {
    // The default handling goes first; a lock applied before it could be undone when it sets the
    // control's state.
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    if (Pg_IsSetActiveOrRefresh(message, lParam))
        Ann_ApplyLock(context, GetDlgItem(Sht_GetContextWindow(context), item->controlId));
    return result;
}

INT_PTR Ann_ListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item, const void* typeData) {
    // Under the lock a double click is swallowed before the default handling can act on it. Other
    // list messages still pass, so a locked user can select rows and look at their settings.
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK && Ann_GetLockState(context) == 1)
        return 0;
    return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
}

INT_PTR Ann_SwitchHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    // Binds the check box to the setting selected in the list before the value is shown. This
    // works by index because both controls use the kItems table.
    if (Pg_IsSetActiveOrRefresh(message, lParam))
        Sht_SelectBindingByControl(dialog, context, item, Sht_GetDialogIndex(context), kItemList);
    return Ann_ItemHandler(context, message, wParam, lParam, item, typeData);
}

INT_PTR Ann_PositionRadioHandler(MessageContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    // Item 1296+k of the list places its text by position setting 351+k.
    if (Pg_IsSetActiveOrRefresh(message, lParam)) {
        // With row setting 1299 selected, k is 3 and the radio button is bound to setting 354. A
        // negative k leaves the binding as it was.
        const int k = Sht_GetCurrentBinding(dialog, ListItem());
        if (k >= 0) Sht_SetCurrentBinding(dialog, item, k);
    }
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    if (!Pg_IsSetActiveOrRefresh(message, lParam)) return result;
    // The five controls beside the radio buttons have no rows in the item table, so their state is
    // copied from the radio button here, and the lock is laid over it afterwards.
    if (Sht_GetCanChange(context)) {
        SHORT state = kStateAllowed;
        if (Ctl_ApplyItemState(dialog, item, &state)) {
            for (int label : {1609, 1612, 1610, 1611, 1613}) {
                Ctl_ApplyState(GetDlgItem(dialog, label), state);
                Ann_ApplyLock(context, GetDlgItem(dialog, label));
            }
        }
    }
    Ann_ApplyLock(context, GetDlgItem(dialog, item->controlId));
    return result;
}

namespace {

// The font fields follow the face: group 2 is the annotation font.
void FollowFace(MessageContext* context) {
    WORD* written = nullptr;
    int count = 0;
    if (Wmk_ApplyFontFace(context, &written, &count, context->settings, context->printerData, 2) &&
        written) {
        // The sheet must be told which settings were rewritten, since they changed without the
        // user touching their controls. The array is released only after that call has read it.
        Sht_AddChangedSettings(context, written, count);
        GlobalFree(written);
    }
}

}  // namespace

INT_PTR Ann_FaceComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData) {
    // A refresh that does not concern the face is dropped, sparing the combo a needless rebuild.
    if (message == kRefreshMessage && !Sht_IsSettingChanged(context, kAnnotationFace)) return 0;
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    // Follows the face only after the default handling has dealt with the selection and left a
    // refresh request of 1; other commands from the combo leave the dependent settings alone.
    if (message == WM_COMMAND && Sht_GetRefreshRequest(context) == 1) FollowFace(context);
    if (Pg_IsSetActiveOrRefresh(message, lParam))
        Ann_ApplyLock(context, GetDlgItem(Sht_GetContextWindow(context), item->controlId));
    return result;
}

INT_PTR Ann_RestoreButtonHandler(MessageContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const DialogItem* item, const void* typeData) {
    const INT_PTR result = Ann_ItemHandler(context, message, wParam, lParam, item, typeData);
    // Restoring defaults may bring back another face, so the dependent settings are adjusted once
    // the button's action has run.
    if (message == WM_COMMAND) FollowFace(context);
    return result;
}

namespace {

constexpr WORD kChecks = kCheckAtActivation | kCheckAfterChange;
// The order matches kPositions entry by entry. Inserting or moving a setting in one table alone
// would pair items with the wrong positions.
constexpr SettingBinding kItems[] = {{1296, kChecks}, {1297, kChecks}, {1298, kChecks},
                                     {1299, kChecks}, {1300, kChecks}, {1301, kChecks}};
constexpr SettingBinding kPositions[] = {{351, kChecks}, {352, kChecks}, {353, kChecks},
                                         {354, kChecks}, {355, kChecks}, {356, kChecks}};
constexpr SettingBinding kColour[] = {{373, kChecks}};
constexpr SettingBinding kFace[] = {{358, kChecks}};
constexpr SettingBinding kSize[] = {{359, kChecks}};
constexpr SettingBinding kBold[] = {{360, kChecks}};
constexpr SettingBinding kItalic[] = {{361, kChecks}};

// The rows come from Ann_FillItemList, unlike kValueList below, which names no callback.
constexpr ListControlData kItemListData{kListOfSettings,
                                        kListTextName | kListTextValue,
                                        0,
                                        kListFillCallback,
                                        nullptr,
                                        {Ann_FillItemList},
                                        nullptr};
constexpr ListControlData kValueList{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
constexpr int kPositionButtons[] = {1603, 1604, 1605, 1606, 1607, 1608};
// The count must equal the length of kPositionButtons.
constexpr RadioGroupData kPositionRadio = {6, kPositionButtons};
constexpr ButtonAction kRestore = {kButtonRestoreDefaults, nullptr};
constexpr int kNone = kNoStringId;

// Rows 1 and 3 are fetched by index through ListItem and PositionItem, so a row inserted near the
// top means changing those two functions.
constexpr DialogItem kAnnotationItems[] = {
    {kDialogItself, 0, nullptr, 0, Ann_DialogHandler, nullptr, kNone, kNone, nullptr},
    {kItemList, 6, kItems, kControlList, Ann_ListHandler, &kItemListData, kNone, kNone, nullptr},
    {kSwitch, 6, kItems, kControlCheck, Ann_SwitchHandler, nullptr, kNone, kNone, nullptr},
    {1603, 6, kPositions, kControlRadio, Ann_PositionRadioHandler, &kPositionRadio, kNone, kNone,
     nullptr},
    {1604, 6, kPositions, kControlRadio, Ann_PositionRadioHandler, &kPositionRadio, kNone, kNone,
     nullptr},
    {1605, 6, kPositions, kControlRadio, Ann_PositionRadioHandler, &kPositionRadio, kNone, kNone,
     nullptr},
    {1606, 6, kPositions, kControlRadio, Ann_PositionRadioHandler, &kPositionRadio, kNone, kNone,
     nullptr},
    {1607, 6, kPositions, kControlRadio, Ann_PositionRadioHandler, &kPositionRadio, kNone, kNone,
     nullptr},
    {1608, 6, kPositions, kControlRadio, Ann_PositionRadioHandler, &kPositionRadio, kNone, kNone,
     nullptr},
    {1587, 1, kColour, kControlCombo, Ann_ItemHandler, &kValueList, 1586, 9058, nullptr},
    {1581, 1, kFace, kControlCombo, Ann_FaceComboHandler, &kValueList, kNone, kNone, nullptr},
    {1583, 1, kSize, kControlCombo, Ann_ItemHandler, &kValueList, 1582, 9196, nullptr},
    {1584, 1, kBold, kControlCheck, Ann_ItemHandler, nullptr, kNone, kNone, nullptr},
    {1585, 1, kItalic, kControlCheck, Ann_ItemHandler, nullptr, kNone, kNone, nullptr},
    {1614, 0, nullptr, kControlPushButton, Ann_RestoreButtonHandler, &kRestore, kNone, kNone,
     nullptr},
};

const DialogItem* PositionItem() {
    // The first of the six radio rows; any of them would do for reading settings by index, as all
    // share kPositions.
    return &kAnnotationItems[3];
}
const DialogItem* ListItem() {
    return &kAnnotationItems[1];
}

// Pairs of control and help numbers, closed by the pair of zeros. Related controls share a number,
// such as the radio buttons and their labels with 9240.
constexpr HelpMapEntry kAnnotationHelp[] = {
    {1396, 9210}, {1578, 9210}, {1579, 9220}, {1581, 9225}, {1580, 9225}, {1586, 9230},
    {1587, 9230}, {1369, 9235}, {1613, 9240}, {1603, 9240}, {1604, 9240}, {1605, 9240},
    {1606, 9240}, {1607, 9240}, {1608, 9240}, {1582, 9245}, {1583, 9245}, {1584, 9250},
    {1585, 9255}, {1609, 9240}, {1610, 9240}, {1611, 9240}, {1612, 9240}, {1092, 1520},
    {1091, 1530}, {1614, 1190}, {1341, 7777}, {0, 0}};
// Controls of the dialog without a row in the item table; the list ends at kEndOfControls, so new
// ones go before it.
constexpr int kAnnotationExtras[] = {1396, 1609, 1612, 1610, 1611, 1613, kEndOfControls};

constexpr DialogLayout kDialog25Layout = {kAnnotationItems,
                                          static_cast<DWORD>(std::size(kAnnotationItems)),
                                          9260,
                                          kAnnotationHelp,
                                          kAnnotationExtras,
                                          0};

}  // namespace

// The entry carries no descriptor; the window procedure is named only in kDialog25Descriptor, and
// both must keep the number 25.
const DialogEntry kDialog25Entry = {25, &kDialog25Layout, nullptr};
const SubDialogDescriptor kDialog25Descriptor = {536, Ann_Dialog25Proc, 25, kNoStringId, 0};
