// The behaviour shared by list boxes (column 0) and combo boxes (column 1) of setting values:
// a value list offers the values of the item's current setting, a setting list one entry per
// binding with its current value. Entries are rebuilt from the binding engine's records on
// every refresh; the control keeps nothing of its own.
#include <cstring>

#include "core/rules/option_lists.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/settings/option_list.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/list_helpers.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_port.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_state.h"
#include "win/gdi.h"
#include "win/gdi_bitmaps.h"
#include "win/gdi_dc.h"
#include "win/prsht.h"

namespace {

// The message of each role, by column.
struct ListMessageSet {
    UINT selectString;
    UINT addString;
    UINT setItemData;
    UINT getItemData;
    UINT getText;
    UINT getSelection;
    UINT getTextLength;
    UINT resetContent;
    UINT setSelection;
    // Zero in the combo column, which has no tab stops; Ctl_FillSettingList tests for that before
    // sending.
    UINT setTabStops;
    UINT selectionMade;
    // Zero in the list box column; Ctl_OnListCommand checks for it so that a notification code of
    // 0 is not taken for a closing list.
    UINT listClosed;
    UINT deleteString;
    UINT insertString;
    LRESULT error;
    // Adding or inserting a string can fail with either this or the plain error, so both are
    // compared after each such call.
    LRESULT errorSpace;
    DWORD sortedStyle;
};

// Indexed by column, so the list box row must stay first. The initialisers are positional: a field
// added to the struct needs a value at the same place in both rows.
constexpr ListMessageSet kListMessages[2] = {
    {LB_SELECTSTRING, LB_ADDSTRING, LB_SETITEMDATA, LB_GETITEMDATA, LB_GETTEXT, LB_GETCURSEL,
     LB_GETTEXTLEN, LB_RESETCONTENT, LB_SETCURSEL, LB_SETTABSTOPS, LBN_SELCHANGE, 0,
     LB_DELETESTRING, LB_INSERTSTRING, LB_ERR, LB_ERRSPACE, LBS_SORT},
    {CB_SELECTSTRING, CB_ADDSTRING, CB_SETITEMDATA, CB_GETITEMDATA, CB_GETLBTEXT, CB_GETCURSEL,
     CB_GETLBTEXTLEN, CB_RESETCONTENT, CB_SETCURSEL, 0, CBN_SELENDOK, CBN_CLOSEUP, CB_DELETESTRING,
     CB_INSERTSTRING, CB_ERR, CB_ERRSPACE, CBS_SORT},
};
// Ctl_OnListCommand tests one chain of codes for both kinds of control, which works only while
// these values stay distinct from the double-click, focus and drop-down codes below.
static_assert(LBN_SELCHANGE == 1 && CBN_SELENDOK == 9 && CBN_CLOSEUP == 8);

// The icons every list item loads at activation, ended by -1; no bitmaps.
constexpr int kListIcons[] = {kIconUnavailable, kIconConflict, kIconOff, kIconOn, -1};
// Holds just the end mark, so the bitmap loops in the load and free functions run zero times.
constexpr int kListBitmaps[] = {-1};
constexpr int kBitmapList = 1;
// The window-data list the icons are kept in; loading, lookup and removal must all name the same
// list.
constexpr int kIconList = 2;

constexpr UINT kNoSettingsString = 391;
constexpr int kNoSettingsChars = 256;
constexpr UINT kConflictString = 5157;
constexpr int kConflictChars = 16;
constexpr WORD kColourChoiceSetting = 300;
constexpr WORD kCustomColourSetting = 1855;
// For setting 300 an option's value is a preset number and not a colour; the number 8 means that
// the colour is held by setting 1855.
constexpr ULONGLONG kCustomColourChoice = 8;
constexpr int kVisibleComboEntries = 7;
// A PSN_SETACTIVE with this wParam loads the icons and prepares the edit field but does not refill
// the control.
constexpr WPARAM kActivatedByLeave = static_cast<WPARAM>(-201);
// The value is the same for list boxes and combo boxes, so this code is tested without looking at
// the column.
constexpr UINT kCodeDoubleClick = 2;
constexpr UINT kCodeKillFocus = 4;
constexpr UINT kCodeDropDown = 7;
constexpr int kStoreRefused = 2;
constexpr int kEntryTextChars = 512;
// A list of style 6 holds a text setting: its one value is the text itself.
constexpr WORD kStyleText = 6;

// Decides whether a value or setting gets an entry. Everything else, dimmed states included, is
// listed, so entry positions and value indexes drift apart as soon as one is left out.
bool Listed(SHORT state) {
    return state != kStateDisabled && state != kStateHidden;
}

// The editable flag has an effect in the combo column only; a list box that carries it is treated
// as having no edit part.
bool IsEditableCombo(const ListControlData* data, int column) {
    return column == kColumnCombo && (data->entryFlags & kListEditable);
}

HWND ControlOf(const MessageContext* context, const DialogItem* item) {
    return GetDlgItem(Sht_GetContextWindow(context), item->controlId);
}

// An entry's text, read whole; null when there is none. The caller frees it.
WCHAR* ReadEntryText(HWND control, int column, LRESULT position) {
    const ListMessageSet& m = kListMessages[column];
    // A negative answer means that there is no such entry; the length excludes the terminator,
    // hence the extra character allocated next.
    const LRESULT length = SendMessageW(control, m.getTextLength, position, 0);
    if (length < 0) return nullptr;
    auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
    if (!text) return nullptr;
    if (SendMessageW(control, m.getText, position, reinterpret_cast<LPARAM>(text)) < 0) {
        GlobalFree(text);
        return nullptr;
    }
    text[length] = 0;
    return text;
}

// A null on either side matches nothing, not even another null. The comparison respects case.
bool SameText(const WCHAR* a, const WCHAR* b) {
    return a && b && lstrcmpW(a, b) == 0;
}

// The value's name: its text cut at the last carriage return (an allocated copy), or the text
// itself when it has none. Null only when memory ran out.
WCHAR* ValueName(const WCHAR* text) {
    // Returning a fresh copy in both cases lets each caller free the result the same way,
    // whichever path was taken.
    WCHAR* cut = nullptr;
    if (!Utl_CutAtLastReturn(text, &cut)) return nullptr;
    if (cut) return cut;
    const int length = lstrlenW(text);
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
    // The terminator is not copied; the zero-filled block already holds it.
    if (copy) std::memcpy(copy, text, length * sizeof(WCHAR));
    return copy;
}

// Stores a value chosen in the list: 1 stored (a refresh is asked), 2 refused, 3 the current
// value, -1 failure.
int StoreValue(MessageContext* context, const DialogItem* item, const OptionList* list,
               const void* value) {
    // The value goes to the item's current binding, so a caller acting on another entry has to
    // make that binding current first.
    BoundValue* bound = Sht_GetCurrentBoundValue(Sht_GetContextWindow(context), item);
    if (!bound || !list) return -1;
    return Ctl_StoreChosenValue(context, item, bound, static_cast<WORD>(list->type), value);
}

// The capacity includes the terminator. The text is emptied first, so a missing string reads as
// empty.
int LoadString(UINT id, WCHAR* text, int capacity) {
    text[0] = 0;
    return LoadStringW(Sys_GetResourceInstance(), id, text, capacity);
}

}  // namespace

