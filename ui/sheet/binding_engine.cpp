// The binding engine's operations: binding a dialog's items to their settings at its start,
// reading the current values, choosing each item's current binding by the constraint states,
// evaluating those states, storing a value chosen in a control through the rules UI, stepping
// to the next selectable value and refreshing the dialog after a change. Everything runs on the
// sheet's thread; the only guard is the sheet's flag against a store inside a store.
#include "ui/sheet/binding_engine.h"

#include <cstring>

#include "core/model/model_file.h"
#include "core/rules/constraint_engine.h"
#include "core/rules/option_lists.h"
#include "core/services/config_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/option_list.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ui/base/keyed_list.h"
#include "ui/sheet/binding_port.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/rules_ui.h"
#include "ui/sheet/sheet_state.h"
#include "win/prsht.h"

namespace {

// Answers of Sht_SetSettingFromControl. Only kStored leaves the caller a changed list to free, and
// only on it does Sht_SelectNextValue ask for a refresh.
constexpr int kStored = 1;
constexpr int kNotStored = 2;
constexpr int kEqual = 3;
constexpr int kStoreFailed = -1;

// Answers of Sht_AcquireOptionList.
constexpr int kNoListForSetting = -2;
constexpr int kAcquireFailed = -1;

// Evaluation options of Rule_ApplyChange: a range value, a list value.
constexpr int kRangeValue = 1;
constexpr int kListValue = 2;

// Check modes: at activation every value, at refresh the current one.
constexpr int kCheckEveryValue = 1;
// The modes double as bits: Sht_CheckItemValues tests them against a binding's checkFlags, so
// their values must not overlap.
constexpr int kCheckCurrentValue = 2;

// Control types the engine tells apart.
constexpr WORD kControlCombo = 1;
constexpr WORD kControlCheckBox = 7;
// Label suffixes: string 466 after a setting's name, 477 after a push button's; none after a
// check box or a push button whose action shows its own text.
constexpr UINT kLabelSuffix = 466;
constexpr UINT kButtonLabelSuffix = 477;
constexpr UINT kNoSuffix = 0;
constexpr int kActionOwnText = 10;
// The label mode of a refresh: only the labels of the changed settings (0, at activation: all).
constexpr int kLabelsChanged = 1;

constexpr WORD kResetsWhole = 12;  // reset by the settings model itself
constexpr int kRefreshCodeChanged = 1;

// Judges a setting or item, when Sht_ResolveCurrentBindings keeps or picks a current binding.
// kStateUsableDimmed counts here although Sht_SetLabelVisibility greys the label in that state.
bool UsableForBinding(SHORT state) {
    return state == kStateAllowed || state == kStateUsable || state == kStateUsableDimmed;
}
// Judges a single value of a list, not the setting; the setting itself must be exactly
// kStateAllowed before any stepping starts.
bool SelectableWhenStepping(SHORT state) {
    return state == kStateAllowed || state == kStateSteppable || state == kStateSteppableToo;
}
// Ids from kFirstPseudoSetting up have no value to read: ReadBoundValue leaves them alone, and
// Sht_UpdateLabels works out their state on the spot.
bool IsPseudo(WORD ddmid) {
    return ddmid >= kFirstPseudoSetting;
}

// The items that take part in the engine: those with bindings.
bool Bound(const DialogItem& item) {
    // A bindingCount of -1 also fails this test; functions that treat it as an error must check
    // for it separately.
    return item.bindingCount > 0 && item.bindings;
}

// The flag against a store inside a store (a message box of the rules UI pumps messages, and a
// control may answer one by storing again). It is the sheet's, set for one store: every way out
// of the store clears it, or no control of the sheet could store again.
class StoreGuard {
  public:
    explicit StoreGuard(SheetState* state) : state_(state) {}
    ~StoreGuard() {
        if (held_) state_->valueStoreGuard = 0;
    }
    StoreGuard(const StoreGuard&) = delete;
    StoreGuard& operator=(const StoreGuard&) = delete;
    bool Take() {
        // A refused Take leaves held_ false, so the destructor of a nested store does not clear
        // the flag that the outer store still relies on.
        if (state_->valueStoreGuard) return false;
        state_->valueStoreGuard = 1;
        held_ = true;
        return true;
    }

