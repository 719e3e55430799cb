// The edit field: a setting shown as a number (decimals, units of the sheet's unit mode) or a
// text, checked when the user leaves it and stored through the binding engine; text fields in
// scratch mode keep the last accepted text and store each valid change at once.
#include "ui/controls/edit_field.h"

#include <cstring>
#include <string>

#include "core/rules/option_lists.h"
#include "core/services/protected_text.h"
#include "core/services/sheet_services.h"
#include "core/settings/typed_values.h"
#include "ddm/shared/protected_string.h"
#include "setting_table.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_number.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/edit_facts.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/rules_ui.h"
#include "ui/sheet/sheet_state.h"
#include "win/prsht.h"

namespace {

// The numeric fields' character lists: digits, and their full-width forms.
constexpr UINT kDigitSingles[] = {9219, 0};
constexpr UINT kDigitDoubles[] = {9233, 0};
// Resource id of the caption used for both forms of the refusal message box.
constexpr UINT kMessageCaption = 265;
// A file name's last part at control 1539: eight characters, nine with its backslash.
constexpr size_t kShortNameChars = 8;
// Buffers of this length get one more character for the terminator.
constexpr int kFileNameChars = 260;
// The one store of a changed text under way on this thread.
thread_local bool g_changeStoreRunning = false;

// These three settings switch between whole numbers and decimals with the unit mode, see
// EffectiveFlags.
bool IsShortLength(WORD ddmid) {
    return ddmid == 268 || ddmid == 269 || ddmid == 324;
}

// The settings whose numbers are converted between the units; Ctl_ConvertEditUnits passes other
// ids through as they are.
bool IsLength(WORD ddmid) {
    return IsShortLength(ddmid) || ddmid == 460 || ddmid == 461 ||
           (ddmid >= 1825 && ddmid <= 1828) || ddmid == 1863 || ddmid == 1864;
}

// A dialog without sheet state counts as not being in inches, so its lengths stay unconverted.
bool InchMode(HWND dialog) {
    const SheetState* state = Sht_GetWindowState(dialog);
    return state && state->unitMode == 1;
}

// The flags as the field uses them now: the first three lengths show decimals in inches only.
WORD EffectiveFlags(HWND dialog, WORD ddmid, const EditControlData* data) {
    // A local copy is changed, because the item's record is shared and must keep its own flags
    // when the unit mode changes later.
    WORD flags = data->flags;
    if ((flags & kEditNumeric) && (flags & kEditUnits) && IsShortLength(ddmid)) {
        if (InchMode(dialog))
            flags |= kEditFixedDecimals;
        else
            flags &= static_cast<WORD>(~kEditFixedDecimals);
    }
    return flags;
}

// The decimals of the item's format, 0 without one. For a length in a unit field the figure for
// the current unit mode takes precedence, and the format's figure stays when the lookup finds
// none.
int Decimals(HWND dialog, WORD ddmid, const EditControlData* data) {
    int decimals = data->format ? data->format->decimals : 0;
    if ((data->flags & kEditUnits) && IsLength(ddmid)) {
        int found = 0;
        if (Utl_GetLengthDecimals(ddmid, InchMode(dialog) ? 1 : 0, &found)) decimals = found;
    }
    return decimals;
}

const BoundValue* CurrentBound(HWND dialog, const DialogItem* item) {
    return Sht_GetCurrentBoundValue(dialog, item);
}

// The slot is read by the setting's own type, so narrower types also arrive as a LONG.
LONG SlotNumber(const BoundValue* bound) {
    return Ddm_ValueToInt(bound->type, &bound->slot);
}

// The pointer belongs to the bound value: callers copy from it or show it, but do not free it.
const WCHAR* SlotText(const BoundValue* bound) {
    return static_cast<const WCHAR*>(Ddm_SlotPointer(&bound->slot));
}

// A number from its stored to its shown form (direction 2) or back (1); 0 on a failed
// conversion of the format.
int ConvertNumber(HWND dialog, int direction, WORD ddmid, WORD type, LONG* value,
                  const EditControlData* data) {
    // The two conversions are nested, so their order reverses with the direction: towards the
    // screen the setting's own conversion comes first and the units second, and on the way back
    // the units are undone first. Swapping them would feed one conversion the other's result.
    const bool differs = data->format && data->format->shownDiffers;
    if (direction == kStoredToShown && differs) {
        DWORD out = 0;
        if (!Utl_ConvertSettingValue(kStoredToShown, ddmid, type, value, &out)) return 0;
        *value = static_cast<LONG>(out);
    }
    // The result of the unit conversion is not tested, since it returns 0 for a setting that is no
    // length and still fills the output.
    if (data->flags & kEditUnits) {
        DWORD out = 0;
        // A setting that is no length passes unchanged.
        Ctl_ConvertEditUnits(dialog, direction, ddmid, type, value, &out, data);
        *value = static_cast<LONG>(out);
    }
    if (direction == kShownToStored && differs) {
        DWORD out = 0;
        if (!Utl_ConvertSettingValue(kShownToStored, ddmid, type, value, &out)) return 0;
        *value = static_cast<LONG>(out);
    }
    return 1;
}

// GPTR fills the block with zeros, so a copy that leaves the last character alone is already
// terminated. Release it with GlobalFree.
WCHAR* NewText(size_t characters) {
    return static_cast<WCHAR*>(GlobalAlloc(GPTR, characters * sizeof(WCHAR)));
}

// The control's text, or null when it is longer than `maximum` characters.
WCHAR* ReadControlText(HWND control, LONG maximum) {
    if (!control || maximum < 0) return nullptr;
    // An overlong text is turned down whole instead of being cut, so that a shortened value is not
    // taken for what the user typed.
    if (GetWindowTextLengthW(control) > maximum) return nullptr;
    WCHAR* text = NewText(static_cast<size_t>(maximum) + 1);
    if (!text) return nullptr;
    GetWindowTextW(control, text, static_cast<int>(maximum) + 1);
    return text;
}

// Counts the bytes of the text in the ANSI code page, which can be more than its characters. A
// text that does not convert exactly gives 0 and clears `exact`, so test `exact` before using the
// length.
int AnsiLength(const WCHAR* text, bool* exact) {
    char* ansi = nullptr;
    int length = 0;
    *exact = Utl_WideToAnsiStrict(text, &ansi, &length) != 0;
    if (ansi) GlobalFree(ansi);
    return *exact ? length : 0;
}

// The capacity in characters of the scratch's stored text.
LONG StoredCapacity(const EditControlData* data) {
    // A protected text is longer than its plain form, so the buffer is sized by the encoded length
    // of the text with its terminator.
    if (data->flags & kEditProtected) return Scr_EncodedLength(data->maximumLength + 1);
    return data->maximumLength + 1;
}

// The text in its stored form: protected when the field asks; a new global text.
WCHAR* StoredForm(const WCHAR* text, const EditControlData* data) {
    if (data->flags & kEditProtected) {
        char16_t* protectedText = nullptr;
        // An empty text is not protected; it goes on to the plain copy below.
        if (*text && Scr_ProtectString(1, text, &protectedText)) return protectedText;
    }
    const size_t n = std::char_traits<char16_t>::length(text);
    WCHAR* copy = NewText(n + 1);
    // The terminator is not copied: NewText made room for n + 1 zeroed characters.
    if (copy) std::memcpy(copy, text, n * sizeof(WCHAR));
    return copy;
}

// Stores a text through the binding engine and returns its answer, or -1 when the item has no
// bound value. The caller still owns `text` and frees it afterwards.
int StoreText(MessageContext* context, const DialogItem* item, const WCHAR* text) {
    BoundValue* bound = Sht_GetCurrentBoundValue(context->window, item);
    if (!bound) return -1;
    ULONGLONG slot = 0;
    Ddm_SetSlotPointer(&slot, text);
    return Ctl_StoreChosenValue(context, item, bound, bound->type, &slot);
}

// The characters a text setting's field holds with its terminator; 0 when it is no text.
LONG TextFieldCharacters(WORD ddmid) {
    // A cell holds a one-based index into the access table, with 0 for no entry: cell 1 means
    // access[0]. The flag bit must be ruled out before the cell is used as an index.
    const std::uint16_t cell = Ddm_Cell(Ddmid{ddmid});
    if (cell == 0 || (cell & kDdmCellNoSetting) != 0) return 0;
    const DdmAccess& access = kDdmIndex.access[cell - 1u];
    if (access.kind != DdmAccessKind::kText) return 0;
    // The size is in bytes, so a field of 64 bytes holds 32 characters, the terminator among them.
    return access.size / static_cast<LONG>(sizeof(WCHAR));
}

// A number outside the item's range for a setting whose store path checks no range (no range
// rule of the dependency table).
bool OutsideUncheckedRange(MessageContext* context, const DialogItem* item, ULONGLONG value) {
    const BoundValue* bound = CurrentBound(context->window, item);
    // Settings with a range rule are left to the store path, which refuses them itself; testing
    // them here too would handle one refusal twice.
    if (!bound || (Sht_RuleKindOf(bound->ddmid, true) & kRuleKindEditFacts)) return false;
    LONG minimum = 0, maximum = 0;
    // Without a usable range nothing is refused; a minimum above the maximum counts as no range.
    if (!Sht_GetItemRange(context, item, &minimum, &maximum) || minimum > maximum) return false;
    const LONG number = Ddm_ValueToInt(bound->type, &value);
    return number < minimum || number > maximum;
}

}  // namespace

