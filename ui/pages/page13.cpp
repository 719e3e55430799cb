// Page 13, the document sheet's last common tab, with Dialog 4 and the About dialog. Its text
// setting 5147 and switch 5146 are printer-level: while the switch is on the text may not be
// empty, and the page keeps the focus until it is filled or the switch is off.
#include "ui/pages/page_entries.h"

#include <iterator>

#include "core/rules/option_lists.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/push_buttons.h"
#include "ui/controls/shared_items.h"
#include "ui/pages/page_procedure.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "win/prsht.h"

namespace {

constexpr int kPage13 = 13;
constexpr WORD kSwitch = 5146;
constexpr WORD kText = 5147;
constexpr WORD kScale = 11;
constexpr WORD kScaleSwitch = 1324;
// Pg_Page13SettingList hides this setting whenever the page is shown or refreshed; control 3302 is
// visible just while the list stands on it.
constexpr WORD kHiddenSetting = 1321;
// The list can stand on this setting, but the value combo does not bind it: Pg_Page13ValueCombo
// puts kNoValue in its place, and control 3309 is hidden for it.
constexpr WORD kDeviceText = 1854;
constexpr WORD kAboutAvailable = 36900;
// An ordinary row at the end of kListedSettings, so the combo can look it up and make it current
// like a real setting. If it is taken out of that table, the replacement for kDeviceText no longer
// finds a row.
constexpr WORD kNoValue = 36907;

constexpr int kTextCheck = 3292;
constexpr int kTextEdit = 3294;
constexpr int kSettingList = 3300;
constexpr int kValueCombo = 3303;
constexpr int kValueLabel = 3304;
constexpr int kScaleEdit = 1010;
constexpr int kScaleFocus = 1185;
constexpr int kScaleSpinControl = 1760;
// Sets both the edit's character limit and the buffer in Pg_Page13TextPresent, which adds one
// place for the terminator.
constexpr int kTextChars = 128;

constexpr int kCaptionString = 265;
constexpr int kTextMissingString = 739;
constexpr int kTextMissingJoin = 742;
constexpr int kTextMissingEnd = 740;
constexpr int kScaleRangeString = 700;
constexpr int kNotAvailableString = 392;
constexpr int kDialog4FirstString = 9257;
constexpr int kDialog4SecondString = 9258;
// Counts characters with the terminator. Each loaded string and the joined text in Pg_Dialog4Init
// are held to it.
constexpr int kDialog4TextLimit = 771;

// Tells whether the page is about to lose activation, which a property sheet announces before
// changing tab and before accepting OK. Notification codes are negative while the header's code
// field is unsigned, hence the cast. A zero lParam is refused before it is read, so any message
// may be passed in.
bool IsPageExit(UINT message, LPARAM lParam) {
    return message == WM_NOTIFY && lParam &&
           reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(PSN_KILLACTIVE);
}

// A window without a sheet state counts as one that may not change settings, so the handlers below
// then take their read-only side.
int CanChange(const MessageContext* context) {
    const SheetState* state = Sht_GetWindowState(Sht_GetContextWindow(context));
    return state && state->canChange ? 1 : 0;
}

// The setting's display name; without an option list, its label as the user reads it.
void OptionName(HWND dialog, int controlId, WCHAR* out, int capacity) {
    // The output is terminated first, so a caller gets an empty name, not leftover memory, when
    // the page has no such item or the item has no label.
    out[0] = 0;
    const DialogItem* item = Sht_FindItem(dialog, kPage13, controlId);
    const OptionList* list = item ? Sht_GetCurrentOptionList(dialog, item) : nullptr;
    if (list && Opt_GetName(list)) {
        lstrcpynW(out, Opt_GetName(list), capacity);
        return;
    }
    if (!item || item->labelId <= 0) return;
    WCHAR label[128] = {};
    GetDlgItemTextW(dialog, item->labelId, label, 128);
    int n = 0;
    // Copies the label without its accelerator marks and stops one short of the capacity to leave
    // room for the terminator.
    for (const WCHAR* c = label; *c && n < capacity - 1; ++c)
        if (*c != u'&') out[n++] = *c;
    // Trailing colons and blanks go as well, in any mix, since the name is set into a sentence:
    // "&Text :" becomes "Text".
    while (n > 0 && (out[n - 1] == u':' || out[n - 1] == u' '))
        --n;
    out[n] = 0;
}

void LoadText(int id, WCHAR* out, int capacity) {
    // A string that cannot be loaded becomes empty, so a message is still built with that piece
    // left out.
    if (LoadStringW(Sys_GetResourceModule(), static_cast<UINT>(id), out, capacity) <= 0) out[0] = 0;
}

void FocusTextEdit(HWND dialog) {
    SetFocus(GetDlgItem(dialog, kTextEdit));
}

}  // namespace