  private:
    SheetState* state_;
    bool held_ = false;
};

// Reads the setting into locals and copies them only on success (Ddm_GetValue answers 0), so a
// failed read leaves the previous value whole. A pseudo setting succeeds without being touched.
int ReadBoundValue(const MessageContext* context, BoundValue* bound) {
    if (IsPseudo(bound->ddmid)) return 1;
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    if (Ddm_GetValue(bound->ddmid, context->settings, context->printerData, &type, &size, &slot) !=
        0) {
        return 0;
    }
    bound->type = type;
    bound->size = size;
    bound->slot = slot;
    return 1;
}

// An item without a control value state has nothing to load and counts as success. Only type, size
// and slot are renewed; value index and current binding wait for Sht_ResolveCurrentBindings.
int LoadItem(const MessageContext* context, const DialogItem& item) {
    ControlValueState* state = Sht_FindControlValueState(context->window, &item);
    if (!state) return 1;
    for (int j = 0; j < state->bindingCount; ++j)
        if (!ReadBoundValue(context, &state->bindings[j].value)) return 0;
    return 1;
}

HANDLE PrinterOf(HWND window) {
    const SheetState* state = Sht_GetWindowState(window);
    return state ? state->printer : nullptr;
}

}  // namespace

// For every binding it creates the control's state, acquires the option list and creates one state
// per list value, so list indexes also serve as state indexes. It is all or nothing: the first
// failure undoes the whole table. The undo looks things up through context->window, so `window`
// must be that same window.
int Sht_BindItems(HWND window, MessageContext* context, SheetSession* session,
                  const DialogItem* items, int count) {
    if (!window || !context || !context->model || !session || !session->bindings ||
        (count > 0 && !items)) {
        return 0;
    }
    HINSTANCE resources = Sys_GetResourceInstance();
    for (int i = 0; i < count; ++i) {
        const DialogItem& item = items[i];
        bool failed = item.bindingCount == -1;
        for (int j = 0; !failed && Bound(item) && j < item.bindingCount; ++j) {
            if (Sht_CreateControlValueState(window, &item, session->bindings->controlValueStates) ==
                kStateFailed) {
                failed = true;
                break;
            }
            const WORD ddmid = item.bindings[j].ddmid;
            OptionList* list = nullptr;
            const int r =
                Sht_AcquireOptionList(window, resources, context->model, ddmid, 0, nullptr, &list);
            // A setting may have no option list. The binding then gets no value states, and the
            // later steps pass over it because its list is null.
            if (r == kNoListForSetting) continue;
            if (r == kAcquireFailed || !list) {
                failed = true;
                break;
            }
            failed = Sht_CreateValueStates(window, ddmid, Opt_GetCount(list)) == kStateFailed;
        }
        if (failed) {
            // The whole table goes in, including items not reached yet; the release gives back
            // list references only for items that have a control value state.
            Sht_ReleaseItemBindings(context, items, count);
            return 0;
        }
    }
    return 1;
}

// Undoes Sht_BindItems. A malformed item (binding count -1 or control id 0) turns the answer to 0
// but does not stop the loop, so the remaining items are still released.
int Sht_ReleaseItemBindings(MessageContext* context, const DialogItem* items, int count) {
    if (!context || count == -1 || (count > 0 && !items)) return 0;
    BindingLists* lists = Sht_GetWindowBindingLists(context->window);
    int result = 1;
    for (int i = 0; i < count; ++i) {
        const DialogItem& item = items[i];
        if (item.bindingCount == -1 || item.controlId == 0) {
            result = 0;
            continue;
        }
        if (!Bound(item)) continue;
        const bool bound = Sht_FindControlValueState(context->window, &item) != nullptr;
        for (int j = 0; j < item.bindingCount; ++j) {
            const WORD ddmid = item.bindings[j].ddmid;
            // A binding of a bound item holds one reference on its list when the core built one.
            if (bound && Sht_GetOptionListAt(context->window, &item, j))
                Sht_ReleaseOptionList(context->window, ddmid);
            if (lists) Sht_DropValueStates(ddmid, lists->valueStateArrays);
        }
        // The control's state goes last, after each of its bindings has given back its list and
        // its value states.
        if (lists)
            Sht_DropControlValueState(context->window, item.controlId, lists->controlValueStates);
    }
    return result;
}

