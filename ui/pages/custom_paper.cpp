// The custom paper sizes dialog (index 24, a sub-dialog of the Account page and its variant).
// Sizes are kept in tenths of a millimetre everywhere but on screen; forms are in thousandths.
#include "ui/pages/custom_paper.h"

#include <iterator>
#include <memory>

#include "core/model/model_file.h"
#include "core/model/model_format.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "core/storage/printer_record.h"
#include "setting_ids.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/shared_items.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/settings_warnings.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "win/commctrl.h"
#include "win/winspool.h"

namespace {

// A working list of 20 slots hangs on the sheet's state while the dialog is open, and the item
// handlers find it there and edit only that copy. Initialisation builds the list from the model's
// papers, the printer's forms and the stored names. Fields are checked when they lose the focus,
// and the list's guard flag keeps a refusal from being reported twice. OK writes the printer
// record and the forms, then the sheet's own settings; Close and cancel drop the list unsaved.
// Each way out frees the list, after which the handlers ignore further messages.
constexpr LONG kFormUnitsPerTenthMm = 100;
// The paper with this key is passed over when the list is built, even if its size is variable.
constexpr WORD kUserSizeCode = 256;
constexpr int kFormNameChars = 31;
// The stored name field takes 30 bytes, that is 15 wide characters, whatever the length of the
// name in it.
constexpr int kNameRecordBytes = 30;

// The help map below repeats control ids as plain numbers, so an id changed here must be changed
// there too.
constexpr int kListControl = 1286;
constexpr int kWidthEdit = 1010;
constexpr int kLengthEdit = 1011;
constexpr int kWidthSpin = 1029;
constexpr int kLengthSpin = 1030;
constexpr int kMillimetreRadio = 1565;
constexpr int kInchRadio = 1566;
constexpr int kNameCheck = 1014;
constexpr int kNameLabel = 1274;
constexpr int kNameEdit = 1204;
constexpr int kWidthRange = 1275;
constexpr int kLengthRange = 1276;
constexpr int kWidthUnit = 1278;
constexpr int kLengthUnit = 1279;
constexpr int kRestoreButton = 1304;
constexpr int kCloseButton = 1305;
constexpr int kOkButton = 1306;
constexpr int kViewOnlyNote = 1320;

constexpr int kCaptionString = 265;
constexpr int kWidthAboveLengthString = 379;
constexpr int kLengthBelowWidthString = 377;
constexpr int kRangeString = 700;
constexpr int kMarginString = 728;
constexpr int kWidthNameString = 372;
constexpr int kLengthNameString = 373;
constexpr int kWidthMnemonicString = 9214;
constexpr int kLengthMnemonicString = 9213;
constexpr int kLabelSuffixString = 466;
constexpr int kMillimetreSizeString = 9254;
constexpr int kInchSizeString = 9255;
constexpr int kMillimetreUnitString = 460;
constexpr int kInchUnitString = 461;
constexpr int kSaveFailedString = 267;

// Accepts only the ten ASCII digits, which lets the parser subtract u'0' without further tests.
bool IsDigit(WCHAR c) {
    return c >= u'0' && c <= u'9';
}

// Settings of the slots have consecutive ids: slot 3 uses the first id plus 3.
WORD SettingOf(WORD first, int slot) {
    return static_cast<WORD>(first + slot);
}

// Null before the list is built and after it is freed; the handlers take that as a sign to leave
// the message alone.
CustomPaperList* ListOf(HWND dialog) {
    SheetState* state = Sht_GetWindowState(dialog);
    return state ? static_cast<CustomPaperList*>(state->customPaperData) : nullptr;
}

// Rows are added in slot order, so a row number is a slot number. No selection (LB_ERR) counts as
// slot 0, which keeps the result a valid index.
int SelectedSlot(HWND dialog) {
    const LRESULT row = SendDlgItemMessageW(dialog, kListControl, LB_GETCURSEL, 0, 0);
    return row >= 0 && row < kCustomPaperSlots ? static_cast<int>(row) : 0;
}

HMODULE Resources() {
    return Sys_GetResourceModule();
}

// A failed load yields an empty string, so callers can format or show the buffer without a test.
void LoadText(int id, WCHAR* out, int capacity) {
    if (LoadStringW(Resources(), static_cast<UINT>(id), out, capacity) <= 0) out[0] = 0;
}

void Warn(HWND dialog, int textId) {
    WCHAR text[512] = {}, caption[128] = {};
    LoadText(textId, text, 512);
    LoadText(kCaptionString, caption, 128);
    MessageBoxW(dialog, text, caption, MB_OK | MB_ICONWARNING);
}

// Whole tenths of an inch when the sheet's unit record asks for one decimal.
int WholeTenths(HWND dialog) {
    int mode[2] = {};
    SheetState* state = Sht_GetWindowState(dialog);
    // A missing state or a failed query gives 0, which means two decimals.
    return state && Sht_GetUnitMode(state, mode) && mode[1] ? 1 : 0;
}

// Converts for display and range tests; millimetre values pass through in tenths. Inches come out
// in hundredths, rounded to the nearest ten on request: 1169 becomes 1174 / 10 * 10 = 1170.
LONG ToUnit(LONG tenthMm, int unitMode, int wholeTenths) {
    if (unitMode != kCustomPaperInches) return tenthMm;
    LONG inch = Sys_TenthMmToHundredthInch(tenthMm);
    if (wholeTenths) inch = (inch + 5) / 10 * 10;
    return inch;
}

// Returns a reference so callers can also assign through it. Dimension 0 is the width and 1 the
// length, the same numbering that indexes the range arrays as 2 * dimension.
WORD& Dimension(CustomPaperSlot& slot, int dimension) {
    return dimension ? slot.length : slot.width;
}

int NameFits(const WCHAR* text) {
    // Counts bytes in the system code page, so a double-byte character takes two of the allowed
    // places; the terminator is subtracted. Empty text gives 0 and a failed conversion -1, and
    // both are refused.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr) - 1;
    return bytes >= 1 && bytes <= kCustomPaperNameChars;
}

// --- what the dialog shows ---------------------------------------------------------------

void ShowValue(HWND dialog, const CustomPaperList* list, int slot, int dimension) {
    const CustomPaperSlot& s = list->slots[slot];
    LONG value = dimension ? s.length : s.width;
    // Limits rounded to whole tenths can pass the exact value: a minimum of 356 hundredths is
    // shown as 360, so a slot at that minimum is shown as 360 too. Millimetres are not rounded and
    // need no clamp.
    if (list->unitMode == kCustomPaperInches) {
        LONG minW = 0, maxW = 0, minL = 0, maxL = 0;
        Cpd_GetRanges(list, WholeTenths(dialog), &minW, &maxW, &minL, &maxL);
        value = Sys_TenthMmToHundredthInch(value);
        const LONG low = dimension ? minL : minW, high = dimension ? maxL : maxW;
        if (value < low) value = low;
        if (value > high) value = high;
    }
    WCHAR text[24] = {};
    Cpd_FormatValue(value, text, list->unitMode);
    SetDlgItemTextW(dialog, dimension ? kLengthEdit : kWidthEdit, text);
}

// Builds the size column of one list row. The resource format receives width and length as two
// ready strings, so a translation can change the text around them.
void FormatSizeText(HWND dialog, const CustomPaperSlot& slot, int unitMode, WCHAR* out) {
    WCHAR format[64] = {}, width[16] = {}, length[16] = {};
    if (unitMode == kCustomPaperInches) {
        LoadText(kInchSizeString, format, 64);
        const int tenths = WholeTenths(dialog);
        const LONG values[2] = {Sys_TenthMmToHundredthInch(slot.width),
                                Sys_TenthMmToHundredthInch(slot.length)};
        WCHAR* texts[2] = {width, length};
        for (int n = 0; n < 2; ++n) {
            if (tenths)
                wsprintfW(texts[n], u"%2d.%d", values[n] / 100, (values[n] % 100 + 5) / 10);
            else
                wsprintfW(texts[n], u"%2d.%02d", values[n] / 100, values[n] % 100);
        }
    } else {
        LoadText(kMillimetreSizeString, format, 64);
        // The list shows whole millimetres and drops the tenth: 2105 appears as 210, while the
        // edit field shows 210.5.
        wsprintfW(width, u"%3d", slot.width / 10);
        wsprintfW(length, slot.length >= 1000 ? u"%3d" : u"%2d", slot.length / 10);
    }
    wsprintfW(out, format, width, length);
}

void FillList(HWND dialog, const CustomPaperList* list) {
    HWND box = GetDlgItem(dialog, kListControl);
    // The reset below loses scroll position and selection, so both are saved here and put back at
    // the end.
    const LRESULT top = SendMessageW(box, LB_GETTOPINDEX, 0, 0);
    const LRESULT selected = SendMessageW(box, LB_GETCURSEL, 0, 0);
    // Redrawing is off during the rebuild, since the list is refilled after each accepted change
    // and would flicker.
    SendMessageW(box, WM_SETREDRAW, FALSE, 0);
    SendMessageW(box, LB_RESETCONTENT, 0, 0);
    for (const CustomPaperSlot& slot : list->slots) {
        WCHAR size[96] = {}, row[256] = {};
        FormatSizeText(dialog, slot, list->unitMode, size);
        // The two tabs match the two tab stops set when the dialog opens.
        wsprintfW(row, u"%s\t%s\t%s", slot.formName, size, slot.name);
        SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    }
    SendMessageW(box, LB_SETTOPINDEX, top > 0 ? top : 0, 0);
    // With no earlier selection none is made; on the first fill the caller selects row 0 itself.
    if (selected >= 0) SendMessageW(box, LB_SETCURSEL, selected, 0);
    SendMessageW(box, WM_SETREDRAW, TRUE, 0);
}

void ShowName(HWND dialog, const CustomPaperList* list, int slot) {
    const WCHAR* name = list->slots[slot].name;
    // The check box has no stored state of its own: a slot counts as named exactly when its name
    // is not empty.
    const bool named = name[0] != 0;
    CheckDlgButton(dialog, kNameCheck, named ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextW(dialog, kNameEdit, name);
    // Names are saved with the forms, so the one right to change forms decides here too.
    const BOOL enable = named && list->mayChangeForms ? TRUE : FALSE;
    EnableWindow(GetDlgItem(dialog, kNameLabel), enable);
    EnableWindow(GetDlgItem(dialog, kNameEdit), enable);
}

void ShowSlot(HWND dialog, const CustomPaperList* list, int slot) {
    ShowValue(dialog, list, slot, 0);
    ShowValue(dialog, list, slot, 1);
    ShowName(dialog, list, slot);
}

void ShowRanges(HWND dialog, const CustomPaperList* list) {
    WCHAR unit[16] = {}, minimum[24] = {}, maximum[24] = {}, text[96] = {};
    LoadText(list->unitMode == kCustomPaperInches ? kInchUnitString : kMillimetreUnitString, unit,
             16);
    SetDlgItemTextW(dialog, kWidthUnit, unit);
    SetDlgItemTextW(dialog, kLengthUnit, unit);
    LONG range[4] = {};
    // The order is least width, greatest width, least length, greatest length, so dimension n has
    // its limits at 2 * n and 2 * n + 1.
    Cpd_GetRanges(list, WholeTenths(dialog), &range[0], &range[1], &range[2], &range[3]);
    const int labels[2] = {kWidthRange, kLengthRange};
    const int names[2][2] = {{kWidthNameString, kWidthMnemonicString},
                             {kLengthNameString, kLengthMnemonicString}};
    for (int n = 0; n < 2; ++n) {
        Cpd_FormatValue(range[2 * n], minimum, list->unitMode);
        Cpd_FormatValue(range[2 * n + 1], maximum, list->unitMode);
        // The limits go into the label as trailing text, so they must be formatted in the unit now
        // shown; a unit change therefore runs this function again.
        wsprintfW(text, u" (%s - %s)", minimum, maximum);
        WCHAR label[kLabelChars] = {};
        Utl_LoadLabelText(Resources(), label, names[n][0], names[n][1], kLabelSuffixString, text);
        SetDlgItemTextW(dialog, labels[n], label);
    }
    CheckRadioButton(dialog, kMillimetreRadio, kInchRadio,
                     list->unitMode == kCustomPaperInches ? kInchRadio : kMillimetreRadio);
}

void ShowRangeMessage(HWND dialog, const CustomPaperList* list, int dimension) {
    LONG range[4] = {};
    Cpd_GetRanges(list, WholeTenths(dialog), &range[0], &range[1], &range[2], &range[3]);
    WCHAR field[64] = {}, minimum[24] = {}, maximum[24] = {};
    LoadText(dimension ? kLengthNameString : kWidthNameString, field, 64);
    Cpd_FormatValue(range[2 * dimension], minimum, list->unitMode);
    Cpd_FormatValue(range[2 * dimension + 1], maximum, list->unitMode);
    WCHAR* text = nullptr;
    // The formatter allocates the text and this function frees it. When the pointer stays null, no
    // box is shown.
    Utl_FormatResourceString(nullptr, &text, 0, kRangeString, field, minimum, maximum);
    WCHAR caption[128] = {};
    LoadText(kCaptionString, caption, 128);
    if (text) {
        MessageBoxW(dialog, text, caption, MB_OK | MB_ICONWARNING);
        GlobalFree(text);
    }
}

// Commits the field of a dimension with the sheet's margin test; warns and restores on failure.
int CommitField(MessageContext* context, HWND dialog, CustomPaperList* list, int dimension) {
    const int slot = SelectedSlot(dialog);
    WCHAR text[kCustomPaperValueChars + 1] = {};
    GetDlgItemTextW(dialog, dimension ? kLengthEdit : kWidthEdit, text, kCustomPaperValueChars + 1);
    // Cpd_CommitValue writes into the slot at once, so the old value is kept for the case that the
    // margins refuse the new one.
    const WORD before = Dimension(list->slots[slot], dimension);
    int result = Cpd_CommitValue(list, slot, dimension, text);
    // A slot without a paper code has no paper to test against and skips the margin test. Only an
    // answer of -1 counts as a refusal.
    if (result == kCommitStored && list->slots[slot].paperCode &&
        Sht_CheckMarginsFitPaper(context, nullptr, list->slots[slot].paperCode, dimension,
                                 Dimension(list->slots[slot], dimension), 1) == -1) {
        Dimension(list->slots[slot], dimension) = before;
        result = kCommitMarginsDoNotFit;
    }
    if (result == kCommitStored) {
        // The field is rewritten from the slot, which turns input such as 210 into 210.0 and shows
        // any adjustment made while storing.
        ShowValue(dialog, list, slot, dimension);
        FillList(dialog, list);
        return 1;
    }
    // Set before the message box opens: the box and the focus change below can cause another focus
    // loss, which would otherwise check and report again.
    list->guard = 1;
    switch (result) {
        case kCommitWidthAboveLength:
            Warn(dialog, kWidthAboveLengthString);
            break;
        case kCommitLengthBelowWidth:
            Warn(dialog, kLengthBelowWidthString);
            break;
        case kCommitMarginsDoNotFit:
            Warn(dialog, kMarginString);
            break;
        default:
            ShowRangeMessage(dialog, list, dimension);
            break;
    }
    // The slot still holds its last accepted value, so this replaces the refused text with it.
    ShowValue(dialog, list, slot, dimension);
    SetFocus(GetDlgItem(dialog, dimension ? kLengthEdit : kWidthEdit));
    return 0;
}

int StoreName(HWND dialog, CustomPaperList* list, int slot) {
    WCHAR text[64] = {};
    HWND edit = GetDlgItem(dialog, kNameEdit);
    if (!IsWindowEnabled(edit)) {
        list->slots[slot].name[0] = 0;
        return 1;
    }
    GetWindowTextW(edit, text, 64);
    // Text that does not fit is replaced in the field by the stored name. Empty text passes and
    // removes the name.
    if (text[0] && !NameFits(text)) {
        SetWindowTextW(edit, list->slots[slot].name);
        return 0;
    }
    lstrcpynW(list->slots[slot].name, text, kCustomPaperNameChars + 1);
    return 1;
}

// The name's characters: digits, letters, the printable single bytes and the double-byte
// range; an empty name passes.
constexpr UINT kNameSingles[] = {9235, 9220, 9221, 0};
constexpr UINT kNameDoubles[] = {9222, 0};
constexpr WORD kNameCheckFlags = 0x202;
constexpr int kNameRuleString = 425;
constexpr int kNameString = 374;

// Nonzero when the name field's text may be kept; a refused one is told, undone and focused.
int ValidateName(HWND dialog, CustomPaperList* list, int slot) {
    // The flag means a refusal was just reported. This one call clears it and accepts the text
    // unchecked, so the focus loss caused by the message is not judged a second time.
    if (list->guard) {
        list->guard = 0;
        return 1;
    }
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, kNameEdit, text, 64);
    if (Utl_ValidateText(text, kNameSingles, kNameDoubles, nullptr, nullptr, kNameCheckFlags,
                         kCustomPaperNameChars))
        return 1;
    WCHAR name[64] = {}, caption[128] = {};
    LoadText(kNameString, name, 64);
    LoadText(kCaptionString, caption, 128);
    WCHAR* message = nullptr;
    // The rule text gets the field's name, the least length 0, and the greatest length in single
    // bytes and in double-byte characters, which is half as many.
    Utl_FormatResourceString(
        nullptr, &message, 0, kNameRuleString, name, 0L, static_cast<LONG>(kCustomPaperNameChars),
        static_cast<LONG>(kCustomPaperNameChars), static_cast<LONG>(kCustomPaperNameChars / 2));
    // Raised ahead of the box for the same reason as in CommitField.
    list->guard = 1;
    if (message) {
        MessageBoxW(dialog, message, caption, MB_OK | MB_ICONWARNING);
        GlobalFree(message);
    }
    HWND edit = GetDlgItem(dialog, kNameEdit);
    SetFocus(edit);
    if (SendMessageW(edit, EM_CANUNDO, 0, 0)) SendMessageW(edit, EM_UNDO, 0, 0);
    // The text is read again because the undo may have changed it; the test below must judge what
    // the field holds now.
    GetWindowTextW(edit, text, 64);
    // What the undo could not take back is not kept either.
    if (!Utl_ValidateText(text, kNameSingles, kNameDoubles, nullptr, nullptr, kNameCheckFlags,
                          kCustomPaperNameChars))
        SetWindowTextW(edit, u"");
    // The field was settled first, so slot and list row take over the corrected text rather than
    // the refused one.
    StoreName(dialog, list, slot);
    FillList(dialog, list);
    return 0;
}

// --- item handlers -----------------------------------------------------------------------

// What a handler answers for a message it leaves alone: a nonzero answer would claim it (a
// paint or background erase among them) for the whole dialog.
constexpr INT_PTR kNotMine = 0;

INT_PTR Cpd_ListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                        const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    CustomPaperList* list = ListOf(dialog);
    if (!list) return kNotMine;
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) {
        ShowSlot(dialog, list, SelectedSlot(dialog));
        return 0;
    }
    return kNotMine;
}

