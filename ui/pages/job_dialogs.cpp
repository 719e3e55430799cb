// The job-type set-up dialogs 22, 42, 43 and 44 that the Main page's set-up button opens by the
// job type: the details a job type needs (texts, codes, a box number, a time), which of them are
// required, and what OK and Cancel do when a required one is missing.
#include <iterator>

#include "core/model/model_file.h"
#include "core/services/config_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/option_list.h"
#include "core/settings/settings_access.h"
#include "setting_table.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/push_buttons.h"
#include "ui/controls/shared_items.h"
#include "ui/pages/main_page.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "win/commctrl.h"

namespace {

// Returns the notification code of WM_NOTIFY or WM_COMMAND, and 0 for other messages. BN_CLICKED
// is 0 as well, so a caller must test the message before it trusts a 0. Property sheet codes are
// negative, which is why the callers cast PSN_ values to UINT before comparing.
UINT CodeOf(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam) return reinterpret_cast<const NMHDR*>(lParam)->code;
    if (message == WM_COMMAND) return HIWORD(wParam);
    return 0;
}
// True when a field's contents are to be brought up to date: at a refresh, or when the sheet
// activates the page. Job_NumberEdit needs to tell the two apart and excludes the refresh itself.
bool IsShowTime(UINT message, WPARAM wParam, LPARAM lParam) {
    return message == kRefreshMessage ||
           (message == WM_NOTIFY &&
            CodeOf(message, wParam, lParam) == static_cast<UINT>(PSN_SETACTIVE));
}
bool IsCancel(UINT message, WPARAM wParam, LPARAM lParam) {
    return message == WM_NOTIFY && CodeOf(message, wParam, lParam) == static_cast<UINT>(PSN_RESET);
}
// Hands the message to the context's default handler with the type data the caller picked. The
// edit handlers below use this to swap the record from the item table for the one that suits the
// model. Without a default handler the answer is 0.
INT_PTR Chain(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
              const DialogItem* item, const void* typeData) {
    ItemHandler behaviour = Sht_GetDefaultHandler(context);
    return behaviour ? behaviour(context, message, wParam, lParam, item, typeData) : 0;
}
// Any result but 1 counts as unreadable and gives the fallback, so a caller should choose a
// fallback that cannot be mistaken for a value it tests for.
LONG Setting(const MessageContext* context, WORD ddmid, LONG fallback) {
    LONG value = 0;
    return Sht_GetSetting(context, ddmid, &value) == 1 ? value : fallback;
}
// Gives an empty string instead of null, so the result can go straight into the format calls as an
// insert. The text is not the caller's to free.
const WCHAR* SettingName(const MessageContext* context, WORD ddmid) {
    const WCHAR* name = nullptr;
    if (!Sht_GetSettingName(context, ddmid, &name) || !name) return u"";
    return name;
}
int WarningBox(const MessageContext* context, const WCHAR* text) {
    return Utl_MessageBoxFromResources(Sht_GetContextWindow(context), 265, nullptr,
                                       MB_OK | MB_ICONWARNING, -3, text);
}

// Character sets of the detail texts, by resource string.
constexpr UINT kDigits[] = {9219, 0};
// A 0 closes each of these lists; a further resource id goes before it.
constexpr UINT kTextSingles[] = {9235, 9220, 9221, 0};
constexpr UINT kWideDoubles[] = {9222, 0};
constexpr UINT kNarrowDoubles[] = {9233, 0};
// Shared by every edit record below, so a change here alters when all the fields are validated.
constexpr BYTE kEvents = kValidateOnLeave | kValidateOnKillFocus | kValidateOnOk;

constexpr EditTextRules kWideText = {{kTextSingles, kWideDoubles, nullptr, nullptr}, 425};
constexpr EditTextRules kNarrowText = {{kTextSingles, kNarrowDoubles, nullptr, nullptr}, 445};
constexpr EditTextRules kCodeRules = {{kDigits, kNarrowDoubles, nullptr, nullptr}, kNoStringId};
constexpr EditTextRules kNumberRules = {{kDigits, kNarrowDoubles, nullptr, nullptr}, 4726};
constexpr EditTextRules kTimeRules = {{nullptr, nullptr, nullptr, nullptr}, kNoStringId};

