// The binding engine's records and their accessors. A ControlValueState is one global block
// holding its binding entries; a ValueStateArray owns the setting's ChangeList and one per
// value. The per-model configuration overrides a setting's state before anything the engine
// computed: what the maker hides or dims stays so whatever the rules say.
#include "ui/sheet/binding_values.h"

#include <cstdint>

#include "core/model/model_file.h"
#include "core/rules/option_lists.h"
#include "core/services/config_file.h"
#include "core/services/sheet_services.h"
#include "core/settings/option_list.h"
#include "core/settings/typed_values.h"
#include "ui/base/keyed_list.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Fixed ranges of the combo boxes that offer font sizes but take any typed size.
struct ComboRange {
    WORD ddmid;
    LONG minimum, maximum;
};
// Sht_GetItemRange looks these up by the ddmid of the current binding. Setting 359, for example,
// gives 5 to 24 whatever its option list holds.
constexpr ComboRange kComboRanges[] = {{306, 7, 600}, {359, 5, 24}, {385, 50, 240}};
constexpr WORD kControlCombo = 1;

// The window handle is the second key of a control's node. Dialogs that share a session share its
// list, and the same control id may occur in more than one of them.
std::uint64_t WindowKey(HWND window) {
    return reinterpret_cast<std::uintptr_t>(window);
}

// Null when the window has no session or the session has no lists; the accessors below turn that
// into "not found" or a failure.
KeyedList* ControlStates(HWND window) {
    BindingLists* lists = Sht_GetWindowBindingLists(window);
    return lists ? lists->controlValueStates : nullptr;
}
KeyedList* ValueStates(HWND window) {
    BindingLists* lists = Sht_GetWindowBindingLists(window);
    return lists ? lists->valueStateArrays : nullptr;
}

// The bounds check behind the by-index accessors. A negative n is an ordinary input:
// Sht_GetCurrentBinding answers -1 without a record and kNoCurrentBinding (-6) when nothing is
// chosen, and both end as null here.
BindingValue* EntryAt(HWND window, const DialogItem* item, int n) {
    ControlValueState* state = Sht_FindControlValueState(window, item);
    if (!state || n < 0 || n >= state->bindingCount) return nullptr;
    return &state->bindings[n];
}

// The configured state of a setting: 1 with the state, 0 when the configuration leaves it.
bool ConfiguredState(HWND window, WORD ddmid, SHORT* state) {
    const SheetState* sheet = Sht_GetWindowState(window);
    if (!sheet || !sheet->model) return false;
    WORD flags = 0;
    if (!Cfg_GetSpecialFlags(
            ddmid, static_cast<const SpecialSettings*>(sheet->model->specialSettings), &flags)) {
        return false;
    }
    // The order decides when several flags are set: a setting flagged both to hide and to show
    // comes out hidden. With none of the three set, the computed state stands.
    if (flags & kCfgHide) {
        *state = kStateHidden;
    } else if (flags & kCfgDimOut) {
        *state = kStateDisabled;
    } else if (flags & kCfgShow) {
        *state = kStateAllowed;
    } else {
        return false;
    }
    return true;
}

// The state is the outcome read as a signed number; extra packs the outcome into the low word and
// the conflict bits above it. Outcome 1 with conflict bits 2 gives 0x00020001. Either output may
// be null, and a null list leaves both alone.
int ReadState(const ChangeList* list, SHORT* state, DWORD* extra) {
    if (!list) return 0;
    if (state) *state = static_cast<SHORT>(list->outcome);
    if (extra) *extra = static_cast<DWORD>(list->outcome) | (DWORD{list->conflictBits} << 16);
    return 1;
}

}  // namespace

BindingLists* Sht_GetWindowBindingLists(HWND window) {
    SheetSession* session = Sht_GetWindowSession(window);
    return session ? session->bindings : nullptr;
}