const EditControlData* Ctl_GetEditData(const DialogItem* item) {
    if (!item || !item->typeData) return nullptr;
    return static_cast<const EditItemData*>(item->typeData)->edit;
}

EditScratch* Ctl_FindEditScratch(HWND dialog, int controlId) {
    // The dialog and the control id together find the record, so equal ids on two pages do not
    // meet.
    return static_cast<EditScratch*>(
        Sht_FindWindowData(kEditScratchList, dialog, controlId, dialog));
}

int Ctl_FreeEditScratch(EditScratch* scratch) {
    // Accepts a half-built record, which Ctl_InitEditField relies on when one of the two text
    // buffers could not be allocated.
    if (!scratch) return 0;
    if (scratch->storedText) GlobalFree(scratch->storedText);
    if (scratch->shownText) GlobalFree(scratch->shownText);
    GlobalFree(scratch);
    return 1;
}

int Ctl_DropEditScratch(MessageContext* context, const DialogItem* item) {
    if (!context || !item) return 0;
    EditScratch* scratch = Ctl_FindEditScratch(context->window, item->controlId);
    if (!scratch) return 0;
    // The record leaves the list before it is freed, so that a later search cannot return a dead
    // pointer. A second drop finds no record and returns 0.
    Sht_RemoveWindowData(kEditScratchList, context->window, item->controlId, context->window);
    return Ctl_FreeEditScratch(scratch);
}