// In each record the second number is the longest text in characters, which LimitText sends to the
// control. The 24 here is also what the 25-character buffer in Job_IsEditEmpty is sized for, so a
// longer field needs a look there too.
constexpr EditControlData kUserLong = {0x302, 24, &kWideText, nullptr, kEvents, nullptr};
constexpr EditControlData kUserShort = {0x302, 8, &kNarrowText, nullptr, kEvents, nullptr};
constexpr EditControlData kCodeLong = {0x2602, 12, &kCodeRules, nullptr, kEvents, nullptr};
constexpr EditControlData kCodeShort = {0x602, 4, &kCodeRules, nullptr, kEvents, nullptr};
constexpr EditControlData kCommonLong = {0x202, 24, &kWideText, nullptr, kEvents, nullptr};
constexpr EditControlData kCommonShort = {0x202, 12, &kNarrowText, nullptr, kEvents, nullptr};
constexpr EditControlData kNumber = {0x102, 3, &kNumberRules, nullptr, kEvents, nullptr};
// Differs from kNumber in flag 0x200 alone (0x302 against 0x102). Job_NumberEdit takes this record
// when an empty number may pass.
constexpr EditControlData kNumberEmptyPasses = {0x302, 3, &kNumberRules, nullptr, kEvents, nullptr};
constexpr EditControlData kSecondCodeLong = {0x2602, 20, &kCodeRules, nullptr, kEvents, nullptr};
constexpr EditControlData kSecondCodeShort = {0x602, 4, &kCodeRules, nullptr, kEvents, nullptr};
// Two characters are enough for an hour or a minute, and Job_TimeEdit selects exactly that many
// when the field gets the focus.
constexpr EditControlData kTime = {0x21, 2, &kTimeRules, nullptr, kEvents, nullptr};

constexpr EditItemData kUserLongItem = {&kUserLong};
constexpr EditItemData kUserShortItem = {&kUserShort};
constexpr EditItemData kCodeLongItem = {&kCodeLong};
constexpr EditItemData kCodeShortItem = {&kCodeShort};
constexpr EditItemData kCommonLongItem = {&kCommonLong};
constexpr EditItemData kCommonShortItem = {&kCommonShort};
constexpr EditItemData kNumberItem = {&kNumber};
constexpr EditItemData kNumberEmptyPassesItem = {&kNumberEmptyPasses};
constexpr EditItemData kSecondCodeLongItem = {&kSecondCodeLong};
constexpr EditItemData kSecondCodeShortItem = {&kSecondCodeShort};
constexpr EditItemData kTimeItem = {&kTime};

// The limit is sent again whenever a field is shown, because the record can change with the
// model's capabilities or the job type. EM_LIMITTEXT restrains what the user types; text already
// in the control is not shortened.
void LimitText(const MessageContext* context, const DialogItem* item, const EditItemData* data) {
    SendDlgItemMessageW(Sht_GetContextWindow(context), item->controlId, EM_LIMITTEXT,
                        static_cast<WPARAM>(data->edit->maximumLength), 0);
}

// The binding a code edit shows: its second with capability bit 30, else its first.
void ChooseBinding(const MessageContext* context, const DialogItem* item, WORD ddmid) {
    int index = 0;
    // An id that is not among the item's bindings leaves the current binding as it was.
    if (Sht_FindBindingIndex(item, ddmid, &index))
        Sht_SetCurrentBinding(Sht_GetContextWindow(context), item, index);
}

}  // namespace

// Shared body of the four dialog procedures. It looks up the handler for the message, puts
// Job_InitDialog in for slot 1, and calls the result with the dialog's index. A message without a
// handler returns FALSE, which leaves it to Windows' own dialog processing.
INT_PTR CALLBACK Job_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                int dialogIndex) {
    SlotHandler handler = nullptr;
    int slot = -1;
    if (!Sht_LookupSlotHandler(message, wParam, lParam, kKindModalDialog, &handler, &slot))
        return FALSE;
    // The override has to come between the lookup and the call. Job_InitDialog calls the standard
    // initialisation itself, so replacing the handler does not lose it.
    Sht_OverrideSlot(Job_InitDialog, 1, &handler, slot);
    if (!handler) return FALSE;
    return Sht_CallSlotHandler(window, message, wParam, lParam, dialogIndex, kKindModalDialog,
                               handler);
}
// Windows passes a dialog procedure no index, so each dialog has its own thin procedure that
// supplies one. The number must agree with the dialog's entry and descriptor at the end of the
// file.
INT_PTR CALLBACK Job_Dialog22Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Job_DialogProc(window, message, wParam, lParam, 22);
}
INT_PTR CALLBACK Job_Dialog42Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Job_DialogProc(window, message, wParam, lParam, 42);
}
INT_PTR CALLBACK Job_Dialog43Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Job_DialogProc(window, message, wParam, lParam, 43);
}
INT_PTR CALLBACK Job_Dialog44Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Job_DialogProc(window, message, wParam, lParam, 44);
}

// Gives the name part of an option text, without the description that follows the last carriage
// return. On 1 the caller owns *out and releases it with GlobalFree. On an early 0 *out is left
// untouched, so callers start with a null pointer.
int Job_OptionName(const WCHAR* optionText, WCHAR** out) {
    if (!optionText || !out) return 0;
    WCHAR* cut = nullptr;
    if (!Utl_CutAtLastReturn(optionText, &cut)) return 0;
    // The block made by the cut is passed on as it is, and the caller frees it.
    if (cut) {
        *out = cut;
        return 1;
    }
    // A text without a carriage return is its own name.
    const size_t length = std::char_traits<char16_t>::length(optionText);
    *out = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
    if (!*out) return 0;
    // The terminator is not copied: GPTR zero-fills the block, and it is one character longer than
    // the text.
    std::char_traits<char16_t>::copy(*out, optionText, length);
    return 1;
}

