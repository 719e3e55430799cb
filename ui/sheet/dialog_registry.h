// The static records that describe every page and dialog of the property sheets (DialogEntry,
// DialogDescriptor, DialogLayout, and the DialogItems of message_context.h), the per-sheet
// DialogRegistry made from them, and the option lists the sheet shares among its controls.
// The static tables are read-only; the registry keeps a private copy of each layout because a
// layout's re-bind flag changes while its dialog is open.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "ui/sheet/message_context.h"

struct ModelHandle;
struct KeyedList;
struct OptionList;
struct OptionItem;

// Dialog indexes run 0-55; an index no sheet lists has no slot.
inline constexpr int kDialogSlots = 56;
// A dialog index that stands for no dialog of the registry.
inline constexpr int kNoDialogIndex = -4;
// Dialog kinds, as a dialog's procedure hands them to the dispatch.
inline constexpr WORD kKindTabPage = 1;
inline constexpr WORD kKindNestedPage = 3;
inline constexpr WORD kKindModalDialog = 4;
// "None" for a title string id or a label.
inline constexpr int kNoStringId = -3;
// The help context of every tab page.
inline constexpr DWORD kTabPageHelpContext = 9999;

// Control types of DialogItem::controlType (the behaviours are the control layer's).
inline constexpr WORD kControlPushButton = 6;

// The option byte of an item.
inline constexpr BYTE kOptionEnabledViewOnly = 0x01;
inline constexpr BYTE kOptionSkipReset = 0x02;
inline constexpr BYTE kOptionLabelFollowsControl = 0x04;

// Check flags of a SettingBinding: at activation, after a settings change.
inline constexpr WORD kCheckAtActivation = 1;
inline constexpr WORD kCheckAfterChange = 2;
// DDMIDs from here on are pseudo settings, never read from the SettingsContainer.
inline constexpr WORD kFirstPseudoSetting = 0x9000;
inline constexpr WORD kEmptyBinding = 0x902B;

struct DialogEntry;

// Pairs {control id, help id} ended by control id 0.
struct HelpMapEntry {
    DWORD controlId;
    DWORD helpId;
};

struct DialogLayout {
    const DialogItem* items;
    DWORD itemCount;
    DWORD helpContext;
    const HelpMapEntry* helpMap;
    const int*
        extraControls;  // ended by -3; controls without an item, disabled on view-only sheets
    DWORD rebind;       // the apply released the bindings; the next activation binds again
};

// A layout's item count, taken from its table.
template <std::size_t N>
constexpr DWORD Sht_ItemCount(const DialogItem (&)[N]) {
    return static_cast<DWORD>(N);
}

// A page's descriptor.
struct DialogDescriptor {
    WORD templateId;
    DLGPROC procedure;
    int dialogIndex;
    int titleStringId;  // -3 none
    WORD titleItem;     // model-data title item, 0 none
    const DialogEntry* const* subDialogs;
    WORD subDialogCount;
};

// What a push button that opens a dialog, or a nested sheet, points at: the first five fields
// of a page's descriptor.
struct SubDialogDescriptor {
    WORD templateId;
    DLGPROC procedure;
    int dialogIndex;
    int titleStringId;
    WORD titleItem;  // becomes the dialog's caption
};

struct DialogEntry {
    std::uint64_t dialogIndex;
    const DialogLayout* layout;
    const DialogDescriptor* descriptor;  // null for a sub-dialog entry
};

// One option list shared by the sheet's controls bound to its setting.
struct OptionListCacheEntry {
    WORD ddmid;
    OptionList* list;
    int references;
};

struct DialogRegistry {
    DialogLayout** layouts;  // kDialogSlots slots, each a private copy or null
    KeyedList* optionLists;  // key DDMID, subkey 0xFFFF: OptionListCacheEntry
};

// What a push button's click does: the action kind and its data (the per-type data of a
// push-button item; the control layer reads the data by kind).
struct ButtonAction {
    int kind;
    const void* data;
};
static_assert(offsetof(ButtonAction, data) == 8 && sizeof(ButtonAction) == 16);

// The five push buttons searched in every dialog when none of its items has a command's
// control id; their per-type data is the push-button action.
inline constexpr int kStandardButtonCount = 5;
const DialogItem* Sht_GetStandardButtonItems();
// The item handler that does nothing and answers 0.
INT_PTR Sht_NullHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item, const void* typeData);
// The push-button action of a standard button item (its per-type data).
int Sht_GetPushButtonAction(const DialogItem* item);

// Registry.
DialogRegistry* Sht_CreateRegistry(const DialogEntry* const* entries, int count);
DialogLayout** Sht_BuildLayoutArray(const DialogEntry* const* entries, int count);
int Sht_FreeLayoutArray(DialogLayout** layouts);
int Sht_DestroyRegistry(DialogRegistry* registry);
DialogLayout** Sht_GetWindowLayouts(HWND window);
KeyedList* Sht_GetOptionListCache(HWND window);
DialogLayout* Sht_GetDialogLayout(HWND window, int index);
int Sht_GetDialogTable(HWND window, int index, const DialogItem** items, int* count);
const DialogItem* Sht_GetDialogItems(HWND window, int index);
int Sht_GetDialogItemCount(HWND window, int index);
const DialogDescriptor** Sht_ListDescriptors(const DialogEntry* const* entries, int count,
                                             int* found);
const SubDialogDescriptor* Sht_GetSubDialogDescriptor(const SubDialogDescriptor* descriptors,
                                                      int n);
// The template id of a sub-dialog descriptor, read as its first field; -1 for none.
int Sht_GetSubDialogTemplate(const SubDialogDescriptor* descriptor);

// Static item accessors.
int Sht_GetItemControlId(const DialogItem* item, int* id);
int Sht_GetItemBindingCount(const DialogItem* item);
const void* Sht_GetItemData(const DialogItem* item);
int Sht_GetItemControlType(const DialogItem* item, WORD* type);
const DialogItem* Sht_GetItemAt(const DialogItem* items, int n);
const SettingBinding* Sht_GetBindingAt(const DialogItem* item, int n);
const DialogItem* Sht_FindItem(HWND window, int index, int controlId);
int Sht_FindBindingIndex(const DialogItem* item, WORD ddmid, int* index);
const DialogItem* Sht_FindSiblingItem(const MessageContext* context, HWND window,
                                      const DialogItem* item, WORD controlType);

// Option lists.
int Sht_AcquireOptionList(HWND window, HINSTANCE resources, ModelHandle* model, WORD ddmid,
                          WORD optionFlags, const WCHAR* const* optionText, OptionList** list);
int Sht_ReleaseOptionList(HWND window, WORD ddmid);
OptionList* Sht_LookupOptionList(const MessageContext* context, WORD ddmid);
OptionList* Sht_GetOptionListAt(HWND window, const DialogItem* item, int n);
const WCHAR* Sht_GetOptionListName(HWND window, const DialogItem* item, int n);
int Sht_FindValueIndex(const OptionList* list, const void* value, WORD valueType);
int Sht_GetCurrentValueItem(const MessageContext* context, WORD ddmid, OptionItem** item);
int Sht_GetCurrentValueName(const MessageContext* context, WORD ddmid, const WCHAR** text);
int Sht_GetSettingName(const MessageContext* context, WORD ddmid, const WCHAR** text);