// Serves both size fields. Values are judged when the field loses the focus, not at each key,
// because a half-typed number is often out of range.
INT_PTR EditHandler(MessageContext* context, UINT message, WPARAM wParam, int dimension) {
    HWND dialog = Sht_GetContextWindow(context);
    CustomPaperList* list = ListOf(dialog);
    if (!list) return kNotMine;
    if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) {
        // This focus loss follows a refusal that was already reported; the flag is used up and the
        // next loss is checked as usual.
        if (list->guard) {
            list->guard = 0;
            return 0;
        }
        CommitField(context, dialog, list, dimension);
        return 0;
    }
    return kNotMine;
}

INT_PTR Cpd_WidthEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                             const DialogItem*, const void*) {
    return EditHandler(context, message, wParam, 0);
}

INT_PTR Cpd_LengthEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                              const DialogItem*, const void*) {
    return EditHandler(context, message, wParam, 1);
}

// Serves both spin controls. A click steps the number in the edit field and then commits it in the
// same way as typed text, so the margin and width-against-length rules hold here too.
INT_PTR Cpd_SpinHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    CustomPaperList* list = ListOf(dialog);
    if (!list || message != WM_VSCROLL) return kNotMine;
    // The message carries the handle of the control that sent it; one that is not the length spin
    // is taken as the width spin.
    const int dimension = reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, kLengthSpin);
    if (LOWORD(wParam) == SB_ENDSCROLL) {
        FillList(dialog, list);
        return 0;
    }
    if (LOWORD(wParam) != SB_THUMBPOSITION) return kNotMine;
    WORD& last = dimension ? list->lastLengthPosition : list->lastWidthPosition;
    // The position travels as 16 bits and may be negative, hence the signed cast.
    const SHORT position = static_cast<SHORT>(HIWORD(wParam));
    // A rising position lowers the value: from 5 to 6 steps by -1, from 5 to 4 by +1. A repeated
    // positive position also counts as down and position 0 as up, so a control resting at either
    // place still steps the value.
    const int step = position > 0 && position >= static_cast<SHORT>(last) ? -1 : 1;
    last = static_cast<WORD>(position);
    const int slot = SelectedSlot(dialog);
    WCHAR text[kCustomPaperValueChars + 1] = {};
    GetDlgItemTextW(dialog, dimension ? kLengthEdit : kWidthEdit, text, kCustomPaperValueChars + 1);
    LONG value = Cpd_ParseValue(text, list->unitMode);
    // When the field holds no valid number, stepping starts from the slot's stored value.
    if (value < 0) value = ToUnit(Dimension(list->slots[slot], dimension), list->unitMode, 0);
    // One unit: a tenth of a millimetre or a hundredth (a tenth when rounded) of an inch.
    value += step * (list->unitMode == kCustomPaperInches && WholeTenths(dialog) ? 10 : 1);
    LONG range[4] = {};
    Cpd_GetRanges(list, WholeTenths(dialog), &range[0], &range[1], &range[2], &range[3]);
    // Clamping here makes a step at the limit stay there instead of raising the range message.
    if (value < range[2 * dimension]) value = range[2 * dimension];
    if (value > range[2 * dimension + 1]) value = range[2 * dimension + 1];
    WCHAR stepped[24] = {};
    Cpd_FormatValue(value, stepped, list->unitMode);
    SetDlgItemTextW(dialog, dimension ? kLengthEdit : kWidthEdit, stepped);
    CommitField(context, dialog, list, dimension);
    return 0;
}