// Stops at the first value that cannot be read; items before it already hold their new values.
int Sht_LoadBoundValues(MessageContext* context, const DialogItem* items, int count) {
    if (!context || (count > 0 && !items)) return 0;
    for (int i = 0; i < count; ++i)
        if (!LoadItem(context, items[i])) return 0;
    return 1;
}

// For one item only. The value index and the choice of binding stay as they were, so a caller that
// needs them current must resolve the bindings afterwards.
int Sht_ReloadItemValue(MessageContext* context, const DialogItem* item) {
    return context && item ? LoadItem(context, *item) : 0;
}

// Keeps an item's current binding while its setting is usable, otherwise takes the first usable
// binding in table order. With bindings A disabled, B and C allowed, B (index 1) is chosen; it
// stays when A becomes allowed. If B is then disabled, A (index 0) wins over C. Values must be
// loaded first, because the value indexes are derived from them here.
int Sht_ResolveCurrentBindings(MessageContext* context, const DialogItem* items, int count) {
    if (!context || (count > 0 && !items)) return 0;
    HWND window = context->window;
    for (int i = 0; i < count; ++i) {
        const DialogItem& item = items[i];
        ControlValueState* state = Sht_FindControlValueState(window, &item);
        if (!state) continue;
        if (state->currentBinding != kNoCurrentBinding) {
            SHORT itemState = -1;
            const bool keep = Sht_GetCurrentOptionList(window, &item) &&
                              Sht_GetItemState(window, &item, &itemState, nullptr) &&
                              UsableForBinding(itemState);
            if (!keep) state->currentBinding = kNoCurrentBinding;
        }
        for (int j = 0; j < state->bindingCount; ++j) {
            const OptionList* list = Sht_GetOptionListAt(window, &item, j);
            if (!list) continue;
            BindingValue& entry = state->bindings[j];
            // Once a binding is chosen no further states are read, but the loop goes on, since the
            // bindings after it still need their value index.
            if (state->currentBinding == kNoCurrentBinding) {
                SHORT settingState = -1;
                if (!Sht_GetSettingState(window, entry.value.ddmid, &settingState, nullptr))
                    return 0;
                if (UsableForBinding(settingState)) state->currentBinding = j;
            }
            // Only these two styles have their value looked up in the list; for the others
            // valueIndex is left as it is.
            const WORD style = Opt_GetStyle(list);
            if (style == kStyleOnOff || style == kStyleList)
                entry.valueIndex = Sht_FindValueIndex(list, &entry.value.slot, entry.value.type);
        }
        // A control with a single setting keeps it even when that setting is not usable, so its
        // label and state can still be found. With several bindings and none usable, the item
        // stays without a current one.
        if (state->bindingCount == 1 && state->currentBinding == kNoCurrentBinding)
            state->currentBinding = 0;
    }
    return 1;
}

// Evaluates the setting itself, then its values as `mode` asks, and leaves the results in the
// setting's ValueStateArray. `mode` is compared for equality, so exactly one mode must be passed:
// 3 would pass the bit test in Sht_CheckItemValues but be answered with 0 here.
int Sht_CheckBindingValues(HWND window, BYTE* settings, BYTE* printerData, const DialogItem* item,
                           WORD ddmid, WORD valueType, const OptionList* list, int bindingIndex,
                           int mode, const WORD* ids) {
    const SheetState* sheet = Sht_GetWindowState(window);
    ValueStateArray* array = Sht_FindValueStates(window, ddmid);
    if (!sheet || !sheet->model || !settings || !array || !array->setting) return 0;
    HANDLE printer = sheet->printer;
    // Comes before the look at the list's style, because a range setting needs this state too and
    // has no listed values to evaluate.
    if (Rule_ApplyChange(rules::kModeAll, printer, sheet->model, settings, printerData, ids, ddmid,
                         valueType, nullptr, array->setting, nullptr, 0) != rules::kOk) {
        return 0;
    }
    // The value and its state entry are taken by the same index; if either is missing, the whole
    // check fails.
    const auto evaluate = [&](LONG i) {
        const OptionItem* value = Opt_GetItem(list, i);
        ChangeList* states = Sht_GetValueStateAt(array, i);
        return value && states &&
               Rule_ApplyChange(rules::kModeAll, printer, sheet->model, settings, printerData, ids,
                                ddmid, valueType, value, states, nullptr, kListValue) == rules::kOk;
    };
    switch (Opt_GetStyle(list)) {
        case kStyleNone:
            return 0;
        case kStyleMinMaxStep:
        case kStyleMinMax:
            return 1;
        default:
            break;
    }
    if (mode == kCheckEveryValue) {
        const LONG count = Opt_GetCount(list);
        if (count == kNoOptionList) return 0;
        for (LONG i = 0; i < count; ++i)
            if (!evaluate(i)) return 0;
        return 1;
    }
    // The index comes from Sht_ResolveCurrentBindings, which must therefore have run after the
    // values were loaded. A value not in the list has no state entry to evaluate and counts as
    // success.
    if (mode == kCheckCurrentValue) {
        const LONG current = Sht_GetValueIndexAt(window, item, bindingIndex);
        return current == kValueNotInList || evaluate(current) ? 1 : 0;
    }
    return 0;
}