int Ctl_ConvertEditUnits(HWND dialog, int direction, WORD ddmid, WORD type, const void* value,
                         DWORD* out, const EditControlData* data) {
    if (!value || !out) return 0;
    LONG v = 0;
    // Lengths other than 460 and 461 are read as signed 16-bit numbers and widened: the low word
    // 0xFF9C becomes -100. The full four bytes are read for the rest.
    if (IsLength(ddmid) && ddmid != 460 && ddmid != 461) {
        SHORT narrow = 0;
        std::memcpy(&narrow, value, sizeof narrow);
        v = narrow;
    } else {
        std::memcpy(&v, value, sizeof v);
    }
    (void)type;
    if (!IsLength(ddmid)) {
        *out = static_cast<DWORD>(v);
        // The return value 0 says that no unit applied, yet the output already holds the unchanged
        // number.
        return 0;
    }
    const bool inch = InchMode(dialog);
    int decimals = 0;
    // The decimals are written into the item's shared format record, so a conversion also brings
    // that record up to date with the unit mode.
    if (data && data->format && Utl_GetLengthDecimals(ddmid, inch ? 1 : 0, &decimals))
        data->format->decimals = static_cast<SHORT>(decimals);
    // The stored form is metric, so nothing is converted outside inch mode.
    if (inch) v = direction == kStoredToShown ? Utl_MmToInchValue(v, ddmid) : Utl_InchToMmValue(v);
    *out = static_cast<DWORD>(v);
    return 1;
}

// Writes the bound setting into the control, converted and formatted or unprotected as the flags
// ask. It is also the way back after a refusal: the control then shows what the setting holds
// instead of what was typed.
int Ctl_ShowEditValue(MessageContext* context, const DialogItem* item,
                      const EditControlData* data) {
    if (!context || !item || !data) return 0;
    HWND dialog = context->window;
    const BoundValue* bound = CurrentBound(dialog, item);
    if (!bound) return 0;
    const WORD ddmid = bound->ddmid;
    const WORD flags = EffectiveFlags(dialog, ddmid, data);
    WCHAR* text = nullptr;
    // Tells whether `text` was allocated here; the stored text of the setting is borrowed and must
    // not be freed.
    bool own = true;
    if (flags & kEditNumeric) {
        LONG value = SlotNumber(bound);
        if (!ConvertNumber(dialog, kStoredToShown, ddmid, bound->type, &value, data)) return 0;
        const int decimals = Decimals(dialog, ddmid, data);
        const int isSigned = (flags & kEditSigned) ? 1 : 0;
        const int made =
            (flags & kEditFixedDecimals)
                ? Utl_FormatFixedPoint(&text, decimals, isSigned, flags, static_cast<DWORD>(value))
                : Utl_FormatNumber(&text, decimals, isSigned, bound->type, value);
        if (!made) return 0;
    } else {
        const WCHAR* stored = SlotText(bound);
        if (!stored) return 0;
        char16_t* plain = nullptr;
        // An empty stored text, or one that does not convert, is shown as it stands.
        if ((flags & kEditProtected) && *stored && Scr_ProtectString(2, stored, &plain)) {
            text = plain;
        } else {
            text = const_cast<WCHAR*>(stored);
            own = false;
        }
    }
    // Setting the text of an edit control can raise EN_CHANGE, which in scratch mode leads into
    // Ctl_OnEditChange before this call returns.
    const BOOL set = SetDlgItemTextW(dialog, item->controlId, text);
    if (own) GlobalFree(text);
    if (!set) return 0;
    if (Sht_GetCanChange(context)) Ctl_ApplyItemState(dialog, item, nullptr);
    return 1;
}

