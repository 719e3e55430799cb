// The Paper page, the document sheet's second tab, with its layout dialog and the nested sheet
// of paper size, paper edge, margins and the last page. The zoom field follows paper and output
// size unless the user gives the zoom by hand, and warns when the zoomed layout leaves the paper;
// the edge dialog's icons show the start corner as the 180-degree rotation turns it.
#include "ui/pages/paper_page.h"

#include <iterator>

#include "core/rules/rule_values.h"
#include "core/rules/stamp_offers.h"
#include "core/services/sys_locks.h"
#include "core/settings/option_list.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "setting_ids.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/push_buttons.h"
#include "ui/controls/setting_icon.h"
#include "ui/controls/shared_items.h"
#include "ui/pages/main_page.h"
#include "ui/pages/margin_dialog.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/pictures/picture_control.h"
#include "ui/pictures/printer_picture.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "win/prsht.h"

namespace {

// Pseudo settings of the page: the two buttons' availability and the two unit radio pairs.
constexpr WORD kNestedSheetButton = 0x9010;  // 36880
// Dialogs 14 and 16 each have their own pseudo setting for the unit radios, so a constraint can
// act on one pair without touching the other. Items 1756 and 1751 are bound to them.
constexpr WORD kSizeUnitPair = 0x9019;       // 36889
constexpr WORD kLayoutUnitPair = 0x901A;     // 36890
// Used twice, and both uses must stay the same: as the binding of button 1352 and inside
// kOpenLayout, the action that the button runs.
constexpr WORD kLayoutButton = 0x901B;       // 36891

constexpr WORD kControlPicture = 14;
// The type number for items without a control type of their own. Every row below that uses it
// names its handler explicitly, so a new row of this type needs one too.
constexpr WORD kControlNone = 0;
// Nearly all bindings below use this pair of flags, so their items are checked when the page is
// activated and again after a change. The 44 bindings of dialog 14 itself carry 0 instead.
constexpr WORD kChecks = kCheckAtActivation | kCheckAfterChange;

// The zoom field's neighbour: the hand-zoom check box takes the focus without a paper-fit check.
constexpr int kZoomEdit = 1010;
constexpr int kZoomByHandCheck = 1184;
// Pg_PaperZoomRefresh treats this state like state 0: a field that the user cannot edit must still
// show the zoom that follows from the paper sizes.
constexpr SHORT kStateReadOnly = 14;
constexpr WORD kFullZoom = 100;
// The model capability that binds the layout dialog's note to the booklet choice (465).
constexpr DWORD kBookletSelectCapability = 0xFFFF0000u + 45;
// String resource whose text takes two integers, the sheet count and four times that count, in
// this order. A translated string has to keep both and their order.
constexpr UINT kMemoryNoteFormat = 1814;

// The PSN_ codes are negative and NMHDR::code is unsigned, so the code is cast before the
// comparison. lParam is tested before it is read as a header.
bool IsNotify(UINT message, LPARAM lParam, int code) {
    return message == WM_NOTIFY && lParam &&
           reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(code);
}

// The two moments at which the handlers below bring their controls up to date: the page becomes
// active, or the framework announces that settings may have changed.
bool IsShowMessage(UINT message, LPARAM lParam) {
    return IsNotify(message, lParam, PSN_SETACTIVE) || message == kRefreshMessage;
}

INT_PTR CallDefault(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                    const DialogItem* item, const void* typeData) {
    // A control type may have no standard handler; the answer is then 0. Handlers that only
    // prepare something end with this call, so the standard behaviour already sees their changes.
    ItemHandler standard = Sht_GetDefaultHandler(context);
    return standard ? standard(context, message, wParam, lParam, item, typeData) : 0;
}

LONG ReadSetting(const MessageContext* context, WORD ddmid, LONG fallback) {
    LONG value = fallback;
    // A failed read returns the fallback itself and not the local variable, so whatever the failed
    // call left in it cannot reach the caller. A null context also gives the fallback.
    if (!context || !Ddm_GetInt(ddmid, context->settings, context->printerData, &value))
        return fallback;
    return value;
}

// Shows and enables, or hides and disables, each listed control.
void ShowControls(HWND dialog, const int* ids, size_t count, bool shown) {
    for (size_t n = 0; n < count; ++n) {
        HWND control = GetDlgItem(dialog, ids[n]);
        // A control that the dialog template lacks is skipped, so one id list can serve templates
        // that differ.
        if (!control) continue;
        ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
        // Hiding alone is not enough: an enabled hidden control can still be reached through its
        // access key, so visibility and enabling are always changed together.
        EnableWindow(control, shown ? TRUE : FALSE);
    }
}

// At activation, or at a refresh in which `trigger` changed.
bool ShowsFor(MessageContext* context, UINT message, LPARAM lParam, WORD trigger) {
    // Activation always counts, because the controls may never have been set up. A refresh counts
    // only if the trigger setting changed, which avoids showing and hiding the same controls again
    // for unrelated changes.
    return IsNotify(message, lParam, PSN_SETACTIVE) ||
           (message == kRefreshMessage && Sht_IsSettingChanged(context, trigger));
}

}  // namespace

