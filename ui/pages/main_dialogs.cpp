// Dialogs 10, 20 and 21 of the Main page: the second source, the paper feed and the banner
// media, edited with the default behaviours and a few handlers of their own.
#include <cstddef>

#include "core/settings/option_list.h"
#include "core/settings/settings_access.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/picture_port.h"
#include "ui/controls/shared_items.h"
#include "ui/controls/value_record.h"
#include "ui/pages/main_page.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/pictures/picture_control.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Drives three modal dialogs from constant tables: each item ties a control to a setting, a
// control type and optionally a handler, and the shared page procedure is started with the
// dialog's number. The handlers here do their own work around Chain, which hands the message to
// the control's default behaviour. Work that depends on current settings runs when the page
// becomes active or a refresh arrives, so it is computed anew from the settings rather than kept
// in this code. The feed-direction label and the media note each leave their decision to a
// function that takes plain values and needs no window.
UINT CodeOf(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam) return reinterpret_cast<const NMHDR*>(lParam)->code;
    if (message == WM_COMMAND) return HIWORD(wParam);
    return 0;
}
// CodeOf also returns the high word of a WM_COMMAND, so the WM_NOTIFY test must come first to keep
// a control's notification from passing for PSN_SETACTIVE. A WM_NOTIFY without a header yields
// code 0 and does not match.
bool IsShowTime(UINT message, WPARAM wParam, LPARAM lParam) {
    return message == kRefreshMessage ||
           (message == WM_NOTIFY &&
            CodeOf(message, wParam, lParam) == static_cast<UINT>(PSN_SETACTIVE));
}
// Returns 0 when the context has no default behaviour. The caller chooses typeData, which lets a
// handler replace the item's table data for a single message.
INT_PTR Chain(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
              const DialogItem* item, const void* typeData) {
    ItemHandler behaviour = Sht_GetDefaultHandler(context);
    return behaviour ? behaviour(context, message, wParam, lParam, item, typeData) : 0;
}
// A result other than exactly 1 counts as unreadable, so callers must not use the value then.
bool Read(const MessageContext* context, WORD ddmid, LONG* value) {
    return Sht_GetSetting(context, ddmid, value) == 1;
}

}  // namespace

INT_PTR CALLBACK Pg_Dialog10Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 10, kKindModalDialog);
}
INT_PTR CALLBACK Pg_Dialog20Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 20, kKindModalDialog);
}
INT_PTR CALLBACK Pg_Dialog21Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 21, kKindModalDialog);
}

// Picks one of two texts from the paper group, the turn of the page and the feed. Orientation and
// feed combine into u: orientation 1 gives 0 or 1 and orientation 2 gives 2 or 3, the lower number
// for feed 1. The h flag only swaps the pair 441/442 for 748/749.
int Pg_FeedDirectionTextId(LONG paper, LONG orientation, LONG feed328, LONG t, int h) {
    int u = orientation == 1 ? 1 : orientation == 2 ? 3 : -3;
    // The -3 stands for an orientation other than 1 or 2 and has to be caught before the
    // decrement. A feed other than 1 or 2 has no text either.
    if (u < 0 || (feed328 != 1 && feed328 != 2)) return kNoStringId;
    if (feed328 == 1) --u;
    const bool plain = t == 0 || t == 3;
    const int crossed = h ? 748 : 441;
    switch (paper) {
        case 1:
        case 9:
        case 13:
        case 258:
        case 283:
            // Each paper group has one special u, here 1, and a t that is not plain reverses the
            // answer. Paper 9, orientation 1, feed 2, t 0 and h 0 give u = 1 and plain, hence 442;
            // with t = 1 the same call gives 441.
            return (plain && u != 1) || (!plain && u == 1) ? crossed : (h ? 749 : 442);
        case 3:
        case 8:
        case 12:
        case 257:
        case 282:
            // The same rule with u = 2 as the special case: paper 8, orientation 2, feed 1, t 0
            // and h 0 give 3 - 1 = 2 and so 442, while feed 2 keeps u at 3 and gives 441.
            return (plain && u != 2) || (!plain && u == 2) ? crossed : (h ? 749 : 442);
        default:
            return kNoStringId;
    }
}

int Pg_MediaNoteShown(LONG banner332, LONG tray333, LONG duplex, LONG mediaFlag) {
    return banner332 == 1 && tray333 == 4 && duplex != 1 && mediaFlag != 1 ? 1 : 0;
}