int Sht_CheckItemValues(MessageContext* context, const DialogItem* items, int count, int mode,
                        const WORD* ids) {
    if (!context || (count > 0 && !items)) return 0;
    for (int i = 0; i < count; ++i) {
        const DialogItem& item = items[i];
        if (!Bound(item) || !Sht_FindControlValueState(context->window, &item)) continue;
        for (int j = 0; j < item.bindingCount; ++j) {
            // With checkFlags 1, for example, a binding is evaluated at activation (1 & 1) and
            // passed over at refresh (1 & 2 is 0). Passing over it also leaves the setting's own
            // state as it was.
            if (!(item.bindings[j].checkFlags & mode)) continue;
            const OptionList* list = Sht_GetOptionListAt(context->window, &item, j);
            if (!list) continue;
            if (!Sht_CheckBindingValues(context->window, context->settings, context->printerData,
                                        &item, item.bindings[j].ddmid,
                                        static_cast<WORD>(list->type), list, j, mode, ids)) {
                return 0;
            }
        }
    }
    return 1;
}

// Tries the value against the constraints first, then lets Sht_ResolveSettingChange decide with
// those results whether it is stored. The id comes from `bound` but the option list from the
// item's current binding, so `bound` must be that binding's value.
int Sht_SetSettingFromControl(MessageContext* context, const DialogItem* item, BoundValue* bound,
                              WORD valueType, const void* value, WORD** changed) {
    if (!context || !bound || !value || !changed) return kStoreFailed;
    *changed = nullptr;
    SheetState* sheet = Sht_GetWindowState(context->window);
    if (!sheet) return kStoreFailed;
    StoreGuard guard(sheet);
    if (!guard.Take()) return kNotStored;
    ModelHandle* model = context->model ? context->model : sheet->model;
    if (!model) return kStoreFailed;
    const WORD ddmid = bound->ddmid;
    // Tested before the comparison, so an enforced setting answers kNotStored even when the chosen
    // value is the one it already has.
    if (Cfg_IsSpecialEnforced(ddmid, static_cast<const SpecialSettings*>(model->specialSettings)))
        return kNotStored;
    // An unchanged value ends here, before any constraint is evaluated or the rules UI is
    // involved.
    if (Ddm_CompareValues(valueType, value, &bound->slot) == 0) return kEqual;

    OptionList* list = Sht_GetCurrentOptionList(context->window, item);
    ValueStateArray* array = Sht_FindValueStates(context->window, ddmid);
    if (!list || !context->settings || !array) return kStoreFailed;
    ChangeList* states = nullptr;
    int option = kListValue;
    // A range has one set of states for the whole setting, whatever the number. A list value has
    // its own: a value found at index 3 uses state entry 3, and one that is not in the list cannot
    // be stored.
    switch (Opt_GetStyle(list)) {
        case kStyleNone:
            return kStoreFailed;
        case kStyleMinMaxStep:
        case kStyleMinMax:
            states = array->setting;
            option = kRangeValue;
            break;
        default: {
            const int index = Sht_FindValueIndex(list, value, valueType);
            if (index < 0) return kStoreFailed;
            states = Sht_GetValueStateAt(array, index);
            break;
        }
    }
    if (!states) return kStoreFailed;
    if (Rule_ApplyChange(rules::kModeAll, sheet->printer, model, context->settings,
                         context->printerData, nullptr, ddmid, valueType, value, states, nullptr,
                         option) != rules::kOk) {
        return kStoreFailed;
    }
    const int r = Sht_ResolveSettingChange(context->window, sheet->printer, kResolveChange, model,
                                           context->settings, context->printerData, ddmid,
                                           valueType, value, changed, states);
    if (r == kRulesChanged) {
        // The result is kept instead of returning at once, so the special settings are applied
        // even when the bin update fails. They follow the bin update and so have the last word on
        // anything both of them set.
        const int binUpdated = Sht_UpdateOutputBin(model, context->settings, context->printerData);
        Cfg_ApplySpecialSettings(static_cast<const SpecialSettings*>(model->specialSettings),
                                 context->settings, context->printerData, 1);
        if (binUpdated) return kStored;
        // A failure hands out nothing: the caller frees a changed list only for a store.
        GlobalFree(*changed);
        *changed = nullptr;
        return kStoreFailed;
    }
    return r == kRulesFailed ? kStoreFailed : kNotStored;
}