// Brings the zoom value up to date before the edit behaviour shows it, and returns 1 when the
// caller may go on, 0 on failure. With the zoom given by hand, only the moment of switching
// changes the value, to 100. Otherwise the value is computed from the layout and stored both in
// the setting and in the item's bound value, so that the two agree.
int Pg_PaperZoomRefresh(MessageContext* context, const DialogItem* item, UINT message) {
    HWND dialog = context ? context->window : nullptr;
    if (!dialog || !item) return 0;
    SHORT state = 0;
    // Called before any early return below, so the control's state is applied even when the zoom
    // itself is then left alone. The state it reports decides later whether a computed zoom is
    // stored.
    Ctl_ApplyItemState(dialog, item, &state);
    BoundValue* bound = Sht_GetCurrentBoundValue(dialog, item);
    LONG byHand = 0;
    // Without a bound value there is nowhere to put the zoom, and without the switch it is unknown
    // who owns it. Both end in 0, which makes Pg_PaperZoomEdit give up on the message.
    if (!bound || !Ddm_GetInt(setting::kZoomOn, context->settings, context->printerData, &byHand))
        return 0;
    if (byHand) {
        // Only the switch to a zoom by hand starts again from the full size; later refreshes
        // keep what the user typed.
        if (message == kRefreshMessage && Sht_IsSettingChanged(context, setting::kZoomOn)) {
            // The user has just chosen to give the zoom by hand, so the focus moves to the field
            // where it is typed.
            SetFocus(GetDlgItem(dialog, item->controlId));
            const WORD full = kFullZoom;
            // Note the opposite conventions: Ddm_SetValue reports success as 0, whereas Ddm_GetInt
            // returns nonzero when it succeeds. The local bound value is updated only after the
            // setting has been stored.
            if (Ddm_SetValue(setting::kZoomPercent, context->settings, context->printerData,
                             bound->type, sizeof full, &full) != 0)
                return 0;
            Ddm_StoreValue(bound->type, &bound->slot, &full);
        }
        // An activation, or a refresh for some other setting, arrives here directly. If the user
        // typed 85 and then changed the orientation, 85 stays.
        return 1;
    }
    // In any other state the computed zoom is not stored, but that is no failure: 1 lets the edit
    // behaviour run as usual.
    if (state != 0 && state != kStateReadOnly) return 1;
    LONG zoom = 0;
    if (!Sht_GetEffectiveZoom(context, &zoom)) return 0;
    // The zoom is read as a LONG but the setting holds 16 bits, so it is narrowed before its
    // address is passed on. Passing the LONG would not match a 16-bit type.
    const WORD fit = static_cast<WORD>(zoom);
    WORD* changed = nullptr;
    // Goes through the control's path and not directly through Ddm_SetValue as above. The call can
    // hand back an allocated block, which belongs to this function and is freed whether or not
    // storing succeeded.
    const int stored = Sht_SetSettingFromControl(context, item, bound, bound->type, &fit, &changed);
    if (changed) GlobalFree(changed);
    if (stored == -1) return 0;
    // The bound value is a separate copy of the setting. Without this step the edit behaviour that
    // follows could show the zoom from before the change.
    Ddm_StoreValue(bound->type, &bound->slot, &fit);
    return 1;
}

// Works in three steps: refresh the zoom, let the standard edit behaviour handle the message, then
// check the paper fit if the user is leaving the field. The result is that of the edit behaviour,
// which the fit check never alters.
INT_PTR Pg_PaperZoomEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData) {
    HWND dialog = context ? context->window : nullptr;
    if (!dialog || !item) return 0;
    // This has to precede the edit behaviour, which would otherwise show the old zoom. A refresh
    // that fails ends the message here with 0.
    if (IsShowMessage(message, lParam) && Pg_PaperZoomRefresh(context, item, message) != 1)
        return 0;
    // Runs before the fit check so that its own handling of the message, including validation on
    // leaving, is finished by the time the stored zoom is read.
    const INT_PTR result = Ctl_EditBehaviour(context, message, wParam, lParam, item, typeData);
    HWND edit = GetDlgItem(dialog, item->controlId);
    bool check = false;
    if (IsNotify(message, lParam, PSN_KILLACTIVE)) {
        // When the page is left by a key or a button that takes no focus, the field still has it
        // and no EN_KILLFOCUS has come yet, so the check is made here. If the focus is elsewhere,
        // that earlier notification has already been the occasion for it.
        check = GetFocus() == edit;
    } else if (message == WM_COMMAND && LOWORD(wParam) == item->controlId &&
               HIWORD(wParam) == EN_KILLFOCUS) {
        // By the time EN_KILLFOCUS arrives, GetFocus gives the window that gains the focus. If no
        // window of this thread gains it, as when the user switches to another program, the id is
        // 0 and no check is made. Moving to the hand-zoom check box is exempt as well, since the
        // click may be about to hand the zoom back to the automatic fit.
        const int next = GetDlgCtrlID(GetFocus());
        check = next > 0 && next != kZoomByHandCheck;
    }
    SheetState* state = Sht_GetWindowState(dialog);
    // The guard belongs to the sheet, not to this call. A warning that takes the focus from the
    // field produces another EN_KILLFOCUS while the first check is running, and without the guard
    // that would start a second warning.
    if (!check || !state || state->valueStoreGuard) return result;
    state->valueStoreGuard = 1;
    LONG zoom = 0;
    // The stored setting is checked, not the text in the field, so the check judges the value that
    // the sheet would really use. If it cannot be read the check is skipped, but the guard is
    // still released below.
    if (Ddm_GetInt(setting::kZoomPercent, context->settings, context->printerData, &zoom)) {
        const WORD value = static_cast<WORD>(zoom);
        const RuleContext rules{context->model, context->settings, context->printerData};
        const ChangeRequest request{setting::kZoomPercent, kDdmUint16, &value};
        // The warning only tells; whether a refused fit keeps the user on the page is left open,
        // so the page is left as the user asked.
        Rule_WarnLayoutPaperFit(dialog, &rules, &request);
    }
    state->valueStoreGuard = 0;
    return result;
}