// Answers 1 when nothing stands in the way of leaving. The page-exit check and the Dialog 4 button
// both rely on it, and both look at the switch themselves first.
int Pg_Page13TextPresent(HWND dialog) {
    HWND edit = GetDlgItem(dialog, kTextEdit);
    // A missing or disabled edit counts as filled, because the user could not type into it and
    // would otherwise be held for good.
    if (!edit || !IsWindowEnabled(edit)) return 1;
    WCHAR text[kTextChars + 1] = {};
    // The length of the raw text decides, so a single blank already counts as text.
    return GetWindowTextW(edit, text, kTextChars + 1) > 0 ? 1 : 0;
}

// Builds one sentence from the switch's name, a joining string, the text setting's name and an
// ending. Returns 1 when the box was shown and 0 when no message could be made; it does not move
// the focus, which is left to the caller.
int Pg_Page13TextMissingMessage(HWND dialog) {
    WCHAR join[128] = {}, end[256] = {}, caption[128] = {};
    LoadText(kTextMissingJoin, join, 128);
    LoadText(kTextMissingEnd, end, 256);
    LoadText(kCaptionString, caption, 128);
    WCHAR switchName[128] = {}, textName[128] = {};
    OptionName(dialog, kTextCheck, switchName, 128);
    OptionName(dialog, kTextEdit, textName, 128);
    // The formatter allocates the buffer and hands it over through this pointer; it has to be
    // released with GlobalFree once the box has closed.
    WCHAR* text = nullptr;
    Utl_FormatResourceString(nullptr, &text, 0, kTextMissingString, switchName, join, textName,
                             end);
    if (!text) return 0;
    MessageBoxW(dialog, text, caption, MB_OK | MB_ICONWARNING);
    GlobalFree(text);
    return 1;
}

// Gives the setting the list currently stands on, or 0 when the page has no such item. Zero equals
// none of the ids it is compared with, so the callers take their ordinary path.
WORD Pg_Page13ListedSetting(HWND dialog) {
    const DialogItem* list = Sht_FindItem(dialog, kPage13, kSettingList);
    return list ? Sht_GetCurrentBindingId(dialog, list) : 0;
}

