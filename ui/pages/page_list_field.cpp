/*
 * Keeps an edit field of comma-separated page numbers in step with up to twenty numeric settings.
 * Settings are formatted into the edit on activation and refresh; on loss of focus, page change or
 * OK the text is parsed, checked and written back one number per binding. Pg_PageListField routes
 * the messages, and a scratch record, made at activation and dropped when the page is left, holds
 * the last acceptable text and a guard against nested warnings. Zero marks an unused setting, both
 * when writing and when formatting.
 */
#include "ui/pages/page_list_field.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/services/sheet_services.h"
#include "core/settings/settings_access.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/push_buttons.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "value_access.h"
#include "win/prsht.h"

namespace {

constexpr UINT kMessageCaption = 265;
constexpr UINT kEnterNumbers = 4730;
constexpr UINT kRepeatedNumber = 4731;
constexpr UINT kTooManyNumbers = 4732;
constexpr size_t kLongestNumber = 9;  // bytes of a piece's ANSI form
// Passed to Ddm_SetValue together with sizeof(WORD), so the type and the size have to change
// together.
constexpr WORD kWordType = 3;
// Twenty numbers of four digits with nineteen commas fill this exactly: 80 + 19 = 99. Buffers add
// one more character for the terminator.
constexpr LONG kFieldLength = 99;

constexpr UINT kPageListCharacters[] = {9379, 0};
constexpr UINT kNoDoubleByteCharacters[] = {9380, 0};
// The four lists go to Utl_ValidateText in this order; the null ones are unused slots.
constexpr EditTextRules kPageListRules = {
    {kPageListCharacters, kNoDoubleByteCharacters, nullptr, nullptr}, kEnterNumbers};

// A list that could not be checked is refused as one that holds no number: taking it would
// leave the settings unchanged while the dialog reports success.
int MessageOf(int code) {
    switch (code) {
        case kPageListFailed:
        case kPageListNoNumber:
        case kPageListBadNumber:
            return kEnterNumbers;
        case kPageListRepeated:
            return kRepeatedNumber;
        case kPageListTooMany:
            return kTooManyNumbers;
        // Zero means that no message belongs to the code, and Pg_PageListCommit then reports a
        // failure instead of showing a box.
        default:
            return 0;
    }
}

// The pieces between commas; runs of commas separate, so no piece is empty.
std::vector<std::u16string> Pieces(const WCHAR* text) {
    // "1,,3," gives "1" and "3", and a text of commas alone gives no pieces, which the parser has
    // to handle itself.
    std::vector<std::u16string> pieces;
    std::u16string piece;
    for (const WCHAR* c = text; *c; ++c) {
        if (*c == u',') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(*c);
        }
    }
    // The last piece has no comma after it, so the loop leaves it to be added here.
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

// Sorts values[low..high], both ends included, in place. With {5, 2, 9} the pivot is 2: the first
// pass swaps 5 and 2, i stops at 1 and j at 0, and just the part from 1 to 2 is sorted again.
void Quicksort(WORD* values, int low, int high) {
    if (low >= high) return;
    // The pivot is copied because the swaps below can move the element it came from.
    const WORD pivot = values[low + (high - low) / 2];
    int i = low, j = high;
    while (i <= j) {
        // The comparisons are strict so that a value equal to the pivot stops the scan; with <= or
        // >= an index could run out of the range.
        while (values[i] < pivot)
            ++i;
        while (values[j] > pivot)
            --j;
        if (i <= j) {
            std::swap(values[i], values[j]);
            ++i;
            --j;
        }
    }
    if (low < j) Quicksort(values, low, j);
    if (i < high) Quicksort(values, i, high);
}

// The edit's text, at most the field's length; empty when the edit cannot be read.
std::u16string FieldText(HWND control, LONG maximum) {
    // One character more than the limit, since GetWindowTextW counts the terminator in the size it
    // is given.
    std::u16string text(static_cast<size_t>(maximum) + 1, u'\0');
    const int length =
        control ? GetWindowTextW(control, text.data(), static_cast<int>(maximum) + 1) : 0;
    text.resize(static_cast<size_t>(std::max(length, 0)));
    return text;
}

// The copy belongs to the caller and is released with GlobalFree; null when the allocation fails.
WCHAR* CopyText(const std::u16string& text) {
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (copy) std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return copy;
}

int WarnAndRefocus(MessageContext* context, const DialogItem* item, const EditControlData* params,
                   UINT messageId) {
    HWND dialog = context->window;
    Utl_MessageBoxFromResources(dialog, kMessageCaption, nullptr, MB_ICONWARNING,
                                static_cast<int>(messageId), nullptr);
    // Puts the stored list back in place of the refused text before the focus returns to the edit.
    // When the settings cannot be read the refused text stays.
    Pg_PageListShow(context, item, params);
    SetFocus(GetDlgItem(dialog, item->controlId));
    return 2;
}

}  // namespace