// Steps round the list to the next selectable value and stores it. With 4 values and index 2
// current, the candidates are 3, 0, 1 and 2; if 3 is not selectable and 0 is, 0 is stored. 1 also
// means there was nothing to step to, 0 that stepping was not possible or the store did not
// happen.
int Sht_SelectNextValue(MessageContext* context, UINT /*message*/, WPARAM /*wParam*/,
                        LPARAM /*lParam*/, const DialogItem* item) {
    if (!context || !item) return 0;
    HWND window = context->window;
    const OptionList* list = Sht_GetCurrentOptionList(window, item);
    const WORD style = Opt_GetStyle(list);
    if (style != kStyleOnOff && style != kStyleList) return 0;
    // At a refresh only the current value is evaluated, while stepping reads the states of the
    // others; for a combo box this call must succeed before they are used.
    if (item->controlType == kControlCombo && !Ctl_RefreshValueStates(context, item)) return 0;
    const WORD ddmid = Sht_GetCurrentBindingId(window, item);
    SHORT state = -1;
    // Stricter than for a binding: a setting that is merely usable is not stepped.
    if (!Sht_GetSettingState(window, ddmid, &state, nullptr) || state != kStateAllowed) return 0;
    const ValueStateArray* array = Sht_FindValueStates(window, ddmid);
    const LONG count = array ? array->valueCount : kNoOptionList;
    const LONG current = Sht_GetCurrentValueIndex(window, item);
    if (count == kNoOptionList || current == kValueNotInList) return 0;
    if (count == 0) return 1;
    LONG next = kValueNotInList;
    // The last try, tried == count, comes back to the current value itself; the test after the
    // loop treats that as nothing to do.
    for (LONG tried = 1; tried <= count; ++tried) {
        const LONG candidate = (current + tried) % count;
        SHORT valueState = -1;
        if (Sht_GetValueState(window, ddmid, candidate, &valueState, nullptr) &&
            SelectableWhenStepping(valueState)) {
            next = candidate;
            break;
        }
    }
    if (next == kValueNotInList || next == current) return 1;
    OptionItem* value = Opt_GetItem(list, next);
    BoundValue* bound = Sht_GetCurrentBoundValue(window, item);
    if (!value || !bound) return 0;
    WORD* changed = nullptr;
    if (Sht_SetSettingFromControl(context, item, bound, static_cast<WORD>(list->type), value,
                                  &changed) != kStored) {
        return 0;
    }
    // The changed list is handed on here and not freed by this function.
    Sht_RequestRefresh(context, kRefreshCodeChanged, changed, item);
    return 1;
}