// Sets the controls that depend on the list's choice. It reads the list's current binding, so it
// must run after the list has moved to its new row.
int Pg_Page13ScaleStates(MessageContext* context) {
    HWND dialog = Sht_GetContextWindow(context);
    const WORD chosen = Pg_Page13ListedSetting(dialog);
    // Hidden is the starting point: with any setting but 1324 chosen, the scale controls do not
    // appear.
    SHORT state = kStateHidden;
    if (chosen == kScaleSwitch) {
        // Starts at 0, so a switch whose value is not delivered counts as off. With 1324 chosen, a
        // switch that is on and a user who may change settings give the allowed state; if either
        // is missing, the controls are shown but disabled.
        LONG on = 0;
        Sht_GetSetting(context, kScaleSwitch, &on);
        state = !on || !CanChange(context) ? kStateDisabled : kStateAllowed;
    }
    Sht_SetSettingState(dialog, kScale, state);
    // The edit and spin take the state through the scale's own state record; a model without
    // the scale's feature has none, and they would stand as the template has them beside
    // hidden labels. The four controls go as one.
    Ctl_ApplyEditState(GetDlgItem(dialog, kScaleEdit), kScaleEdit, state);
    for (int id : {kScaleSpinControl, 3305, 1185})
        Ctl_ApplyState(GetDlgItem(dialog, id), state);
    // These last two controls have no row in kPage13Items, so their state is set directly by
    // control id. With 1321 chosen both show; with 1854 chosen neither does.
    Ctl_ApplyState(GetDlgItem(dialog, 3302),
                   chosen == kHiddenSetting ? kStateAllowed : kStateHidden);
    Ctl_ApplyState(GetDlgItem(dialog, 3309), chosen == kDeviceText ? kStateHidden : kStateAllowed);
    return 1;
}

// 1 when the scale field's text is no number or differs from the stored value.
int Pg_Page13ReadScale(MessageContext* context, LONG* stored) {
    HWND dialog = Sht_GetContextWindow(context);
    WCHAR text[16] = {};
    // At most 15 characters are fetched, enough for a sign and the ten digits the loop accepts.
    GetDlgItemTextW(dialog, kScaleEdit, text, 16);
    LONG value = 0;
    int digits = 0;
    // A leading minus is stepped over here and applied after the digits, so "-5" is read as 5 and
    // then negated.
    int n = text[0] == u'-' ? 1 : 0;
    for (; text[n] >= u'0' && text[n] <= u'9' && digits < 10; ++n, ++digits)
        value = value * 10 + (text[n] - u'0');
    if (text[0] == u'-') value = -value;
    LONG current = 0;
    // Rejects a lone sign, an empty field and anything left after the digits. With 85 stored, "85"
    // gives 0, while "8x" stops at the x and gives 1.
    if (!digits || text[n] || !Sht_GetSetting(context, kScale, &current)) return 1;
    // Filled in even when the numbers differ, but left untouched on the early return above, so
    // callers should use it after a result of 0.
    if (stored) *stored = current;
    return value == current ? 0 : 1;
}

// Holds the user on the page while the switch is checked and the enabled text edit is empty. All
// other messages go to the default handler, as does an exit that passes the check.
INT_PTR Pg_Page13TextEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    // A model whose rules do not disable the text with its switch off would otherwise hold the
    // user on the page for a text nothing prints.
    if (IsPageExit(message, lParam) && IsWindowEnabled(GetDlgItem(dialog, kTextEdit)) &&
        IsDlgButtonChecked(dialog, kTextCheck) == BST_CHECKED) {
        // The flag excuses a single exit: it is cleared here as soon as it is used, so the next
        // attempt to leave is checked again. Pg_Page13AboutButton is what raises it on this page.
        SheetState* state = Sht_GetWindowState(dialog);
        if (state && Sht_GetLeaveCheckFlag(state)) {
            Sht_SetLeaveCheckFlag(state, 0);
        } else if (!Pg_Page13TextPresent(dialog)) {
            Pg_Page13TextMissingMessage(dialog);
            Ctl_DropEditScratch(context, item);
            // The focus returns to the edit after the box has closed, and the 1 ends the handler
            // before the default one sees the exit.
            FocusTextEdit(dialog);
            return 1;
        }
    }
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    // The item's state is applied after the default handler, so the read-only look is the last
    // thing set when the page is shown or refreshed.
    if (Pg_IsSetActiveOrRefresh(message, lParam) && !CanChange(context))
        Ctl_ApplyItemState(dialog, item, nullptr);
    return result;
}