// ---- Helpers other behaviours and pages call ----

int Utl_CutAtLastReturn(const WCHAR* text, WCHAR** out) {
    // Success with a null output means that there was nothing to cut, which covers a null text
    // too. A return of 0 means a null output pointer or a failed allocation.
    if (!out) return 0;
    *out = nullptr;
    if (!text) return 1;
    const WCHAR* last = nullptr;
    // Runs to the end so that the last return wins: "A\rB\rC" becomes "A\rB".
    for (const WCHAR* p = text; *p; ++p)
        if (*p == u'\r') last = p;
    if (!last) return 1;
    const size_t length = static_cast<size_t>(last - text);
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
    if (!copy) return 0;
    std::memcpy(copy, text, length * sizeof(WCHAR));
    *out = copy;
    return 1;
}

// Appends to the context's list of setting ids, which ends with a zero word. With {5, 7, 0} stored
// and {9} added, a block of four words is made, holding {5, 7, 9, 0}. Duplicates are kept, and an
// id of 0 would end the list early.
int Sht_AddChangedSettings(MessageContext* context, const WORD* ids, int count) {
    if (!context || count < 0 || (count > 0 && !ids)) return 0;
    int old = 0;
    while (context->changedSettings && context->changedSettings[old])
        ++old;
    auto* block = static_cast<WORD*>(GlobalAlloc(GPTR, (old + count + 1) * sizeof(WORD)));
    // The old list is still in place here, so running out of memory loses no ids.
    if (!block) return 0;
    if (old) std::memcpy(block, context->changedSettings, old * sizeof(WORD));
    if (count) std::memcpy(block + old, ids, count * sizeof(WORD));
    // Released only after its ids were copied; the context owns the new block from here on.
    if (context->changedSettings) GlobalFree(context->changedSettings);
    context->changedSettings = block;
    return 1;
}

// Has the values of the item's current binding checked again. It answers 0 when there is no list,
// binding or settings to check, and the drop-down handling then leaves the entries as they are.
int Ctl_RefreshValueStates(MessageContext* context, const DialogItem* item) {
    if (!context || !item) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
    const int binding = Sht_GetCurrentBinding(dialog, item);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!list || binding < 0 || !Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    return Sht_CheckBindingValues(dialog, settings, printerData, item,
                                  Sht_GetCurrentBindingId(dialog, item),
                                  static_cast<WORD>(list->type), list, binding, 1, nullptr);
}

// A resource that fails to load turns the result to 0 but does not stop the loop, so the remaining
// icons are still available to the entries.
int Ctl_LoadListIcons(HWND dialog) {
    HINSTANCE resources = Sys_GetResourceInstance();
    if (!dialog || !resources) return 0;
    int result = 1;
    for (const int* id = kListBitmaps; *id != -1; ++id) {
        HBITMAP bitmap = LoadBitmapW(resources, MAKEINTRESOURCEW(*id));
        if (!bitmap) {
            result = 0;
            continue;
        }
        // A bitmap is deleted here whenever the table answers anything but 0, since no table entry
        // then leads back to this handle.
        if (Sht_AddWindowData(kBitmapList, dialog, *id, dialog, bitmap) != 0) DeleteObject(bitmap);
    }
    // The resource module's icons are shared: a second load is the same handle, and none is
    // destroyed.
    for (const int* id = kListIcons; *id != -1; ++id) {
        HICON icon = LoadIconW(resources, MAKEINTRESOURCEW(*id));
        if (!icon || Sht_AddWindowData(kIconList, dialog, *id, dialog, icon) < 0) result = 0;
    }
    return result;
}

// Undoes Ctl_LoadListIcons with the same keys. Entry data in the controls still holds the icon
// handles afterwards; the next activation loads the icons again and refills.
int Ctl_FreeListIcons(HWND dialog) {
    if (!dialog) return 0;
    for (const int* id = kListBitmaps; *id != -1; ++id) {
        auto bitmap = static_cast<HBITMAP>(Sht_FindWindowData(kBitmapList, dialog, *id, dialog));
        if (bitmap) DeleteObject(bitmap);
        Sht_RemoveWindowData(kBitmapList, dialog, *id, dialog);
    }
    for (const int* id = kListIcons; *id != -1; ++id)
        Sht_RemoveWindowData(kIconList, dialog, *id, dialog);
    return 1;
}

// Keyed by dialog and icon id, so the lists of one dialog share the same entries. It depends on
// Ctl_LoadListIcons having run for that dialog.
HICON Ctl_GetListIcon(HWND dialog, int id) {
    return static_cast<HICON>(Sht_FindWindowData(kIconList, dialog, id, dialog));
}

// Leads from an entry's text back to its binding, needed because the entry data holds an icon or
// colour and no index. An entry "Duplex\tOn" is cut to "Duplex" and compared with each binding's
// list name; of two equal names the first wins. A null text answers -1.
int Ctl_FindBindingByName(MessageContext* context, const DialogItem* item,
                          const ListControlData* data, const WCHAR* text) {
    if (!context || !item || !data || !text) return -1;
    HWND dialog = Sht_GetContextWindow(context);
    WCHAR name[kEntryTextChars] = {};
    // Copies at most 511 characters and always terminates, so a longer name is compared in its cut
    // form.
    lstrcpynW(name, text, kEntryTextChars);
    if ((data->textFlags & (kListTextName | kListTextValue)) == (kListTextName | kListTextValue)) {
        for (WCHAR* p = name; *p; ++p)
            if (*p == u'\t') {
                *p = 0;
                break;
            }
    }
    for (int n = 0; n < item->bindingCount; ++n)
        if (SameText(Sht_GetOptionListName(dialog, item, n), name)) return n;
    return -1;
}