INT_PTR Pg_PaperFilteredCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    // The states of the individual values are renewed before the combo behaviour sees the refresh,
    // so that it works with those that fit the new settings. Other messages go straight through.
    if (message == kRefreshMessage) Ctl_RefreshValueStates(context, item);
    return Ctl_ComboBehaviour(context, message, wParam, lParam, item, typeData);
}

INT_PTR Pg_PaperOutputPicture(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    const INT_PTR result = Pic_PictureItemHandler(context, message, wParam, lParam, item, typeData);
    if (!context || !item || !IsShowMessage(message, lParam)) return result;
    const int id = item->controlId;
    // The picture makes sense only with a binding edge, so it is hidden while the binding position
    // is 0. This is done after the picture handler, so the visibility set here is the last word.
    // An unreadable setting counts as 0 and hides it.
    ShowControls(context->window, &id, 1, ReadSetting(context, setting::kBindingPosition, 0) != 0);
    return result;
}

INT_PTR Pg_PaperLayoutRules(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData) {
    // These controls belong to page layout 2 alone. Any other layout, or one that cannot be read,
    // hides and disables them.
    static constexpr int kPosterControls[] = {1498, 1504, 1531, 1508, 1503};
    if (context && ShowsFor(context, message, lParam, setting::kPageLayout))
        ShowControls(context->window, kPosterControls, std::size(kPosterControls),
                     ReadSetting(context, setting::kPageLayout, 0) == 2);
    return CallDefault(context, message, wParam, lParam, item, typeData);
}

namespace {

// The layout dialog's note follows the booklet choice on models that have one, the booklet
// switch elsewhere.
void BindNote(MessageContext* context, const DialogItem* item) {
    HWND dialog = context->window;
    const WORD ddmid = Sht_TestCapability(Sht_GetWindowState(dialog), kBookletSelectCapability)
                           ? setting::kBookletSelect
                           : setting::kBooklet;
    // The index is looked up by setting, so the order of an item's bindings does not matter here.
    // For kBookletNote, kBooklet gives index 0 and kBookletSelect index 1. An item without the
    // wanted setting keeps its current binding.
    int index = 0;
    if (Sht_FindBindingIndex(item, ddmid, &index)) Sht_SetCurrentBinding(dialog, item, index);
}

}  // namespace

INT_PTR Pg_PaperNoteBinding(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData) {
    // The binding must be chosen before the standard handler runs, because that handler works with
    // whichever binding is current. Other messages keep the choice made last.
    if (context && item && IsShowMessage(message, lParam)) BindNote(context, item);
    return CallDefault(context, message, wParam, lParam, item, typeData);
}

// Chooses the note's binding, lets the standard handler do its work, and only then writes the text
// with the numbers, so that the handler cannot overwrite it. Messages other than activation and
// refresh just pass through.
INT_PTR Pg_PaperMemoryNote(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void* typeData) {
    if (!context || !item || !IsShowMessage(message, lParam))
        return CallDefault(context, message, wParam, lParam, item, typeData);
    BindNote(context, item);
    const INT_PTR result = CallDefault(context, message, wParam, lParam, item, typeData);
    WCHAR format[128] = {};
    const LONG sheets = ReadSetting(context, setting::kSubBookletSheets, 0);
    // If the string cannot be loaded, the text left by the standard handler stays and the result
    // is unaffected.
    if (LoadStringW(Sys_GetResourceInstance(), kMemoryNoteFormat, format,
                    static_cast<int>(std::size(format))) > 0) {
        WCHAR text[160] = {};
        // A folded sheet carries four pages, so 5 sheets give the numbers 5 and 20. wsprintfW is
        // not told the size of the buffer: the format has at most 127 characters, and each plain
        // %d can grow by 9, which makes 145 at the most. Enlarging the format buffer means
        // enlarging this one too.
        wsprintfW(text, format, static_cast<int>(sheets), static_cast<int>(sheets) * 4);
        SetDlgItemTextW(context->window, item->controlId, text);
    }
    return result;
}

INT_PTR Pg_PaperEdgeRules(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData) {
    // The controls that go with image shift mode 1, among them the two unit radios 2782 and 2785.
    // In every other mode they are hidden and disabled.
    static constexpr int kShiftControls[] = {2781, 2782, 2785, 2784, 2771, 2772};
    if (context && ShowsFor(context, message, lParam, setting::kImageShiftMode))
        ShowControls(context->window, kShiftControls, std::size(kShiftControls),
                     ReadSetting(context, setting::kImageShiftMode, 0) == 1);
    return CallDefault(context, message, wParam, lParam, item, typeData);
}

namespace {

// The icon pairs of the start corner, by the corner's index in its option list: the first of a
// pair unrotated, the second turned by the 180-degree rotation.
struct IconPair {
    WORD plain;
    WORD turned;
};
// Both tables have one row for each corner and must keep the same length and order, because
// Pg_PaperEdgeIconId checks the index against this one only and then uses it for either.
constexpr IconPair kCornerIcons[] = {
    {893, 1003}, {875, 1001}, {896, 1004}, {890, 1002}, {887, 1005}};
constexpr IconPair kDirectionIcons[] = {{891, 892}, {897, 898}, {894, 895}, {888, 889}, {885, 886}};
constexpr int kCornerIcon = 1645;
constexpr int kDirectionIcon = 1646;

}  // namespace