// Wraps the default list handling with the two things that hang on the choice: the hidden setting
// before it and the scale controls after it.
INT_PTR Pg_Page13SettingList(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    // A double click steps the chosen setting's value (kListStepOnDoubleClick below), so it is
    // swallowed for a user who may not change settings. A plain selection still goes through, to
    // let that user look at the values.
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK && !CanChange(context)) return 0;
    const bool showing = Pg_IsSetActiveOrRefresh(message, lParam);
    // Set before the default handler, so the state is already in place when that handler deals
    // with the list.
    if (showing) Sht_SetSettingState(dialog, kHiddenSetting, kStateHidden);
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    // Comes last because Pg_Page13ScaleStates asks for the list's current binding, which the
    // default handler may just have moved.
    if (showing || (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE))
        Pg_Page13ScaleStates(context);
    return result;
}

// Makes the combo show the value of whichever setting the list stands on. The work is done when
// the page is shown or refreshed: the binding is switched before the default handler and the
// enabling is corrected after it.
INT_PTR Pg_Page13ValueCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    const bool showing = Pg_IsSetActiveOrRefresh(message, lParam);
    WORD chosen = 0;
    int index = -1;
    // Stays false unless the switch to the new binding succeeds and reading it back gives the same
    // id; a row can exist in the table and still not become current.
    bool madeCurrent = false;
    if (showing) {
        chosen = Pg_Page13ListedSetting(dialog);
        // With 1854 listed, the combo looks for 36907 instead, and the visibility rule below is
        // given that id too.
        if (chosen == kDeviceText) chosen = kNoValue;
        if (Sht_FindBindingIndex(item, chosen, &index))
            madeCurrent = Sht_SetCurrentBinding(dialog, item, index) == 1 &&
                          Sht_GetCurrentBindingId(dialog, item) == chosen;
        // The rule is built on each showing because it carries the id just chosen. It links the
        // combo and its label to the setting list.
        const ShowRule rule = {kSettingList, chosen, 0, 0, kValueLabel};
        Ctl_ApplyVisibilityRule(context, dialog, item, &rule);
    }
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    if (!showing) return result;
    // The combo has a row for the setting but could not take it. The list is emptied, the label
    // carries the replacement text, and both are disabled, all after the default handler so that
    // its own filling does not show through.
    if (index >= 0 && !madeCurrent) {
        SendDlgItemMessageW(dialog, kValueCombo, CB_RESETCONTENT, 0, 0);
        WCHAR text[128] = {};
        LoadText(kNotAvailableString, text, 128);
        SetDlgItemTextW(dialog, kValueLabel, text);
        EnableWindow(GetDlgItem(dialog, kValueCombo), FALSE);
        EnableWindow(GetDlgItem(dialog, kValueLabel), FALSE);
    } else if (!CanChange(context) && chosen != kNoValue) {
        EnableWindow(GetDlgItem(dialog, kValueCombo), FALSE);
        EnableWindow(GetDlgItem(dialog, kValueLabel), FALSE);
    }
    return result;
}