// Finds the value behind an entry, trying the entry's position first. With four values of which
// value 1 is not listed, the entry at position 1 shows value 2: the text does not match value 1,
// and the scan finds 2. Trying the position first also settles equal texts in its favour.
LONG Ctl_FindValueByText(const OptionList* list, LONG position, const WCHAR* text) {
    const auto matches = [&](LONG n) {
        const WCHAR* value = Opt_GetItemText(list, n);
        if (!value) return false;
        if (SameText(value, text)) return true;
        WCHAR* name = nullptr;
        // Without a carriage return the whole text is the name, and that was compared already.
        if (!Utl_CutAtLastReturn(value, &name) || !name) return false;
        const bool same = SameText(name, text);
        GlobalFree(name);
        return same;
    };
    const LONG count = Opt_GetCount(list);
    if (position >= 0 && position < count && matches(position)) return position;
    for (LONG n = 0; n < count; ++n)
        if (matches(n)) return n;
    return -1;
}

OptionItem* Ctl_GetListOptionItem(const OptionList* list, LONG value) {
    return Opt_GetItem(list, value);
}

// Turns an option into a colour: the value itself for most settings, a preset or the custom colour
// for setting 300. Whatever cannot be resolved gives 0, which is black as a COLORREF.
COLORREF Ctl_GetEntryColour(MessageContext* context, WORD ddmid, const OptionItem* option) {
    if (!option) return 0;
    if (ddmid != kColourChoiceSetting) return static_cast<COLORREF>(option->value);
    if (option->value == kCustomColourChoice) {
        BYTE* settings = nullptr;
        BYTE* printerData = nullptr;
        LONG custom = 0;
        if (Sht_GetContextSettings(context, &settings, &printerData) &&
            Ddm_GetInt(kCustomColourSetting, settings, printerData, &custom) == 1)
            return static_cast<COLORREF>(custom);
        return 0;
    }
    DWORD colour = 0;
    if (!Opt_GetPresetColor(static_cast<int>(option->value), &colour, -1)) return 0;
    return colour;
}

// Stores what the drawing code needs in the entry's item data: an icon handle or a colour. The
// flags are tried in the order state icons, on/off, swatch, and the first one set decides. When
// nothing needs storing, it succeeds without sending a message.
int Ctl_SetListEntryData(MessageContext* context, const DialogItem* item,
                         const ListControlData* data, int column, int binding, LONG value,
                         int position) {
    if (!context || !item || !data || column < 0 || column > 1) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    HWND control = ControlOf(context, item);
    const WORD ddmid = Sht_GetBindingIdAt(dialog, item, binding);
    const OptionList* list = Sht_GetOptionListAt(dialog, item, binding);
    int icon = 0;
    bool store = false;
    LPARAM entry = 0;
    if (data->entryFlags & kListStateIcons) {
        SHORT state = -1;
        // A state that cannot be read leaves the entry without an icon and is not an error.
        if (Sht_GetValueState(dialog, ddmid, value, &state, nullptr)) {
            if (state == 2 || (state >= 10 && state <= 13)) icon = kIconUnavailable;
            if (state == 3 || state == 5) icon = kIconConflict;
        }
        store = icon || (data->entryFlags & kListColourSwatch);
    } else if (data->entryFlags & kListOnOff) {
        const OptionItem* option = Ctl_GetListOptionItem(list, value);
        // An on/off entry without an option has no icon to show; the 0 makes the fill that called
        // this stop and fail.
        if (!option) return 0;
        icon = option->value ? kIconOn : kIconOff;
        store = true;
    } else if (data->entryFlags & kListColourSwatch) {
        entry = static_cast<LPARAM>(
            Ctl_GetEntryColour(context, ddmid, Ctl_GetListOptionItem(list, value)));
        store = true;
    }
    if (!store) return 1;
    if (icon) entry = reinterpret_cast<LPARAM>(Ctl_GetListIcon(dialog, icon));
    const LRESULT answer =
        SendMessageW(control, kListMessages[column].setItemData, position, entry);
    return answer == kListMessages[column].error ? 0 : 1;
}

// ---- Filling ----

int Ctl_FillValueList(MessageContext* context, const DialogItem* item, const ListControlData* data,
                      int column, SHORT state, int add) {
    // Walks the current setting's values, adding an entry for each listed one when asked, and then
    // selects the current value. Without adding, it only works out where the current value stands
    // among the entries already there.
    const ListMessageSet& m = kListMessages[column];
    HWND dialog = Sht_GetContextWindow(context);
    HWND control = ControlOf(context, item);
    const LONG current = Sht_GetCurrentValueIndex(dialog, item);
    const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
    const int binding = Sht_GetCurrentBinding(dialog, item);
    if (!control || !Sht_GetCurrentBoundValue(dialog, item) || !list || binding < 0) return 0;
    // A value outside the list can be shown only in an edit part, so every other control fails
    // here.
    if (current == kValueNotInList && !IsEditableCombo(data, column)) return 0;
    const WORD ddmid = Sht_GetCurrentBindingId(dialog, item);
    LRESULT selection = -1;
    WCHAR* selectedText = nullptr;
    LRESULT counted = 0;
    int result = 1;
    for (LONG n = 0; n < Opt_GetCount(list); ++n) {
        const WCHAR* text = Opt_GetItemText(list, n);
        SHORT valueState = -1;
        // Values without text, without a readable state, or in an unlisted state get no entry and
        // take up no position.
        if (!text || !Sht_GetValueState(dialog, ddmid, n, &valueState, nullptr) ||
            !Listed(valueState))
            continue;
        WCHAR* name = ValueName(text);
        if (!name) {
            result = 0;
            break;
        }
        // When nothing is added, the position is the number of listed values so far. With values 0
        // to 3, value 1 hidden and value 3 current, the entries stand at 0, 1 and 2, so position 2
        // gets selected.
        LRESULT position = counted;
        if (add) {
            position = SendMessageW(control, m.addString, 0, reinterpret_cast<LPARAM>(name));
            if (position == m.error || position == m.errorSpace) {
                GlobalFree(name);
                result = 0;
                break;
            }
        }
        ++counted;
        if (n == current) {
            selection = position;
            if (selectedText) GlobalFree(selectedText);
            // The current value's name is kept past the loop, because a sorted control is searched
            // by text; it is freed at the end on each path.
            selectedText = name;
        } else {
            GlobalFree(name);
        }
        // For a disabled or hidden item no entry data is set, so its entries carry no icon or
        // colour.
        if (add && Listed(state) &&
            !Ctl_SetListEntryData(context, item, data, column, binding, n,
                                  static_cast<int>(position))) {
            result = 0;
            break;
        }
    }
    // A combo box shows its current value even when the item is disabled or hidden; a list box in
    // that state gets no selection.
    if (result && (column == kColumnCombo || Listed(state)) && selection >= 0) {
        // In a sorted control an entry added later can push earlier ones down, which makes the
        // remembered position stale. The text is searched from the top instead; the -1 starts the
        // search before the first entry.
        const bool sorted = GetWindowLongW(control, GWL_STYLE) & m.sortedStyle;
        const LRESULT answer = sorted
                                   ? SendMessageW(control, m.selectString, static_cast<WPARAM>(-1),
                                                  reinterpret_cast<LPARAM>(selectedText))
                                   : SendMessageW(control, m.setSelection, selection, 0);
        if (answer == m.error) result = 0;
    }
    if (selectedText) GlobalFree(selectedText);
    return result;
}