// The two icons turn on different rotation values: the corner icon at 2 and 3, the direction icon
// at 1 and 3. For corner index 1, rotation 2 gives icons 1001 and 897, rotation 1 gives 875 and
// 898, and rotation 3 gives 1001 and 898. A corner outside the table or another control gives 0,
// meaning no icon.
WORD Pg_PaperEdgeIconId(int controlId, LONG corner, LONG rotation) {
    if (corner < 0 || corner >= static_cast<LONG>(std::size(kCornerIcons))) return 0;
    if (controlId == kCornerIcon) {
        const bool turned = rotation == 2 || rotation == 3;
        return turned ? kCornerIcons[corner].turned : kCornerIcons[corner].plain;
    }
    if (controlId == kDirectionIcon) {
        const bool turned = rotation == 1 || rotation == 3;
        return turned ? kDirectionIcons[corner].turned : kDirectionIcons[corner].plain;
    }
    return 0;
}

// Callback for Pic_SetIconFromValue. It returns 0 when it has written an icon id and 1 when there
// is none, the reverse of the Ddm_GetInt convention, and it leaves iconId untouched on every
// failure.
int Pg_PaperEdgeIconSource(MessageContext* context, WORD ddmid, int controlId, WORD* iconId) {
    if (!context || !iconId) return 1;
    LONG corner = 0;
    if (!Ddm_GetInt(ddmid, context->settings, context->printerData, &corner)) return 1;
    const OptionList* list = Sht_LookupOptionList(context, ddmid);
    const ULONGLONG stored = static_cast<ULONGLONG>(corner);
    // The icon tables go by position in the option list, not by the stored value, so the value is
    // first turned into its index. A missing list and a value that is not in it both end as -1,
    // which means no icon.
    const int index = list ? Sht_FindValueIndex(list, &stored, list->type) : -1;
    if (index < 0) return 1;
    const WORD id =
        Pg_PaperEdgeIconId(controlId, index, ReadSetting(context, setting::kRotate180, 0));
    if (!id) return 1;
    *iconId = id;
    return 0;
}

INT_PTR Pg_PaperEdgeIcon(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                         const DialogItem* item, const void*) {
    // A value without an icon shows none: the icon of the value before it must not stay.
    if (context && item && IsShowMessage(message, lParam))
        SendDlgItemMessageW(context->window, item->controlId, STM_SETICON, 0, 0);
    // The lParam is a notification header only for WM_NOTIFY, so the message is passed along with
    // it.
    return Pic_SetIconFromValue(context, message, 0, reinterpret_cast<const NMHDR*>(lParam), item,
                                Pg_PaperEdgeIconSource);
}

INT_PTR CALLBACK Pg_PaperPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SlotHandler handler = nullptr;
    int slot = -1;
    if (!Sht_LookupSlotHandler(message, wParam, lParam, kKindTabPage, &handler, &slot))
        return FALSE;
    // The page differs from the plain dialogs in two slots: 1, its initialization, and 2, its
    // activation, use versions that also deal with the option icons. The slot number just found
    // decides whether a replacement applies.
    Sht_OverrideSlot(Pg_PageInitWithOptionIcons, 1, &handler, slot);
    Sht_OverrideSlot(Pg_PageActivateWithOptionIcons, 2, &handler, slot);
    // Tested only after the replacements, so a slot without a standard handler still works if one
    // of them filled it.
    if (!handler) return FALSE;
    return Sht_CallSlotHandler(window, message, wParam, lParam, 2, kKindTabPage, handler);
}

INT_PTR CALLBACK Pg_PaperLayoutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The index passed here has to match the one in kDialog16Entry and kDialog16Descriptor, since
    // the framework finds the dialog's items by it. Dialogs 14 and 29 follow the same rule, but as
    // pages of the nested sheet they have another kind.
    return Pg_RunDialogContract(window, message, wParam, lParam, 16, kKindModalDialog);
}

INT_PTR CALLBACK Pg_PaperSizeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 14, kKindNestedPage);
}

INT_PTR CALLBACK Pg_PaperEdgeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 29, kKindNestedPage);
}