INT_PTR Cpd_UnitRadioHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                             const DialogItem* item, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    CustomPaperList* list = ListOf(dialog);
    if (!list || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return kNotMine;
    // Only the unit of display changes. The slots stay in tenths of a millimetre, so switching
    // back and forth loses no precision. The mode is set first because the three calls below
    // format by it.
    list->unitMode = item->controlId == kInchRadio ? kCustomPaperInches : kCustomPaperMillimetres;
    ShowRanges(dialog, list);
    ShowSlot(dialog, list, SelectedSlot(dialog));
    FillList(dialog, list);
    return 0;
}

INT_PTR Cpd_NameCheckBoxHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                                const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    CustomPaperList* list = ListOf(dialog);
    if (!list || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return kNotMine;
    const int slot = SelectedSlot(dialog);
    const BOOL ticked = IsDlgButtonChecked(dialog, kNameCheck) == BST_CHECKED;
    // Without the right to change forms the click is undone: the box goes back to what the slot's
    // name says.
    if (!list->mayChangeForms) {
        CheckDlgButton(dialog, kNameCheck, list->slots[slot].name[0] ? BST_CHECKED : BST_UNCHECKED);
        return kNotMine;
    }
    // Unticking erases the name in the slot. Ticking only opens the field, and the slot stays
    // unnamed until something is typed.
    if (!ticked) list->slots[slot].name[0] = 0;
    SetDlgItemTextW(dialog, kNameEdit, list->slots[slot].name);
    EnableWindow(GetDlgItem(dialog, kNameLabel), ticked);
    EnableWindow(GetDlgItem(dialog, kNameEdit), ticked);
    FillList(dialog, list);
    return 0;
}