// Makes the record of one control in one window. An existing record is left as it is, with its
// current binding and values, and reported as kStateExists. An item without bindings still gets a
// record, with a count of 0.
int Sht_CreateControlValueState(HWND window, const DialogItem* item, KeyedList* list) {
    if (!window || !item || !list || item->bindingCount < 0) return kStateFailed;
    if (Lst_Find(list, static_cast<std::uint64_t>(item->controlId), WindowKey(window)))
        return kStateExists;
    const int count = item->bindingCount;
    // Record and entries share one block: state + 1 is the first byte behind the record, where the
    // entries begin. Two bindings add 48 bytes. One GlobalFree of the record therefore releases
    // the entries too, and the bindings pointer must not be freed by itself.
    const SIZE_T bytes =
        sizeof(ControlValueState) + static_cast<SIZE_T>(count) * sizeof(BindingValue);
    auto* state = static_cast<ControlValueState*>(GlobalAlloc(GPTR, bytes));
    if (!state) return kStateFailed;
    state->controlId = item->controlId;
    state->currentBinding = kNoCurrentBinding;
    state->bindingCount = count;
    state->bindings = reinterpret_cast<BindingValue*>(state + 1);
    for (int i = 0; i < count; ++i) {
        // The block starts zeroed, but 0 is a valid index, so "not in the list" has to be written
        // out.
        state->bindings[i].valueIndex = kValueNotInList;
        state->bindings[i].value.ddmid = item->bindings[i].ddmid;
    }
    // Until the list takes the record nothing else points to it, so a refused add frees it here.
    if (!Lst_Add(list, static_cast<std::uint64_t>(item->controlId), WindowKey(window), state)) {
        GlobalFree(state);
        return kStateFailed;
    }
    return kStateMade;
}

ControlValueState* Sht_FindControlValueState(HWND window, const DialogItem* item) {
    KeyedList* list = ControlStates(window);
    if (!list || !item) return nullptr;
    return static_cast<ControlValueState*>(
        Lst_Find(list, static_cast<std::uint64_t>(item->controlId), WindowKey(window)));
}

// Lst_Remove takes out the node and the block is freed separately. A missing record answers 0,
// unlike Sht_DropValueStates, which counts that as success.
int Sht_DropControlValueState(HWND window, int controlId, KeyedList* list) {
    if (!list) return 0;
    void* state = Lst_Find(list, static_cast<std::uint64_t>(controlId), WindowKey(window));
    if (!state) return 0;
    Lst_Remove(list, static_cast<std::uint64_t>(controlId), WindowKey(window));
    GlobalFree(state);
    return 1;
}

// A single binding counts as current even while the record still holds kNoCurrentBinding. With
// several, the answer stays -6 until Sht_SetCurrentBinding chooses one.
int Sht_GetCurrentBinding(HWND window, const DialogItem* item) {
    const ControlValueState* state = Sht_FindControlValueState(window, item);
    if (!state) return -1;
    return state->bindingCount == 1 ? 0 : state->currentBinding;
}

// A refused index keeps the earlier choice. kNoCurrentBinding is refused as well, so a choice
// cannot be undone through this call.
int Sht_SetCurrentBinding(HWND window, const DialogItem* item, int n) {
    ControlValueState* state = Sht_FindControlValueState(window, item);
    if (!state || n < 0 || n >= state->bindingCount) return 0;
    state->currentBinding = n;
    return 1;
}

// 0 stands for "no current binding"; Sht_GetItemState relies on that.
WORD Sht_GetCurrentBindingId(HWND window, const DialogItem* item) {
    const BindingValue* entry = EntryAt(window, item, Sht_GetCurrentBinding(window, item));
    return entry ? entry->value.ddmid : 0;
}

WORD Sht_GetBindingIdAt(HWND window, const DialogItem* item, int n) {
    const BindingValue* entry = EntryAt(window, item, n);
    return entry ? entry->value.ddmid : 0;
}

// -1 covers both a missing entry and a value outside the option list; the caller cannot tell them
// apart.
LONG Sht_GetValueIndexAt(HWND window, const DialogItem* item, int n) {
    const BindingValue* entry = EntryAt(window, item, n);
    return entry ? entry->valueIndex : kValueNotInList;
}

LONG Sht_GetCurrentValueIndex(HWND window, const DialogItem* item) {
    return Sht_GetValueIndexAt(window, item, Sht_GetCurrentBinding(window, item));
}

// Points into the control's record: writing through it changes the stored value, and it is valid
// until the record is dropped.
BoundValue* Sht_GetBoundValueAt(const MessageContext* context, const DialogItem* item, int n) {
    if (!context) return nullptr;
    BindingValue* entry = EntryAt(context->window, item, n);
    return entry ? &entry->value : nullptr;
}

BoundValue* Sht_GetCurrentBoundValue(HWND window, const DialogItem* item) {
    BindingValue* entry = EntryAt(window, item, Sht_GetCurrentBinding(window, item));
    return entry ? &entry->value : nullptr;
}