// Disables the papers of the list that the model does not report for the feed, then lets the
// default behaviour handle the same message, so the states are set before it runs.
INT_PTR Pg_FeedPaperCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData) {
    // The drop-down notification ends here and does not reach the default behaviour.
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_DROPDOWN) return 0;
    if (IsShowTime(message, wParam, lParam)) {
        HWND dialog = Sht_GetContextWindow(context);
        ModelHandle* model = Sht_GetContextModel(context);
        const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
        WORD count = 0;
        WORD* codes = nullptr;
        // When the papers cannot be read or none are reported, nothing is disabled; otherwise an
        // empty answer would grey out the whole list.
        if (list && Pg_ReadFeedPapers(model, &codes, &count) && count) {
            const WORD* papers = codes;
            for (LONG n = 0; n < list->count; ++n) {
                bool found = false;
                for (WORD k = 0; k < count && !found; ++k)
                    found = papers[k] == static_cast<WORD>(list->items[n].value);
                // The state is set by the line's position n in the option list, not by its paper
                // code.
                if (!found) Sht_SetValueState(dialog, 8, n, kStateDisabled);
            }
        }
        // Stands outside the condition so that a buffer handed back with a count of zero is
        // released too.
        if (codes) GlobalFree(codes);
    }
    return Chain(context, message, wParam, lParam, item, typeData);
}

// Computes the text anew at each activation or refresh from settings 8, 7, 328 and 437, which the
// combos of dialog 20 edit. Other messages go on with the table's own data.
INT_PTR Pg_FeedDirectionLabel(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    if (!IsShowTime(message, wParam, lParam))
        return Chain(context, message, wParam, lParam, item, typeData);
    LONG paper = 0;
    LONG orientation = 0;
    LONG feed = 0;
    LONG t = 0;
    // Stays in place when one of the four settings cannot be read, so the label gets no text
    // instead of one based on zeros.
    int id = kNoStringId;
    if (Read(context, 8, &paper) && Read(context, 7, &orientation) && Read(context, 328, &feed) &&
        Read(context, 437, &t)) {
        const int h =
            Sht_TestCapability(Sht_GetWindowState(Sht_GetContextWindow(context)), 0xFFFF0000u + 5);
        id = Pg_FeedDirectionTextId(paper, orientation, feed, t, h);
    }
    // Lives on the stack and replaces typeData for this call alone, so the behaviour must be done
    // with it on return.
    const LabelData label = {kLabelFixedText, id};
    return Chain(context, message, wParam, lParam, item, &label);
}

// Creates the picture over the place of the dialog's control, once, at WM_INITDIALOG. A missing
// control means no picture, and the message is still passed on.
INT_PTR Pg_FeedPicture(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                       const DialogItem* item, const void* typeData) {
    if (message == WM_INITDIALOG) {
        HWND dialog = Sht_GetContextWindow(context);
        RECT place{};
        HWND control = GetDlgItem(dialog, item->controlId);
        if (control && GetWindowRect(control, &place)) {
            // GetWindowRect answers in screen coordinates, while a child is placed in its parent's
            // client area. Both corners are mapped in one call, and the size is taken from the
            // mapped rectangle.
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
            const DWORD style = Ddd_HasFaxFunction(Sht_GetContextModel(context)) ? 0 : 512;
            Pic_CreateStaticChild(dialog, 3620, item->controlId, {place.left, place.top},
                                  {place.right - place.left, place.bottom - place.top}, style);
        }
    }
    return Chain(context, message, wParam, lParam, item, typeData);
}

// The default behaviour runs first so that the visibility set below has the last word. Its result
// is returned on every path.
INT_PTR Pg_MediaNote(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                     const DialogItem* item, const void* typeData) {
    const INT_PTR result = Chain(context, message, wParam, lParam, item, typeData);
    if (!IsShowTime(message, wParam, lParam)) return result;
    HWND dialog = Sht_GetContextWindow(context);
    // Without this capability, or when a setting below cannot be read, both controls keep the
    // visibility they had.
    if (Sht_TestCapability(Sht_GetWindowState(dialog), 0xFFFF0000u + 37) != 1) return result;
    LONG banner = 0;
    LONG tray = 0;
    LONG media = 0;
    LONG duplex = 0;
    if (!Read(context, 332, &banner) || !Read(context, 333, &tray) || !Read(context, 388, &media) ||
        !Read(context, 16, &duplex))
        return result;
    ModelHandle* model = Sht_GetContextModel(context);
    // Starts at 0, so a lookup that writes nothing counts as a medium without the flag and does
    // not hide the note.
    BYTE flag = 0;
    Pg_GetMediaFlagOf(model, media, &flag);
    const int show = Pg_MediaNoteShown(banner, tray, duplex, flag) ? SW_SHOW : SW_HIDE;
    ShowWindow(GetDlgItem(dialog, item->controlId), show);
    // Control 1573 has no item of its own in the table, so it is switched here together with the
    // note.
    ShowWindow(GetDlgItem(dialog, 1573), show);
    return result;
}