// Checks the scale against its range at two moments, when the field loses the focus and when the
// page is left with the focus still in it. Both use the same test and lead to the same warning.
INT_PTR Pg_Page13ScaleEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    HWND edit = GetDlgItem(dialog, kScaleEdit);
    LONG stored = 0, minimum = 0, maximum = 0;
    // The value counts as outside only when the field's text equals the stored value and the range
    // is known. The && order matters: minimum and maximum are filled by the middle call, so they
    // may be used in the message only after this returned true.
    const auto outside = [&] {
        return Pg_Page13ReadScale(context, &stored) == 0 &&
               Sht_GetItemRange(context, item, &minimum, &maximum) == 1 &&
               (stored < minimum || stored > maximum);
    };
    if (IsPageExit(message, lParam) && GetFocus() == edit && outside()) {
        // Moving the focus away makes the edit send EN_KILLFOCUS before SetFocus returns, so the
        // branch below shows the warning and brings the focus back. The exit is then refused here
        // without a second message.
        SetFocus(GetDlgItem(dialog, kScaleFocus));
        return 1;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) {
        // While the edit's scratch record is marked busy the range is not checked, and the message
        // goes on to the default handler.
        EditScratch* scratch = Ctl_FindEditScratch(dialog, kScaleEdit);
        if (!(scratch && scratch->busy) && outside()) {
            WCHAR low[16] = {}, high[16] = {}, caption[128] = {};
            wsprintfW(low, u"%ld", minimum);
            wsprintfW(high, u"%ld", maximum);
            WCHAR name[128] = {};
            OptionName(dialog, kScaleEdit, name, 128);
            WCHAR* text = nullptr;
            Utl_FormatResourceString(nullptr, &text, 0, kScaleRangeString, name, low, high);
            LoadText(kCaptionString, caption, 128);
            if (text) {
                MessageBoxW(dialog, text, caption, MB_OK | MB_ICONWARNING);
                GlobalFree(text);
            }
            // The focus goes back even if no message text could be built, and returning here keeps
            // the default focus-loss handling from running on the value.
            SetFocus(edit);
            return 1;
        }
    }
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    if (Pg_IsSetActiveOrRefresh(message, lParam) && !CanChange(context))
        Ctl_ApplyItemState(dialog, item, nullptr);
    return result;
}

// Stops the click on the Dialog 4 button while the checked switch has no text. The command is
// dropped before the default handler, so the sub-dialog does not open and the user lands in the
// text edit.
INT_PTR Pg_Page13DialogButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    if (message == WM_COMMAND && IsDlgButtonChecked(dialog, kTextCheck) == BST_CHECKED &&
        !Pg_Page13TextPresent(dialog)) {
        Pg_Page13TextMissingMessage(dialog);
        FocusTextEdit(dialog);
        return 0;
    }
    return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
}

// Brackets the default handling of the button with the leave-check flag that Pg_Page13TextEdit
// reads.
INT_PTR Pg_Page13AboutButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    SheetState* state = Sht_GetWindowState(dialog);
    // Needs the focus on the button itself, so a command that arrives while another control has it
    // leaves the flag alone.
    const bool opening =
        message == WM_COMMAND && state && GetFocus() == GetDlgItem(dialog, item->controlId);
    // Going to the About dialog is no leaving of the page: the text check waits until it
    // closes, and only for that one time.
    if (opening) Sht_SetLeaveCheckFlag(state, 1);
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    // Cleared again in case no page exit used it up; left standing, it would let a later exit pass
    // with the text empty.
    if (opening) Sht_SetLeaveCheckFlag(state, 0);
    return result;
}

// Splits on the right to change settings: with it, the default handler restores the page; without
// it, only 5146 and 5147 are reset, directly in the window's settings.
INT_PTR Pg_Page13DefaultsButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const DialogItem* item, const void* typeData) {
    if (message != WM_COMMAND)
        return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    HWND dialog = Sht_GetContextWindow(context);
    if (!CanChange(context)) {
        // A user who may not change settings gets back only the printer-level pair.
        SetFocus(GetDlgItem(dialog, item->controlId));
        BYTE* settings = nullptr;
        BYTE* printerData = nullptr;
        if (!Sht_GetWindowSettings(dialog, &settings, &printerData)) return 1;
        for (WORD id : {kSwitch, kText})
            Ddm_ResetToDefault(context->model, settings, id, printerData);
        // The two values were changed behind the controls, so a refresh is needed to make the page
        // show them.
        Sht_RequestRefresh(context, 1, nullptr, item);
        return 0;
    }
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    // Setting 443 is brought in line with the quality once the restore reports 1; with any other
    // result it stays as it is.
    if (Sht_GetActionResult(context) == 1) Sht_SyncResolutionFromQuality(context, 443);
    return result;
}