const EditControlData kPageListEdit = {0x302, kFieldLength, &kPageListRules, nullptr, 0, nullptr};

void Pg_PageListSort(WORD* values, int count) {
    // A null array or fewer than two values needs no sorting. Quicksort takes the index of the
    // last element, hence count - 1.
    if (values && count > 1) Quicksort(values, 0, count - 1);
}

// Turns {0, 0, 3, 7, 0, 9} into "3,7": leading zeros are skipped and the first zero after a number
// ends the list. All zeros give an empty string and still count as success.
int Pg_PageListJoin(WCHAR* out, int byteSize, const WORD* values, int count) {
    if (!out || byteSize < static_cast<int>(sizeof(WCHAR)) || !values) return 0;
    const size_t capacity = static_cast<size_t>(byteSize) / sizeof(WCHAR);
    // Cleared before the text is built, so a list that turns out too long leaves an empty string
    // and not a cut-off number.
    std::memset(out, 0, capacity * sizeof(WCHAR));
    std::u16string text;
    bool started = false;
    for (int n = 0; n < count; ++n) {
        if (values[n] == 0) {
            // A list is the run of numbers after any empty leading entries.
            if (started) break;
            continue;
        }
        if (started) text.push_back(u',');
        started = true;
        for (char c : std::to_string(values[n]))
            text.push_back(static_cast<char16_t>(c));
    }
    // Capacity is in characters and must also hold the terminator: 200 bytes are 100 characters,
    // enough for 99 of text.
    if (text.size() + 1 > capacity) return 0;
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return 1;
}

int Pg_PageListFormat(WCHAR* out, int byteSize, HWND, BYTE* settings, BYTE* printerData,
                      const SettingBinding* bindings, int count) {
    // The upper limit on count protects the fixed array below. On this and the next failure `out`
    // is left untouched, so callers pass a buffer that is already zero-filled.
    if (!out || !settings || !bindings || count < 0 || count > kPageListMaximumCount) return 0;
    WORD values[kPageListMaximumCount] = {};
    for (int n = 0; n < count; ++n) {
        LONG value = 0;
        // One unreadable setting fails the whole list, because a partial list would look like a
        // complete one.
        if (Ddm_GetInt(bindings[n].ddmid, settings, printerData, &value) != 1) return 0;
        values[n] = static_cast<WORD>(value);
    }
    return Pg_PageListJoin(out, byteSize, values, count);
}