// Prepares the control when its page becomes active: limit, value, then scratch record. The value
// is shown before the record exists, so on a first activation the change it causes finds no record
// in Ctl_OnEditChange and is not stored.
int Ctl_InitEditField(HWND dialog, MessageContext* context, const DialogItem* item,
                      const EditControlData* data) {
    if (!dialog || !context || !item || !data) return 0;
    HWND control = GetDlgItem(dialog, item->controlId);
    if (!control) return 0;
    WORD type = 0;
    Sht_GetItemControlType(item, &type);
    // A combo box takes its text limit through a message of its own.
    SendMessageW(control, type == kControlCombo ? CB_LIMITTEXT : EM_LIMITTEXT,
                 static_cast<WPARAM>(data->maximumLength), 0);
    Ctl_ShowEditValue(context, item, data);
    // Fields outside scratch mode get a record too, with null texts: the message guard and the
    // busy mark live in it, and leaving the control stores nothing without one.
    auto* scratch = static_cast<EditScratch*>(GlobalAlloc(GPTR, sizeof(EditScratch)));
    if (!scratch) return 0;
    if (data->flags & kEditScratchMode) {
        scratch->storedText = NewText(static_cast<size_t>(StoredCapacity(data)));
        scratch->shownText = NewText(static_cast<size_t>(data->maximumLength) + 1);
        if (!scratch->storedText || !scratch->shownText) {
            Ctl_FreeEditScratch(scratch);
            return 0;
        }
        // Read back from the control, so the last accepted text starts as what is really shown,
        // after the control's own limit and formatting.
        GetWindowTextW(control, scratch->shownText, static_cast<int>(data->maximumLength) + 1);
        WCHAR* stored = StoredForm(scratch->shownText, data);
        if (stored) {
            // The limit passed is one less than the buffer's capacity, which leaves the terminator
            // its place.
            Ctl_CopyBounded(scratch->storedText, StoredCapacity(data) - 1, stored);
            GlobalFree(stored);
        }
    }
    // A control that has a record keeps it.
    if (Sht_AddWindowData(kEditScratchList, dialog, item->controlId, dialog, scratch) != 0)
        Ctl_FreeEditScratch(scratch);
    return 1;
}

// Reads and checks the control without storing. On kEditValid the caller owns *text; for a text
// field *value points to the same block, so it is freed once. On kEditInvalid *text is null, but a
// numeric field still gets a number in *value.
int Ctl_ReadEditValue(MessageContext* context, const DialogItem* item, ULONGLONG* value,
                      WCHAR** text, const EditControlData* data, int validate) {
    if (!context || !item || !value || !text || !data) return kEditFailed;
    HWND dialog = context->window;
    *text = nullptr;
    *value = 0;
    const BoundValue* bound = CurrentBound(dialog, item);
    HWND control = GetDlgItem(dialog, item->controlId);
    if (!bound || !control) return kEditFailed;
    LONG minimum = 0, maximum = 0;
    Sht_GetItemRange(context, item, &minimum, &maximum);
    const WORD ddmid = bound->ddmid;
    const WORD flags = EffectiveFlags(dialog, ddmid, data);
    WCHAR* typed = ReadControlText(control, data->maximumLength);
    bool exact = false;
    bool valid = typed != nullptr;
    std::string ansi;
    if (valid) {
        char* converted = nullptr;
        int length = 0;
        // A character without an exact ANSI form makes the input invalid, for numbers as well as
        // texts.
        exact = Utl_WideToAnsiStrict(typed, &converted, &length) != 0;
        if (converted) {
            if (exact) ansi.assign(converted, static_cast<size_t>(length));
            GlobalFree(converted);
        }
        valid = exact;
    }
    if (flags & kEditNumeric) {
        const int decimals = Decimals(dialog, ddmid, data);
        // The character check runs before parsing, and is left out when the caller does not ask
        // for validation; the parser can still reject the text.
        if (valid && validate)
            valid = Utl_ValidateText(typed, kDigitSingles, kDigitDoubles, nullptr, nullptr, flags,
                                     static_cast<WORD>(decimals)) != 0;
        LONG number = 0;
        if (valid) {
            DWORD parsed = 0;
            valid = (flags & kEditFixedDecimals)
                        ? Ctl_ParseFixedPoint(ansi.data(), &parsed, decimals, flags) != 0
                        : Ctl_ParseWholeNumber(ansi.c_str(), &number) != 0;
            if (flags & kEditFixedDecimals) number = static_cast<LONG>(parsed);
        }
        if (!valid) {
            // Past the top of the range, so that the store meets a value it refuses.
            LONG shown = maximum;
            // The range is in stored form while `number` is in shown form, so the maximum is
            // converted before one is added. With a maximum of 99 and no conversion the field
            // delivers 100, and Ctl_ReadEditField later converts it back like a typed number.
            ConvertNumber(dialog, kStoredToShown, ddmid, bound->type, &shown, data);
            number = shown + 1;
        }
        // The four bytes go into the zeroed 64-bit value, leaving its upper half 0: -1 is held as
        // 0x00000000FFFFFFFF.
        std::memcpy(value, &number, sizeof number);
    } else if (valid && validate) {
        const UINT* const* lists = data->rules ? data->rules->lists : nullptr;
        const bool empty = typed[0] == 0;
        // With this flag an empty text passes without the length test, even where the minimum is
        // above 0.
        if (empty && (flags & kCheckEmptyPasses)) {
            valid = true;
        } else {
            valid = Utl_ValidateText(typed, lists ? lists[0] : nullptr, lists ? lists[1] : nullptr,
                                     lists ? lists[2] : nullptr, lists ? lists[3] : nullptr, flags,
                                     static_cast<WORD>(data->maximumLength)) != 0;
            // For texts the item's range limits the length in ANSI bytes, not in characters: with
            // a maximum of 8, five characters of two bytes each make 10 and are refused.
            const LONG bytes = static_cast<LONG>(ansi.size());
            valid = valid && bytes >= minimum && bytes <= maximum;
        }
    }
    if (!(flags & kEditNumeric)) *value = valid ? reinterpret_cast<ULONGLONG>(typed) : 0;
    if (!valid) {
        if (typed) GlobalFree(typed);
        return kEditInvalid;
    }
    *text = typed;
    return kEditValid;
}