INT_PTR Cpd_NameEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                            const DialogItem* item, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    CustomPaperList* list = ListOf(dialog);
    // The name label is bound to this handler too, so the control id is tested before the
    // notification.
    if (!list || item->controlId != kNameEdit || message != WM_COMMAND) return kNotMine;
    // Each change goes into the slot and the list row at once; the character rules wait for the
    // focus loss.
    if (HIWORD(wParam) == EN_CHANGE) {
        StoreName(dialog, list, SelectedSlot(dialog));
        FillList(dialog, list);
        return 0;
    }
    if (HIWORD(wParam) == EN_KILLFOCUS) {
        ValidateName(dialog, list, SelectedSlot(dialog));
        return 0;
    }
    return kNotMine;
}

INT_PTR Cpd_RestoreButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                                 const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    CustomPaperList* list = ListOf(dialog);
    if (!list || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return kNotMine;
    // An edit field that still has the focus loses it here and runs its check before the guard is
    // cleared and the slots are overwritten. Done later, its old text could be committed over a
    // restored value.
    SetFocus(GetDlgItem(dialog, kRestoreButton));
    list->guard = 0;
    // The remembered positions must match the spin controls, which are set to 0 at the end;
    // otherwise the next click could step the wrong way.
    list->lastWidthPosition = list->lastLengthPosition = 0;
    SheetState* state = Sht_GetWindowState(dialog);
    // The unit returns to the locale's choice, not to the one the sheet had when the dialog
    // opened.
    list->unitMode = state ? Sht_GetLocaleUnits(state) : 0;
    for (int i = 0; i < kCustomPaperSlots; ++i) {
        CustomPaperSlot& slot = list->slots[i];
        // Sizes belong to the printer's forms, so they stay as they are without the right to
        // change those.
        if (list->mayChangeForms) {
            slot.width = kCustomPaperDefaultWidth;
            slot.length = kCustomPaperDefaultLength;
        }
        // A restored slot is named after its form.
        lstrcpynW(slot.name, slot.formName, kCustomPaperNameChars + 1);
    }
    FillList(dialog, list);
    // The row is selected before its slot is shown: filling the name field sends EN_CHANGE, and
    // that handler works on the selected row.
    SendDlgItemMessageW(dialog, kListControl, LB_SETCURSEL, 0, 0);
    ShowSlot(dialog, list, 0);
    ShowRanges(dialog, list);
    SendDlgItemMessageW(dialog, kWidthSpin, UDM_SETPOS, 0, 0);
    SendDlgItemMessageW(dialog, kLengthSpin, UDM_SETPOS, 0, 0);
    return 0;
}