// Checks the text as a whole, then piece by piece, storing numbers as it goes. After a refusal
// `out` may therefore hold the numbers that came before the bad piece, and entries past the last
// number are never cleared. Callers need to zero the array first and ignore it unless the result
// is kPageListValid.
int Pg_PageListParseWithin(const WCHAR* text, const EditControlData* params, int mode,
                           const LONG* range, WORD* out, int maximumCount) {
    if (!text || !params || !out) return kPageListFailed;
    // Empty text is a valid empty list here, even without a range; Pg_PageListValidate is what
    // refuses it on leaving the dialog.
    if (!*text) return kPageListValid;
    const EditTextRules* rules = params->rules;
    if (!Utl_ValidateText(text, rules ? rules->lists[0] : nullptr,
                          rules ? rules->lists[1] : nullptr, rules ? rules->lists[2] : nullptr,
                          rules ? rules->lists[3] : nullptr, params->flags,
                          static_cast<WORD>(params->maximumLength)))
        return kPageListNoNumber;
    const std::vector<std::u16string> pieces = Pieces(text);
    if (pieces.empty()) return kPageListNoNumber;
    int stored = 0;
    for (const std::u16string& piece : pieces) {
        // Tested before the piece is read, so with room for twenty a bad number among the first
        // twenty is reported ahead of the surplus twenty-first.
        if (stored >= maximumCount) return kPageListTooMany;
        char* ansi = nullptr;
        int length = 0;
        const int exact = Utl_WideToAnsiStrict(piece.c_str(), &ansi, &length);
        std::string bytes;
        if (ansi) {
            // Copied into a string so that the allocated buffer can be released at once, before
            // any of the returns below.
            bytes.assign(ansi, static_cast<size_t>(std::max(length, 0)));
            GlobalFree(ansi);
        }
        if (!exact) return kPageListNoNumber;
        // Nine digits reach at most 999999999, which fits a LONG, so the cast below cannot turn a
        // long number negative.
        if (bytes.size() > kLongestNumber) return kPageListBadNumber;
        DWORD parsed = 0;
        // A missing range counts as a failure and not as "no limits", so no number is accepted
        // unchecked.
        if (!Utl_ParseInt32(bytes.c_str(), &parsed) || !range) return kPageListFailed;
        const LONG value = static_cast<LONG>(parsed);
        if (value < range[0] || value > range[1]) return kPageListBadNumber;
        out[stored++] = static_cast<WORD>(value);
    }
    if (mode == kPageListUnique) {
        // Sorting a copy brings equal numbers together while `out` keeps the typed order: "5,2,5"
        // becomes {2, 5, 5} and is refused, and "5,2" is stored as 5, 2.
        std::vector<WORD> copy(out, out + stored);
        Pg_PageListSort(copy.data(), stored);
        for (int n = 1; n < stored; ++n)
            if (copy[static_cast<size_t>(n)] == copy[static_cast<size_t>(n) - 1])
                return kPageListRepeated;
    } else if (mode == kPageListAscending) {
        // Here the stored order itself changes, and repeated numbers are kept: "5,2,5" is stored
        // as 2, 5, 5.
        Pg_PageListSort(out, stored);
    }
    return kPageListValid;
}

int Pg_PageListParse(MessageContext* context, const DialogItem* item, const WCHAR* text,
                     const EditControlData* params, WORD* out, int maximumCount) {
    if (!context || !item) return kPageListFailed;
    // Set beforehand so that the numbers stay as typed, repeats included, if the state supplies no
    // mode.
    int mode = kPageListTyped;
    Sht_GetPageListMode(Sht_GetWindowState(context->window), &mode);
    LONG range[2] = {};
    const bool ranged = Sht_GetItemRange(context, item, &range[0], &range[1]) != 0;
    return Pg_PageListParseWithin(text, params, mode, ranged ? range : nullptr, out, maximumCount);
}

// Unlike Pg_PageListShow it writes the edit even when formatting fails. The zero-filled buffer
// then blanks the field, so a refresh never leaves an outdated list on screen.
int Pg_PageListShowAlways(MessageContext* context, const DialogItem* item,
                          const EditControlData* params) {
    if (!context || !item || !params) return 0;
    std::u16string text(static_cast<size_t>(params->maximumLength) + 1, u'\0');
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    int formatted = 0;
    if (Sht_GetContextSettings(context, &settings, &printerData))
        formatted = Pg_PageListFormat(text.data(), static_cast<int>(text.size() * sizeof(WCHAR)),
                                      context->window, settings, printerData, item->bindings,
                                      std::min(item->bindingCount, kPageListMaximumCount));
    SetDlgItemTextW(context->window, item->controlId, text.c_str());
    return formatted;
}

// Leaves the edit as it is unless the settings were read and formatted in full; activation depends
// on the result.
int Pg_PageListShow(MessageContext* context, const DialogItem* item,
                    const EditControlData* params) {
    if (!context || !item || !params) return 0;
    std::u16string text(static_cast<size_t>(params->maximumLength) + 1, u'\0');
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    if (!Pg_PageListFormat(text.data(), static_cast<int>(text.size() * sizeof(WCHAR)),
                           context->window, settings, printerData, item->bindings,
                           std::min(item->bindingCount, kPageListMaximumCount)))
        return 0;
    SetDlgItemTextW(context->window, item->controlId, text.c_str());
    return 1;
}