// Runs the standard initialisation, then writes the description of the current job type (setting
// 334) into control 1555. The standard result is returned unchanged, since for WM_INITDIALOG it
// decides whether Windows sets the default focus.
INT_PTR Job_InitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                       HandlerFrame* frame) {
    const INT_PTR result =
        Sht_OnInitModalDialog(window, message, wParam, lParam, dialogIndex, frame);
    MessageContext* context = frame ? frame->context : nullptr;
    const WCHAR* text = nullptr;
    if (context && Sht_GetCurrentValueName(context, 334, &text) && text) {
        // The description follows the name, after the last carriage return.
        const WCHAR* description = text;
        // Leaves description just after the last carriage return; a line feed there is skipped
        // next. "Name\r\nDetails" thus shows "Details", while a text without a carriage return is
        // shown whole.
        for (const WCHAR* c = text; *c; ++c)
            if (*c == u'\r') description = c + 1;
        if (*description == u'\n') ++description;
        SetDlgItemTextW(window, 1555, description);
    }
    return result;
}

// Looks at the text in the control, not at the stored setting, so it answers for what the user
// sees. Blanks count as content. A control that does not exist reads as empty, because the buffer
// stays zeroed.
int Job_IsEditEmpty(MessageContext* context, int controlId) {
    WCHAR text[25] = {};
    GetDlgItemTextW(Sht_GetContextWindow(context), controlId, text, 25);
    return text[0] ? 0 : 1;
}

// Empties the code setting that Job_CodeEdit shows for this model: 5159 with capability bit 30,
// else 5130. The two choices must stay the same, or the code on display would keep its value.
// Returns 1 when the value was stored.
int Job_ClearCode(MessageContext* context) {
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    const WORD ddmid = Pg_HasCapability(context, 30) ? 5159 : 5130;
    return Ddm_SetValueOfType(settings, printerData, ddmid, kDdmText, u"") == 0 ? 1 : 0;
}

// Tells the user that the job type falls back, then stores 0 in setting 334. It runs when a dialog
// is cancelled with its required field still empty. Each path returns 1, so the result does not
// tell whether the setting changed.
int Job_ResetJobTypeOnCancel(MessageContext* context) {
    OptionList* list = Sht_LookupOptionList(context, 334);
    // With no options, or when the first one's name cannot be had, the function ends before both
    // the message and the reset.
    if (!list || list->count < 1) return 1;
    WCHAR* typeName = nullptr;
    if (!Job_OptionName(list->items[0].text, &typeName)) return 1;
    WCHAR* line = nullptr;
    // The message is built in two steps: string 706 joins the setting's name with the option's
    // name, and string 711 wraps that line. Both results are separate blocks and are freed below.
    Utl_FormatResourceString(nullptr, &line, 0, 706, list->name ? list->name : u"", typeName);
    GlobalFree(typeName);
    WCHAR* text = nullptr;
    if (line && Utl_FormatResourceString(nullptr, &text, 0, 711, line)) WarningBox(context, text);
    if (text) GlobalFree(text);
    if (line) GlobalFree(line);
    ModelHandle* model = Sht_GetContextModel(context);
    // An enforced job type keeps its value. This test stands after the message, so the box appears
    // in that case too.
    if (model &&
        Cfg_IsSpecialEnforced(334, static_cast<const SpecialSettings*>(model->specialSettings)))
        return 1;
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (Sht_GetContextSettings(context, &settings, &printerData))
        Ddm_SetValueOfType(settings, printerData, 334, kDdmByte, 0);
    return 1;
}

// Warns that the text of setting 5129 is still empty for the chosen job type. String 706 first
// joins that setting's name with string 306; string 701 then combines the job type setting's name,
// the type's name and the joined line. Focus and refusal are left to the caller.
int Job_WarnMissingText(MessageContext* context) {
    WCHAR* notSet = nullptr;
    // Zeroed so that a failed load gives an empty insert instead of stray characters.
    WCHAR loaded[128] = {};
    LoadStringW(Sys_GetResourceModule(), 306, loaded, 128);
    Utl_FormatResourceString(nullptr, &notSet, 0, 706, SettingName(context, 5129), loaded);
    const WCHAR* jobType = nullptr;
    if (!Sht_GetCurrentValueName(context, 334, &jobType) || !jobType) jobType = u"";
    WCHAR* typeName = nullptr;
    // The result can be ignored: on failure typeName stays null and an empty string takes its
    // place below.
    Job_OptionName(jobType, &typeName);
    WCHAR* text = nullptr;
    if (Utl_FormatResourceString(nullptr, &text, 0, 701, SettingName(context, 334),
                                 typeName ? typeName : u"", notSet ? notSet : u""))
        WarningBox(context, text);
    if (text) GlobalFree(text);
    if (typeName) GlobalFree(typeName);
    if (notSet) GlobalFree(notSet);
    return 1;
}