// Brings a dialog up to date after settings changed: values, bindings and states first, then the
// controls, then the labels. `changed` goes to the check and the items, whereas the labels go by
// context->changedSettings, so the caller must have set that as well.
int Sht_RefreshDialog(MessageContext* context, WORD* changed) {
    if (!context) return 0;
    const DialogItem* items = nullptr;
    int count = 0;
    if (!Sht_GetDialogTable(context->window, context->dialogIndex, &items, &count)) return 0;
    // The context is altered for good: the previous message is not put back on return.
    context->message = kRefreshMessage;
    // Tells the property sheet that this page has changes, which enables its Apply button. It is
    // sent before the steps that can fail, so the page is marked even if the refresh stops early.
    if (context->dialogKind == kKindTabPage) {
        SendMessageW(GetParent(context->window), PSM_CHANGED,
                     reinterpret_cast<WPARAM>(context->window), 0);
    }
    // The order matters. The first resolve supplies the value index that the check evaluates; the
    // check can alter the settings' states, so the bindings are resolved again from the new ones.
    if (!Sht_LoadBoundValues(context, items, count) ||
        !Sht_ResolveCurrentBindings(context, items, count) ||
        !Sht_CheckItemValues(context, items, count, kCheckCurrentValue, changed) ||
        !Sht_ResolveCurrentBindings(context, items, count)) {
        return 0;
    }
    // The controls are refreshed before the labels, because on a view-only sheet a label may copy
    // its control's enabled state.
    Sht_SendToAllItems(context, kRefreshMessage, 0, reinterpret_cast<LPARAM>(changed), items, count,
                       0);
    Sht_UpdateLabels(context, items, count, kLabelsChanged);
    return 1;
}

// Puts the default through the rules like any other change, in reset mode. Apart from
// kResetsWhole, the answer tells whether a default was dealt with, not what the rules made of it:
// the results of both rule calls are not passed on.
int Sht_ResetSettingToDefault(HWND window, ModelHandle* model, BYTE* settings, WORD ddmid,
                              BYTE* printerData) {
    if (!model || !settings) return 0;
    if (ddmid == kResetsWhole)
        return Ddm_ResetToDefault(model, settings, ddmid, printerData) ? 1 : 0;
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    const int found = Ddm_GetDefault(model, ddmid, &type, &size, &slot);
    // Counts as done without any change; there is no default value to free in this case.
    if (found == 2) return 1;
    if (found != 1) return 0;
    ChangeListPtr list(Rule_AllocChangeList());
    if (list) {
        const HANDLE printer = PrinterOf(window);
        Rule_ApplyChange(rules::kModeResetValue, printer, model, settings, printerData, nullptr,
                         ddmid, type, &slot, list.get(), nullptr, 0);
        WORD* changed = nullptr;
        Sht_ResolveSettingChange(window, printer, kResolveReset, model, settings, printerData,
                                 ddmid, type, &slot, &changed, list.get());
        // The list of settings changed along with this one is not reported to the caller, so it is
        // freed here.
        if (changed) GlobalFree(changed);
    }
    // Also reached when no change list could be allocated, since the default has been fetched by
    // then and must be released either way.
    Ddm_FreeDefault(ddmid, &slot, type);
    return list ? 1 : 0;
}

// Serves two passes over the same items: with `reset` 0 it only counts, otherwise it resets as
// well. `ids` needs room for as many entries as the counting pass gave in *total, and no
// terminator is written here.
int Sht_CountResettableSettings(MessageContext* context, BYTE* settings, BYTE* printerData,
                                int* total, int* resetCount, WORD* ids, int reset) {
    if (!context || !total) return 0;
    const DialogItem* items = nullptr;
    int count = 0;
    if (!Sht_GetDialogTable(context->window, context->dialogIndex, &items, &count)) return 0;
    *total = 0;
    if (resetCount) *resetCount = 0;
    for (int i = 0; i < count; ++i) {
        const DialogItem& item = items[i];
        if (item.controlId == kDialogItself || !Bound(item) ||
            (item.options && (item.options[0] & kOptionSkipReset))) {
            continue;
        }
        for (int j = 0; j < item.bindingCount; ++j) {
            // Counts bindings, not distinct settings: one bound to two controls counts twice, and
            // may appear twice in `ids`.
            ++*total;
            if (!reset) continue;
            const WORD ddmid = item.bindings[j].ddmid;
            if (Sht_ResetSettingToDefault(context->window, context->model, settings, ddmid,
                                          printerData) != 1) {
                continue;
            }
            if (ids && resetCount) ids[(*resetCount)++] = ddmid;
        }
    }
    return 1;
}