// Both copies start from the text now in the edit, so the list has to be shown before this is
// called.
int Pg_PageListCreateScratch(MessageContext* context, const DialogItem* item,
                             const EditControlData* params) {
    if (!context || !item || !params) return 0;
    const std::u16string text =
        FieldText(GetDlgItem(context->window, item->controlId), params->maximumLength);
    auto* scratch = static_cast<EditScratch*>(GlobalAlloc(GPTR, sizeof(EditScratch)));
    if (!scratch) return 0;
    scratch->storedText = CopyText(text);
    scratch->shownText = CopyText(text);
    // A record that was not added to the window data has no other owner, so it is released here,
    // along with whichever copies succeeded.
    if (!scratch->storedText || !scratch->shownText ||
        Sht_AddWindowData(kEditScratchList, context->window, item->controlId, context->window,
                          scratch) != 0) {
        Ctl_FreeEditScratch(scratch);
        return 0;
    }
    return 1;
}

// Runs on each change of the edit. Text that converts exactly to ANSI within the limit becomes the
// new fallback; other text is replaced by the last fallback. Whether the text is a proper list is
// not judged until the commit.
int Pg_PageListKeepValid(MessageContext* context, const DialogItem* item,
                         const EditControlData* params) {
    if (!context || !item || !params) return 0;
    EditScratch* scratch = Ctl_FindEditScratch(context->window, item->controlId);
    HWND control = GetDlgItem(context->window, item->controlId);
    if (!scratch || !control) return 0;
    const std::u16string text = FieldText(control, params->maximumLength);
    char* ansi = nullptr;
    int length = 0;
    const int exact = Utl_WideToAnsiStrict(text.c_str(), &ansi, &length);
    if (ansi) GlobalFree(ansi);
    // The length is in ANSI bytes, so a double-byte character counts twice against the limit.
    if (exact && length <= params->maximumLength) {
        // Allocated before the old text is released, so a failed allocation leaves the previous
        // fallback usable.
        WCHAR* accepted = CopyText(text);
        if (!accepted) return 0;
        GlobalFree(scratch->shownText);
        scratch->shownText = accepted;
        return 1;
    }
    SetWindowTextW(control, scratch->shownText ? scratch->shownText : u"");
    return 0;
}

// Returns 1 after writing the settings, 2 when the list was refused with a message, 3 for a
// disabled edit, whose settings are left alone, and kPageListFailed when the check could not be
// carried out.
int Pg_PageListCommit(MessageContext* context, const DialogItem* item,
                      const EditControlData* params) {
    if (!context || !item || !params) return kPageListFailed;
    HWND control = GetDlgItem(context->window, item->controlId);
    if (!control) return kPageListFailed;
    if (!IsWindowEnabled(control)) return 3;
    const std::u16string text = FieldText(control, params->maximumLength);
    // The zeros matter: "4,7" writes 4, 7 and then zeros to the remaining bindings, which clears a
    // longer earlier list.
    WORD values[kPageListMaximumCount] = {};
    const int code =
        Pg_PageListParse(context, item, text.c_str(), params, values, kPageListMaximumCount);
    if (code == kPageListValid) {
        BYTE* settings = nullptr;
        BYTE* printerData = nullptr;
        if (!Sht_GetContextSettings(context, &settings, &printerData)) return kPageListFailed;
        const int count = std::min(item->bindingCount, kPageListMaximumCount);
        for (int n = 0; n < count; ++n)
            if (Ddm_SetValue(item->bindings[n].ddmid, settings, printerData, kWordType,
                             sizeof(WORD), &values[n]) != kDdmOk)
                break;
        return 1;
    }
    const int messageId = MessageOf(code);
    if (!messageId) return kPageListFailed;
    // Without scratch data there is no guard to hold, so the message is shown unguarded.
    EditScratch* scratch = Ctl_FindEditScratch(context->window, item->controlId);
    // The message box takes the focus from the edit, which can bring EN_KILLFOCUS and a second
    // commit of the same bad text. The guard ends that one without another box.
    if (scratch && scratch->messageGuard) return 2;
    if (scratch) scratch->messageGuard = 1;
    WarnAndRefocus(context, item, params, static_cast<UINT>(messageId));
    // The box may have ended the dialog and its scratch with it.
    scratch = Ctl_FindEditScratch(context->window, item->controlId);
    if (scratch) scratch->messageGuard = 0;
    return 2;
}

