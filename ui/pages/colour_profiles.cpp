// The colour-profile page: two combo boxes that offer "none", the first profile's own choice
// and the chosen file, the open-file buttons whose choice is kept only when its header is an
// ICC profile of a usable class, and the restore button that ends on "none".
#include <cstring>
#include <memory>

#include "core/services/sys_locks.h"
#include "core/settings/colour_adjust.h"
#include "core/settings/settings_access.h"
#include "setting_table.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/control_behaviours.h"
#include "ui/pages/page_procedure.h"
#include "ui/pages/quality_items.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "win/prsht.h"

namespace {

// Each profile choice lives in the settings as a path plus flags, and the combo boxes are only a
// view of them. A file picked through an open button is checked, stored as a path and then
// switched on by its flags. The combo handlers check a stored file at WM_INITDIALOG; later they
// rebuild their list from the path, take the row from the flags on activation or from the user on
// a selection change, and write that row back as flags. List positions carry the meaning, so the
// order of entries and the flag values must change together.
constexpr int kCaptionString = 265;
constexpr int kNoneString = 79;
constexpr int kSameAsFirstString = 80;
constexpr int kNotProfileString = 381;
constexpr int kUnreadableString = 388;
constexpr int kFirstCombo = 1081;
constexpr int kSecondCombo = 1082;
constexpr int kEntryChars = 260;

// Lets a unique_ptr release a block that came from the global heap, which delete must not touch.
struct GlobalFreer {
    void operator()(void* block) const { GlobalFree(block); }
};

// The stored path of a profile setting; empty when unset or unreadable.
const WCHAR* StoredPath(const MessageContext* context, WORD ddmid) {
    const WCHAR* text = Ddm_GetTypedText(context->settings, context->printerData, ddmid);
    return text ? text : u"";
}

// A setting that cannot be read counts as 0, so it looks the same as a flag that is off.
LONG ReadFlag(const MessageContext* context, WORD ddmid) {
    LONG value = 0;
    return Sht_GetSetting(context, ddmid, &value) ? value : 0;
}

// Writes a flag; 1 when it changed, and the change is listed for the dialog's refresh.
int WriteFlag(MessageContext* context, WORD ddmid, LONG value) {
    LONG before = 0;
    // Flags are compared by truth, not by number: a stored 5 and a new 1 are equal and nothing is
    // written. When the old value cannot be read, the new one is written regardless.
    if (Sht_GetSetting(context, ddmid, &before) && (before != 0) == (value != 0)) return 0;
    Ddm_SetValueOfType(context->settings, context->printerData, ddmid, kDdmFlag32, value);
    Sht_AddChangedSettings(context, &ddmid, 1);
    return 1;
}

// Returns 1 when the path was stored and 0 when it is too long or was refused; an empty path is
// valid and clears the setting.
int WritePath(MessageContext* context, WORD ddmid, const WCHAR* path) {
    const int chars = lstrlenW(path);
    // The limit is in bytes and includes the terminator: a path of 10 characters needs 22 bytes.
    if (static_cast<int>((chars + 1) * sizeof(WCHAR)) > quality::kProfileSettingBytes) return 0;
    const WCHAR* value = path;
    if (Ddm_SetValue(ddmid, context->settings, context->printerData, kDdmText,
                     (chars + 1) * static_cast<LONG>(sizeof(WCHAR)), &value) != kDdmOk)
        return 0;
    Sht_AddChangedSettings(context, &ddmid, 1);
    return 1;
}

// A null text means the string resource is used; otherwise stringId is ignored.
void AddEntry(HWND combo, int stringId, const WCHAR* text) {
    // The zeroed buffer turns a failed load into an empty entry, so the entries after it keep
    // their positions.
    WCHAR buffer[kEntryChars] = {};
    if (!text) {
        LoadStringW(Sys_GetResourceInstance(), static_cast<UINT>(stringId), buffer, kEntryChars);
        text = buffer;
    }
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Fills a combo with its fixed entries and, when a path is stored, its file name; the count.
int BuildList(HWND combo, const int* fixed, int fixedCount, const WCHAR* path) {
    // The reset also drops the selection, so callers read CB_GETCURSEL before this call and set it
    // again afterwards. The file entry, if there is one, lands at index fixedCount, right behind
    // the fixed ones.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int n = 0; n < fixedCount; ++n)
        AddEntry(combo, fixed[n], nullptr);
    if (path && *path) {
        AddEntry(combo, 0, Utl_FileNamePart(path));
        return fixedCount + 1;
    }
    return fixedCount;
}

void ApplyBindingState(MessageContext* context, const DialogItem* item) {
    HWND dialog = Sht_GetContextWindow(context);
    Sht_SetCurrentBinding(dialog, item, 0);
    SHORT state = kStateAllowed;
    Ctl_ApplyItemState(dialog, item, &state);
}

void RequestRefresh(MessageContext* context, const DialogItem* item) {
    // A list whose first id is 0 is empty: choosing the row that was already in force asks for no
    // refresh.
    if (WORD* changed = Sht_GetChangedList(context); changed && *changed)
        Sht_RequestRefresh(context, 1, changed, item);
}

}  // namespace

int Pg_CheckProfilePath(const WCHAR* path) {
    if (!path || !*path) return kIccNoPath;
    char* ansi = nullptr;
    int length = 0;
    // The check reads the file the setting names or none: a path without an exact form in the
    // system code page, or longer than the check holds, is never cut into another file's name.
    if (!Utl_WideToAnsiStrict(path, &ansi, &length) || !ansi) return kIccNoPath;
    // Ownership is taken before the length test so that both returns below free the converted
    // text.
    const std::unique_ptr<char, GlobalFreer> owned(ansi);
    if (length >= quality::kProfilePathBytes) return kIccNoPath;
    return Adj_CheckIccProfile(ansi);
}

int Pg_ProfileMessage(HWND owner, const WCHAR* path) {
    WCHAR text[2 * kEntryChars] = {};
    // At most 260 characters are loaded into a buffer of 520, which leaves at least half of it for
    // the line break and the file name.
    const int used = LoadStringW(Sys_GetResourceInstance(), kNotProfileString, text, kEntryChars);
    if (used <= 0) return 0;
    Utl_AppendBounded(text, u"\n", 2 * kEntryChars);
    Utl_AppendBounded(text, path ? Utl_FileNamePart(path) : u"", 2 * kEntryChars);
    return Utl_MessageBoxFromResources(owner, kCaptionString, nullptr, MB_ICONWARNING, kNoStringId,
                                       text);
}

// Tells the user about each result other than kIccUsable. An empty path also ends in a message
// box, so the combo handlers call this only once their list holds a file entry.
int Pg_CheckProfile(HWND owner, const WCHAR* path) {
    const int result = Pg_CheckProfilePath(path);
    if (result == kIccUsable) return result;
    if (result == kIccCannotOpen)
        Pg_ProfileMessage(owner, path);
    else
        Utl_MessageBoxFromResources(owner, kCaptionString, nullptr, MB_ICONWARNING,
                                    kUnreadableString, nullptr);
    return result;
}

namespace {

// Checks first, then stores the path, then the flags. A refusal at either of the first two steps
// returns 0 with the flags as they were, so the previous choice stays in force.
int ChooseProfile(MessageContext* context, const WCHAR* path, bool second) {
    if (!context || !path) return 0;
    if (Pg_CheckProfile(Sht_GetContextWindow(context), path) != kIccUsable) return 0;
    if (!WritePath(context, second ? quality::kSecondProfilePath : quality::kFirstProfilePath,
                   path))
        return 0;
    if (second) {
        // On 1 with own 0 is the pair that the second combo reads back as its file entry, row 2.
        WriteFlag(context, quality::kSecondProfileOn, 1);
        WriteFlag(context, quality::kSecondProfileOwn, 0);
    } else {
        WriteFlag(context, quality::kFirstProfileOn, 1);
    }
    return 1;
}

}  // namespace

int Pg_ProfileChosen(MessageContext* context, const WCHAR* path, WORD, WORD) {
    return ChooseProfile(context, path, false);
}

int Pg_SecondProfileChosen(MessageContext* context, const WCHAR* path, WORD, WORD) {
    return ChooseProfile(context, path, true);
}

// Row 0 is "none" and row 1 the stored file. The flag is 1 exactly for row 1.
INT_PTR Pg_ProfileCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    HWND combo = dialog && item ? GetDlgItem(dialog, item->controlId) : nullptr;
    if (!combo) return 0;
    constexpr int kFixed[] = {kNoneString};
    const bool own =
        message == WM_COMMAND && LOWORD(wParam) == kFirstCombo && HIWORD(wParam) == CBN_SELCHANGE;
    const bool activation = Pg_IsSetActiveOrRefresh(message, lParam);
    if (message == WM_INITDIALOG) {
        const WCHAR* path = StoredPath(context, quality::kFirstProfilePath);
        const int count = BuildList(combo, kFixed, 1, path);
        int chosen = 0;
        if (count > 1) {
            if (Pg_CheckProfile(dialog, path) != kIccUsable) {
                // Path and flag are cleared together, so the next rebuild does not offer the
                // refused file again.
                WritePath(context, quality::kFirstProfilePath, u"");
                WriteFlag(context, quality::kFirstProfileOn, 0);
                SendMessageW(combo, CB_DELETESTRING, 1, 0);
            } else if (ReadFlag(context, quality::kFirstProfileOn)) {
                chosen = 1;
            }
        }
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
        return 0;
    }
    if (!own && !activation) return 0;
    // The user's row must be read here, because BuildList empties the combo.
    LRESULT chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const int count = BuildList(combo, kFixed, 1, StoredPath(context, quality::kFirstProfilePath));
    // On activation the setting decides and the row just read is discarded.
    if (activation) chosen = ReadFlag(context, quality::kFirstProfileOn) == 1 ? 1 : 0;
    // Covers CB_ERR and a flag without a file: flag 1 with an empty path gives row 1 of a list of
    // 1, which becomes row 0, and the flag is then written as 0.
    if (chosen < 0 || chosen >= count) chosen = 0;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    WriteFlag(context, quality::kFirstProfileOn, chosen == 1 ? 1 : 0);
    if (activation) ApplyBindingState(context, item);
    // Only the user's own change asks for a refresh; an activation may itself be part of one.
    if (own) RequestRefresh(context, item);
    return 0;
}