// Runs the framework's own modal set-up first and returns its result, then fills the text of
// control 1315 over whatever that set-up left there.
INT_PTR Pg_Dialog4Init(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                       HandlerFrame* frame) {
    const INT_PTR result =
        Sht_OnInitModalDialog(window, message, wParam, lParam, dialogIndex, frame);
    WCHAR first[kDialog4TextLimit] = {}, second[kDialog4TextLimit] = {};
    LoadText(kDialog4FirstString, first, kDialog4TextLimit);
    LoadText(kDialog4SecondString, second, kDialog4TextLimit);
    WCHAR text[2 * kDialog4TextLimit + 2] = {};
    lstrcpyW(text, first);
    // The second string is added whole or not at all. Lengths of 500 and 200 give 702 with the
    // line break, below 771, so both appear; 600 and 200 give 802, and just the first is shown.
    if (lstrlenW(first) + 2 + lstrlenW(second) < kDialog4TextLimit) {
        lstrcatW(text, u"\r\n");
        lstrcatW(text, second);
    }
    SetDlgItemTextW(window, 1315, text);
    return result;
}

// Names only the index and kind. The handlers above are not called from here but through the rows
// of kPage13Items.
INT_PTR CALLBACK Pg_Page13Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, kPage13, kKindTabPage);
}

// Dialog 4 needs its own handler for WM_INITDIALOG alone; every other message takes the common
// route under the same index and kind.
INT_PTR CALLBACK Pg_Dialog4Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_INITDIALOG)
        return Pg_RunDialogContract(window, message, wParam, lParam, 4, kKindModalDialog);
    return Sht_CallSlotHandler(window, message, wParam, lParam, 4, kKindModalDialog,
                               Pg_Dialog4Init);
}

