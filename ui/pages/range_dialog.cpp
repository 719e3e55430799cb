/*
 * Lays out dialog 55 and keeps its two lengths consistent as a pair. Both edits share one control
 * description whose check, Pg_RangePairCheck, reads the two fields, corrects inch rounding through
 * Pg_RangeInchAdjust, compares the lengths and tests the edited one against the paper's range. A
 * click on OK runs the items' checks first, then Pg_RangeRulesOk, and only then the ordinary
 * button behaviour. Limits are tested in 1/10 mm, while inch input is typed and compared in 1/100
 * inch. The steps share the flag g_messageUp, which makes further pair checks refuse while a
 * message is open.
 */
#include "ui/pages/range_dialog.h"

#include <atomic>
#include <iterator>

#include "core/rules/change_list.h"
#include "core/rules/constraint_engine.h"
#include "core/rules/rule_vocabulary.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locale.h"
#include "core/settings/settings_access.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/push_buttons.h"
#include "ui/controls/shared_items.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/rules_ui.h"
#include "ui/sheet/sheet_queries.h"
#include "value_access.h"

INT_PTR CALLBACK Pg_RangeDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 55, kKindModalDialog);
}

namespace {

constexpr UINT kMessageCaption = 265;
constexpr int kUpperBelowLower = 377;  // the upper value is being checked
constexpr int kLowerAboveUpper = 379;  // the lower value is being checked
constexpr int kPaperCannotTake = 728;
constexpr WORD kPaperSize = 8;
constexpr WORD kRulesAcceptedAnswer = 4;

// Set while a pair message is on screen: the box takes the focus from the edit, whose kill-focus
// check would otherwise show a second box over the first.
std::atomic<int> g_messageUp{0};

// Ties the flag to a scope, so that it is cleared however the scope is left. The destructor writes
// 0 instead of restoring an earlier value, so guards must not be nested; the early return in
// Pg_RangePairCheck keeps a second one from starting there.
class MessageGuard {
  public:
    MessageGuard() { g_messageUp = 1; }
    ~MessageGuard() { g_messageUp = 0; }
    MessageGuard(const MessageGuard&) = delete;
    MessageGuard& operator=(const MessageGuard&) = delete;
};

// Returns 2, the pair check's refusal code, so that the check can pass the result straight on.
int Warn(HWND dialog, int textId) {
    const MessageGuard guard;
    Utl_MessageBoxFromResources(dialog, kMessageCaption, nullptr, MB_ICONWARNING, textId, nullptr);
    return 2;
}

// The edit's number as typed (the shown form) after the text checks: 1 read, 0 invalid, -1 failure.
int ReadTyped(MessageContext* context, const DialogItem* item, const EditControlData* data,
              LONG* typed) {
    ULONGLONG raw = 0;
    WCHAR* text = nullptr;
    const int read = Ctl_ReadEditValue(context, item, &raw, &text, data, 1);
    // The text is released before the result is examined, so that the failure and invalid paths
    // free it too.
    if (text) GlobalFree(text);
    if (read == kEditFailed) return -1;
    if (read == kEditInvalid) return 0;
    *typed = static_cast<LONG>(static_cast<DWORD>(raw));
    return 1;
}

// A window without sheet state counts as not being in inch mode.
bool InchMode(HWND dialog) {
    const SheetState* state = Sht_GetWindowState(dialog);
    return state && state->unitMode == 1;
}

// The value fits the user-defined paper size's range of the setting.
bool PaperCanTake(MessageContext* context, const DialogItem* item, LONG value) {
    // Both limits belong to the range. A failed lookup gives the same answer as a value outside
    // it, so the pair check then shows the paper message.
    LONG minimum = 0, maximum = 0;
    if (!Sht_GetItemRange(context, item, &minimum, &maximum)) return false;
    return value >= minimum && value <= maximum;
}

constexpr WORD kBoth = kCheckAtActivation | kCheckAfterChange;
constexpr SettingBinding kLower[] = {{1863, kBoth}};
constexpr SettingBinding kUpper[] = {{1864, kBoth}};
// No number format of its own: the lengths take their decimals from the unit mode, so nothing
// of the record changes while a sheet is open and sheets never share a written value.
const EditControlData kRangeEdit = {kEditNumeric | kEditUnits | 0x60,
                                    5,
                                    nullptr,
                                    nullptr,
                                    kValidateOnLeave | kValidateOnKillFocus | kValidateOnOk,
                                    Pg_RangePairCheck};
const EditItemData kRangeEditItem = {&kRangeEdit};
constexpr SpinData kSpin = {0};
constexpr int kUnitButtons[] = {3804, 3805};
constexpr RadioGroupData kUnitPair = {2, kUnitButtons};
constexpr BYTE kUnitPairOption = 1;
constexpr ButtonAction kOkAction = {kButtonOk, nullptr};

const DialogItem kDialog55Items[] = {
    {kRangeLowerEdit, 1, kLower, kControlEdit, nullptr, &kRangeEditItem, kNoStringId, kNoStringId,
     nullptr},
    {3793, 1, kLower, kControlSpin, nullptr, &kSpin, kNoStringId, kNoStringId, nullptr},
    {3795, 1, kLower, kControlLabel, Ctl_RangeLabelHandler, nullptr, kNoStringId, 9310, nullptr},
    {3797, 1, kLower, kControlLabel, Ctl_UnitLabelHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {kRangeUpperEdit, 1, kUpper, kControlEdit, nullptr, &kRangeEditItem, kNoStringId, kNoStringId,
     nullptr},
    {3794, 1, kUpper, kControlSpin, nullptr, &kSpin, kNoStringId, kNoStringId, nullptr},
    {3796, 1, kUpper, kControlLabel, Ctl_RangeLabelHandler, nullptr, kNoStringId, 9311, nullptr},
    {3798, 1, kUpper, kControlLabel, Ctl_UnitLabelHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    // One item per button, so that a click of either reaches the pair.
    {3804, 0, nullptr, kControlRadio, Ctl_UnitRadioPair, &kUnitPair, kNoStringId, kNoStringId,
     &kUnitPairOption},
    {3805, 0, nullptr, kControlRadio, Ctl_UnitRadioPair, &kUnitPair, kNoStringId, kNoStringId,
     &kUnitPairOption},
    {1092, 0, nullptr, kControlPushButton, Pg_RangeOkButton, &kOkAction, kNoStringId, kNoStringId,
     nullptr},
};
// The layout passes this table without a count, unlike the items, so the zero entry marks the end
// and has to stay last.
constexpr HelpMapEntry kDialog55Help[] = {{3791, 4300},  {3793, 4300},  {3795, 4300}, {3797, 4300},
                                          {3792, 4310},  {3794, 4310},  {3796, 4310}, {3798, 4310},
                                          {3804, 42110}, {3805, 42120}, {1092, 1520}, {3803, 42100},
                                          {3806, 4320},  {3807, 4320},  {3808, 4320}, {1090, 1190},
                                          {1091, 1530},  {1341, 7777},  {0, 0}};
const DialogLayout kDialog55Layout = {kDialog55Items, static_cast<DWORD>(std::size(kDialog55Items)),
                                      43200,          kDialog55Help,
                                      nullptr,        0};

}  // namespace

const DialogEntry kDialog55Entry = {55, &kDialog55Layout, nullptr};
const SubDialogDescriptor kDialog55Descriptor = {3790, Pg_RangeDialogProc, 55, kNoStringId, 0};

int Pg_RangeMessageUp() {
    return g_messageUp.load();
}

// Works on two forms of one number: `value` in 1/10 mm and `typed` in 1/100 inch. The inch form is
// coarser, so a converted number can miss a limit or the stored setting by a small step although
// the user typed exactly what was shown. With a null argument or without a range the value stays
// as it is.
int Pg_RangeInchAdjust(LONG* value, HWND window, MessageContext* context, const DialogItem* item,
                       LONG typed, int controlId) {
    if (!value || !context || !item) return 0;
    LONG minimum = 0, maximum = 0;
    if (!Sht_GetItemRange(context, item, &minimum, &maximum)) return 0;
    const LONG inchLow = Sys_TenthMmToHundredthInch(minimum);
    const LONG inchHigh = Sys_TenthMmToHundredthInch(maximum);
    const EditScratch* scratch = Ctl_FindEditScratch(window, controlId);
    // While the edit's scratch is busy, the range and stored-value corrections below are skipped,
    // and only a value equal to the minimum is replaced.
    if (scratch && scratch->busy) {
        if (*value != minimum) return 0;
        *value = Sys_HundredthInchToTenthMm(inchLow);
        return 1;
    }
    // The limits are compared in the typed unit first, so that only a rounding miss is clamped.
    // With a minimum of 900, the inch limit is 354; typing 354 converts back to 899, which is
    // raised to 900. A typed 300 is really too small and stays unclamped for the range test to
    // refuse.
    if (typed >= inchLow && typed <= inchHigh) {
        if (*value < minimum) {
            *value = minimum;
            return 1;
        }
        if (*value > maximum) {
            *value = maximum;
            return 1;
        }
    }
    // Typing the number that the stored setting is shown as keeps the setting exact. A stored 2970
    // is shown as 1169, which converts back to 2969; without this step, leaving the field
    // unchanged would shift the setting.
    LONG stored = 0;
    if (Sht_GetSetting(context, Sht_GetItemDdmid(item), &stored) &&
        typed == Sys_TenthMmToHundredthInch(stored)) {
        *value = stored;
        return 1;
    }
    return 0;
}

int Pg_RangePairCheck(MessageContext* context, UINT message, const DialogItem* item,
                      const EditControlData* data, int validate, void* value) {
    (void)message;
    (void)validate;
    // Comes before any reading, so that a check triggered by the open message box ends without a
    // second box.
    if (g_messageUp) return 2;
    if (!context || !item || !data || !value) return -1;
    HWND dialog = context->window;
    // Any control other than the upper edit is treated as the lower one.
    const bool upper = item->controlId == kRangeUpperEdit;
    const int otherId = upper ? kRangeLowerEdit : kRangeUpperEdit;
    const DialogItem* other = Sht_FindItem(dialog, Sht_GetDialogIndex(context), otherId);
    if (!other) return -1;
    LONG typed = 0, otherTyped = 0;
    const int thisRead = ReadTyped(context, item, data, &typed);
    const int otherRead = ReadTyped(context, other, data, &otherTyped);
    // A failure of either read outranks an invalid text in the other field, so this test has to
    // come first.
    if (thisRead < 0 || otherRead < 0) return -1;
    // An invalid text is the edit behaviour's to report.
    if (thisRead == 0 || otherRead == 0) return 1;
    auto* slot = static_cast<ULONGLONG*>(value);
    LONG mine = static_cast<LONG>(static_cast<DWORD>(*slot));
    ULONGLONG otherSlot = 0;
    // The opposite field is read from its control in 1/10 mm, the unit of `value`, so the
    // comparison uses what is on screen there and not the stored setting.
    if (Ctl_ReadEditField(context, WM_COMMAND, other, data, 1, &otherSlot) != kEditRead) return -1;
    LONG theirs = static_cast<LONG>(static_cast<DWORD>(otherSlot));
    const bool inch = InchMode(dialog);
    // Only the edited value is adjusted. This must precede both tests below, and the result goes
    // back through `value` so that the caller receives the corrected number.
    if (inch && Pg_RangeInchAdjust(&mine, dialog, context, item, typed, item->controlId)) {
        *slot = static_cast<DWORD>(mine);
    }
    LONG upperValue = upper ? mine : theirs;
    LONG lowerValue = upper ? theirs : mine;
    // In inch mode the pair is compared as shown. An upper value of 1270 and a lower one of 1271
    // both become 500 and pass, whereas the 1/10 mm numbers would be reported as reversed although
    // the fields look equal.
    if (inch) {
        upperValue = Sys_TenthMmToHundredthInch(upperValue);
        lowerValue = Sys_TenthMmToHundredthInch(lowerValue);
    }
    // Equal lengths are accepted. The message depends on which field is being checked, not on
    // which one changed last.
    if (upperValue < lowerValue) return Warn(dialog, upper ? kUpperBelowLower : kLowerAboveUpper);
    // Uses the unconverted 1/10 mm value, because the item's range is in that unit.
    if (PaperCanTake(context, item, mine)) return 1;
    return Warn(dialog, kPaperCannotTake);
}

// Submits the current paper size again as if it had just been chosen, so that its rules are
// evaluated against the present settings. Each step that fails along the way answers 1, which
// makes the OK button stop.
int Pg_RangeRulesOk(MessageContext* context) {
    if (!context) return 1;
    HWND dialog = context->window;
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!state || !Sht_GetContextSettings(context, &settings, &printerData)) return 1;
    WORD type = 0;
    LONG length = 0;
    ULONGLONG current = 0;
    if (Ddm_GetValue(kPaperSize, settings, printerData, &type, &length, &current) != kDdmOk)
        return 1;
    const ChangeListPtr list(Rule_AllocChangeList());
    if (!list) return 1;
    if (Rule_ApplyChange(0, state->printer, state->model, settings, printerData, nullptr,
                         kPaperSize, type, &current, list.get(), nullptr,
                         rules::kRecordFeature) != rules::kOk)
        return 1;
    // Outcome 1 settles the question at once; the dependency rules run only for other outcomes.
    if (list->outcome == 1) return 0;
    WORD* changed = nullptr;
    const int answer =
        Sht_RunDependencyRules(dialog, state->printer, kResolveChange, state->model, settings,
                               printerData, kPaperSize, type, &current, &changed, list.get());
    // Only the answer matters here, so the returned list is freed without being read.
    if (changed) GlobalFree(changed);
    return answer == kRulesAcceptedAnswer ? 0 : 1;
}

// Returning 0 from the command branch keeps the click from reaching the push button behaviour.
// Messages other than WM_COMMAND go straight to it.
INT_PTR Pg_RangeOkButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData) {
    if (message == WM_COMMAND && context) {
        const DialogItem* items = nullptr;
        int count = 0;
        if (!Sht_GetDialogTable(context->window, Sht_GetDialogIndex(context), &items, &count) ||
            !items)
            return 0;
        // The items are asked before the paper rules, and a nonzero reply from them ends the
        // click.
        if (Sht_SendToAllItems(context, kCheckBeforeOkMessage, 0, 0, items, count, 0) != 0)
            return 0;
        if (Pg_RangeRulesOk(context) == 1) return 0;
    }
    return Ctl_PushButtonBehaviour(context, message, wParam, lParam, item, typeData);
}