// Returns 1 when a message box really appeared, which Ctl_ReadEditField takes as the sign to
// restore the field. It returns 0 without a scratch record, without a message id, or while a
// message for this control is already up.
int Ctl_ShowRangeMessage(HWND dialog, MessageContext* context, const DialogItem* item,
                         int controlId, const EditControlData* data) {
    if (!dialog || !context || !item || !data) return 0;
    EditScratch* scratch = Ctl_FindEditScratch(dialog, controlId);
    if (!scratch || scratch->messageGuard) return 0;
    // The message box takes the focus from the control, and the EN_KILLFOCUS that follows checks
    // the same bad value again. The guard stops that second check from opening another box.
    scratch->messageGuard = 1;
    int shown = 0;
    const LONG id = data->rules ? data->rules->messageId : kNoStringId;
    if (id != kNoStringId) {
        LONG minimum = 0, maximum = 0;
        Sht_GetItemRange(context, item, &minimum, &maximum);
        const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
        const WCHAR* name = list && Opt_GetName(list) ? Opt_GetName(list) : u"";
        WCHAR* text = nullptr;
        const UINT uid = static_cast<UINT>(id);
        // Each group passes the values its message text has places for, so an id added here must
        // match the arguments of its resource string. Other ids leave `text` null and are loaded
        // by the message box call itself.
        switch (id) {
            case 425:
                // With a range of 1 to 100 the numbers passed are 1, 100, 100, 100 and 50.
                Utl_FormatResourceString(nullptr, &text, 0, uid, name, minimum, maximum, maximum,
                                         maximum, maximum / 2);
                break;
            case 445:
            case 447:
            case 743:
                Utl_FormatResourceString(nullptr, &text, 0, uid, name, minimum, maximum);
                break;
            case 737:
                Utl_FormatResourceString(nullptr, &text, 0, uid, name, maximum);
                break;
            case 738:
                // Setting 5147 names 1 as its lower limit in the message, whatever its range says.
                Utl_FormatResourceString(nullptr, &text, 0, uid, name,
                                         Sht_GetItemDdmid(item) == 5147 ? 1L : minimum, maximum);
                break;
            default:
                break;
        }
        const int answer = text ? Utl_MessageBoxFromResources(dialog, kMessageCaption, nullptr,
                                                              MB_ICONWARNING, kTextGiven, text)
                                : Utl_MessageBoxFromResources(dialog, kMessageCaption, nullptr,
                                                              MB_ICONWARNING, id, nullptr);
        if (text) GlobalFree(text);
        // An answer of -1 means that no box could be shown.
        shown = answer != -1 ? 1 : 0;
    }
    scratch->messageGuard = 0;
    return shown;
}