// Gives one-digit hours and minutes a leading zero. Both settings must be readable, or neither
// field is touched. It is called after the default handlers have run, so that the padded text is
// the one left on display.
int Job_ShowTimes(MessageContext* context) {
    HWND dialog = Sht_GetContextWindow(context);
    LONG hour = 0;
    LONG minute = 0;
    if (Sht_GetSetting(context, 451, &hour) != 1 || Sht_GetSetting(context, 452, &minute) != 1)
        return 0;
    const struct {
        int control;
        LONG value;
    } fields[] = {{3371, hour}, {3374, minute}};
    for (const auto& field : fields) {
        // Values from 10 up already have two digits and stay as they are; 7 becomes "07". The
        // bound also keeps the single-character arithmetic below within '0' to '9'.
        if (field.value < 0 || field.value >= 10) continue;
        const WCHAR text[] = {u'0', static_cast<WCHAR>(u'0' + field.value), 0};
        SetDlgItemTextW(dialog, field.control, text);
    }
    return 1;
}

// Edit for the text a job type needs. The type data from the item table is ignored: capability bit
// 1 selects the 24-character record, otherwise the 8-character one. Unless capability bit 46 is
// set, an empty field blocks OK and makes Cancel reset the job type.
INT_PTR Job_RequiredTextEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void*) {
    const EditItemData* data = Pg_HasCapability(context, 1) ? &kUserLongItem : &kUserShortItem;
    const bool enforced = !Pg_HasCapability(context, 46);
    // Cancel is not held up: after the reset the message still goes on to the default handler.
    if (IsCancel(message, wParam, lParam) && enforced && Job_IsEditEmpty(context, item->controlId))
        Job_ResetJobTypeOnCancel(context);
    // The check ends here with 1, before the default handler, and the focus returns to the empty
    // field so the user can fill it in.
    if (message == kCheckBeforeOkMessage && enforced && Job_IsEditEmpty(context, item->controlId)) {
        Job_WarnMissingText(context);
        SetFocus(GetDlgItem(Sht_GetContextWindow(context), item->controlId));
        return 1;
    }
    if (IsShowTime(message, wParam, lParam)) LimitText(context, item, data);
    const INT_PTR result = Chain(context, message, wParam, lParam, item, data);
    // Tested after the default handler has dealt with the show message, so the answer reflects the
    // field as it now stands. Without a user text, the code that goes with it is emptied as well.
    if (IsShowTime(message, wParam, lParam) && Job_IsEditEmpty(context, item->controlId))
        Job_ClearCode(context);
    return result;
}

namespace {
// Common part of the two code fields. Capability bit 30 selects the long record together with the
// long setting, so length and binding change as a pair. For Job_CodeEdit that means 12 characters
// in 5159 or 4 in 5130; for Job_SecondCodeEdit, 20 in 1858 or 4 in 436.
INT_PTR CodeEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                 const DialogItem* item, const EditItemData* longData,
                 const EditItemData* shortData, WORD longId, WORD shortId) {
    const bool wide = Pg_HasCapability(context, 30);
    const EditItemData* data = wide ? longData : shortData;
    // Binding and limit are set before the default handler runs, so that it works with the right
    // setting. WM_INITDIALOG is included because the choice must hold from the first message that
    // fills the field.
    if (IsShowTime(message, wParam, lParam) || message == WM_INITDIALOG) {
        ChooseBinding(context, item, wide ? longId : shortId);
        LimitText(context, item, data);
    }
    return Chain(context, message, wParam, lParam, item, data);
}
}  // namespace

INT_PTR Job_CodeEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                     const DialogItem* item, const void*) {
    return CodeEdit(context, message, wParam, lParam, item, &kCodeLongItem, &kCodeShortItem, 5159,
                    5130);
}

INT_PTR Job_SecondCodeEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void*) {
    return CodeEdit(context, message, wParam, lParam, item, &kSecondCodeLongItem,
                    &kSecondCodeShortItem, 1858, 436);
}

INT_PTR Job_CommonTextEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void*) {
    // Job type 3 gets the 24-character record on any model; other types get it with capability bit
    // 1, else 12 characters. The test is made anew at each message, so a changed job type takes
    // effect. An unreadable job type counts as 0 and so not as 3.
    const bool wide = Setting(context, 334, 0) == 3 || Pg_HasCapability(context, 1);
    const EditItemData* data = wide ? &kCommonLongItem : &kCommonShortItem;
    if (IsShowTime(message, wParam, lParam)) LimitText(context, item, data);
    return Chain(context, message, wParam, lParam, item, data);
}

// The box number's largest value: the number after the last carriage return of the second
// value's text of the setting's list; 500 without one.
LONG Job_NumberMaximum(MessageContext* context) {
    OptionList* list = Sht_LookupOptionList(context, 435);
    if (!list || list->count < 2 || !list->items[1].text) return 500;
    const WCHAR* text = list->items[1].text;
    const WCHAR* tail = text;
    // Runs to the end so that the last carriage return wins. For "Range\r\n 300" the tail is first
    // "\n 300" and, after the skipping below, "300".
    for (const WCHAR* c = text; *c; ++c)
        if (*c == u'\r') tail = c + 1;
    while (*tail == u'\n' || *tail == u' ')
        ++tail;
    LONG value = 0;
    int digits = 0;
    // Nine digits at most keep the value below 1,000,000,000, which a LONG can hold.
    for (; *tail >= u'0' && *tail <= u'9' && digits < 9; ++tail, ++digits)
        value = value * 10 + (*tail - u'0');
    // The tail must be a number and nothing else. "300" gives 300, while "300 x", "0", a tenth
    // digit or no digit at all gives 500.
    return digits && !*tail && value > 0 ? value : 500;
}