// Each output is optional. The slot is copied as it stands, so a text arrives as the pointer, not
// as a copy of the characters.
int Sht_GetBoundValue(const BoundValue* bound, WORD* ddmid, WORD* type, LONG* size,
                      ULONGLONG* slot) {
    if (!bound) return 0;
    if (ddmid) *ddmid = bound->ddmid;
    if (type) *type = bound->type;
    if (size) *size = bound->size;
    if (slot) *slot = bound->slot;
    return 1;
}

WORD Sht_GetBoundValueId(const BoundValue* bound) {
    return bound ? bound->ddmid : 0;
}
WORD Sht_GetBoundValueType(const BoundValue* bound) {
    return bound ? bound->type : 0;
}
// The address of the slot, not its content: for a text the caller gets a pointer to the text
// pointer.
const void* Sht_GetBoundValueData(const BoundValue* bound) {
    return bound ? &bound->slot : nullptr;
}

OptionList* Sht_GetCurrentOptionList(HWND window, const DialogItem* item) {
    const int current = Sht_GetCurrentBinding(window, item);
    if (current < 0) return nullptr;
    return Sht_GetOptionListAt(window, item, current);
}

int Sht_GetItemRange(const MessageContext* context, const DialogItem* item, LONG* minimum,
                     LONG* maximum) {
    if (!context || !item || !minimum || !maximum) return 0;
    // A combo box is answered from kComboRanges alone; its option list is not consulted.
    if (item->controlType == kControlCombo) {
        const WORD ddmid = Sht_GetCurrentBindingId(context->window, item);
        for (const ComboRange& r : kComboRanges) {
            if (r.ddmid != ddmid) continue;
            *minimum = r.minimum;
            *maximum = r.maximum;
        }
        return 1;
    }
    const OptionList* list = Sht_GetCurrentOptionList(context->window, item);
    switch (Opt_GetStyle(list)) {
        // The range counts positions from 1, not the option values: a list of 8 options gives 1 to
        // 8.
        case kStyleList:
            *minimum = 1;
            *maximum = Opt_GetCount(list);
            return 1;
        case kStyleMinMaxStep:
        // In both styles item 0 holds the lower bound and item 1 the upper; without either there
        // is no range.
        case kStyleMinMax: {
            const OptionItem* low = Opt_GetItem(list, 0);
            const OptionItem* high = Opt_GetItem(list, 1);
            if (!low || !high) return 0;
            // The plain style reads the low word as signed, so 0xFFF6 becomes -10. The step style
            // converts by the value type of the list.
            if (Opt_GetStyle(list) == kStyleMinMax) {
                *minimum = static_cast<SHORT>(low->value);
                *maximum = static_cast<SHORT>(high->value);
            } else {
                *minimum = Ddm_ValueToInt(static_cast<WORD>(list->type), &low->value);
                *maximum = Ddm_ValueToInt(static_cast<WORD>(list->type), &high->value);
            }
            return 1;
        }
        default:
            return 0;
    }
}

// Makes the states of a setting and, for a count above 0, of its values. With a count of 0 the
// values stay null and Sht_AllocValueStates can add them later.
int Sht_CreateValueStates(HWND window, WORD ddmid, LONG count) {
    KeyedList* list = ValueStates(window);
    if (!list) return kStateFailed;
    if (Lst_Find(list, ddmid, kValueStateSubkey)) return kStateExists;
    auto* array = static_cast<ValueStateArray*>(GlobalAlloc(GPTR, sizeof(ValueStateArray)));
    if (!array) return kStateFailed;
    array->ddmid = ddmid;
    array->valueCount = count;
    array->setting = Rule_AllocChangeList();
    // The tests run left to right, so the array enters the list only once it is complete, and a
    // failure leaves no node pointing to the freed block.
    if (!array->setting || (count > 0 && !Sht_AllocValueStates(array, count)) ||
        !Lst_Add(list, ddmid, kValueStateSubkey, array)) {
        Sht_FreeValueStates(array);
        if (array->setting) Rule_FreeChangeList(array->setting);
        GlobalFree(array);
        return kStateFailed;
    }
    return kStateMade;
}

// Values are made once: a second call answers 0 and keeps the existing ones.
int Sht_AllocValueStates(ValueStateArray* array, LONG count) {
    if (!array || array->values || count <= 0) return 0;
    auto* values = static_cast<ChangeList**>(
        GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * sizeof(ChangeList*)));
    if (!values) return 0;
    // Stored before the loop so that Sht_FreeValueStates can release a half-filled array when an
    // allocation fails.
    array->values = values;
    array->valueCount = count;
    for (LONG i = 0; i < count; ++i) {
        values[i] = Rule_AllocChangeList();
        if (!values[i]) {
            Sht_FreeValueStates(array);
            return 0;
        }
    }
    return 1;
}