int Ctl_FillSettingList(MessageContext* context, const DialogItem* item,
                        const ListControlData* data, int column, LRESULT topIndex, int whole) {
    // Writes one entry per listed setting. A whole fill appends to an emptied control; an
    // incremental one walks the existing entries in step with the bindings and replaces only those
    // that may have changed.
    const ListMessageSet& m = kListMessages[column];
    HWND dialog = Sht_GetContextWindow(context);
    HWND control = ControlOf(context, item);
    if (!control) return 0;
    const bool both =
        (data->textFlags & (kListTextName | kListTextValue)) == (kListTextName | kListTextValue);
    if (both && m.setTabStops) {
        // Measured in dialog units, as LB_SETTABSTOPS expects; Ctl_DrawListEntry converts the same
        // number to pixels itself.
        int stop = data->tabStop;
        SendMessageW(control, m.setTabStops, 1, reinterpret_cast<LPARAM>(&stop));
    }
    const bool incremental = !whole && (data->entryFlags & kListIncremental);
    WORD* involved = nullptr;
    WORD involvedCount = 0;
    if (incremental) Sht_GetConflictList(dialog, item, &involved, &involvedCount);
    const int current = Sht_GetCurrentBinding(dialog, item);
    const WORD currentDdmid = Sht_GetCurrentBindingId(dialog, item);
    int position = 0;
    LRESULT selected = -1;
    for (int n = 0; n < item->bindingCount; ++n) {
        // A binding without a bound value fails the whole fill, while one without an option list
        // is merely passed over.
        if (!Sht_GetBoundValueAt(context, item, n)) return 0;
        const OptionList* list = Sht_GetOptionListAt(dialog, item, n);
        if (!list) continue;
        const WORD ddmid = Sht_GetBindingIdAt(dialog, item, n);
        SHORT state = kStateAllowed;
        // A state that cannot be read counts as allowed, so the setting stays visible.
        if (!Sht_GetSettingState(dialog, ddmid, &state, nullptr)) state = kStateAllowed;
        if (!Listed(state)) continue;
        if (incremental) {
            // Rewritten are the current binding, settings in the item's conflict list, and
            // settings marked as changed. The others keep their entry and just advance the
            // position.
            bool rewrite = n == current;
            for (WORD k = 0; !rewrite && involved && k < involvedCount; ++k)
                rewrite = involved[k] == ddmid;
            rewrite = rewrite || (Sht_IsSettingChanged(context, ddmid) && ddmid != currentDdmid);
            if (!rewrite) {
                if (n == current) selected = position;
                ++position;
                continue;
            }
            // The new entry is inserted at this same position further down, so the positions of
            // later settings stay right. This relies on the control holding the listed settings in
            // binding order.
            SendMessageW(control, m.deleteString, position, 0);
        }
        WCHAR value[kEntryTextChars] = {};
        const LONG valueIndex = Sht_GetValueIndexAt(dialog, item, n);
        // In a dimmed state the entry shows the conflict text in place of the value, whatever the
        // value is.
        if (state == kStateUsableDimmed) {
            LoadString(kConflictString, value, kConflictChars + 1);
        } else if (data->textFlags & kListTextValue) {
            if (Opt_GetStyle(list) == kStyleText) {
                // A text setting has no value list to look in, so the text is read from the bound
                // value's own data.
                const auto* text = static_cast<const WCHAR*>(
                    Sht_GetBoundValueData(Sht_GetBoundValueAt(context, item, n)));
                if (text) lstrcpynW(value, text, kEntryTextChars);
            } else if (const WCHAR* text = Opt_GetItemText(list, valueIndex)) {
                WCHAR* name = ValueName(text);
                if (!name) return 0;
                lstrcpynW(value, name, kEntryTextChars);
                GlobalFree(name);
            }
        }
        // Room for a name and a value of up to 512 characters each, plus the tab and the
        // terminator.
        WCHAR entry[2 * kEntryTextChars + 2] = {};
        if (data->textFlags & kListTextName) Utl_AppendBounded(entry, Opt_GetName(list), 512);
        // This tab is what Ctl_FindBindingByName cuts at to get the name back, so both must test
        // the same pair of text flags.
        if (both) Utl_AppendBounded(entry, u"\t", 2 * kEntryTextChars + 2);
        Utl_AppendBounded(entry, value, 2 * kEntryTextChars + 2);
        const LRESULT at =
            incremental
                ? SendMessageW(control, m.insertString, position, reinterpret_cast<LPARAM>(entry))
                : SendMessageW(control, m.addString, 0, reinterpret_cast<LPARAM>(entry));
        if (at == m.error || at == m.errorSpace) return 0;
        // A text setting has no option to take an icon or colour from, so its entry data is left
        // alone.
        if (Opt_GetStyle(list) != kStyleText &&
            !Ctl_SetListEntryData(context, item, data, column, n, valueIndex, static_cast<int>(at)))
            return 0;
        if (n == current) selected = at;
        ++position;
    }
    // An incremental fill that kept entries but rewrote none lists those entries still; the
    // placeholder stands only in a list that holds no setting at all.
    if (position > 0) {
        // The scroll position was read before the entries were removed; -1 means that it was not
        // read and the list stays where it is.
        if (column == kColumnList && topIndex >= 0)
            SendMessageW(control, LB_SETTOPINDEX, topIndex, 0);
        // The current binding may be one that is not listed; that is a success without a
        // selection.
        if (selected < 0) return 1;
        return SendMessageW(control, m.setSelection, selected, 0) == m.error ? 0 : 1;
    }
    // The placeholder matches no binding unless a setting has the same name, so selecting it
    // normally ends in Ctl_FindBindingByName with -1 and changes nothing.
    WCHAR none[kNoSettingsChars + 1] = {};
    LoadString(kNoSettingsString, none, kNoSettingsChars + 1);
    const LRESULT at = SendMessageW(control, m.addString, 0, reinterpret_cast<LPARAM>(none));
    return at == m.error || at == m.errorSpace ? 0 : 1;
}