namespace {
// The box number the field last accepted, kept on the field: the scratch store writes every
// keystroke into the setting, so the setting no longer holds it when the check fails. Kept as
// the number plus one; 1 stands for an empty field, 0 for none recorded.
constexpr const WCHAR* kAcceptedProperty = u"VqAcceptedNumber";
// Text with a character other than a digit, or with too many digits, leaves the earlier record in
// place. "250" is kept as 251. Both "" and "0" are kept as 1, so a zero comes back as an empty
// field.
void KeepAccepted(HWND edit, const WCHAR* text) {
    if (!edit || !text) return;
    UINT_PTR number = 0;
    for (const WCHAR* c = text; *c; ++c) {
        // The size is tested before the multiplication, so six significant digits still fit and a
        // seventh is refused.
        if (*c < u'0' || *c > u'9' || number > 99999) return;
        number = number * 10 + static_cast<UINT_PTR>(*c - u'0');
    }
    SetPropW(edit, kAcceptedProperty, reinterpret_cast<HANDLE>(number + 1));
}
// Writes the recorded number back into the field. With nothing recorded the field keeps its text;
// a record of 1 empties it.
void ShowAccepted(HWND edit) {
    const auto kept = reinterpret_cast<UINT_PTR>(GetPropW(edit, kAcceptedProperty));
    if (!kept) return;
    WCHAR text[12] = {};
    UINT_PTR number = kept - 1;
    if (kept > 1) {
        WCHAR digits[12] = {};
        int n = 0;
        // The digits come out lowest first and are turned round below: 251 stands for 250, gives
        // '0', '5', '2' and is shown as "250". Leading zeros the user typed are not restored.
        for (; number && n < 11; number /= 10)
            digits[n++] = static_cast<WCHAR>(u'0' + number % 10);
        for (int k = 0; k < n; ++k)
            text[k] = digits[n - 1 - k];
    }
    SetWindowTextW(edit, text);
}
}  // namespace

// Returns 1 when the number may stand and 0 when it was refused. A refusal warns with the allowed
// range, restores the last accepted number and takes the focus back. With a maximum of 500 and 250
// accepted before, typing 750 brings the box and then 250 again.
int Job_CheckNumber(MessageContext* context, const DialogItem* item, const EditControlData*) {
    HWND dialog = Sht_GetContextWindow(context);
    HWND edit = GetDlgItem(dialog, item->controlId);
    // A field the user cannot reach must not block OK.
    if (!edit || !IsWindowEnabled(edit)) return 1;
    WCHAR text[16] = {};
    GetWindowTextW(edit, text, 16);
    // Emptiness is not judged here; it is left to the field record that Job_NumberEdit passes to
    // the default handler.
    if (!text[0]) return 1;
    const LONG maximum = Job_NumberMaximum(context);
    LONG value = 0;
    bool digitsOnly = true;
    int length = 0;
    for (const WCHAR* c = text; *c; ++c, ++length) {
        // The length limit stops the loop at a tenth digit, before the multiplication could
        // overflow a LONG.
        if (*c < u'0' || *c > u'9' || length >= 9) {
            digitsOnly = false;
            break;
        }
        value = value * 10 + (*c - u'0');
    }
    if (digitsOnly && value >= 1 && value <= maximum) {
        KeepAccepted(edit, text);
        return 1;
    }
    EditScratch* scratch = Ctl_FindEditScratch(dialog, item->controlId);
    // The box takes the focus from the field, which can bring a further EN_KILLFOCUS and so
    // another check while the first is still open. The guard keeps that one from opening a second
    // box, yet still reports the number as refused.
    if (scratch && scratch->messageGuard) return 0;
    if (scratch) scratch->messageGuard = 1;
    WCHAR* message = nullptr;
    if (Utl_FormatResourceString(nullptr, &message, 0, 446, SettingName(context, 435), 1,
                                 static_cast<int>(maximum))) {
        WarningBox(context, message);
        GlobalFree(message);
    }
    // The field, and through its store the setting, show the last accepted number again.
    ShowAccepted(edit);
    SetFocus(edit);
    // Released last, so that restoring the text and moving the focus also run under the guard.
    if (scratch) scratch->messageGuard = 0;
    return 0;
}

