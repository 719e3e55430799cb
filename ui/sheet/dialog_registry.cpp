// The per-sheet DialogRegistry: a private copy of the layout of every dialog index the sheet's
// tab list and sub-dialog lists name, so that a dialog's re-bind flag belongs to this sheet
// alone; the static item tables themselves are shared. Also the five standard button items
// that every dialog falls back on, and the static item accessors.
#include "ui/sheet/dialog_registry.h"

#include <cstring>

#include "core/rules/option_lists.h"
#include "ui/base/keyed_list.h"
#include "ui/sheet/sheet_state.h"

namespace {

// The push-button actions of the standard items, their per-type data.
constexpr int kActionOk = 1;
constexpr int kActionClose = 2;
constexpr int kActionDefaults = 3;
constexpr int kActionAbout = 6;
// Entry i is the per-type data of kStandardButtons[i], so the two arrays must keep the same order.
// The second and third entries are equal because two buttons close the dialog.
constexpr ButtonAction kStandardActions[kStandardButtonCount] = {{kActionOk, nullptr},
                                                                 {kActionClose, nullptr},
                                                                 {kActionClose, nullptr},
                                                                 {kActionDefaults, nullptr},
                                                                 {kActionAbout, nullptr}};
// The third runs the modal dialog's Cancel button (IDCANCEL) as the close action.
constexpr DialogItem kStandardButtons[kStandardButtonCount] = {
    {1092, 0, nullptr, kControlPushButton, nullptr, &kStandardActions[0], kNoStringId, kNoStringId,
     nullptr},
    {1091, 0, nullptr, kControlPushButton, nullptr, &kStandardActions[1], kNoStringId, kNoStringId,
     nullptr},
    {IDCANCEL, 0, nullptr, kControlPushButton, nullptr, &kStandardActions[2], kNoStringId,
     kNoStringId, nullptr},
    {1090, 0, nullptr, kControlPushButton, nullptr, &kStandardActions[3], kNoStringId, kNoStringId,
     nullptr},
    {1341, 0, nullptr, kControlPushButton, nullptr, &kStandardActions[4], kNoStringId, kNoStringId,
     nullptr},
};

// Null both for a window without sheet state and for a sheet that has no registry. The accessors
// below pass this on as their own "nothing" result.
DialogRegistry* RegistryOf(HWND window) {
    SheetState* state = Sht_GetWindowState(window);
    return state ? state->registry : nullptr;
}

}  // namespace

const DialogItem* Sht_GetStandardButtonItems() {
    return kStandardButtons;
}

// The per-type data is read as a ButtonAction without a look at the control type, so call this for
// push buttons only. 0 means no action; the standard actions start at 1.
int Sht_GetPushButtonAction(const DialogItem* item) {
    return item && item->typeData ? static_cast<const ButtonAction*>(item->typeData)->kind : 0;
}

INT_PTR Sht_NullHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*) {
    return 0;
}

// ---- Registry ----

DialogLayout** Sht_BuildLayoutArray(const DialogEntry* const* entries, int count) {
    // The array has kDialogSlots places whatever `count` is, and is indexed by dialog index, not
    // by entry position. GPTR zero-fills it, so an index no entry names stays null and a partly
    // filled array can be freed at any point.
    auto* layouts = static_cast<DialogLayout**>(GlobalAlloc(GPTR, kDialogSlots * sizeof(void*)));
    if (!layouts) return nullptr;
    for (int index = 0; index < kDialogSlots; ++index) {
        // Null `entries` gives an array of null slots, not a failure.
        for (int n = 0; entries && n < count; ++n) {
            const DialogEntry* entry = entries[n];
            // The first entry with this index wins and later duplicates are ignored.
            if (!entry || entry->dialogIndex != static_cast<std::uint64_t>(index)) continue;
            // A first match without a layout also ends the search, so a later entry with the same
            // index does not fill the slot.
            if (!entry->layout) break;
            // GMEM_FIXED makes the returned handle usable as a pointer. The memory is not zeroed,
            // which does no harm as the whole structure is assigned next.
            layouts[index] =
                static_cast<DialogLayout*>(GlobalAlloc(GMEM_FIXED, sizeof(DialogLayout)));
            if (!layouts[index]) {
                Sht_FreeLayoutArray(layouts);
                return nullptr;
            }
            *layouts[index] = *entry->layout;
            break;
        }
    }
    return layouts;
}