int Ctl_RefreshList(MessageContext* context, const DialogItem* item, const ListControlData* data,
                    int column, int reload, int reset) {
    const ListMessageSet& m = kListMessages[column];
    HWND dialog = Sht_GetContextWindow(context);
    HWND control = ControlOf(context, item);
    if (!control) return 0;
    LRESULT top = -1;
    // Only a plain value list without state icons can be refreshed by moving its selection. In the
    // other lists an entry's text or icon can change with the settings, so they are reloaded.
    if (!reload && (data->kind != kListOfValues || (data->entryFlags & kListStateIcons)))
        reload = 1;
    if (reload) {
        // Has to be read before the content is reset, which scrolls the list back to the top.
        if (column == kColumnList) top = SendMessageW(control, LB_GETTOPINDEX, 0, 0);
        if (!(data->entryFlags & kListIncremental)) {
            SendMessageW(control, m.resetContent, 0, 0);
            // A control that was just emptied needs a whole fill: the incremental path would try
            // to replace entries that are gone.
            reset = 1;
        } else if (reset) {
            SendMessageW(control, m.resetContent, 0, 0);
        }
    }
    int result = 0;
    // A fill callback takes over the filling entirely, but the refreshed edit part below still
    // follows; a flag without a callback gives 0.
    if (data->entryFlags & kListFillCallback) {
        result = data->callback.fill ? data->callback.fill(context, item, data, column) : 0;
    } else if (data->kind == kListOfValues) {
        // Without a current option list the control is disabled and the refresh still counts as
        // done.
        if (!Sht_GetCurrentOptionList(dialog, item)) {
            EnableWindow(control, FALSE);
            return 1;
        }
        SHORT state = kStateAllowed;
        // The item's state is applied only if the context permits changes; otherwise, or if
        // applying it fails, the entries are filled as for an allowed item.
        if (Sht_GetCanChange(context)) {
            if (!Ctl_ApplyItemState(dialog, item, &state)) state = kStateAllowed;
        }
        result = Ctl_FillValueList(context, item, data, column, state, reload);
    } else {
        result = Ctl_FillSettingList(context, item, data, column, top, reset);
    }
    // Comes last because CB_RESETCONTENT also clears the edit part of a combo box.
    if (IsEditableCombo(data, column)) Ctl_ShowEditValue(context, item, data->edit);
    return result;
}

// ---- The user's actions ----

namespace {

// The store answer of the combo's edit part, 1 when it has none to check.
int CheckComboEdit(MessageContext* context, UINT message, const DialogItem* item,
                   const ListControlData* data, int column) {
    if (!IsEditableCombo(data, column)) return 1;
    HWND dialog = Sht_GetContextWindow(context);
    OptionList* list = Sht_GetCurrentOptionList(dialog, item);
    if (!ControlOf(context, item) || !list) return -1;
    const WORD style = Opt_GetStyle(list);
    // A list of this style has no edit text to check, so the answer is 1 without a store.
    if (style == kStyleNone) return 1;
    // The edit path reads a text only from a list of style 6.
    Opt_SetStyle(list, kStyleText);
    const int answer = Ctl_StoreEditValue(context, message, item, data->edit, 1);
    // Put back whatever the store answered: the fills read the style to tell text settings apart
    // and would otherwise take this list for one.
    Opt_SetStyle(list, style);
    return answer;
}

// Stores the value of a list entry and answers as the store did.
int StoreEntryValue(MessageContext* context, const DialogItem* item, const ListControlData* data,
                    int column, LONG value, bool invert, int previousBinding) {
    HWND dialog = Sht_GetContextWindow(context);
    const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
    const OptionItem* option = Ctl_GetListOptionItem(list, value);
    if (!option) return -1;
    // A zero value becomes 1 and a nonzero one becomes 0. The local must live until the store
    // returns, since only its address is passed on.
    ULONGLONG inverted = option->value ? 0 : 1;
    const int stored = StoreValue(context, item, list,
                                  invert ? static_cast<const void*>(&inverted) : &option->value);
    if (stored == kStoreRefused) {
        // A setting list switched the current binding before storing, so a refusal has to switch
        // it back; a value list did not touch it.
        if (data->kind != kListOfValues) Sht_SetCurrentBinding(dialog, item, previousBinding);
        // The control has already moved its own selection, so the refresh brings the display back
        // to the value still in force.
        Ctl_RefreshList(context, item, data, column, 0, 0);
    }
    return stored;
}

}  // namespace

int Ctl_ValidateComboEdit(MessageContext* context, UINT message, const DialogItem* item,
                          const ListControlData* data, int column) {
    const int answer = CheckComboEdit(context, message, item, data, column);
    // Reduces the store answers to yes or no: refused (2) and failed (-1) give 0, while stored and
    // unchanged give 1.
    return answer == kStoreRefused || answer == -1 ? 0 : 1;
}