// Reads the field in stored form without handing it to the engine. kEditRead does not mean the
// input was valid: an invalid number comes back as one past the range and an invalid text as 0,
// and Ctl_StoreEditValue deals with both.
int Ctl_ReadEditField(MessageContext* context, UINT /*message*/, const DialogItem* item,
                      const EditControlData* data, int validate, ULONGLONG* value) {
    if (!context || !item || !data || !value) return kEditFailed;
    HWND dialog = context->window;
    HWND control = GetDlgItem(dialog, item->controlId);
    if (!control) return kEditFailed;
    // A disabled control is left unread, with a result of its own, so that its setting is not
    // touched.
    if (!IsWindowEnabled(control)) return kEditDisabled;
    const bool scratchMode = (data->flags & kEditScratchMode) != 0;
    EditScratch* scratch = scratchMode ? Ctl_FindEditScratch(dialog, item->controlId) : nullptr;
    // Ctl_OnEditChange stores while the user types but leaves storedText alone. The setting is
    // therefore first set back to the text of the last complete read, so that a refusal below
    // shows that text again.
    if (scratchMode) {
        BoundValue* bound = Sht_GetCurrentBoundValue(dialog, item);
        auto* setting = bound ? const_cast<WCHAR*>(SlotText(bound)) : nullptr;
        if (!scratch || !scratch->storedText || !setting) return kEditFailed;
        // The copy never passes the setting's field in its record.
        LONG room = TextFieldCharacters(bound->ddmid) - 1;
        // The smaller of the two limits counts: a setting of 32 characters and a stored capacity
        // of 21 allow 20. A setting that is no text gives -1 and is not written.
        if (room > StoredCapacity(data) - 1) room = StoredCapacity(data) - 1;
        if (room >= 0) Ctl_CopyBounded(setting, room, scratch->storedText);
    }
    WCHAR* typed = nullptr;
    ULONGLONG read = 0;
    const int result = Ctl_ReadEditValue(context, item, &read, &typed, data, validate);
    if (result == kEditFailed) return kEditFailed;
    // Other fields go on with the invalid result and are answered in Ctl_StoreEditValue. If no
    // message appeared, a scratch field goes on as well.
    if (result == kEditInvalid && scratchMode) {
        if (Ctl_ShowRangeMessage(dialog, context, item, item->controlId, data)) {
            SetFocus(control);
            const int shown = Ctl_ShowEditValue(context, item, data);
            // The setting was put back, so the other items are asked to show its value again.
            Sht_RequestRefresh(context, 1, nullptr, item);
            return shown ? kEditRefused : kEditFailed;
        }
    }
    const BoundValue* bound = CurrentBound(dialog, item);
    if (data->flags & kEditNumeric) {
        LONG number = 0;
        std::memcpy(&number, &read, sizeof number);
        if (!bound ||
            !ConvertNumber(dialog, kShownToStored, bound->ddmid, bound->type, &number, data)) {
            if (typed) GlobalFree(typed);
            return kEditFailed;
        }
        // Cleared first, so that no bytes of the unconverted number stay in the upper half.
        read = 0;
        std::memcpy(&read, &number, sizeof number);
        if (typed) GlobalFree(typed);
        *value = read;
        return kEditRead;
    }
    // A text: the caller frees what *value points to.
    if (result == kEditValid && typed) {
        // The value handed out is a separate allocation in stored form; the typed text is freed
        // here after the scratch copies are made.
        WCHAR* stored = StoredForm(typed, data);
        if (!stored) {
            GlobalFree(typed);
            return kEditFailed;
        }
        // Both copies change together after a complete read, which makes this text the one a later
        // refusal returns to.
        if (scratch) {
            Ctl_CopyBounded(scratch->storedText, StoredCapacity(data) - 1, stored);
            if (scratch->shownText) Ctl_CopyBounded(scratch->shownText, data->maximumLength, typed);
        }
        GlobalFree(typed);
        *value = reinterpret_cast<ULONGLONG>(stored);
    } else {
        *value = 0;
    }
    return kEditRead;
}

// Reads the field, lets the item's callback look at the value, stores it through the engine and
// asks for a refresh. It returns 1 on success. After a failed or refused store the control shows
// the setting again; results other than kEditRead from the reading step are passed straight on.
int Ctl_StoreEditValue(MessageContext* context, UINT message, const DialogItem* item,
                       const EditControlData* data, int validate) {
    if (!context || !item || !data) return kEditFailed;
    ULONGLONG value = 0;
    const int read = Ctl_ReadEditField(context, message, item, data, validate, &value);
    if (read != kEditRead) return read;
    const bool isText = !(data->flags & kEditNumeric);
    if (!isText && OutsideUncheckedRange(context, item, value)) {
        // The engine stores such a number as it is: the field refuses it, as a range check
        // of the store path would.
        HWND dialog = context->window;
        // The message is shown before the value is put back, while the user can still see what was
        // typed.
        Ctl_ShowRangeMessage(dialog, context, item, item->controlId, data);
        if (!Ctl_ShowEditValue(context, item, data)) return kEditFailed;
        SetFocus(GetDlgItem(dialog, item->controlId));
        return kEditRefused;
    }
    auto* text = isText ? reinterpret_cast<WCHAR*>(value) : nullptr;
    ULONGLONG slot = 0;
    if (isText)
        Ddm_SetSlotPointer(&slot, text);
    else
        slot = value;
    int stored = kEditFailed;
    if (data->store) {
        // The callback gets the slot before the engine does. An answer other than 1 ends the store
        // and becomes the result, and the text is freed here in that case too.
        const int answer = data->store(context, message, item, data, validate, &slot);
        if (answer != 1) {
            if (text) GlobalFree(text);
            return answer;
        }
    }
    // Fetched after the callback has run, so that the store works with the value bound at that
    // moment.
    BoundValue* bound = Sht_GetCurrentBoundValue(context->window, item);
    WORD* changed = nullptr;
    // A text that was not valid arrives as null and is not stored; the result stays kEditFailed
    // and the field is shown again.
    if (bound && (!isText || text))
        stored = Sht_SetSettingFromControl(context, item, bound, bound->type, &slot, &changed);
    if (text) GlobalFree(text);
    if (stored == 1) {
        // On success the list of changed settings goes to the refresh request; on failure it is
        // freed below.
        Sht_RequestRefresh(context, 1, changed, item);
        return 1;
    }
    if (changed) GlobalFree(changed);
    if (!Ctl_ShowEditValue(context, item, data)) return kEditFailed;
    // A refusal brings the user back to the field; a plain failure leaves the focus where it is.
    if (stored == kEditRefused) SetFocus(GetDlgItem(context->window, item->controlId));
    return stored;
}