// 1 keeps the page or dialog open, 0 lets it go. Canceling and PSN_RESET pass without a commit, so
// a bad list cannot stop the user from leaving that way.
int Pg_PageListValidate(MessageContext* context, UINT message, LPARAM lParam,
                        const DialogItem* item, const EditControlData* params) {
    if (!context || !item || !params) return 0;
    if (Sht_GetButtonActionKind(context) == kButtonCancel) return 0;
    if (message == WM_NOTIFY && lParam &&
        reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(PSN_RESET))
        return 0;
    const int committed = Pg_PageListCommit(context, item, params);
    // The commit has already shown its message, so none is added here.
    if (committed == 2) return 1;
    HWND control = GetDlgItem(context->window, item->controlId);
    // An empty text passes the commit as a valid list, so it has to be caught separately. A
    // disabled edit may stay empty.
    if (committed != 3 && control && IsWindowEnabled(control) &&
        GetWindowTextLengthW(control) == 0) {
        Utl_MessageBoxFromResources(context->window, kMessageCaption, nullptr, MB_ICONWARNING,
                                    kEnterNumbers, nullptr);
        SetFocus(control);
        return 1;
    }
    return 0;
}

INT_PTR Pg_PageListField(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData) {
    const auto* data = static_cast<const EditItemData*>(typeData);
    const EditControlData* params = data ? data->edit : nullptr;
    if (!context || !item || !params || !context->window) return 1;
    HWND dialog = context->window;
    HWND control = GetDlgItem(dialog, item->controlId);
    const auto applyState = [&] {
        // The item carries many bindings but has one enabled state, so the first binding is made
        // current before the state is applied.
        Sht_SetCurrentBinding(dialog, item, 0);
        SHORT state = 0;
        Ctl_ApplyItemState(dialog, item, &state);
    };
    switch (message) {
        case WM_INITDIALOG:
            if (control)
                SendMessageW(control, EM_LIMITTEXT, static_cast<WPARAM>(params->maximumLength), 0);
            return 0;
        case kRefreshMessage:
            Pg_PageListShowAlways(context, item, params);
            applyState();
            return 0;
        case kCheckBeforeOkMessage:
            return Pg_PageListValidate(context, message, lParam, item, params);
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (!header) return 0;
            if (header->code == static_cast<UINT>(PSN_SETACTIVE)) {
                // The order counts: the list is shown first because the scratch record copies the
                // edit's text. A record that already exists is kept.
                if (!Pg_PageListShow(context, item, params)) return 1;
                if (!Ctl_FindEditScratch(dialog, item->controlId) &&
                    !Pg_PageListCreateScratch(context, item, params))
                    return 1;
                applyState();
                return 0;
            }
            if (header->code == static_cast<UINT>(PSN_KILLACTIVE)) {
                if (Pg_PageListValidate(context, message, lParam, item, params)) return 1;
                // Dropped after the check passes, so a refused page keeps its record. With it
                // gone, a later EN_KILLFOCUS is ignored.
                Ctl_DropEditScratch(context, item);
                return 0;
            }
            return 0;
        }
        case WM_COMMAND:
            switch (HIWORD(wParam)) {
                case EN_KILLFOCUS:
                    // No record means that the page is not active, and its text must not be
                    // written to the settings.
                    if (!Ctl_FindEditScratch(dialog, item->controlId)) return 0;
                    return Pg_PageListCommit(context, item, params) == kPageListFailed ? 1 : 0;
                case EN_CHANGE:
                    return Pg_PageListKeepValid(context, item, params) ? 0 : 1;
                default:
                    return 1;
            }
        default:
            return 0;
    }
}