int Ctl_OnListSelect(MessageContext* context, const DialogItem* item, const ListControlData* data,
                     int column) {
    // In a value list a selection stores the chosen value. In a setting list it makes that setting
    // current, and an on/off setting is also switched over at once.
    const ListMessageSet& m = kListMessages[column];
    HWND dialog = Sht_GetContextWindow(context);
    HWND control = ControlOf(context, item);
    const LRESULT position = SendMessageW(control, m.getSelection, 0, 0);
    if (position < 0) return 0;
    WCHAR* text = ReadEntryText(control, column, position);
    if (!text) return 0;
    // Remembered so that StoreEntryValue can return to it if the store is refused.
    const int previous = Sht_GetCurrentBinding(dialog, item);
    int binding = previous;
    LONG value = -1;
    if (data->kind != kListOfValues) {
        binding = Ctl_FindBindingByName(context, item, data, text);
        GlobalFree(text);
        if (binding < 0) return 0;
        Sht_SetCurrentBinding(dialog, item, binding);
        // Choosing an ordinary setting changes no value; the refresh lets the dialog's other
        // controls follow the new current binding.
        if (!(data->entryFlags & kListOnOff)) {
            Sht_RequestRefresh(context, 1, nullptr, item);
            return 1;
        }
        // Takes the value now in force, which the store below inverts: an entry that is on is
        // stored as 0.
        value = Sht_GetValueIndexAt(dialog, item, binding);
    } else {
        value = Ctl_FindValueByText(Sht_GetCurrentOptionList(dialog, item),
                                    static_cast<LONG>(position), text);
        GlobalFree(text);
    }
    if (value < 0) return 0;
    return StoreEntryValue(context, item, data, column, value, data->entryFlags & kListOnOff,
                           previous);
}

INT_PTR Ctl_OnListKey(MessageContext* context, WPARAM wParam, const DialogItem* item,
                      const ListControlData* data, int column) {
    // Answers follow WM_VKEYTOITEM: -2 means that the key was dealt with here, -1 asks the list
    // box for its default action.
    if (column == kColumnCombo) return -2;
    HWND dialog = Sht_GetContextWindow(context);
    HWND control = ControlOf(context, item);
    const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
    const LRESULT selected = SendMessageW(control, LB_GETCURSEL, 0, 0);
    const WORD key = LOWORD(wParam);
    LRESULT target = -1;
    switch (key) {
        case VK_SPACE:
            target = selected;
            break;
        // The page keys do not move by a page; they go to the first or last entry, as Home and End
        // do.
        case VK_PRIOR:
        case VK_HOME:
            target = 0;
            break;
        case VK_NEXT:
        case VK_END:
            target = count - 1;
            break;
        case VK_LEFT:
        case VK_UP:
            // With nothing selected LB_GETCURSEL gives -1, so this makes -2 and the range test
            // below drops the key. The opposite arrow makes 0 and picks the first entry.
            target = selected - 1;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            target = selected + 1;
            break;
        default:
            return -1;
    }
    // Also covers an empty list; at either end an arrow key stops and does not wrap round.
    if (target < 0 || target >= count) return -2;
    WCHAR* text = ReadEntryText(control, column, target);
    if (!text) return -2;
    const bool space = key == VK_SPACE;
    const int previous = Sht_GetCurrentBinding(dialog, item);
    int binding = previous;
    LONG value = -1;
    if (data->kind != kListOfValues) {
        binding = Ctl_FindBindingByName(context, item, data, text);
        GlobalFree(text);
        if (binding < 0) return -2;
        // The store writes the current binding's setting, so the entry the key acts on
        // becomes the current binding for space too.
        Sht_SetCurrentBinding(dialog, item, binding);
        if (!space) {
            // The -2 returned afterwards keeps the list box from moving its selection, so it is
            // set here.
            SendMessageW(control, LB_SETCURSEL, target, 0);
            Sht_RequestRefresh(context, 1, nullptr, item);
            return -2;
        }
        value = Sht_GetValueIndexAt(dialog, item, binding);
    } else {
        value = Ctl_FindValueByText(Sht_GetCurrentOptionList(dialog, item),
                                    static_cast<LONG>(target), text);
        GlobalFree(text);
    }
    if (value < 0) return -2;
    // Only the space bar switches an on/off value over; in a value list an arrow key stores the
    // value it moves to.
    const bool invert = space && (data->entryFlags & kListOnOff);
    // The selection moves only if the value was really stored; after a refusal the refresh has
    // already selected the right entry.
    if (StoreEntryValue(context, item, data, column, value, invert, previous) == 1)
        SendMessageW(control, LB_SETCURSEL, target, 0);
    return -2;
}

// Steps the setting under the selection to its next listed value, wrapping round at the end. It
// applies only to lists with the step flag.
int Ctl_OnListDoubleClick(MessageContext* context, const DialogItem* item,
                          const ListControlData* data, int column) {
    if (!(data->entryFlags & kListStepOnDoubleClick)) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    HWND control = ControlOf(context, item);
    const LRESULT position = SendMessageW(control, kListMessages[column].getSelection, 0, 0);
    if (position < 0) return 0;
    WCHAR* text = ReadEntryText(control, column, position);
    // A text that could not be read is null here, and the lookup answers -1 for it.
    const int binding = Ctl_FindBindingByName(context, item, data, text);
    if (text) GlobalFree(text);
    if (binding < 0) return 0;
    const WORD ddmid = Sht_GetBindingIdAt(dialog, item, binding);
    const OptionList* list = Sht_GetOptionListAt(dialog, item, binding);
    SHORT state = kStateAllowed;
    if (!Sht_GetSettingState(dialog, ddmid, &state, nullptr)) state = kStateAllowed;
    // Settings in these two states are not stepped, and a text setting has no values to step
    // through.
    if (state == kStateUsable || state == kStateUsableDimmed || !list ||
        Opt_GetStyle(list) == kStyleText)
        return 0;
    const LONG count = Opt_GetCount(list);
    const LONG current = Sht_GetValueIndexAt(dialog, item, binding);
    // With 4 values and value 3 current, the candidates are 0, 1, 2 and finally 3, which is
    // skipped as the current one. With no values the loop does not run, so the remainder by a zero
    // count is not reached.
    for (LONG step = 1; step <= count; ++step) {
        const LONG candidate = (current + step) % count;
        SHORT valueState = -1;
        if (candidate == current || !Opt_GetItemText(list, candidate) ||
            !Sht_GetValueState(dialog, ddmid, candidate, &valueState, nullptr) ||
            !Listed(valueState))
            continue;
        // The first listed candidate decides: if it is refused, no further one is tried.
        return StoreEntryValue(context, item, data, column, candidate, false, binding);
    }
    return 0;
}