// Returns 1 for a refused value and 0 otherwise, so a disabled field or a failed store does not
// hold the user back.
int Ctl_CheckEditOnLeave(MessageContext* context, UINT message, const NMHDR* header,
                         const DialogItem* item, const EditControlData* data, int validate) {
    if (Sht_GetButtonActionKind(context) == 2) return 0;
    // A reset discards the input, so nothing is read or stored for it.
    if (message == WM_NOTIFY && header && header->code == static_cast<UINT>(PSN_RESET)) return 0;
    return Ctl_StoreEditValue(context, message, item, data, validate) == kEditRefused ? 1 : 0;
}

// Follows a scratch field as it is typed: a text within the limits is stored at once, another is
// replaced by the last accepted one. Other fields wait until the control is left.
int Ctl_OnEditChange(MessageContext* context, const DialogItem* item, const EditControlData* data) {
    if (!context || !item || !data || !(data->flags & kEditScratchMode)) return 0;
    HWND dialog = context->window;
    HWND control = GetDlgItem(dialog, item->controlId);
    EditScratch* scratch = Ctl_FindEditScratch(dialog, item->controlId);
    if (!control || !scratch || !scratch->shownText) return 0;
    LONG minimum = 0, maximum = 0;
    Sht_GetItemRange(context, item, &minimum, &maximum);
    WCHAR* typed = ReadControlText(control, data->maximumLength);
    bool exact = false;
    const int bytes = typed ? AnsiLength(typed, &exact) : 0;
    // Both limits are applied to the byte count, so text in a double-byte code page reaches them
    // with fewer characters.
    if (typed && exact && bytes <= maximum && bytes <= data->maximumLength) {
        WCHAR* stored = StoredForm(typed, data);
        // shownText moves on only when the engine accepted the text, so it stays a text that can
        // be put back.
        if (stored && StoreText(context, item, stored) == 1)
            Ctl_CopyBounded(scratch->shownText, data->maximumLength, typed);
        if (stored) GlobalFree(stored);
    } else {
        // Putting the last accepted text back changes the control and so comes back here; when
        // that text is itself past the limit (a setting without a range, or one whose text was
        // longer than its range when the page opened) the control already shows it, and a
        // second put-back would recurse without end.
        if (!typed || std::char_traits<char16_t>::compare(
                          typed, scratch->shownText,
                          std::char_traits<char16_t>::length(scratch->shownText) + 1) != 0)
            SetWindowTextW(control, scratch->shownText);
        // Equal start and end put the caret there without selecting anything; a position past the
        // text lands at its end.
        SendMessageW(control, EM_SETSEL, static_cast<WPARAM>(maximum), maximum);
    }
    if (typed) GlobalFree(typed);
    // These fields also run the complete store for each change the user makes, recognised by the
    // focus being in the control. That store can set the control's text and so return here, which
    // the thread's flag keeps from starting another store.
    if ((data->flags & kEditUnits) && IsWindowEnabled(control) && GetFocus() == control &&
        !g_changeStoreRunning) {
        g_changeStoreRunning = true;
        Ctl_StoreEditValue(context, WM_COMMAND, item, data, 1);
        g_changeStoreRunning = false;
    }
    return 0;
}