namespace {

constexpr SettingBinding kSkipBlankBinding[] = {{1334, 3}};
constexpr SettingBinding kOption1320Binding[] = {{1320, 3}};
constexpr SettingBinding kByte458Binding[] = {{458, 3}};
// The switch and the text are bound to one control each, but Pg_Page13DefaultsButton resets the
// two settings together.
constexpr SettingBinding kSwitchBinding[] = {{kSwitch, 3}};
constexpr SettingBinding kTextBinding[] = {{kText, 3}};
constexpr SettingBinding kByte456Binding[] = {{456, 3}};
constexpr SettingBinding kScaleBinding[] = {{kScale, 3}};
constexpr SettingBinding kAboutBinding[] = {{kAboutAvailable, 3}};
// Shared by the list, the value combo and the value note, so that they agree on which settings
// exist. A setting added here reaches all three at once.
constexpr SettingBinding kListedSettings[] = {
    {457, 3},  {1332, 3}, {1324, 3}, {1333, 3}, {440, 3},  {1321, 3}, {1331, 3},    {1336, 3},
    {1341, 3}, {1350, 3}, {1344, 3}, {1854, 3}, {1318, 3}, {1307, 3}, {1310, 3},    {1316, 3},
    {455, 3},  {454, 3},  {1293, 3}, {1294, 3}, {1284, 3}, {1302, 3}, {330, 3},     {1319, 3},
    {443, 3},  {345, 3},  {1325, 3}, {386, 3},  {1342, 3}, {464, 3},  {1343, 3},    {1861, 3},
    {1348, 3}, {1345, 3}, {1862, 3}, {1351, 3}, {467, 3},  {1355, 3}, {kNoValue, 3}};
// A row added or dropped by mistake stops the build; a deliberate change has to alter this count
// too.
static_assert(std::size(kListedSettings) == 39);

constexpr BYTE kLabelFollows[] = {kOptionLabelFollowsControl};
constexpr ListControlData kValueComboData{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
constexpr ListControlData kSettingListData{
    kListOfSettings, kListTextName | kListTextValue, 110, kListStepOnDoubleClick, nullptr, {},
    nullptr};
constexpr ValueNoteData kNoteData{nullptr};
constexpr EditTextRules kNoRules = {{nullptr, nullptr, nullptr, nullptr}, kNoStringId};
constexpr BYTE kEditEvents = kValidateOnLeave | kValidateOnKillFocus | kValidateOnOk;
// The limit is the same constant the presence check sizes its buffer by, so the longest text
// allowed is read in full.
constexpr EditControlData kTextEditData = {kEditScratchMode, kTextChars,  &kNoRules,
                                           nullptr,          kEditEvents, nullptr};
constexpr EditItemData kTextEditItem = {&kTextEditData};
// Three characters at most, a minus sign included, which is well within what Pg_Page13ReadScale
// can take.
constexpr EditControlData kScaleEditData = {kEditNumeric, 3,           &kNoRules,
                                            nullptr,      kEditEvents, nullptr};
constexpr EditItemData kScaleEditItem = {&kScaleEditData};
constexpr SpinData kScaleSpin = {0};
constexpr SubDialogAction kOpenDialog4 = {&kDialog4Descriptor, 0, 0};
constexpr ButtonAction kDialog4Button = {kButtonSubDialog, &kOpenDialog4};
constexpr SubDialogAction kOpenAbout = {&kDialog8Descriptor, 0, 0};
constexpr ButtonAction kAboutButton = {kButtonSubDialog, &kOpenAbout};
constexpr ButtonAction kDefaultsButton = {kButtonRestoreDefaults, nullptr};

// Ties each control to its settings, its kind and, where the default is not enough, a handler of
// this page. The scale edit and the spin share one binding and so work on the same stored value.
// The three push buttons differ: just 3312 has a setting behind it.
constexpr DialogItem kPage13Items[] = {
    {3290, 1, kSkipBlankBinding, kControlCheck, nullptr, nullptr, 3290, 9024, nullptr},
    {1044, 1, kOption1320Binding, kControlCheck, nullptr, nullptr, 1044, 9025, nullptr},
    {3295, 1, kByte458Binding, kControlCombo, nullptr, &kValueComboData, 3291, 9026, nullptr},
    {kTextCheck, 1, kSwitchBinding, kControlCheck, nullptr, nullptr, 3292, 9027, kLabelFollows},
    {kTextEdit, 1, kTextBinding, kControlEdit, Pg_Page13TextEdit, &kTextEditItem, 3293, 9028,
     kLabelFollows},
    {3297, 1, kByte456Binding, kControlCombo, nullptr, &kValueComboData, 3296, 9029, nullptr},
    {kSettingList, static_cast<int>(std::size(kListedSettings)), kListedSettings, kControlList,
     Pg_Page13SettingList, &kSettingListData, kNoStringId, kNoStringId, nullptr},
    {kValueCombo, static_cast<int>(std::size(kListedSettings)), kListedSettings, kControlCombo,
     Pg_Page13ValueCombo, &kValueComboData, kValueLabel, 9020, nullptr},
    {3310, static_cast<int>(std::size(kListedSettings)), kListedSettings, kControlValueNote,
     nullptr, &kNoteData, kNoStringId, kNoStringId, nullptr},
    {kScaleEdit, 1, kScaleBinding, kControlEdit, Pg_Page13ScaleEdit, &kScaleEditItem, kNoStringId,
     kNoStringId, nullptr},
    {1760, 1, kScaleBinding, kControlSpin, nullptr, &kScaleSpin, kNoStringId, kNoStringId, nullptr},
    {3311, 0, nullptr, kControlPushButton, Pg_Page13DialogButton, &kDialog4Button, kNoStringId,
     kNoStringId, nullptr},
    {3312, 1, kAboutBinding, kControlPushButton, Pg_Page13AboutButton, &kAboutButton, kNoStringId,
     kNoStringId, nullptr},
    {1090, 0, nullptr, kControlPushButton, Pg_Page13DefaultsButton, &kDefaultsButton, kNoStringId,
     kNoStringId, nullptr},
};
// Pairs a control id with its help topic and ends at the zero pair. Controls that act as one share
// a topic, as 1010, 1760, 3305 and 1185 do with 98100.
constexpr HelpMapEntry kPage13Help[] = {
    {3290, 98010}, {1044, 98020}, {3295, 98050}, {3292, 98030}, {3294, 98040}, {3297, 98060},
    {3300, 98080}, {3303, 98090}, {1010, 98100}, {1760, 98100}, {3311, 98130}, {3312, 98140},
    {1090, 1190},  {3298, 98070}, {3299, 98080}, {3301, 98090}, {3305, 98100}, {1185, 98100},
    {3302, 98110}, {3308, 98120}, {0, 0}};

// One row in kDialog4Items, under 1036, stands for both radio buttons. The count in the next table
// must match this array.
constexpr int kDialog4Radios[] = {1036, 1037};
constexpr RadioGroupData kDialog4RadioData = {2, kDialog4Radios};
constexpr SettingBinding kByte292Binding[] = {{292, 3}};
constexpr SettingBinding kFlag1335Binding[] = {{1335, 3}};
constexpr SettingBinding kFont384Binding[] = {{384, 3}};
constexpr SettingBinding kFont385Binding[] = {{385, 3}};
// No row has a handler of its own; what is special about Dialog 4 lies in Pg_Dialog4Init.
constexpr DialogItem kDialog4Items[] = {
    {1036, 1, kByte292Binding, kControlRadio, nullptr, &kDialog4RadioData, kNoStringId, kNoStringId,
     nullptr},
    {3140, 1, kFlag1335Binding, kControlCheck, nullptr, nullptr, 3140, 9273, nullptr},
    {871, 1, kFont384Binding, kControlCombo, nullptr, &kValueComboData, 870, 9044, nullptr},
    {1390, 1, kFont385Binding, kControlCombo, nullptr, &kValueComboData, 872, 9034, nullptr},
};
constexpr HelpMapEntry kDialog4Help[] = {{1036, 3020}, {1037, 3030}, {3140, 3033},
                                         {871, 3060},  {1390, 3070}, {0, 0}};
// Controls without a row above, ended by kNoStringId. 1315, which receives the joined text, is
// among them.
constexpr int kDialog4Extra[] = {1314, 1068, 1315, 1069, 1071, 1073, 869, kNoStringId};

constexpr DialogLayout kDialog4Layout = {
    kDialog4Items, static_cast<DWORD>(std::size(kDialog4Items)),
    3080,          kDialog4Help,
    kDialog4Extra, 0};
constexpr DialogLayout kPage13Layout = {kPage13Items,
                                        static_cast<DWORD>(std::size(kPage13Items)),
                                        kTabPageHelpContext,
                                        kPage13Help,
                                        nullptr,
                                        0};

// These follow the page when a sheet's list is flattened, so page 13 adds three entries: itself,
// Dialog 4 and Dialog 8. A dialog opened by one of the page's buttons has to be named here.
constexpr const DialogEntry* kPage13SubDialogs[] = {&kDialog4Entry, &kDialog8Entry};
// Has neither a title string nor a title item, so Sht_BuildPropSheetPages sets no title and the
// tab shows the caption of template 504.
const DialogDescriptor kPage13Descriptor = {504,
                                            Pg_Page13Proc,
                                            kPage13,
                                            kNoStringId,
                                            0,
                                            kPage13SubDialogs,
                                            static_cast<WORD>(std::size(kPage13SubDialogs))};

}  // namespace

// The null descriptor marks an entry that is not a tab: it brings no sub-dialogs and gets no
// property sheet page.
const DialogEntry kDialog4Entry = {4, &kDialog4Layout, nullptr};
// Repeats the index of the entry above. The button reaches the dialog through this descriptor and
// the page's list names the entry, so the two must agree.
const SubDialogDescriptor kDialog4Descriptor = {567, Pg_Dialog4Proc, 4, kNoStringId, 0};
const DialogEntry kPage13Entry = {kPage13, &kPage13Layout, &kPage13Descriptor};