// Edit for the box number. The range check comes before the default handler, and around it the
// handler keeps the last accepted number recorded on the control, so that Job_CheckNumber has
// something to go back to.
INT_PTR Job_NumberEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                       const DialogItem* item, const void*) {
    const bool relaxed = Pg_HasCapability(context, 46);
    // With capability bit 46 an empty number passes; the sheet chooses its own field record
    // rather than changing one that every sheet shares.
    const EditItemData* data = relaxed ? &kNumberEmptyPassesItem : &kNumberItem;
    if (IsCancel(message, wParam, lParam) && !relaxed && Job_IsEditEmpty(context, item->controlId))
        Job_ResetJobTypeOnCancel(context);
    const bool check = message == kCheckBeforeOkMessage ||
                       (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS);
    // On a refusal the default handler does not see the message. The 1 stops OK just as in
    // Job_RequiredTextEdit.
    if (check && !Job_CheckNumber(context, item, data->edit)) return 1;
    const INT_PTR result = Chain(context, message, wParam, lParam, item, data);
    HWND edit = GetDlgItem(Sht_GetContextWindow(context), item->controlId);
    // Not at a refresh: the field's own store at every keystroke asks for one.
    if (IsShowTime(message, wParam, lParam) && message != kRefreshMessage) {
        BYTE* settings = nullptr;
        BYTE* printerData = nullptr;
        // Starts the record from the stored number when the page is activated, before the user
        // types. KeepAccepted ignores a null text.
        if (Sht_GetContextSettings(context, &settings, &printerData))
            KeepAccepted(edit, Ddm_GetTypedText(settings, printerData, 435));
    } else if (message == WM_COMMAND && HIWORD(wParam) == EN_SETFOCUS) {
        // The focus also comes back after the refusal's box: only a number that passes is the
        // one to go back to.
        WCHAR text[16] = {};
        GetWindowTextW(edit, text, 16);
        LONG value = 0;
        bool digits = true;
        for (const WCHAR* c = text; *c && digits; ++c) {
            // The bound on value comes before the multiplication, so a long run of digits ends the
            // loop instead of overflowing.
            digits = *c >= u'0' && *c <= u'9' && value < 100000;
            if (digits) value = value * 10 + (*c - u'0');
        }
        if (digits && (!text[0] || (value >= 1 && value <= Job_NumberMaximum(context))))
            KeepAccepted(edit, text);
    } else if (message == WM_DESTROY) {
        // Windows expects a window's properties to be removed before the window is gone. The
        // dialog gets WM_DESTROY before its children are destroyed, so the edit can still be found
        // here.
        RemovePropW(edit, kAcceptedProperty);
    }
    return result;
}

// OK button of dialog 44. For job type 3 the text in field 1552 is required: if it is empty and
// the field enabled, the click ends here with a warning and does not reach the default handler.
// Other clicks and messages pass through.
INT_PTR Job_Dialog44OkButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && Setting(context, 334, 0) == 3) {
        HWND dialog = Sht_GetContextWindow(context);
        HWND edit = GetDlgItem(dialog, 1552);
        if (edit && IsWindowEnabled(edit) && Job_IsEditEmpty(context, 1552)) {
            EditScratch* scratch = Ctl_FindEditScratch(dialog, 1552);
            // While the warning is open a further click is dropped, so boxes do not pile up. The
            // guard belongs to field 1552, the one being complained about, not to the button.
            if (scratch && scratch->messageGuard) return 0;
            if (scratch) scratch->messageGuard = 1;
            Utl_MessageBoxFromResources(dialog, 265, nullptr, MB_OK | MB_ICONWARNING, 4723,
                                        nullptr);
            if (scratch && scratch->shownText) SetWindowTextW(edit, scratch->shownText);
            SetFocus(edit);
            if (scratch) scratch->messageGuard = 0;
            return 0;
        }
    }
    return Chain(context, message, wParam, lParam, item, typeData);
}

// Supplies the shared reset button with the zero-terminated list of settings for this dialog.
// Dialog 22 adds both code settings to 5129, whichever one the model shows; another dialog gets
// 5129 alone. The arrays are static, so the pointer stays valid after the call.
INT_PTR Job_ResetButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item, const void* typeData) {
    static constexpr WORD kDialog22Resets[] = {5129, 5130, 5159, 0};
    static constexpr WORD kDialog42Resets[] = {5129, 0};
    const WORD* resets = Sht_GetDialogIndex(context) == 22 ? kDialog22Resets : kDialog42Resets;
    return Ctl_ResetSettingsButton(context, message, wParam, reinterpret_cast<const NMHDR*>(lParam),
                                   item, typeData, resets);
}

// Edit for an hour or a minute. The default handler goes first and the padding after it, so that a
// leading zero is not overwritten by the handler's own display of the value.
INT_PTR Job_TimeEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                     const DialogItem* item, const void*) {
    const INT_PTR result = Chain(context, message, wParam, lParam, item, &kTimeItem);
    HWND dialog = Sht_GetContextWindow(context);
    if (message == WM_COMMAND && HIWORD(wParam) == EN_SETFOCUS) {
        // Selects both digits, so typing replaces the old value; with the two-character limit
        // there would otherwise be no room for a new digit.
        SendDlgItemMessageW(dialog, item->controlId, EM_SETSEL, 0, 2);
    } else if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) {
        const EditScratch* scratch = Ctl_FindEditScratch(dialog, item->controlId);
        // While the field's scratch record is marked busy, the text is left alone.
        if (!scratch || !scratch->busy) Job_ShowTimes(context);
    } else if (IsShowTime(message, wParam, lParam)) {
        Job_ShowTimes(context);
    }
    return result;
}