// Counts first to size the list, then resets and fills it. On success the caller owns *ids and
// must free it with GlobalFree, even when *count is 0.
int Sht_ResetDialogSettings(MessageContext* context, BYTE* settings, BYTE* printerData, int* count,
                            WORD** ids) {
    if (!context || !count || !ids) return 0;
    *ids = nullptr;
    int total = 0;
    if (!Sht_CountResettableSettings(context, settings, printerData, &total, nullptr, nullptr, 0))
        return 0;
    // GPTR zeroes the memory and the extra word is never filled, so the list ends in 0. For a
    // total of 5 it has 6 words, of which at most 5 are used.
    auto* list =
        static_cast<WORD*>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(total) + 1) * sizeof(WORD)));
    if (!list) return 0;
    int reset = 0;
    // This can fail only before the first reset, so on failure no setting has been altered and the
    // list can simply be dropped.
    if (!Sht_CountResettableSettings(context, settings, printerData, &total, &reset, list, 1)) {
        GlobalFree(list);
        return 0;
    }
    *count = reset;
    *ids = list;
    return 1;
}

// Finds the other control's current setting among this item's bindings and takes the first match.
// If there is none, the current binding stays as it was.
int Sht_SelectBindingByControl(HWND window, MessageContext* /*context*/, const DialogItem* item,
                               int dialogIndex, int controlId) {
    if (!window || !item || item->bindingCount <= 0 || !item->bindings) return 0;
    const DialogItem* other = Sht_FindItem(window, dialogIndex, controlId);
    const WORD ddmid = other ? Sht_GetCurrentBindingId(window, other) : 0;
    if (!ddmid) return 0;
    for (int j = 0; j < item->bindingCount; ++j)
        if (item->bindings[j].ddmid == ddmid) return Sht_SetCurrentBinding(window, item, j);
    return 0;
}

// Builds each label from the item's current binding, then sets its visibility. The text comes from
// the option list's name when there is a list, otherwise from the pseudo setting's own label; an
// empty binding clears it.
int Sht_UpdateLabels(MessageContext* context, const DialogItem* items, int count, int mode) {
    if (!context || !context->window || (count > 0 && !items)) return 0;
    const WORD* changed = context->changedSettings;
    // The list ends in 0. A null list names nothing, so a refresh then skips every label whose
    // item has a single binding.
    const auto listed = [changed](WORD ddmid) {
        for (const WORD* p = changed; p && *p; ++p)
            if (*p == ddmid) return true;
        return false;
    };
    for (int i = 0; i < count; ++i) {
        const DialogItem& item = items[i];
        if (item.labelId == kNoStringId || item.bindingCount == -1) continue;
        HWND label = GetDlgItem(context->window, item.labelId);
        if (!label) continue;
        const BoundValue* bound = Sht_GetCurrentBoundValue(context->window, &item);
        if (!bound) continue;
        // Items with several bindings are not skipped: their current binding may have switched
        // because of a state, without the new setting itself being in the list.
        if (mode == kLabelsChanged && item.bindingCount == 1 && !listed(bound->ddmid)) continue;
        SHORT state = 0;
        const OptionList* list = Sht_GetCurrentOptionList(context->window, &item);
        WCHAR* text = nullptr;
        bool write = true;
        if (list && Sht_GetItemState(context->window, &item, &state, nullptr)) {
            if (mode == kLabelsChanged && state == kStateHidden &&
                item.labelFormatId == kNoStringId)
                write = false;
            if (write)
                text = Utl_BuildLabelText(
                    context, &item, Opt_GetName(list),
                    item.controlType == kControlCheckBox ? kNoSuffix : kLabelSuffix);
        } else if (bound->ddmid == kEmptyBinding) {
            SetWindowTextW(label, u"");
        } else if (IsPseudo(bound->ddmid)) {
            // Pseudo settings have no ValueStateArray; their state comes from the engine now.
            ChangeListPtr states(Rule_AllocChangeList());
            const SheetState* sheet = Sht_GetWindowState(context->window);
            if (!states || !sheet) return 0;
            if (Rule_ApplyChange(rules::kModeAll, sheet->printer, context->model, context->settings,
                                 context->printerData, nullptr, bound->ddmid, 0, nullptr,
                                 states.get(), nullptr, 0) == rules::kOk) {
                state = static_cast<SHORT>(states->outcome);
            }
            if (mode == kLabelsChanged && state == kStateHidden) write = false;
            if (write) {
                const bool pushButton = item.controlType == kControlPushButton;
                const bool plain =
                    (pushButton && Sht_GetPushButtonAction(&item) == kActionOwnText) ||
                    item.controlType == kControlCheckBox;
                text = Utl_BuildFeatureLabel(context, &item, bound->ddmid,
                                             plain        ? kNoSuffix
                                             : pushButton ? kButtonLabelSuffix
                                                          : kLabelSuffix);
            }
        }
        // The built text belongs to this function once returned and is freed after the label has
        // taken its copy.
        if (text) {
            SetWindowTextW(label, text);
            GlobalFree(text);
        }
        // Runs even when no text was written: a label that has just become hidden keeps its old
        // text but must still disappear.
        Sht_SetLabelVisibility(label, &item, context->canChange, state);
    }
    return 1;
}