INT_PTR Cpd_OkButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                            const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    CustomPaperList* list = ListOf(dialog);
    if (!list || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return kNotMine;
    // The field that lost the focus to this button was just refused: the user sees it again
    // before anything is saved.
    if (list->guard) {
        list->guard = 0;
        return kNotMine;
    }
    // The button can be pressed from the keyboard while a field keeps the focus. No focus loss has
    // checked that field then, so it is checked here; on failure the user has been told and the
    // dialog stays open.
    const HWND focus = GetFocus();
    if (focus == GetDlgItem(dialog, kWidthEdit) && !CommitField(context, dialog, list, 0)) return 0;
    if (focus == GetDlgItem(dialog, kLengthEdit) && !CommitField(context, dialog, list, 1))
        return 0;
    if (focus == GetDlgItem(dialog, kNameEdit) && !ValidateName(dialog, list, SelectedSlot(dialog)))
        return 0;
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    // Fetches the pair of buffers that the save brings up to date last, once the printer holds the
    // new values.
    Sht_GetContextSettings(context, &settings, &printerData);
    if (!Cpd_SaveSizes(state, settings, printerData)) {
        // Nothing was kept: the user may try again or close without saving.
        Warn(dialog, kSaveFailedString);
        return 0;
    }
    // The list goes before the dialog ends, so focus messages sent while the window closes find no
    // list and are ignored. It must come after the save, which reads the list.
    Cpd_FreeSizeList(state);
    EndDialog(dialog, kOkButton);
    return 0;
}

INT_PTR Cpd_CloseButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                               const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return kNotMine;
    // Leaves without saving. There is no test for a list, so the button also works when none could
    // be built.
    Cpd_FreeSizeList(Sht_GetWindowState(dialog));
    EndDialog(dialog, kCloseButton);
    return 0;
}

// Carried by the list, the two unit buttons and the close button, the items that only look or
// leave and change nothing stored.
constexpr BYTE kViewOnlyOption[] = {kOptionEnabledViewOnly};