int Ctl_OnListCommand(MessageContext* context, WPARAM wParam, const DialogItem* item,
                      const ListControlData* data, int column) {
    const ListMessageSet& m = kListMessages[column];
    // Returns 0 for a notification handled here and 1 for any other code.
    const UINT code = HIWORD(wParam);
    if (code == kCodeDoubleClick) {
        Ctl_OnListDoubleClick(context, item, data, column);
    } else if (code == m.selectionMade) {
        Ctl_OnListSelect(context, item, data, column);
    } else if (m.listClosed && code == m.listClosed) {
        Ctl_RefreshList(context, item, data, column, 0, 0);
    } else if (column == kColumnCombo && code == kCodeDropDown) {
        // The value states are brought up to date just as the list opens, and the entries after
        // them, because they depend on those states. The selection is then handled as if the user
        // had made it.
        if (Ctl_RefreshValueStates(context, item)) {
            Ctl_RefreshList(context, item, data, column, 0, 0);
            Ctl_OnListSelect(context, item, data, column);
        }
    } else if (column == kColumnCombo && code == kCodeKillFocus) {
        Ctl_ValidateComboEdit(context, WM_COMMAND, item, data, column);
    } else {
        return 1;
    }
    return 0;
}

// ---- Drawing ----

int Ctl_SetDrawColours(HDC dc, const DRAWITEMSTRUCT* draw, int column, COLORREF* oldText,
                       COLORREF* oldBack) {
    // Sets the row's colours and fills the whole row. The previous colours go to the caller, which
    // has to restore them after drawing.
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF back = GetSysColor(COLOR_WINDOW);
    // Tested before the selection, so a disabled row looks disabled even when it is selected.
    if (draw->itemState & ODS_DISABLED) {
        text = GetSysColor(COLOR_GRAYTEXT);
        back = GetSysColor(column == kColumnCombo ? COLOR_BTNFACE : COLOR_WINDOW);
    } else if (draw->itemState & ODS_SELECTED) {
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
        back = GetSysColor(COLOR_HIGHLIGHT);
    }
    *oldText = SetTextColor(dc, text);
    *oldBack = SetBkColor(dc, back);
    HBRUSH brush = CreateSolidBrush(back);
    if (!brush) return 0;
    FillRect(dc, &draw->rcItem, brush);
    DeleteObject(brush);
    return 1;
}

int Ctl_DrawColourSwatch(HDC dc, const RECT& row, int side, COLORREF colour) {
    // Centres the square in the row: with top 10, bottom 30 and side 14 it starts at (40 - 14) / 2
    // = 13 and ends at 27.
    const int top = (row.top + row.bottom - side) / 2;
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ old = SelectObject(dc, brush);
    Rectangle(dc, row.left, top, row.left + side, top + side);
    // The brush must be out of the device context before it is deleted, since a selected object
    // cannot be deleted properly.
    SelectObject(dc, old);
    SelectObject(dc, pen);
    DeleteObject(brush);
    return 1;
}

// Draws the icon that the page's callback picks for the option with this text. No callback, no
// text, an id of 0 or a failed load all draw nothing and answer 0. The icon comes from LoadIconW
// and is shared, so it is not destroyed.
int Ctl_DrawEntryIcon(MessageContext* context, const DialogItem* item, const ListControlData* data,
                      HDC dc, int left, int top, const WCHAR* text) {
    if (!data->iconCallback || !text) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    const OptionItem* option = Opt_FindItemByText(Sht_GetCurrentOptionList(dialog, item), text);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    Sht_GetContextSettings(context, &settings, &printerData);
    const int id = data->iconCallback(item->controlId, option, settings, printerData);
    HICON icon = id ? LoadIconW(Sys_GetResourceInstance(), MAKEINTRESOURCEW(id)) : nullptr;
    if (!icon) return 0;
    const int size = Utl_ScaleForDpi(dc, 16, LOGPIXELSY);
    return DrawIconEx(dc, left, top, icon, size, size, 0, nullptr, DI_NORMAL) ? 1 : 0;
}