namespace {

constexpr BYTE kLabelFollows[] = {kOptionLabelFollowsControl};
// The items keep pointers to these bindings, hence a named array with static lifetime for each
// setting. An item's second field is 1 where it has such an array and 0 where it has none.
constexpr SettingBinding B(WORD ddmid) {
    return {ddmid, 3};
}
constexpr SettingBinding k7[] = {B(7)};
constexpr SettingBinding k8[] = {B(8)};
constexpr SettingBinding k327[] = {B(327)};
constexpr SettingBinding k328[] = {B(328)};
constexpr SettingBinding k332[] = {B(332)};
constexpr SettingBinding k333[] = {B(333)};
constexpr SettingBinding k342[] = {B(342)};
constexpr SettingBinding k343[] = {B(343)};
constexpr SettingBinding k388[] = {B(388)};
constexpr SettingBinding k389[] = {B(389)};
constexpr SettingBinding k437[] = {B(437)};
constexpr SettingBinding k441[] = {B(441)};
constexpr SettingBinding k445[] = {B(445)};
constexpr SettingBinding k1313[] = {B(1313)};
constexpr SettingBinding k1329[] = {B(1329)};

// Shared by the combos of all three dialogs, so a change here reaches each of them.
constexpr ListControlData kCombo{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
constexpr LabelData kValueName = {kLabelValueName, 0};
// The resting data of label 1524, which Pg_FeedDirectionLabel replaces when the page is shown or
// refreshed.
constexpr LabelData kNoText = {kLabelFixedText, kNoStringId};
// Names the check box bound to the same setting, 1313, as the note that uses this list;
// kFollows332 pairs combo 1558 with setting 332 in the same way.
constexpr int kFollows1313[] = {1211};
constexpr ValueNoteData kNote1313 = {kFollows1313};
constexpr int kFollows332[] = {1558};
constexpr ValueNoteData kNote332 = {kFollows332};
constexpr int k445Buttons[] = {1780, 1782, 1781};
// The 3 is the length of k445Buttons and has to change with it. The three radio items share this
// group and the one setting 445.
constexpr RadioGroupData k445Group = {3, k445Buttons};
constexpr PictureData kPrinterPicture = {Pic_ModelPictureProvider, 0, nullptr, 0, 1,
                                         kPictureBackgroundSaved,  1};

constexpr WORD kComboType = kControlCombo;

// A combo's seventh field names a companion control, as 1214 for combo 1213, while the check box
// repeats its own number. Setting 388 is edited here and again in dialog 21, through a different
// control.
constexpr DialogItem kDialog10Items[] = {
    {1211, 1, k1313, kControlCheck, nullptr, nullptr, 1211, 9084, nullptr},
    {1213, 1, k441, kComboType, nullptr, &kCombo, 1214, 9085, nullptr},
    {1210, 1, k389, kComboType, nullptr, &kCombo, 1209, 9086, nullptr},
    {1212, 0, nullptr, kControlPicture, nullptr, &kPrinterPicture, kNoStringId, kNoStringId,
     nullptr},
    {2711, 1, k388, kComboType, nullptr, &kCombo, 2710, 9087, nullptr},
    {1619, 1, k1313, kControlValueNote, nullptr, &kNote1313, kNoStringId, kNoStringId, nullptr},
    {3838, 0, nullptr, 0, Ctl_OutputSummaryHandler, nullptr, kNoStringId, kNoStringId,
     kLabelFollows},
};
// Pairs of control and help topic, closed by a pair of zeros that must stay last. A combo and its
// companion share a topic, as 1213 and 1214 do, and a control without an item, such as 1617, can
// still have one.
constexpr HelpMapEntry kDialog10Help[] = {
    {1211, 1500},  {1213, 15010}, {1214, 15010}, {1210, 1510},  {1209, 1510}, {1212, 1560},
    {2711, 96010}, {2710, 96010}, {3838, 10130}, {1617, 15030}, {0, 0}};

// Items 1529, 1524 and 1527 bring handlers of their own. Item 1527 has type 0 and no data, its
// picture being made by the handler.
constexpr DialogItem kDialog20Items[] = {
    {1531, 1, k343, kControlCheck, nullptr, nullptr, 1531, 9075, nullptr},
    {1529, 1, k8, kComboType, Pg_FeedPaperCombo, &kCombo, 1528, 9076, nullptr},
    {1007, 1, k7, kComboType, nullptr, &kCombo, 1175, 9077, nullptr},
    {1530, 1, k327, kControlLabel, nullptr, &kValueName, 1176, kNoStringId, nullptr},
    {1009, 1, k328, kComboType, nullptr, &kCombo, 1177, 9078, nullptr},
    {1524, 0, nullptr, kControlLabel, Pg_FeedDirectionLabel, &kNoText, kNoStringId, kNoStringId,
     nullptr},
    {1527, 0, nullptr, 0, Pg_FeedPicture, nullptr, kNoStringId, kNoStringId, nullptr},
    {1779, 1, k437, kComboType, nullptr, &kCombo, 1778, 9079, nullptr},
    {1532, 1, k342, kComboType, nullptr, &kCombo, 1178, 9080, nullptr},
    {1780, 1, k445, kControlRadio, nullptr, &k445Group, kNoStringId, kNoStringId, nullptr},
    {1782, 1, k445, kControlRadio, nullptr, &k445Group, kNoStringId, kNoStringId, nullptr},
    {1781, 1, k445, kControlRadio, nullptr, &k445Group, kNoStringId, kNoStringId, nullptr},
    {1533, 1, k1329, kControlCheck, nullptr, nullptr, 1533, 9081, nullptr},
};
constexpr HelpMapEntry kDialog20Help[] = {
    {1531, 1915},  {1529, 1940}, {1528, 1940}, {1007, 1950},  {1175, 1950},  {1530, 1970},
    {1176, 1970},  {1009, 1980}, {1177, 1980}, {1524, 1920},  {1527, 1900},  {1779, 19010},
    {1778, 19010}, {1532, 1905}, {1178, 1905}, {1780, 19020}, {1782, 19050}, {1781, 19030},
    {1533, 19040}, {1526, 1920}, {1525, 1920}, {1522, 1930},  {1523, 1960},  {0, 0}};
// These two controls have help topics above but no items; kNoStringId closes the list.
constexpr int kDialog20Extra[] = {1522, 1523, kNoStringId};

// Note 1572 is bound to 332 alone, yet its handler also reads 333, 388 and 16, the last of which
// no item of this dialog edits.
constexpr DialogItem kDialog21Items[] = {
    {1558, 1, k332, kComboType, nullptr, &kCombo, 1557, 9006, nullptr},
    {1560, 1, k333, kComboType, nullptr, &kCombo, 1559, 9007, nullptr},
    {1562, 1, k388, kComboType, nullptr, &kCombo, 1561, 9082, nullptr},
    {1556, 0, nullptr, kControlPicture, nullptr, &kPrinterPicture, kNoStringId, kNoStringId,
     nullptr},
    {1572, 1, k332, kControlValueNote, Pg_MediaNote, &kNote332, kNoStringId, kNoStringId, nullptr},
    {3838, 0, nullptr, 0, Ctl_OutputSummaryHandler, nullptr, kNoStringId, kNoStringId,
     kLabelFollows},
};
constexpr HelpMapEntry kDialog21Help[] = {
    {1558, 91000}, {1557, 91000}, {1560, 91010}, {1559, 91010}, {1562, 91020},
    {1561, 91020}, {1556, 1000},  {3838, 10130}, {1571, 91040}, {0, 0}};

// The item count is taken from the array, so adding an item needs no second edit.
constexpr DialogLayout kDialog10Layout = {
    kDialog10Items, Sht_ItemCount(kDialog10Items), 1550, kDialog10Help, nullptr, 0};
constexpr DialogLayout kDialog20Layout = {
    kDialog20Items, Sht_ItemCount(kDialog20Items), 1990, kDialog20Help, kDialog20Extra, 0};
constexpr DialogLayout kDialog21Layout = {
    kDialog21Items, Sht_ItemCount(kDialog21Items), 91030, kDialog21Help, nullptr, 0};

}  // namespace

// The dialog number must agree in the entry, the descriptor and the call inside the dialog's
// procedure. A const at namespace scope has internal linkage unless an extern declaration comes
// first, so other sources reach these objects only if an included header declares them.
const DialogEntry kDialog10Entry = {10, &kDialog10Layout, nullptr};
const SubDialogDescriptor kDialog10Descriptor = {509, Pg_Dialog10Proc, 10, kNoStringId, 0};
const DialogEntry kDialog20Entry = {20, &kDialog20Layout, nullptr};
const SubDialogDescriptor kDialog20Descriptor = {532, Pg_Dialog20Proc, 20, kNoStringId, 0};
const DialogEntry kDialog21Entry = {21, &kDialog21Layout, nullptr};
const SubDialogDescriptor kDialog21Descriptor = {534, Pg_Dialog21Proc, 21, kNoStringId, 0};