// Ties each control to its handler. The two spins share one, which tells them apart by window
// handle, and the name label and name field share another, which goes by control id.
constexpr DialogItem kDialog24Items[] = {
    {kListControl, 0, nullptr, kControlList, Cpd_ListHandler, nullptr, kNoStringId, kNoStringId,
     kViewOnlyOption},
    {kWidthEdit, 0, nullptr, kControlEdit, Cpd_WidthEditHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {kWidthSpin, 0, nullptr, kControlSpin, Cpd_SpinHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {kLengthEdit, 0, nullptr, kControlEdit, Cpd_LengthEditHandler, nullptr, kNoStringId,
     kNoStringId, nullptr},
    {kLengthSpin, 0, nullptr, kControlSpin, Cpd_SpinHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {kMillimetreRadio, 0, nullptr, kControlRadio, Cpd_UnitRadioHandler, nullptr, kNoStringId,
     kNoStringId, kViewOnlyOption},
    {kInchRadio, 0, nullptr, kControlRadio, Cpd_UnitRadioHandler, nullptr, kNoStringId, kNoStringId,
     kViewOnlyOption},
    {kNameCheck, 0, nullptr, kControlCheck, Cpd_NameCheckBoxHandler, nullptr, kNoStringId,
     kNoStringId, nullptr},
    {kNameLabel, 0, nullptr, kControlLabel, Cpd_NameEditHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {kNameEdit, 0, nullptr, kControlEdit, Cpd_NameEditHandler, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {kRestoreButton, 0, nullptr, kControlPushButton, Cpd_RestoreButtonHandler, nullptr, kNoStringId,
     kNoStringId, nullptr},
    {kOkButton, 0, nullptr, kControlPushButton, Cpd_OkButtonHandler, nullptr, kNoStringId,
     kNoStringId, nullptr},
    {kCloseButton, 0, nullptr, kControlPushButton, Cpd_CloseButtonHandler, nullptr, kNoStringId,
     kNoStringId, kViewOnlyOption},
};
// Pairs of control id and help topic, closed by a pair of zeros. Controls that belong together,
// such as a field with its spin, range and unit, point to one topic.
constexpr HelpMapEntry kDialog24Help[] = {
    {1273, 4200}, {1286, 4200}, {1320, 4205},  {1275, 4210},  {1010, 4210},  {1029, 4210},
    {1278, 4210}, {1276, 4220}, {1011, 4220},  {1030, 4220},  {1279, 4220},  {1014, 4230},
    {1274, 4230}, {1204, 4230}, {1564, 42000}, {1565, 42010}, {1566, 42020}, {1304, 4240},
    {1306, 4250}, {1305, 4260}, {1341, 7777},  {0, 0}};
// The view-only note has no handler and so no item row; it is listed here, followed by the end
// mark.
constexpr int kDialog24Extra[] = {kViewOnlyNote, kNoStringId};
constexpr DialogLayout kDialog24Layout = {
    kDialog24Items, static_cast<DWORD>(std::size(kDialog24Items)),
    4270,           kDialog24Help,
    kDialog24Extra, 0};

void OnInitDialog(HWND dialog) {
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    // Without state or settings no list is built, and the handlers then stay idle for as long as
    // the dialog is open.
    if (!state || !Sht_GetWindowSettings(dialog, &settings, &printerData)) return;
    CustomPaperList* list = Cpd_BuildSizeList(state, settings, printerData);
    if (!list) return;
    // The limits hold for typing only, not for text set by the program, so the checks made when a
    // value is stored are still needed.
    SendDlgItemMessageW(dialog, kWidthEdit, EM_LIMITTEXT, kCustomPaperValueChars, 0);
    SendDlgItemMessageW(dialog, kLengthEdit, EM_LIMITTEXT, kCustomPaperValueChars, 0);
    SendDlgItemMessageW(dialog, kNameEdit, EM_LIMITTEXT, kCustomPaperNameChars, 0);
    // In dialog units, one stop for the size column and one for the name column of a row.
    const int stops[2] = {70, 120};
    SendDlgItemMessageW(dialog, kListControl, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
    ShowRanges(dialog, list);
    FillList(dialog, list);
    // Selected before the slot is shown, for the reason given in the restore handler.
    SendDlgItemMessageW(dialog, kListControl, LB_SETCURSEL, 0, 0);
    ShowSlot(dialog, list, 0);
    // The note says why the sizes cannot be edited; it has nothing to say otherwise.
    ShowWindow(GetDlgItem(dialog, kViewOnlyNote), list->mayChangeForms ? SW_HIDE : SW_SHOW);
    // Only the size controls are switched off here; ShowSlot has already settled the name field
    // through ShowName.
    if (!list->mayChangeForms) {
        for (int id : {kWidthEdit, kWidthSpin, kLengthEdit, kLengthSpin})
            EnableWindow(GetDlgItem(dialog, id), FALSE);
    }
}

}  // namespace

// Turns text into tenths of a millimetre or hundredths of an inch without floating point. In
// inches "8.5" gives 8 * 100 + 50 = 850; in millimetres "210.5" gives 2105 and "210" gives 2100.
// Anything that is not a plain number gives -1, which no valid value can be.
LONG Cpd_ParseValue(const WCHAR* text, int unitMode) {
    if (!text || !text[0]) return -1;
    const int decimals = unitMode == kCustomPaperInches ? 2 : 1;
    LONG whole = 0;
    int n = 0;
    for (; IsDigit(text[n]); ++n) {
        whole = whole * 10 + (text[n] - u'0');
        // Stopping above 65535 keeps the sum from overflowing: the largest result is 65535 * 100 +
        // 99.
        if (whole > 0xFFFF) return -1;
    }
    // At least one digit must stand before the point, so ".5" is refused, while "8." passes as
    // 8.00.
    if (n == 0) return -1;
    LONG fraction = 0;
    int digits = 0;
    if (text[n] == u'.') {
        for (++n; IsDigit(text[n]); ++n, ++digits) {
            // Surplus decimals are refused rather than rounded: "8.505" in inches is not a value.
            if (digits == decimals) return -1;
            fraction = fraction * 10 + (text[n] - u'0');
        }
    }
    // Whatever follows the number, a space included, makes the text invalid.
    if (text[n]) return -1;
    // Missing decimals count as zeros, so the 5 of "8.5" becomes 50 hundredths.
    for (; digits < decimals; ++digits)
        fraction *= 10;
    return whole * (decimals == 2 ? 100 : 10) + fraction;
}

// The reverse of Cpd_ParseValue, always with full decimals: 850 becomes "8.50" in inches and 2105
// becomes "210.5" in millimetres. A negative value is shown as 0. The caller's buffer must be
// large enough, as no size is passed.
int Cpd_FormatValue(LONG value, WCHAR* out, int unitMode) {
    if (!out) return 0;
    if (value < 0) value = 0;
    if (unitMode == kCustomPaperInches)
        wsprintfW(out, u"%d.%02d", value / 100, value % 100);
    else
        wsprintfW(out, u"%d.%d", value / 10, value % 10);
    return 1;
}

// Finds out by trying: the printer is opened with full access and closed again at once. The answer
// is kept in the list, but the save opens the printer again and can still be refused.
int Cpd_MayChangeForms(const SheetState* state) {
    if (!state || !state->printerName) return 0;
    PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE full = nullptr;
    if (!OpenPrinterW(state->printerName, &full, &rights)) return 0;
    ClosePrinter(full);
    return 1;
}

// Returns a list that the state owns; the caller must not delete it. Null means there was no state
// or no model.
CustomPaperList* Cpd_BuildSizeList(SheetState* state, BYTE* settings, BYTE* printerData) {
    if (!state || !state->model) return nullptr;
    // Frees a list left from an earlier call, whose pointer would otherwise be overwritten below.
    Cpd_FreeSizeList(state);
    auto list = std::make_unique<CustomPaperList>();
    *list = CustomPaperList{};
    WORD codes[kCustomPaperSlots] = {};
    int found = 0;
    DWORD range[4] = {};
    ModelHandle* model = state->model;
    // Records are numbered from 1, and the first one that cannot be fetched ends the search.
    for (WORD n = 1;; ++n) {
        ModelRecord* raw = nullptr;
        if (Ddd_GetRecordByIndex(1, model->model, model->base, ddd::kKindPaper, n, &raw) !=
                kDddOk ||
            !raw)
            break;
        // Takes ownership at once, so the record is also released when the loop continues early.
        const mdl::RecordPtr paper(raw);
        const SizePairValue* low = Ddd_GetPaperMinSize(paper.get());
        const SizePairValue* high = Ddd_GetPaperMaxSize(paper.get());
        // Only papers variable in both directions qualify: equal least and greatest values in
        // either one mean a fixed size.
        if (!low || !high || paper->key == kUserSizeCode || low->width == high->width ||
            low->height == high->height)
            continue;
        // Only 20 slots exist; further variable papers have none.
        if (found < kCustomPaperSlots) codes[found++] = paper->key;
        // Each qualifying paper overwrites the range, so the last one's limits go to all slots
        // below. With no such paper the limits stay 0.
        range[0] = static_cast<DWORD>(low->width);
        range[1] = static_cast<DWORD>(low->height);
        range[2] = static_cast<DWORD>(high->width);
        range[3] = static_cast<DWORD>(high->height);
    }
    list->unitMode = state->unitMode;
    list->mayChangeForms = static_cast<DWORD>(Cpd_MayChangeForms(state));
    for (int i = 0; i < kCustomPaperSlots; ++i) {
        CustomPaperSlot& slot = list->slots[i];
        // Slots beyond the papers found get code 0, which switches off the margin test for them.
        slot.paperCode = codes[i];
        Sys_FormatCustomPaperName(i, slot.formName);
        slot.width = kCustomPaperDefaultWidth;
        slot.length = kCustomPaperDefaultLength;
        DWORD needed = 0;
        // The first call passes no buffer and only asks for the size needed. If the form does not
        // exist, that size stays 0 and the slot keeps the default measures.
        GetFormW(state->printer, slot.formName, 1, nullptr, 0, &needed);
        if (needed >= sizeof(FORM_INFO_1W)) {
            std::unique_ptr<BYTE[]> buffer(new BYTE[needed]);
            if (GetFormW(state->printer, slot.formName, 1, buffer.get(), needed, &needed)) {
                const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.get());
                // Forms are in thousandths of a millimetre: 210000 / 100 gives 2100 tenths. A
                // remainder below a tenth is dropped.
                slot.width = static_cast<WORD>(form->Size.cx / kFormUnitsPerTenthMm);
                slot.length = static_cast<WORD>(form->Size.cy / kFormUnitsPerTenthMm);
            }
        }
        const WCHAR* name =
            Ddm_GetTypedText(settings, printerData, SettingOf(setting::kSlotName, i));
        // Without a stored name the slot stays unnamed, as the list was cleared at the start.
        if (name) lstrcpynW(slot.name, name, kCustomPaperNameChars + 1);
        slot.minWidth = range[0];
        slot.minLength = range[1];
        slot.maxWidth = range[2];
        slot.maxLength = range[3];
    }
    // The state holds a plain pointer, so the unique_ptr gives up ownership right after; from here
    // Cpd_FreeSizeList is what deletes the list.
    state->customPaperData = list.get();
    return list.release();
}

// May be called repeatedly: the pointer is cleared, and deleting null does nothing. Several ways
// out of the dialog rely on that. Returns 0 only when there is no state.
int Cpd_FreeSizeList(SheetState* state) {
    if (!state) return 0;
    delete static_cast<CustomPaperList*>(state->customPaperData);
    state->customPaperData = nullptr;
    return 1;
}

int Cpd_GetRanges(const CustomPaperList* list, int wholeTenths, LONG* minWidth, LONG* maxWidth,
                  LONG* minLength, LONG* maxLength) {
    if (!list || !minWidth || !maxWidth || !minLength || !maxLength) return 0;
    // All slots carry the same limits, so the first one speaks for them. The results are in the
    // list's current unit, not in tenths of a millimetre unless that is the unit.
    const CustomPaperSlot& first = list->slots[0];
    *minWidth = ToUnit(static_cast<LONG>(first.minWidth), list->unitMode, wholeTenths);
    *maxWidth = ToUnit(static_cast<LONG>(first.maxWidth), list->unitMode, wholeTenths);
    *minLength = ToUnit(static_cast<LONG>(first.minLength), list->unitMode, wholeTenths);
    *maxLength = ToUnit(static_cast<LONG>(first.maxLength), list->unitMode, wholeTenths);
    return 1;
}

// Parses, tests and stores one dimension. The slot changes only on the way to kCommitStored; each
// other result leaves it as it was, so the caller can show the old value again.
int Cpd_CommitValue(CustomPaperList* list, int slot, int dimension, const WCHAR* text) {
    if (!list || slot < 0 || slot >= kCustomPaperSlots) return kCommitOutOfRange;
    CustomPaperSlot& s = list->slots[slot];
    LONG range[4] = {};
    // The exact limits are used here, without rounding to whole tenths of an inch.
    Cpd_GetRanges(list, 0, &range[0], &range[1], &range[2], &range[3]);
    const LONG low = range[2 * dimension], high = range[2 * dimension + 1];
    LONG value = Cpd_ParseValue(text, list->unitMode);
    if (value < 0 || value < low || value > high) return kCommitOutOfRange;
    if (list->unitMode == kCustomPaperInches) {
        value = Sys_HundredthInchToTenthMm(value);
        // Conversion can step just past a limit: 3.54 inches is 899.16 tenths of a millimetre,
        // below a minimum of 900 that itself reads as 3.54. The value is pulled back to the limit
        // instead of being refused.
        const LONG tenthLow = static_cast<LONG>(dimension ? s.minLength : s.minWidth);
        const LONG tenthHigh = static_cast<LONG>(dimension ? s.maxLength : s.maxWidth);
        if (value < tenthLow) value = tenthLow;
        if (value > tenthHigh) value = tenthHigh;
    }
    // The width may equal the length but not exceed it: with a length of 2970, a width of 3000 is
    // refused. The rule is skipped when the stored length is itself out of range, so that such a
    // pair can be corrected one field at a time.
    if (dimension == 0 && s.length >= s.minLength && s.length <= s.maxLength && s.length < value)
        return kCommitWidthAboveLength;
    // The same rule seen from the length, which may not fall below a width that is within range.
    if (dimension == 1 && s.width >= s.minWidth && s.width <= s.maxWidth && value < s.width)
        return kCommitLengthBelowWidth;
    Dimension(s, dimension) = static_cast<WORD>(value);
    return kCommitStored;
}

// Writes in three stages: a copy of the printer record is filled in memory, then the forms and the
// record are stored on the printer, and the sheet's settings follow last. A failure before the
// forms leaves the printer untouched, and one after that runs rollBack. Returns 1 only when both
// stores succeeded.
int Cpd_SaveSizes(SheetState* state, BYTE* settings, BYTE* printerData) {
    const auto* list =
        state ? static_cast<const CustomPaperList*>(state->customPaperData) : nullptr;
    if (!list || !state->printerName) return 0;
    PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE full = nullptr;
    if (!OpenPrinterW(state->printerName, &full, &rights)) return 0;
    // Closes the printer on each return below. rollBack needs the same handle and therefore runs
    // before the return.
    struct Closer {
        HANDLE printer;
        ~Closer() { ClosePrinter(printer); }
    } closer{full};

    auto record = std::make_unique<BYTE[]>(kPrinterDataRecordSize);
    // The present record is loaded first, so the fields this dialog does not handle are saved back
    // unchanged.
    if (!Prd_LoadPrinterData(full, record.get(), state->model)) return 0;
    for (int i = 0; i < kCustomPaperSlots; ++i) {
        const CustomPaperSlot& slot = list->slots[i];
        // The record's field is read whole from the source: a zero-padded copy of its size.
        WCHAR name[kNameRecordBytes / sizeof(WCHAR) + 1] = {};
        lstrcpynW(name, slot.name, kCustomPaperNameChars + 1);
        // A text setting is handed over as the address of a slot holding the pointer, not as the
        // characters themselves.
        ULONGLONG text = 0;
        Ddm_SetSlotPointer(&text, name);
        // The null settings argument aims these writes at the record copy alone. Sizes are left
        // out without the right to change forms, while names are written either way.
        if ((list->mayChangeForms &&
             (Ddm_SetValue(SettingOf(setting::kSlotWidth, i), nullptr, record.get(), kDdmUint16,
                           sizeof(WORD), &slot.width) != kDdmOk ||
              Ddm_SetValue(SettingOf(setting::kSlotLength, i), nullptr, record.get(), kDdmUint16,
                           sizeof(WORD), &slot.length) != kDdmOk)) ||
            Ddm_SetValue(SettingOf(setting::kSlotName, i), nullptr, record.get(), kDdmText,
                         kNameRecordBytes, &text) != kDdmOk)
            return 0;
    }

    // The forms as they were, so that a failure further on can put them back.
    FORM_INFO_1W before[kCustomPaperSlots] = {};
    // These buffers must live as long as the saved forms, whose name pointers point into them. An
    // empty entry means no earlier form was read for that slot.
    std::unique_ptr<BYTE[]> held[kCustomPaperSlots];
    int written = 0;
    auto rollBack = [&] {
        // Covers only the forms already finished, as the counter has not yet moved past one that
        // just failed. A slot with nothing held has nothing to put back.
        for (int i = 0; i < written; ++i) {
            if (held[i]) SetFormW(full, before[i].pName, 1, reinterpret_cast<BYTE*>(&before[i]));
        }
    };
    if (list->mayChangeForms) {
        for (; written < kCustomPaperSlots; ++written) {
            const CustomPaperSlot& slot = list->slots[written];
            // The form structure wants a writable name pointer, and the list is const here, so a
            // local copy is used.
            WCHAR name[kFormNameChars + 1] = {};
            lstrcpynW(name, slot.formName, kFormNameChars + 1);
            DWORD needed = 0;
            GetFormW(full, name, 1, nullptr, 0, &needed);
            if (needed >= sizeof(FORM_INFO_1W)) {
                held[written].reset(new BYTE[needed]);
                if (GetFormW(full, name, 1, held[written].get(), needed, &needed))
                    before[written] = *reinterpret_cast<FORM_INFO_1W*>(held[written].get());
                else
                    held[written].reset();
            }
            FORM_INFO_1W form{};
            form.Flags = FORM_PRINTER;
            form.pName = name;
            // Back to thousandths of a millimetre: 2100 * 100 = 210000. Even the largest WORD
            // gives 6553500, which fits a LONG.
            form.Size =
                SIZEL{slot.width * kFormUnitsPerTenthMm, slot.length * kFormUnitsPerTenthMm};
            // The printable area is set to the whole sheet; margins are not part of the form.
            form.ImageableArea = RECTL{0, 0, form.Size.cx, form.Size.cy};
            // A form that was read is changed in place, and one that was not is added.
            const BOOL stored = held[written]
                                    ? SetFormW(full, name, 1, reinterpret_cast<BYTE*>(&form))
                                    : AddFormW(full, 1, reinterpret_cast<BYTE*>(&form));
            if (!stored) {
                rollBack();
                return 0;
            }
        }
    }
    // The record is saved after the forms, so a failure here has to put the forms back to keep the
    // two in agreement.
    if (Prd_SavePrinterData(full, record.get(), state->model, 1) != 1) {
        rollBack();
        return 0;
    }
    // The sheet's own pair follows the stores once they hold the new values.
    for (int i = 0; i < kCustomPaperSlots; ++i) {
        const CustomPaperSlot& slot = list->slots[i];
        // The record's field is read whole from the source: a zero-padded copy of its size.
        WCHAR name[kNameRecordBytes / sizeof(WCHAR) + 1] = {};
        lstrcpynW(name, slot.name, kCustomPaperNameChars + 1);
        ULONGLONG text = 0;
        Ddm_SetSlotPointer(&text, name);
        // The same condition as for the record, so the sheet never takes over sizes that the
        // printer was not given.
        if (list->mayChangeForms) {
            Ddm_SetValue(SettingOf(setting::kSlotWidth, i), settings, printerData, kDdmUint16,
                         sizeof(WORD), &slot.width);
            Ddm_SetValue(SettingOf(setting::kSlotLength, i), settings, printerData, kDdmUint16,
                         sizeof(WORD), &slot.length);
        }
        Ddm_SetValue(SettingOf(setting::kSlotName, i), settings, printerData, kDdmText,
                     kNameRecordBytes, &text);
    }
    return 1;
}

INT_PTR CALLBACK Cpd_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Cancel, which includes the Escape key, drops the list unsaved before the shared dialog code
    // acts on the message.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
        Cpd_FreeSizeList(Sht_GetWindowState(window));
    const INT_PTR answer =
        Pg_RunDialogContract(window, message, wParam, lParam, 24, kKindModalDialog);
    // The framework's initialisation ties the dialog to its sheet; the list needs both.
    if (message == WM_INITDIALOG) OnInitDialog(window);
    // The framework's answer is passed on unchanged, also for WM_INITDIALOG.
    return answer;
}

// The index 24 appears here, in the descriptor and in the call inside the dialog procedure; all
// three have to agree.
const DialogEntry kDialog24Entry = {24, &kDialog24Layout, nullptr};
const SubDialogDescriptor kDialog24Descriptor = {514, Cpd_DialogProc, 24, kNoStringId, 0};