// Row 0 is "same as first" (on 1, own 1), row 1 is "none" (on 0, own 0) and row 2 the stored file
// (on 1, own 0). Otherwise it works as the first combo does.
INT_PTR Pg_SecondProfileCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    HWND combo = dialog && item ? GetDlgItem(dialog, item->controlId) : nullptr;
    if (!combo) return 0;
    constexpr int kFixed[] = {kSameAsFirstString, kNoneString};
    const bool own =
        message == WM_COMMAND && LOWORD(wParam) == kSecondCombo && HIWORD(wParam) == CBN_SELCHANGE;
    const bool activation = Pg_IsSetActiveOrRefresh(message, lParam);
    // Picks between the two fixed rows only: both flags 0 give row 1, any other pair gives row 0.
    // The file row is tested separately by ownFile.
    const auto fromSettings = [&] {
        const LONG on = ReadFlag(context, quality::kSecondProfileOn);
        const LONG same = ReadFlag(context, quality::kSecondProfileOwn);
        return on == 0 && same == 0 ? 1 : 0;
    };
    const auto ownFile = [&] {
        return ReadFlag(context, quality::kSecondProfileOn) == 1 &&
               ReadFlag(context, quality::kSecondProfileOwn) == 0;
    };
    if (message == WM_INITDIALOG) {
        const WCHAR* path = StoredPath(context, quality::kSecondProfilePath);
        const int count = BuildList(combo, kFixed, 2, path);
        int chosen = fromSettings();
        if (count > 2) {
            if (Pg_CheckProfile(dialog, path) != kIccUsable) {
                WritePath(context, quality::kSecondProfilePath, u"");
                SendMessageW(combo, CB_DELETESTRING, 2, 0);
                chosen = 0;
            } else if (ownFile()) {
                chosen = 2;
            }
        }
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
        return 0;
    }
    if (!own && !activation) return 0;
    LRESULT chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const int count = BuildList(combo, kFixed, 2, StoredPath(context, quality::kSecondProfilePath));
    // The file is tested first, since fromSettings would turn on 1 and own 0 into row 0.
    if (activation) chosen = ownFile() ? 2 : fromSettings();
    if (chosen < 0 || chosen >= count) chosen = 0;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    // The two writes spell the row as flags: row 0 gives 1 and 1, row 1 gives 0 and 0, row 2 gives
    // 1 and 0.
    WriteFlag(context, quality::kSecondProfileOn, chosen == 1 ? 0 : 1);
    WriteFlag(context, quality::kSecondProfileOwn, chosen == 0 ? 1 : 0);
    if (activation) ApplyBindingState(context, item);
    if (own) RequestRefresh(context, item);
    return 0;
}

INT_PTR Pg_ProfileLabel(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                        const DialogItem* item, const void*) {
    if (item && Sht_GetContextWindow(context) && Pg_IsSetActiveOrRefresh(message, lParam))
        ApplyBindingState(context, item);
    return 0;
}

INT_PTR Pg_ProfileDefaultsButton(MessageContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const DialogItem* item, const void* typeData) {
    // The chained default handling runs before the combos are moved, and its answer is what the
    // caller gets.
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    HWND dialog = Sht_GetContextWindow(context);
    if (dialog && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        // CB_SETCURSEL sends no CBN_SELCHANGE, so these lines move the display without running the
        // combo handlers. Position 0 is "none" in the first combo and "same as first" in the
        // second.
        SendDlgItemMessageW(dialog, kFirstCombo, CB_SETCURSEL, 0, 0);
        SendDlgItemMessageW(dialog, kSecondCombo, CB_SETCURSEL, 0, 0);
    }
    return result;
}