// Makes a spin run round at its ends. A step beyond an end reports that same end again, so
// position and current both being at the end means the user wants to go on. For 0 to 23: at 23 a
// reported 23 gives 0, at 0 a reported 0 gives 23, but 23 reached from 22 stays 23.
LONG Job_WrapSpinPosition(LONG position, LONG current, LONG minimum, LONG maximum) {
    // A range with one value or none has nowhere to wrap to.
    if (minimum >= maximum) return position;
    if (position == minimum && current == minimum) return maximum;
    if (position == maximum && current == maximum) return minimum;
    return position;
}

// Spin for an hour or a minute. The reported position is compared with the setting while that
// still holds the old value, so the wrap must be worked out before the default handler is called.
INT_PTR Job_TimeSpin(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                     const DialogItem* item, const void* typeData) {
    if (message == WM_VSCROLL && LOWORD(wParam) == SB_THUMBPOSITION) {
        LONG minimum = 0;
        LONG maximum = 0;
        const WORD ddmid = Sht_GetCurrentBindingId(Sht_GetContextWindow(context), item);
        // The fallback of -1 keeps an unreadable setting from looking like the lower end of a
        // range that starts at 0.
        const LONG current = Setting(context, ddmid, -1);
        // The high word is read as signed, so a negative position stays negative.
        const LONG position = static_cast<SHORT>(HIWORD(wParam));
        if (Sht_GetItemRange(context, item, &minimum, &maximum) == 1) {
            const LONG wrapped = Job_WrapSpinPosition(position, current, minimum, maximum);
            if (wrapped != position) {
                SendDlgItemMessageW(Sht_GetContextWindow(context), item->controlId, UDM_SETPOS, 0,
                                    MAKELPARAM(wrapped, 0));
                // Both steps are needed: UDM_SETPOS moves the control, and the changed wParam
                // gives the default handler the wrapped position instead of the reported one.
                wParam = MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(wrapped));
            }
        }
    }
    const INT_PTR result = Chain(context, message, wParam, lParam, item, typeData);
    // Runs for scroll messages of every kind and pads both fields, since the default handler may
    // have written a plain single digit.
    if (message == WM_VSCROLL) Job_ShowTimes(context);
    return result;
}