INT_PTR Ctl_DrawListEntry(MessageContext* context, const DialogItem* item,
                          const ListControlData* data, const DRAWITEMSTRUCT* draw, int column,
                          ListTextCallback drawText, const WCHAR* text, ULONG_PTR entryData) {
    if (!context || !item || !data || !draw || column < 0 || column > 1) return 0;
    // A change of focus alone draws nothing, and item -1 stands for an empty control.
    if (!(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || draw->itemID == UINT(-1)) return 0;
    HDC dc = draw->hDC;
    COLORREF oldText = 0;
    COLORREF oldBack = 0;
    Ctl_SetDrawColours(dc, draw, column, &oldText, &oldBack);
    const WORD flags = data->entryFlags;
    RECT row = draw->rcItem;
    // The space taken from the top stays taken, so the text is centred in what remains. Unscaled,
    // a row from 0 to 40 becomes 7 to 40 after both steps, and text 13 high starts at (47 - 13) /
    // 2 = 17.
    if (flags & kListChosenIcon) row.top += Utl_ScaleForDpi(dc, 6, LOGPIXELSY);
    const int iconSize = Utl_ScaleForDpi(dc, 16, LOGPIXELSY);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The entry data is a handle or a colour depending on the flags, the counterpart of what
    // Ctl_SetListEntryData stored.
    auto icon = reinterpret_cast<HICON>(entryData);
    if ((flags & (kListStateIcons | kListOnOff)) && icon)
        DrawIconEx(dc, row.left, row.top, icon, iconSize, iconSize, 0, nullptr, DI_NORMAL);
    if (flags & kListColourSwatch)
        Ctl_DrawColourSwatch(dc, row, metrics.tmHeight, static_cast<COLORREF>(entryData));
    if (flags & kListChosenIcon) {
        // Moves the chosen icon to the right of the state icon, which was already drawn at the
        // row's left edge.
        if (flags & kListStateIcons) row.left += Utl_ScaleForDpi(dc, 16, LOGPIXELSX);
        row.top += Utl_ScaleForDpi(dc, 1, LOGPIXELSY);
        Ctl_DrawEntryIcon(context, item, data, dc, row.left, row.top, text);
    }
    // The text starts behind whatever was drawn: 4 for text alone, 20 after an icon or swatch, and
    // 27 more for the chosen icon, so 47 with both, before scaling.
    int x = (flags & (kListStateIcons | kListOnOff | kListColourSwatch)) ? 20 : 4;
    if (flags & kListChosenIcon) x += 27;
    x = Utl_ScaleForDpi(dc, x, LOGPIXELSX);
    const int y = (row.top + row.bottom - metrics.tmHeight) / 2;
    // With a callback the text is left to it entirely, and the text argument serves only to find
    // the chosen icon.
    if (drawText) {
        drawText(context, item, draw, column, x, y);
    } else if (text) {
        // A setting list's name and value are joined by a tab: an owner-drawn row expands it
        // at the list's tab stop, as the list box itself would.
        RECT stop{data->tabStop, 0, 0, 0};
        MapDialogRect(Sht_GetContextWindow(context), &stop);
        int stops[] = {stop.left};
        // Passing x as the tab origin measures the stop from the start of the text and not from
        // the edge of the window.
        TabbedTextOutW(dc, x, y, text, lstrlenW(text), 1, stops, x);
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    return 1;
}

// Fetches the entry's data and text from the control being drawn and leaves the rest to
// Ctl_DrawListEntry. A text that cannot be read still gives a row with its background and icon.
INT_PTR Ctl_DrawListItem(MessageContext* context, const DialogItem* item,
                         const ListControlData* data, const DRAWITEMSTRUCT* draw, int column) {
    if (!draw || draw->itemID == UINT(-1) || !(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
        return 0;
    const ListMessageSet& m = kListMessages[column];
    const auto entryData =
        static_cast<ULONG_PTR>(SendMessageW(draw->hwndItem, m.getItemData, draw->itemID, 0));
    // The text is read at its own length: an entry may be longer than any fixed buffer.
    WCHAR* text = ReadEntryText(draw->hwndItem, column, draw->itemID);
    const INT_PTR drawn =
        Ctl_DrawListEntry(context, item, data, draw, column, nullptr, text, entryData);
    if (text) GlobalFree(text);
    return drawn;
}

// ---- The behaviour ----

namespace {

INT_PTR ListBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                      const DialogItem* item, const void* typeData, int column) {
    // Both control kinds run through this one handler. Messages that return inside the switch give
    // their own answer; those that break go on to the combo box step at the end.
    const auto* data = static_cast<const ListControlData*>(typeData);
    if (!context || !item || !data) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    HWND control = GetDlgItem(dialog, item->controlId);
    if (!control) return 0;
    INT_PTR result = 0;
    switch (message) {
        case WM_INITDIALOG:
            break;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            const UINT code = header ? header->code : 0;
            if (code == static_cast<UINT>(PSN_SETACTIVE)) {
                // The icons must be in place before the refresh, because filling stores their
                // handles in the entries.
                Ctl_LoadListIcons(dialog);
                if (wParam != kActivatedByLeave) Ctl_RefreshList(context, item, data, column, 1, 1);
                if (IsEditableCombo(data, column))
                    Ctl_InitEditField(dialog, context, item, data->edit);
            } else if (code == static_cast<UINT>(PSN_KILLACTIVE) ||
                       code == static_cast<UINT>(PSN_RESET)) {
                // Checked before the edit scratch is dropped below. A refused text makes the
                // answer 1; a failure or a control without an edit part gives 0.
                result = CheckComboEdit(context, message, item, data, column) == kStoreRefused;
                Ctl_FreeListIcons(dialog);
                if (IsEditableCombo(data, column)) Ctl_DropEditScratch(context, item);
            } else if (code == static_cast<UINT>(PSN_APPLY)) {
                // No check of the edit text here; the message before OK has a case of its own
                // below.
                Ctl_FreeListIcons(dialog);
                if (IsEditableCombo(data, column)) Ctl_DropEditScratch(context, item);
            }
            break;
        }
        case WM_COMMAND:
            Ctl_OnListCommand(context, wParam, item, data, column);
            return 0;
        case WM_DRAWITEM: {
            const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (data->entryFlags & kListDrawCallback)
                return data->callback.draw ? data->callback.draw(context, draw, item, data, column)
                                           : 0;
            return Ctl_DrawListItem(context, item, data, draw, column);
        }
        case WM_VKEYTOITEM:
            return Ctl_OnListKey(context, wParam, item, data, column);
        case kRefreshMessage: {
            const DialogItem* requester = Sht_GetContextItem(context);
            if (!requester) return 0;
            // A control that asked for the refresh itself already shows its entries, so it is
            // reloaded only if Ctl_RefreshList insists.
            const bool other = requester->controlId != item->controlId;
            // A list box has no opening moment, so its value states are renewed on each refresh; a
            // combo box does that when it drops down.
            if (column == kColumnList) Ctl_RefreshValueStates(context, item);
            const bool reload = column == kColumnCombo
                                    ? other
                                    : other && !(data->entryFlags & kListKeepOnOtherRefresh);
            return Ctl_RefreshList(context, item, data, column, reload, 0);
        }
        case kCheckBeforeOkMessage:
            return CheckComboEdit(context, message, item, data, column) == kStoreRefused;
        case kCancelItemsMessage:
            return Ctl_RefreshList(context, item, data, column, 0, 0);
        default:
            return 0;
    }
    // Reached by dialog initialisation and notifications only, and sets the least number of
    // entries shown when the list drops down.
    if (column == kColumnCombo && Sys_IsOs51OrLater())
        SendMessageW(control, CB_SETMINVISIBLE, kVisibleComboEntries, 0);
    return result;
}

}  // namespace

// The column passed here selects the message row and the edit handling; the two public behaviours
// differ in nothing else.
INT_PTR Ctl_ComboBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void* typeData) {
    return ListBehaviour(context, message, wParam, lParam, item, typeData, kColumnCombo);
}

INT_PTR Ctl_ListBoxBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData) {
    return ListBehaviour(context, message, wParam, lParam, item, typeData, kColumnList);
}