// The key is the setting with a fixed subkey, not the window, so the dialogs of one session share
// one state per setting.
ValueStateArray* Sht_FindValueStates(HWND window, WORD ddmid) {
    KeyedList* list = ValueStates(window);
    return list ? static_cast<ValueStateArray*>(Lst_Find(list, ddmid, kValueStateSubkey)) : nullptr;
}

ChangeList* Sht_GetValueStateAt(const ValueStateArray* array, LONG n) {
    if (!array || !array->values || n < 0 || n >= array->valueCount) return nullptr;
    return array->values[n];
}

ChangeList* Sht_GetValueChangeList(HWND window, WORD ddmid, LONG n) {
    return Sht_GetValueStateAt(Sht_FindValueStates(window, ddmid), n);
}

// A configured state is answered even when no array exists for the setting; its extra is 0, as no
// conflict lies behind it.
int Sht_GetSettingState(HWND window, WORD ddmid, SHORT* state, DWORD* extra) {
    SHORT configured = 0;
    if (ConfiguredState(window, ddmid, &configured)) {
        if (state) *state = configured;
        if (extra) *extra = 0;
        return 1;
    }
    const ValueStateArray* array = Sht_FindValueStates(window, ddmid);
    return array ? ReadState(array->setting, state, extra) : 0;
}

// Writes to the ChangeList only. Where the configuration fixes the state, Sht_GetSettingState goes
// on answering the configured one.
int Sht_SetSettingState(HWND window, WORD ddmid, SHORT state) {
    const ValueStateArray* array = Sht_FindValueStates(window, ddmid);
    if (!array || !array->setting) return 0;
    array->setting->outcome = static_cast<WORD>(state);
    return 1;
}

// Reads the value's own ChangeList; the configuration applies to whole settings and is not asked
// here.
int Sht_GetValueState(HWND window, WORD ddmid, LONG n, SHORT* state, DWORD* extra) {
    return ReadState(Sht_GetValueChangeList(window, ddmid, n), state, extra);
}

int Sht_SetValueState(HWND window, WORD ddmid, LONG n, SHORT state) {
    ChangeList* list = Sht_GetValueChangeList(window, ddmid, n);
    if (!list) return 0;
    list->outcome = static_cast<WORD>(state);
    return 1;
}

int Sht_GetItemState(HWND window, const DialogItem* item, SHORT* state, DWORD* extra) {
    const WORD ddmid = Sht_GetCurrentBindingId(window, item);
    return ddmid ? Sht_GetSettingState(window, ddmid, state, extra) : 0;
}

// Hands out the ChangeList's own array, not a copy: the caller must not free it or keep it beyond
// the value states.
int Sht_GetConflictList(HWND window, const DialogItem* item, WORD** list, WORD* count) {
    const ValueStateArray* array =
        Sht_FindValueStates(window, Sht_GetCurrentBindingId(window, item));
    if (!array || !array->setting) return 0;
    if (list) *list = array->setting->reevaluate;
    if (count) *count = array->setting->reevaluateCount;
    return 1;
}

// Keeps the array and its setting. The cleared pointer makes a second call do nothing, which
// Sht_CreateValueStates needs when Sht_AllocValueStates has already cleaned up.
void Sht_FreeValueStates(ValueStateArray* array) {
    if (!array || !array->values) return;
    for (LONG i = 0; i < array->valueCount; ++i)
        Rule_FreeChangeList(array->values[i]);
    GlobalFree(array->values);
    array->values = nullptr;
}

// The node is found by key, not by the array's address, so ddmid must be the array's own. The list
// may be null for an array that is in none.
void Sht_FreeValueStateArray(WORD ddmid, KeyedList* list, ValueStateArray* array) {
    if (!array) return;
    Rule_FreeChangeList(array->setting);
    Sht_FreeValueStates(array);
    if (list) Lst_Remove(list, ddmid, kValueStateSubkey);
    GlobalFree(array);
}

int Sht_DropValueStates(WORD ddmid, KeyedList* list) {
    if (!list) return 0;
    auto* array = static_cast<ValueStateArray*>(Lst_Find(list, ddmid, kValueStateSubkey));
    if (!array) return 1;
    Sht_FreeValueStateArray(ddmid, list, array);
    return 1;
}