namespace {

constexpr BYTE kViewOnly[] = {kOptionEnabledViewOnly};
constexpr BYTE kLabelFollows[] = {kOptionLabelFollowsControl};
constexpr SettingBinding k5129[] = {{5129, 3}};
// CodeEdit picks one of the two by id, so the order does not matter to it, but both must be listed
// here and counted in the item row.
constexpr SettingBinding kCodes[] = {{5130, 3}, {5159, 3}};
constexpr SettingBinding k335[] = {{335, 3}};
constexpr SettingBinding k1831[] = {{1831, 3}};
constexpr SettingBinding k451[] = {{451, 3}};
constexpr SettingBinding k452[] = {{452, 3}};
constexpr SettingBinding k435[] = {{435, 3}};
constexpr SettingBinding kSecondCodes[] = {{436, 3}, {1858, 3}};
constexpr ListControlData kCombo{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
constexpr SpinData kSpin = {0};
constexpr ButtonAction kRestore = {kButtonRestoreDefaults, nullptr};
constexpr ButtonAction kOk = {kButtonOk, nullptr};

// The second number of a row is the length of its binding array: 2 for kCodes, 0 beside a null
// pointer. The edit records named in the rows are starting values; the edit handlers choose their
// own by capability and job type and ignore them.
constexpr DialogItem kDialog22Items[] = {
    {1549, 1, k5129, kControlEdit, Job_RequiredTextEdit, &kUserShortItem, 1545, 9209,
     kLabelFollows},
    {1550, 2, kCodes, kControlEdit, Job_CodeEdit, &kCodeShortItem, 1546, 9142, kLabelFollows},
    {1553, 1, k335, kControlCombo, nullptr, &kCombo, 1547, 9210, nullptr},
    {1552, 1, k1831, kControlEdit, Job_CommonTextEdit, &kCommonShortItem, 1548, 9211, nullptr},
    {1090, 0, nullptr, kControlPushButton, Job_ResetButton, &kRestore, kNoStringId, kNoStringId,
     kViewOnly},
};
// The same rows as dialog 22 without the code field 1550, which is why Job_ResetButton has a
// shorter list for it.
constexpr DialogItem kDialog42Items[] = {
    {1549, 1, k5129, kControlEdit, Job_RequiredTextEdit, &kUserShortItem, 1545, 9209,
     kLabelFollows},
    {1553, 1, k335, kControlCombo, nullptr, &kCombo, 1547, 9210, nullptr},
    {1552, 1, k1831, kControlEdit, Job_CommonTextEdit, &kCommonShortItem, 1548, 9211, nullptr},
    {1090, 0, nullptr, kControlPushButton, Job_ResetButton, &kRestore, kNoStringId, kNoStringId,
     kViewOnly},
};
// Each time value has an edit and a spin bound to the same setting, 451 for the hour and 452 for
// the minute. Typing and stepping therefore change one value, and Job_ShowTimes can pad both
// fields from the settings.
constexpr DialogItem kDialog43Items[] = {
    {3371, 1, k451, kControlEdit, Job_TimeEdit, &kTimeItem, 3370, 9022, nullptr},
    {3372, 1, k451, kControlSpin, Job_TimeSpin, &kSpin, kNoStringId, kNoStringId, nullptr},
    {3374, 1, k452, kControlEdit, Job_TimeEdit, &kTimeItem, 3373, 9023, nullptr},
    {3375, 1, k452, kControlSpin, Job_TimeSpin, &kSpin, kNoStringId, kNoStringId, nullptr},
    {1553, 1, k335, kControlCombo, nullptr, &kCombo, 1547, 9210, nullptr},
    {1552, 1, k1831, kControlEdit, Job_CommonTextEdit, &kCommonShortItem, 1548, 9211, nullptr},
};
// The one table here in which OK (1092) has its own row, because job type 3 makes field 1552
// required and Job_Dialog44OkButton must see the click first.
constexpr DialogItem kDialog44Items[] = {
    {1557, 1, k435, kControlEdit, Job_NumberEdit, &kNumberItem, 1551, 9070, nullptr},
    {1558, 2, kSecondCodes, kControlEdit, Job_SecondCodeEdit, &kSecondCodeShortItem, 1556, 9071,
     nullptr},
    {1553, 1, k335, kControlCombo, nullptr, &kCombo, 1547, 9210, nullptr},
    {1552, 1, k1831, kControlEdit, Job_CommonTextEdit, &kCommonLongItem, 1548, 9211, nullptr},
    {1092, 0, nullptr, kControlPushButton, Job_Dialog44OkButton, &kOk, kNoStringId, kNoStringId,
     kViewOnly},
};

// Help rows the four dialogs share. The topic of control 1090 is the parameter: 1190 in dialogs 22
// and 42, whose item tables contain that button, and 1540 in 43 and 44. The {0, 0} row closes a
// table and must stay last, after this macro.
#define JOB_HELP(reset)                                        \
    {1554, 90070}, {1092, 1520}, {1091, 1530}, {1341, 7777}, { \
        1090, reset                                            \
    }
constexpr HelpMapEntry kDialog22Help[] = {{1549, 90010}, {1550, 90020},  {1553, 90030},
                                          {1552, 90060}, JOB_HELP(1190), {0, 0}};
constexpr HelpMapEntry kDialog42Help[] = {
    {1549, 90010}, {1553, 90030}, {1552, 90060}, JOB_HELP(1190), {0, 0}};
constexpr HelpMapEntry kDialog43Help[] = {{3371, 90130},  {3372, 90130}, {3374, 90140},
                                          {3375, 90140},  {1553, 90030}, {1552, 90060},
                                          JOB_HELP(1540), {0, 0}};
constexpr HelpMapEntry kDialog44Help[] = {{1557, 90120},  {1558, 90110}, {1553, 90030},
                                          {1552, 90060},  {1559, 90120}, {1560, 90110},
                                          JOB_HELP(1540), {0, 0}};
#undef JOB_HELP

// The item count is taken from the array itself, so a row can be added to a table without a change
// here.
constexpr DialogLayout kDialog22Layout = {
    kDialog22Items, Sht_ItemCount(kDialog22Items), 90080, kDialog22Help, nullptr, 0};
constexpr DialogLayout kDialog42Layout = {
    kDialog42Items, Sht_ItemCount(kDialog42Items), 90150, kDialog42Help, nullptr, 0};
constexpr DialogLayout kDialog43Layout = {
    kDialog43Items, Sht_ItemCount(kDialog43Items), 90160, kDialog43Help, nullptr, 0};
constexpr DialogLayout kDialog44Layout = {
    kDialog44Items, Sht_ItemCount(kDialog44Items), 90170, kDialog44Help, nullptr, 0};

}  // namespace

// An entry ties a dialog's index to its layout, and the descriptor beside it names the procedure
// with the same index. A dialog's entry, descriptor and procedure must carry one number, or its
// messages would be handled with another dialog's items.
const DialogEntry kDialog22Entry = {22, &kDialog22Layout, nullptr};
const SubDialogDescriptor kDialog22Descriptor = {533, Job_Dialog22Proc, 22, kNoStringId, 0};
const DialogEntry kDialog42Entry = {42, &kDialog42Layout, nullptr};
const SubDialogDescriptor kDialog42Descriptor = {3340, Job_Dialog42Proc, 42, kNoStringId, 0};
const DialogEntry kDialog44Entry = {44, &kDialog44Layout, nullptr};
const SubDialogDescriptor kDialog44Descriptor = {3400, Job_Dialog44Proc, 44, kNoStringId, 0};
const DialogEntry kDialog43Entry = {43, &kDialog43Layout, nullptr};
const SubDialogDescriptor kDialog43Descriptor = {3377, Job_Dialog43Proc, 43, kNoStringId, 0};
