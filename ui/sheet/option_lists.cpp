// The sheet's shared option lists: the first control of a sheet that binds a setting builds its
// list from the current settings, every further binding of the same DDMID in any page or dialog
// takes a reference, and the last release frees it. The registry frees what is left when the
// sheet closes.
#include <windows.h>

#include "core/rules/option_lists.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ui/base/keyed_list.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/sheet_state.h"

namespace {

OptionListCacheEntry* CachedEntry(KeyedList* cache, WORD ddmid) {
    return static_cast<OptionListCacheEntry*>(Lst_Find(cache, ddmid, kAnySubkey));
}

// A setting's 8-byte value slot: a number inline, a text by pointer into the record.
struct SettingValue {
    WORD type = 0;
    LONG length = 0;
    alignas(8) BYTE bytes[8] = {};
};

}  // namespace

int Sht_AcquireOptionList(HWND window, HINSTANCE resources, ModelHandle* model, WORD ddmid,
                          WORD optionFlags, const WCHAR* const* optionText, OptionList** list) {
    SheetSession* session = Sht_GetWindowSession(window);
    KeyedList* cache = Sht_GetOptionListCache(window);
    if (!session || !session->state || !list || !cache) return -1;
    if (OptionListCacheEntry* entry = CachedEntry(cache, ddmid)) {
        ++entry->references;
        *list = entry->list;
        return 0;
    }
    int unitFlags[2] = {};
    Sht_GetUnitMode(session->state, unitFlags);
    OptionList* built =
        Opt_BuildList(session->state->printer, model, ddmid, resources, optionFlags, optionText,
                      session->current.settings, session->current.printerData, unitFlags);
    if (!built) return -2;
    auto* entry =
        static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
    if (!entry || !Lst_Add(cache, ddmid, kAnySubkey, entry)) {
        if (entry) GlobalFree(entry);
        Opt_FreeList(built);
        return -1;
    }
    *entry = {ddmid, built, 1};
    *list = built;
    return 0;
}

int Sht_ReleaseOptionList(HWND window, WORD ddmid) {
    KeyedList* cache = Sht_GetOptionListCache(window);
    OptionListCacheEntry* entry = CachedEntry(cache, ddmid);
    if (!entry) return 0;
    if (--entry->references > 0) return 1;
    Lst_Remove(cache, ddmid, kAnySubkey);
    Opt_FreeList(entry->list);
    GlobalFree(entry);
    return 1;
}

OptionList* Sht_LookupOptionList(const MessageContext* context, WORD ddmid) {
    if (!context) return nullptr;
    OptionListCacheEntry* entry = CachedEntry(Sht_GetOptionListCache(context->window), ddmid);
    return entry ? entry->list : nullptr;
}

OptionList* Sht_GetOptionListAt(HWND window, const DialogItem* item, int n) {
    const SettingBinding* binding = Sht_GetBindingAt(item, n);
    if (!binding) return nullptr;
    OptionListCacheEntry* entry = CachedEntry(Sht_GetOptionListCache(window), binding->ddmid);
    return entry ? entry->list : nullptr;
}

const WCHAR* Sht_GetOptionListName(HWND window, const DialogItem* item, int n) {
    OptionList* list = Sht_GetOptionListAt(window, item, n);
    return list ? Opt_GetName(list) : nullptr;
}

int Sht_FindValueIndex(const OptionList* list, const void* value, WORD valueType) {
    if (!list || !value) return -1;
    // A list keeps an empty text value as no string at all (the stamp list's "none"); an empty
    // current text is that entry.
    const bool emptyText =
        valueType == kDdmText &&
        (!Ddm_SlotPointer(value) || !*static_cast<const WCHAR*>(Ddm_SlotPointer(value)));
    const LONG count = Opt_GetCount(list);
    for (LONG n = 0; n < count; ++n) {
        const OptionItem* item = Opt_GetItem(list, n);
        if (!item) continue;
        if (emptyText && !Ddm_SlotPointer(&item->value)) return static_cast<int>(n);
        if (Ddm_CompareValues(valueType, value, &item->value) == 0) return static_cast<int>(n);
    }
    return -1;
}

int Sht_GetCurrentValueItem(const MessageContext* context, WORD ddmid, OptionItem** item) {
    if (!context || !item) return 0;
    OptionList* list = Sht_LookupOptionList(context, ddmid);
    // A list acquired here stays cached until the sheet closes: no binding releases it.
    if (!list && Sht_AcquireOptionList(context->window, Sys_GetResourceModule(), context->model,
                                       ddmid, 0, nullptr, &list) != 0)
        return 0;
    SettingValue value;
    value.length = sizeof value.bytes;
    if (Ddm_GetValue(ddmid, context->settings, context->printerData, &value.type, &value.length,
                     value.bytes) != kDdmOk)
        return 0;
    const int n = Sht_FindValueIndex(list, value.bytes, value.type);
    if (n < 0) return 0;
    *item = Opt_GetItem(list, n);
    return *item ? 1 : 0;
}

int Sht_GetCurrentValueName(const MessageContext* context, WORD ddmid, const WCHAR** text) {
    OptionItem* item = nullptr;
    if (!text || !Sht_GetCurrentValueItem(context, ddmid, &item)) return 0;
    *text = item->text;
    return 1;
}

int Sht_GetSettingName(const MessageContext* context, WORD ddmid, const WCHAR** text) {
    if (!text) return 0;
    OptionList* list = Sht_LookupOptionList(context, ddmid);
    if (!list && (!context || Sht_AcquireOptionList(context->window, Sys_GetResourceModule(),
                                                    context->model, ddmid, 0, nullptr, &list) != 0))
        return 0;
    *text = Opt_GetName(list);
    return *text ? 1 : 0;
}