// Walks all kDialogSlots places, so it must be given an array of exactly the size
// Sht_BuildLayoutArray allocates.
int Sht_FreeLayoutArray(DialogLayout** layouts) {
    if (!layouts) return 0;
    for (int i = 0; i < kDialogSlots; ++i)
        if (layouts[i]) GlobalFree(layouts[i]);
    GlobalFree(layouts);
    return 1;
}

DialogRegistry* Sht_CreateRegistry(const DialogEntry* const* entries, int count) {
    auto* registry = static_cast<DialogRegistry*>(GlobalAlloc(GPTR, sizeof(DialogRegistry)));
    if (!registry) return nullptr;
    registry->layouts = Sht_BuildLayoutArray(entries, count);
    // The list cache is created only if the layouts exist, so the single test below catches a
    // failure of either.
    registry->optionLists = registry->layouts ? Lst_Create() : nullptr;
    if (!registry->optionLists) {
        // Destroying a half-built registry works because the block was zero-filled: a part that
        // was not created is null and is passed over.
        Sht_DestroyRegistry(registry);
        return nullptr;
    }
    return registry;
}

int Sht_DestroyRegistry(DialogRegistry* registry) {
    if (!registry) return 0;
    Sht_FreeLayoutArray(registry->layouts);
    if (registry->optionLists) {
        // Every cached list goes, whatever its count: the sheet that shared them is closing.
        for (KeyedListNode* node = registry->optionLists->head; node; node = node->next) {
            // Only the node's data is freed in this loop. The nodes stay until Lst_Destroy, so
            // `node->next` can still be read after each pass.
            auto* entry = static_cast<OptionListCacheEntry*>(node->data);
            if (!entry) continue;
            Opt_FreeList(entry->list);
            GlobalFree(entry);
        }
        Lst_Destroy(&registry->optionLists);
    }
    GlobalFree(registry);
    return 1;
}

// The array belongs to the registry and must not be kept past Sht_DestroyRegistry.
DialogLayout** Sht_GetWindowLayouts(HWND window) {
    DialogRegistry* registry = RegistryOf(window);
    return registry ? registry->layouts : nullptr;
}

KeyedList* Sht_GetOptionListCache(HWND window) {
    DialogRegistry* registry = RegistryOf(window);
    return registry ? registry->optionLists : nullptr;
}

// Null means a bad index, a window without a registry or a dialog the sheet does not name. The
// layout returned is the sheet's own copy, so a change to it lasts as long as the sheet's
// registry.
DialogLayout* Sht_GetDialogLayout(HWND window, int index) {
    DialogLayout** layouts = Sht_GetWindowLayouts(window);
    if (!layouts || index < 0 || index >= kDialogSlots) return nullptr;
    return layouts[index];
}

// On failure the outputs are untouched. Success does not promise items: a layout's table pointer
// may be null, which is why the searches below test it as well.
int Sht_GetDialogTable(HWND window, int index, const DialogItem** items, int* count) {
    const DialogLayout* layout = Sht_GetDialogLayout(window, index);
    if (!layout || !items || !count) return 0;
    *items = layout->items;
    *count = static_cast<int>(layout->itemCount);
    return 1;
}

const DialogItem* Sht_GetDialogItems(HWND window, int index) {
    const DialogLayout* layout = Sht_GetDialogLayout(window, index);
    return layout ? layout->items : nullptr;
}

// -1 means no layout, which keeps it apart from 0, a dialog without items.
int Sht_GetDialogItemCount(HWND window, int index) {
    const DialogLayout* layout = Sht_GetDialogLayout(window, index);
    return layout ? static_cast<int>(layout->itemCount) : -1;
}