// Returns 0 for the two notifications it handles or deliberately ignores, and 1 for other codes.
int Ctl_OnEditCommand(MessageContext* context, WPARAM wParam, const DialogItem* item,
                      const EditControlData* data) {
    if (!context || !item || !data) return 0;
    switch (HIWORD(wParam)) {
        case EN_KILLFOCUS: {
            if (item->controlId == kShortFileNameControl) {
                WCHAR name[kFileNameChars + 1] = {};
                GetDlgItemTextW(context->window, item->controlId, name, kFileNameChars + 1);
                const std::u16string text(name);
                const size_t slash = text.rfind(u'\\');
                // The difference counts the backslash: "C:\data\ABCDEFGH" has 16 characters with
                // the last backslash at 7, giving 9, which passes. "C:\data\" gives 1, an empty
                // last part, and is held back like a name that is too long.
                const bool tooLong =
                    slash == std::u16string::npos
                        ? text.size() > kShortNameChars
                        : text.size() - slash > kShortNameChars + 1 || text.size() - slash == 1;
                // Such a name is not stored and no message appears here; the control keeps what
                // was typed.
                if (tooLong) return 0;
            }
            EditScratch* scratch = Ctl_FindEditScratch(context->window, item->controlId);
            // While a spin control is stepping the value, losing the focus must not store a number
            // halfway through the step.
            if (scratch && !scratch->busy)
                Ctl_StoreEditValue(context, WM_COMMAND, item, data,
                                   (data->events & kValidateOnKillFocus) ? 1 : 0);
            return 0;
        }
        case EN_CHANGE:
            Ctl_OnEditChange(context, item, data);
            return 0;
        default:
            return 1;
    }
}

// Routes the page's messages to the field. The scratch record lives from PSN_SETACTIVE until the
// page is left, reset or applied, and the other cases work with it in between.
INT_PTR Ctl_EditBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData) {
    const auto* own = static_cast<const EditItemData*>(typeData);
    const EditControlData* data = own ? own->edit : nullptr;
    if (!context || !item || !data) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    if (message == WM_NOTIFY && lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        switch (header->code) {
            case static_cast<UINT>(PSN_SETACTIVE):
                Ctl_InitEditField(dialog, context, item, data);
                return 0;
            case static_cast<UINT>(PSN_KILLACTIVE): {
                // The check comes before the drop, because both reading in scratch mode and the
                // refusal message need the record.
                const int refused = Ctl_CheckEditOnLeave(context, message, header, item, data,
                                                         (data->events & kValidateOnLeave) ? 1 : 0);
                Ctl_DropEditScratch(context, item);
                return refused;
            }
            case static_cast<UINT>(PSN_RESET):
                Ctl_CheckEditOnLeave(context, message, header, item, data,
                                     (data->events & kValidateOnReset) ? 1 : 0);
                Ctl_DropEditScratch(context, item);
                return 0;
            case static_cast<UINT>(PSN_APPLY):
                // The record may already be gone after PSN_KILLACTIVE; dropping it again does
                // nothing.
                Ctl_DropEditScratch(context, item);
                return 0;
            default:
                return 0;
        }
    }
    switch (message) {
        case WM_COMMAND:
            return Ctl_OnEditCommand(context, wParam, item, data);
        case kRefreshMessage: {
            const DialogItem* requester = Sht_GetContextItem(context);
            if (!requester) return 0;
            if (!(data->flags & kEditScratchMode)) return Ctl_ShowEditValue(context, item, data);
            // A scratch field ignores the refresh it asked for itself, since rewriting the control
            // would disturb the text being typed.
            if (requester == item) return 0;
            EditScratch* scratch = Ctl_FindEditScratch(dialog, item->controlId);
            const BoundValue* bound = CurrentBound(dialog, item);
            const WCHAR* setting = bound ? SlotText(bound) : nullptr;
            if (!scratch || !scratch->storedText || !setting) return 0;
            // The scratch takes over the setting's new text first; otherwise the next
            // Ctl_ReadEditField would write the old text back over it.
            Ctl_CopyBounded(scratch->storedText, StoredCapacity(data) - 1, setting);
            return Ctl_ShowEditValue(context, item, data);
        }
        case kCheckBeforeOkMessage:
            return Ctl_CheckEditOnLeave(context, message, nullptr, item, data,
                                        (data->events & kValidateOnOk) ? 1 : 0);
        case kCancelItemsMessage:
            // The control returns to the value the setting holds now, without reading what was
            // typed.
            return Ctl_ShowEditValue(context, item, data);
        default:
            return 0;
    }
}

// Reports how the field shows its number. The decimals follow the current unit mode, so ask again
// after that changes. The id comes from the item, so no bound value is needed.
int Ctl_GetEditFieldFacts(HWND window, const DialogItem* item, EditFieldFacts* facts) {
    const EditControlData* data = Ctl_GetEditData(item);
    if (!window || !data || !facts) return 0;
    const WORD ddmid = Sht_GetItemDdmid(item);
    facts->decimals = Decimals(window, ddmid, data);
    facts->lengthInUnits = (data->flags & kEditUnits) != 0;
    facts->shownDiffers = data->format && data->format->shownDiffers;
    return 1;
}