// On a changeable sheet the state alone decides. On a view-only sheet a label without item options
// is greyed, one with options is touched only if it follows its control, and one meant to stay
// enabled is left alone.
void Sht_SetLabelVisibility(HWND label, const DialogItem* item, int canChange, SHORT state) {
    if (!label || !item) return;
    const bool hidden = state == kStateHidden;
    if (canChange) {
        ShowWindow(label, hidden ? SW_HIDE : SW_SHOW);
        EnableWindow(label, !(hidden || state == kStateDisabled || state == kStateUsableDimmed));
        return;
    }
    if (item->options) {
        const BYTE options = item->options[0];
        if ((options & kOptionEnabledViewOnly) || !(options & kOptionLabelFollowsControl)) return;
        // The label's parent is taken as the dialog. The control must already be in its final
        // state, since the label copies whether it is enabled at this moment.
        HWND control = GetDlgItem(GetParent(label), item->controlId);
        ShowWindow(label, hidden ? SW_HIDE : SW_SHOW);
        EnableWindow(label, control && IsWindowEnabled(control));
        return;
    }
    ShowWindow(label, hidden ? SW_HIDE : SW_SHOW);
    EnableWindow(label, FALSE);
}

// Goes through three groups: the standard buttons, the handler's own items and the layout's extra
// controls.
void Sht_DisableForViewOnly(HWND window, UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/,
                            int dialogIndex, const HandlerFrame* frame) {
    if (!window || !frame) return;
    const auto disable = [&](const DialogItem& item) {
        if (item.controlId == kDialogItself) return;
        HWND control = GetDlgItem(window, item.controlId);
        if (!control) return;
        // An item with options is not disabled here; it is either enabled explicitly or left as it
        // stands.
        if (item.options) {
            if (item.options[0] & kOptionEnabledViewOnly) EnableWindow(control, TRUE);
            return;
        }
        // A control that is already disabled keeps its visibility too, as nothing below is applied
        // to it.
        if (!IsWindowEnabled(control)) return;
        SHORT state = 0;
        Sht_GetItemState(window, &item, &state, nullptr);
        ShowWindow(control, state == kStateHidden ? SW_HIDE : SW_SHOW);
        EnableWindow(control, FALSE);
    };
    const DialogItem* standard = Sht_GetStandardButtonItems();
    for (int i = 0; standard && i < kStandardButtonCount; ++i)
        disable(standard[i]);
    for (int i = 0; frame->items && i < frame->count; ++i)
        disable(frame->items[i]);
    // Extra controls are plain ids without an item, so there is no state that could hide them:
    // those still enabled are shown and greyed. The id list ends with kDialogItself.
    const DialogLayout* layout = Sht_GetDialogLayout(window, dialogIndex);
    for (const int* id = layout ? layout->extraControls : nullptr; id && *id != kDialogItself;
         ++id) {
        HWND control = GetDlgItem(window, *id);
        if (!control || !IsWindowEnabled(control)) continue;
        ShowWindow(control, SW_SHOW);
        EnableWindow(control, FALSE);
    }
}