// Packs the descriptors of all entries that have one, in entry order: five entries of which two
// lack a descriptor give `*found` = 3. The array has room for `count` pointers and is the caller's
// to free with GlobalFree; the descriptors themselves are not copied. A non-null result with
// `*found` = 0 means that no entry had one.
const DialogDescriptor** Sht_ListDescriptors(const DialogEntry* const* entries, int count,
                                             int* found) {
    if (found) *found = 0;
    if (!entries || count <= 0 || !found) return nullptr;
    auto* list = static_cast<const DialogDescriptor**>(GlobalAlloc(GPTR, count * sizeof(void*)));
    if (!list) return nullptr;
    for (int n = 0; n < count; ++n)
        if (entries[n] && entries[n]->descriptor) list[(*found)++] = entries[n]->descriptor;
    return list;
}

// Only the lower bound can be checked, as the array carries no length. The caller must keep n
// within it.
const SubDialogDescriptor* Sht_GetSubDialogDescriptor(const SubDialogDescriptor* descriptors,
                                                      int n) {
    return descriptors && n >= 0 ? &descriptors[n] : nullptr;
}

int Sht_GetSubDialogTemplate(const SubDialogDescriptor* descriptor) {
    return descriptor ? descriptor->templateId : -1;
}

// ---- Static item accessors ----

int Sht_GetItemControlId(const DialogItem* item, int* id) {
    if (!item || !id) return 0;
    *id = item->controlId;
    return 1;
}

// -1 stands for a null item, but an item's own count can also be -1, so a caller should treat any
// negative value as no bindings.
int Sht_GetItemBindingCount(const DialogItem* item) {
    return item ? item->bindingCount : -1;
}

const void* Sht_GetItemData(const DialogItem* item) {
    return item ? item->typeData : nullptr;
}

int Sht_GetItemControlType(const DialogItem* item, WORD* type) {
    if (!item || !type) return 0;
    *type = item->controlType;
    return 1;
}

// There is no upper check here; take the limit from the count that Sht_GetDialogTable gives for
// the same table.
const DialogItem* Sht_GetItemAt(const DialogItem* items, int n) {
    return items && n >= 0 ? &items[n] : nullptr;
}

// A binding count of -1 needs no test of its own: every n that passes n < 0 is already above it,
// so the result is null.
const SettingBinding* Sht_GetBindingAt(const DialogItem* item, int n) {
    if (!item || !item->bindings || n < 0 || n >= item->bindingCount) return nullptr;
    return &item->bindings[n];
}

// The first item in table order wins if a control id occurs twice.
const DialogItem* Sht_FindItem(HWND window, int index, int controlId) {
    const DialogItem* items = nullptr;
    int count = 0;
    if (!Sht_GetDialogTable(window, index, &items, &count) || !items) return nullptr;
    for (int n = 0; n < count; ++n)
        if (items[n].controlId == controlId) return &items[n];
    return nullptr;
}

// The return value decides, not the index: a search without a match sets `*index` to 0, which is
// also the index of the first binding. A null item or a binding count of -1 returns before that
// and leaves `*index` unchanged.
int Sht_FindBindingIndex(const DialogItem* item, WORD ddmid, int* index) {
    if (!item || !index || item->bindingCount == -1) return 0;
    for (int n = 0; item->bindings && n < item->bindingCount; ++n) {
        if (item->bindings[n].ddmid != ddmid) continue;
        *index = n;
        return 1;
    }
    *index = 0;
    return 0;
}

// Siblings are items that point at the same bindings array; the pointers are compared, not the
// contents. The item itself is returned if it has the wanted type and comes first, and an item
// without bindings matches any other without bindings of that type.
const DialogItem* Sht_FindSiblingItem(const MessageContext* context, HWND window,
                                      const DialogItem* item, WORD controlType) {
    if (!context || !item) return nullptr;
    const DialogItem* items = nullptr;
    int count = 0;
    // The dialog comes from the context and the registry from the window, so the two must belong
    // to the same sheet.
    if (!Sht_GetDialogTable(window, context->dialogIndex, &items, &count) || !items) return nullptr;
    for (int n = 0; n < count; ++n)
        if (items[n].bindings == item->bindings && items[n].controlType == controlType)
            return &items[n];
    return nullptr;
}