namespace {

// The combos of this page and its dialogs share this one constant block; what distinguishes them
// is their binding. The label and spin data below are shared in the same way.
constexpr ListControlData kValueCombo{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
constexpr LabelData kStateLabel{kLabelStateOnly, 0};
constexpr LabelData kValueLabel{kLabelValueName, 0};
constexpr SpinData kSpin{0};

// Bindings.
constexpr SettingBinding kOrientation[] = {{setting::kOrientation, kChecks}};
constexpr SettingBinding kNupCount[] = {{setting::kNupCount, kChecks}};
constexpr SettingBinding kNupOrder[] = {{setting::kNupOrder, kChecks}};
constexpr SettingBinding kCellBorders[] = {{setting::kCellBorders, kChecks}};
constexpr SettingBinding kOutputPaper[] = {{setting::kOutputPaper, kChecks}};
constexpr SettingBinding kZoomOn[] = {{setting::kZoomOn, kChecks}};
constexpr SettingBinding kZoom[] = {{setting::kZoomPercent, kChecks}};
constexpr SettingBinding kNestedButton[] = {{kNestedSheetButton, kChecks}};
constexpr SettingBinding kLayoutButtonBinding[] = {{kLayoutButton, kChecks}};

// The Paper page. The zoom field takes three digits, checked on leaving and at OK.
constexpr EditControlData kZoomEditData{
    kEditNumeric, 3, nullptr, nullptr, kValidateOnLeave | kValidateOnKillFocus | kValidateOnOk,
    nullptr};
constexpr EditItemData kZoomEditItem{&kZoomEditData};
// Only the address of the descriptor is needed, so it may be defined at the end of the file.
constexpr SubDialogAction kOpenLayout{&kDialog16Descriptor, 1, kLayoutButton};
constexpr ButtonAction kLayoutAction{kButtonSubDialog, &kOpenLayout};
// The pages in the order of the nested sheet. Each row repeats the template, procedure and index
// of that dialog's own descriptor, so a change to one of them has to be made in both places.
constexpr SubDialogDescriptor kNestedPages[] = {
    {2590, Pg_PaperSizeProc, 14, kNoStringId, 0},
    {2770, Pg_PaperEdgeProc, 29, kNoStringId, 0},
    {2440, Pg_MarginDialogProc, 28, kNoStringId, 0},
    {3430, Sht_SubDialog39Proc, 39, kNoStringId, 0},
};
// The nested sheet has no caption string of its own: the button's model feature names it.
constexpr NestedSheetAction kOpenNested{
    kNestedPages,      static_cast<WORD>(std::size(kNestedPages)), 2590, 0, 0, kNoStringId,
    kNestedSheetButton};
constexpr ButtonAction kNestedAction{kButtonNestedSheet, &kOpenNested};

// Several items can share a binding: the zoom field and its labels 1177 and 1185 all use kZoom, so
// one constraint on the zoom affects the three together. A null handler leaves the item to the
// standard behaviour of its control type.
constexpr DialogItem kPaperPageItems[] = {
    {1186, 0, nullptr, kControlPicture, Pic_PrinterPictureHandler, &kPrinterPictureData,
     kNoStringId, kNoStringId, nullptr},
    {1355, 1, kOrientation, kControlCombo, nullptr, &kValueCombo, 1178, 9117, nullptr},
    {1351, 1, kNupCount, kControlCombo, nullptr, &kValueCombo, 1350, 9115, nullptr},
    {1107, 1, kNupOrder, kControlCombo, Pg_PaperFilteredCombo, &kValueCombo, 1176, 9116, nullptr},
    {3834, 1, kCellBorders, kControlCheck, nullptr, nullptr, 3834, 9282, nullptr},
    {1352, 1, kLayoutButtonBinding, kControlPushButton, nullptr, &kLayoutAction, 1352, 9120,
     nullptr},
    {1008, 1, kOutputPaper, kControlCombo, Pg_PaperSizeCombo, &kValueCombo, 1175, 9114, nullptr},
    {kZoomByHandCheck, 1, kZoomOn, kControlCheck, nullptr, nullptr, kZoomByHandCheck, 9110,
     nullptr},
    {kZoomEdit, 1, kZoom, kControlEdit, Pg_PaperZoomEdit, &kZoomEditItem, kNoStringId, kNoStringId,
     nullptr},
    {1177, 1, kZoom, kControlLabel, nullptr, &kStateLabel, 1177, 9111, nullptr},
    {1185, 1, kZoom, kControlLabel, nullptr, &kStateLabel, kNoStringId, kNoStringId, nullptr},
    {1354, 1, kNestedButton, kControlPushButton, nullptr, &kNestedAction, 1354, 9108, nullptr},
};
// Pairs of control id and help id. A control and its label share a help id, as 1355 and 1178 do.
// The pair of zeros ends the list, which the layout receives without a length, so new entries go
// before it.
constexpr HelpMapEntry kPaperPageHelp[] = {
    {1186, 1000}, {1355, 10140}, {1178, 10140}, {1351, 1080},  {1350, 1080}, {1107, 1195},
    {1176, 1195}, {3834, 1195},  {1008, 1040},  {1175, 1040},  {1184, 1050}, {1177, 1060},
    {1010, 1065}, {1185, 1065},  {1352, 1095},  {1354, 10120}, {1090, 1190}, {0, 0}};

// Dialog 14: output size, binding edge and binding margins.
constexpr SettingBinding kSizeDialogBindings[] = {
    {8, 0},   {262, 0}, {294, 0},  {7, 0},    {18, 0},   {16, 0},   {270, 0},  {1313, 0}, {295, 0},
    {264, 0}, {321, 0}, {296, 0},  {1285, 0}, {297, 0},  {322, 0},  {446, 0},  {320, 0},  {341, 0},
    {342, 0}, {343, 0}, {327, 0},  {328, 0},  {437, 0},  {441, 0},  {5154, 0}, {445, 0},  {1328, 0},
    {332, 0}, {458, 0}, {339, 0},  {1330, 0}, {448, 0},  {449, 0},  {450, 0},  {404, 0},  {1340, 0},
    {405, 0}, {406, 0}, {1296, 0}, {1297, 0}, {1298, 0}, {1299, 0}, {1300, 0}, {1301, 0}};
// The first item of kDialog14Items states the number 44 literally. This stops the build if a
// binding is added or removed without the number being looked at.
static_assert(std::size(kSizeDialogBindings) == 44);
constexpr SettingBinding kBindingEdge[] = {{setting::kBindingPosition, kChecks}};
constexpr SettingBinding kFitOption[] = {{setting::kFitOption, kChecks}};
constexpr SettingBinding kMarginA[] = {{setting::kBindingMarginA, kChecks}};
constexpr SettingBinding kMarginB[] = {{setting::kBindingMarginB, kChecks}};
constexpr SettingBinding kSizeUnits[] = {{kSizeUnitPair, kChecks}};
// Takes up to six characters together with a unit. Dialog 16 uses the same data for the booklet
// creep, so a change here affects the margins and the creep alike.
constexpr EditControlData kLengthEditData{kEditNumeric | kEditUnits,
                                          6,
                                          nullptr,
                                          nullptr,
                                          kValidateOnLeave | kValidateOnKillFocus | kValidateOnOk,
                                          nullptr};
constexpr EditItemData kLengthEdit{&kLengthEditData};
constexpr int kSizeUnitIds[] = {1757, 1758};
constexpr RadioGroupData kSizeUnitButtons{2, kSizeUnitIds};

// Each margin is spread over five items with one binding: edit, spin, unit label, range label and,
// through the shared units, the radio pair. The unit radios have no binding; item 1756 carries
// their constraint state instead.
constexpr DialogItem kDialog14Items[] = {
    {kDialogItself, 44, kSizeDialogBindings, kControlNone, Sht_NullHandler, nullptr, kNoStringId,
     kNoStringId, nullptr},
    {1006, 1, kBindingEdge, kControlCombo, nullptr, &kValueCombo, kNoStringId, kNoStringId,
     nullptr},
    {1201, 1, kFitOption, kControlCheck, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
    {1204, 1, kMarginA, kControlEdit, nullptr, &kLengthEdit, kNoStringId, kNoStringId, nullptr},
    {1010, 1, kMarginB, kControlEdit, nullptr, &kLengthEdit, kNoStringId, kNoStringId, nullptr},
    {1029, 1, kMarginA, kControlSpin, nullptr, &kSpin, kNoStringId, kNoStringId, nullptr},
    {1206, 1, kMarginB, kControlSpin, nullptr, &kSpin, kNoStringId, kNoStringId, nullptr},
    {1208, 1, kMarginA, kControlNone, Ctl_UnitLabelHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1209, 1, kMarginB, kControlNone, Ctl_UnitLabelHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1199, 0, nullptr, kControlNone, Pic_PictureItemHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1205, 0, nullptr, kControlNone, Pg_PaperOutputPicture, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1202, 1, kMarginA, kControlNone, Ctl_RangeLabelHandler, nullptr, kNoStringId, 9073, nullptr},
    {1203, 1, kMarginB, kControlNone, Ctl_RangeLabelHandler, nullptr, kNoStringId, 9074, nullptr},
    {1756, 1, kSizeUnits, kControlConstraintState, nullptr, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1757, 0, nullptr, kControlRadio, Ctl_UnitRadioPair, &kSizeUnitButtons, kNoStringId, 9205,
     nullptr},
    {1758, 0, nullptr, kControlRadio, Ctl_UnitRadioPair, &kSizeUnitButtons, kNoStringId, 9206,
     nullptr},
};
// The layout takes this list as a bare pointer, so kNoStringId marks its end.
constexpr int kDialog14Extra[] = {1200, kNoStringId};

// Dialog 16: page layout, posters and booklets.
constexpr SettingBinding kLayoutGrid[] = {{setting::kLayoutGrid, kChecks}};
constexpr SettingBinding kCropMarks[] = {{setting::kPosterCropMarks, kChecks}};
constexpr SettingBinding kPageLayout[] = {{setting::kPageLayout, kChecks}};
constexpr SettingBinding kBookletDirection[] = {{setting::kBookletDirection, kChecks}};
constexpr SettingBinding kSignatureMode[] = {{setting::kSignatureMode, kChecks}};
// One item, 1520, depends on both settings, so the two are bound together.
constexpr SettingBinding kSignatureAndDirection[] = {{setting::kSignatureMode, kChecks},
                                                     {setting::kBookletDirection, kChecks}};
constexpr SettingBinding kBooklet[] = {{setting::kBooklet, kChecks}};
constexpr SettingBinding kBookletSelect[] = {{setting::kBookletSelect, kChecks}};
// The note items need both bindings present, because BindNote picks one of them at run time
// according to the model.
constexpr SettingBinding kBookletNote[] = {{setting::kBooklet, kChecks},
                                           {setting::kBookletSelect, kChecks}};
constexpr SettingBinding kSheets[] = {{setting::kSignatureSheets, kChecks}};
constexpr SettingBinding kCreepOn[] = {{setting::kCreepOn, kChecks}};
constexpr SettingBinding kCreep[] = {{setting::kBookletCreep, kChecks}};
constexpr SettingBinding kOption1292[] = {{setting::kBookletOption1292, kChecks}};
constexpr SettingBinding kLayoutUnits[] = {{kLayoutUnitPair, kChecks}};
constexpr SettingBinding kRotate[] = {{setting::kRotate180, kChecks}};
constexpr SettingBinding kNupOrientation[] = {{setting::kNupOrientation, kChecks}};
constexpr SettingBinding kOption1330[] = {{setting::kLayoutOption1330, kChecks}};
constexpr int kPageLayoutIds[] = {1513, 1514, 1515};
constexpr RadioGroupData kPageLayoutButtons{3, kPageLayoutIds};
constexpr int kDirectionIds[] = {1496, 1497};
constexpr RadioGroupData kDirectionButtons{2, kDirectionIds};
constexpr int kSignatureIds[] = {1507, 1517, 1518};
constexpr RadioGroupData kSignatureButtons{3, kSignatureIds};
constexpr int kLayoutUnitIds[] = {1752, 1753};
constexpr RadioGroupData kLayoutUnitButtons{2, kLayoutUnitIds};
constexpr EditControlData kSheetsEditData{
    kEditNumeric, 3, nullptr, nullptr, kValidateOnLeave | kValidateOnKillFocus | kValidateOnOk,
    nullptr};
constexpr EditItemData kSheetsEdit{&kSheetsEditData};
constexpr LabelData kPaperSummaryKind{kLabelStateOnly, 0};
// Passed by address in the last column of item 3838, the only row in this file's tables that uses
// that column. It therefore has to be an object that outlives the table, not a plain literal.
constexpr BYTE kSummaryOption = 4;

// Items 1513 to 1515, 1496 and 1497, and 1507, 1517 and 1518 form radio groups: each button has
// its own row, and all rows of a group share the binding and the group data. A further button
// needs a row as well as an entry in the id array and a higher count.
constexpr DialogItem kDialog16Items[] = {
    {kDialogItself, 0, nullptr, kControlNone, Pg_PaperLayoutRules, nullptr, kNoStringId,
     kNoStringId, nullptr},
    {1476, 1, kLayoutGrid, kControlCombo, nullptr, &kValueCombo, kNoStringId, kNoStringId, nullptr},
    {1477, 1, kCropMarks, kControlCheck, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
    {1513, 1, kPageLayout, kControlRadio, nullptr, &kPageLayoutButtons, kNoStringId, kNoStringId,
     nullptr},
    {1514, 1, kPageLayout, kControlRadio, nullptr, &kPageLayoutButtons, kNoStringId, kNoStringId,
     nullptr},
    {1515, 1, kPageLayout, kControlRadio, nullptr, &kPageLayoutButtons, kNoStringId, kNoStringId,
     nullptr},
    {1496, 1, kBookletDirection, kControlRadio, nullptr, &kDirectionButtons, kNoStringId,
     kNoStringId, nullptr},
    {1497, 1, kBookletDirection, kControlRadio, nullptr, &kDirectionButtons, kNoStringId,
     kNoStringId, nullptr},
    {1507, 1, kSignatureMode, kControlRadio, nullptr, &kSignatureButtons, kNoStringId, kNoStringId,
     nullptr},
    {1517, 1, kSignatureMode, kControlRadio, nullptr, &kSignatureButtons, kNoStringId, kNoStringId,
     nullptr},
    {1518, 1, kSignatureMode, kControlRadio, nullptr, &kSignatureButtons, kNoStringId, kNoStringId,
     nullptr},
    {1520, 2, kSignatureAndDirection, kControlConstraintState, nullptr, nullptr, kNoStringId,
     kNoStringId, nullptr},
    {2980, 1, kBooklet, kControlConstraintState, nullptr, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {2989, 1, kBookletSelect, kControlConstraintState, nullptr, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1519, 1, kLayoutGrid, kControlConstraintState, nullptr, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1521, 1, kBooklet, kControlCheck, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
    {1777, 2, kBookletNote, kControlNone, Pg_PaperMemoryNote, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1765, 2, kBookletNote, kControlConstraintState, Pg_PaperNoteBinding, nullptr, kNoStringId,
     kNoStringId, nullptr},
    {1501, 1, kSheets, kControlEdit, nullptr, &kSheetsEdit, kNoStringId, kNoStringId, nullptr},
    {1502, 1, kSheets, kControlSpin, nullptr, &kSpin, kNoStringId, kNoStringId, nullptr},
    {1503, 1, kSheets, kControlLabel, nullptr, &kValueLabel, kNoStringId, kNoStringId, nullptr},
    {1505, 1, kCreepOn, kControlCheck, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
    {1533, 1, kCreep, kControlNone, Ctl_UnitLabelHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1511, 1, kCreep, kControlNone, Ctl_RangeLabelHandler, nullptr, kNoStringId, 9132, nullptr},
    {1509, 1, kCreep, kControlEdit, nullptr, &kLengthEdit, kNoStringId, kNoStringId, nullptr},
    {1510, 1, kCreep, kControlSpin, nullptr, &kSpin, kNoStringId, kNoStringId, nullptr},
    {1506, 1, kOption1292, kControlCheck, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
    {1534, 0, nullptr, kControlPicture, Pic_PrinterPictureHandler, &kPrinterPictureData,
     kNoStringId, kNoStringId, nullptr},
    {1531, 0, nullptr, kControlNone, Pic_PictureItemHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1508, 0, nullptr, kControlNone, Pic_PictureItemHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1751, 1, kLayoutUnits, kControlConstraintState, nullptr, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1752, 0, nullptr, kControlRadio, Ctl_UnitRadioPair, &kLayoutUnitButtons, kNoStringId, 9205,
     nullptr},
    {1753, 0, nullptr, kControlRadio, Ctl_UnitRadioPair, &kLayoutUnitButtons, kNoStringId, 9206,
     nullptr},
    {2982, 1, kRotate, kControlCombo, nullptr, &kValueCombo, kNoStringId, kNoStringId, nullptr},
    {2984, 1, kNupOrientation, kControlCombo, nullptr, &kValueCombo, kNoStringId, kNoStringId,
     nullptr},
    {2986, 1, kOption1330, kControlCombo, nullptr, &kValueCombo, kNoStringId, kNoStringId, nullptr},
    {2987, 1, kBookletSelect, kControlCombo, nullptr, &kValueCombo, kNoStringId, kNoStringId,
     nullptr},
    {3838, 0, nullptr, kControlLabel, Ctl_OutputSummaryHandler, &kPaperSummaryKind, kNoStringId,
     kNoStringId, &kSummaryOption},
};

// Dialog 29: start corner and image shift.
constexpr SettingBinding kStartCorner[] = {{setting::kNupStartCorner, kChecks}};
constexpr SettingBinding kShiftMode[] = {{setting::kImageShiftMode, kChecks}};
constexpr SettingBinding kShiftX[] = {{setting::kImageShiftX, kChecks}};
constexpr SettingBinding kShiftY[] = {{setting::kImageShiftY, kChecks}};
// Note the order: 2787 comes before 2786. The position in the array, not the control id, places a
// button in its group, so sorting the ids would exchange the two choices.
constexpr int kShiftModeIds[] = {2787, 2786};
constexpr RadioGroupData kShiftModeButtons{2, kShiftModeIds};
constexpr int kEdgeUnitIds[] = {2782, 2785};
constexpr RadioGroupData kEdgeUnitButtons{2, kEdgeUnitIds};
// The length field of the margins with a sign added, because the image can be shifted in either
// direction along each axis.
constexpr EditControlData kShiftEditData{kEditNumeric | kEditUnits | kEditSigned,
                                         6,
                                         nullptr,
                                         nullptr,
                                         kValidateOnLeave | kValidateOnKillFocus | kValidateOnOk,
                                         nullptr};
constexpr EditItemData kShiftEdit{&kShiftEditData};

// Both icon items are bound to the start corner and share Pg_PaperEdgeIcon; the control id alone
// tells them apart when the icon is chosen. The combo 1648 and the label 1653 use the same
// binding, so all four follow one setting.
constexpr DialogItem kDialog29Items[] = {
    {kDialogItself, 0, nullptr, kControlNone, Pg_PaperEdgeRules, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {1648, 1, kStartCorner, kControlCombo, nullptr, &kValueCombo, 1651, kNoStringId, nullptr},
    {kCornerIcon, 1, kStartCorner, kControlNone, Pg_PaperEdgeIcon, nullptr, kNoStringId,
     kNoStringId, nullptr},
    {kDirectionIcon, 1, kStartCorner, kControlNone, Pg_PaperEdgeIcon, nullptr, kNoStringId,
     kNoStringId, nullptr},
    {1653, 1, kStartCorner, kControlLabel, nullptr, &kValueLabel, kNoStringId, kNoStringId,
     nullptr},
    {2787, 1, kShiftMode, kControlRadio, nullptr, &kShiftModeButtons, kNoStringId, kNoStringId,
     nullptr},
    {2786, 1, kShiftMode, kControlRadio, nullptr, &kShiftModeButtons, kNoStringId, kNoStringId,
     nullptr},
    {2782, 0, nullptr, kControlRadio, Ctl_UnitRadioPair, &kEdgeUnitButtons, kNoStringId, 9205,
     nullptr},
    {2785, 0, nullptr, kControlRadio, Ctl_UnitRadioPair, &kEdgeUnitButtons, kNoStringId, 9206,
     nullptr},
    {2773, 1, kShiftX, kControlNone, Ctl_RangeLabelHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {2774, 1, kShiftX, kControlEdit, nullptr, &kShiftEdit, kNoStringId, kNoStringId, nullptr},
    {2775, 1, kShiftX, kControlSpin, nullptr, &kSpin, kNoStringId, kNoStringId, nullptr},
    {2776, 1, kShiftX, kControlNone, Ctl_UnitLabelHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {2777, 1, kShiftY, kControlNone, Ctl_RangeLabelHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {2778, 1, kShiftY, kControlEdit, nullptr, &kShiftEdit, kNoStringId, kNoStringId, nullptr},
    {2779, 1, kShiftY, kControlSpin, nullptr, &kSpin, kNoStringId, kNoStringId, nullptr},
    {2780, 1, kShiftY, kControlNone, Ctl_UnitLabelHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
};

constexpr DialogLayout kDialog16Layout = {
    kDialog16Items, std::size(kDialog16Items), 1730, nullptr, nullptr, 0};
// The only layout here with an extra list; the third field is the help context, as the page's own
// layout shows by its named constant.
constexpr DialogLayout kDialog14Layout = {
    kDialog14Items, std::size(kDialog14Items), 1630, nullptr, kDialog14Extra, 0};
constexpr DialogLayout kDialog29Layout = {
    kDialog29Items, std::size(kDialog29Items), 8040, nullptr, nullptr, 0};
// The nested sheet's last page: control 3434 receives every message sent to all items.
constexpr DialogItem kDialog39Items[] = {
    {3434, 0, nullptr, 0, Sht_NullHandler, nullptr, kNoStringId, kNoStringId, nullptr},
};
constexpr DialogLayout kDialog39Layout = {kDialog39Items, 1, 95050, nullptr, nullptr, 0};
constexpr DialogLayout kPaperPageLayout = {
    kPaperPageItems, std::size(kPaperPageItems), kTabPageHelpContext, kPaperPageHelp, nullptr, 0};

// Every dialog that can be opened from this page, directly or through the nested sheet, has its
// entry here. Dialog 28 belongs to the margin dialog, so its entry comes from there. A page added
// to kNestedPages needs one as well.
constexpr const DialogEntry* kPaperSubDialogs[] = {
    &kDialog16Entry, &kDialog14Entry, &kDialog29Entry, &kDialog28Entry, &kDialog39Entry};
const DialogDescriptor kPaperPageDescriptor = {566,
                                               Pg_PaperPageProc,
                                               2,
                                               kNoStringId,
                                               0,
                                               kPaperSubDialogs,
                                               static_cast<WORD>(std::size(kPaperSubDialogs))};

}  // namespace

// These tables are referred to from above by address only, so they can stand last. The number in
// each entry is the same index that the dialog's procedure passes on.
const DialogEntry kDialog16Entry = {16, &kDialog16Layout, nullptr};
const SubDialogDescriptor kDialog16Descriptor = {529, Pg_PaperLayoutProc, 16, kNoStringId, 0};
const DialogEntry kDialog14Entry = {14, &kDialog14Layout, nullptr};
const SubDialogDescriptor kDialog14Descriptor = {2590, Pg_PaperSizeProc, 14, kNoStringId, 0};
const DialogEntry kDialog29Entry = {29, &kDialog29Layout, nullptr};
const SubDialogDescriptor kDialog29Descriptor = {2770, Pg_PaperEdgeProc, 29, kNoStringId, 0};
const DialogEntry kDialog39Entry = {39, &kDialog39Layout, nullptr};
const SubDialogDescriptor kDialog39Descriptor = {3430, Sht_SubDialog39Proc, 39, kNoStringId, 0};
// Ties index 2, which Pg_PaperPageProc passes on, to the page's items and its descriptor. Only
// this entry names a descriptor; the entries of the sub-dialogs above leave it null.
const DialogEntry kPaperPageEntry = {2, &kPaperPageLayout, &kPaperPageDescriptor};
