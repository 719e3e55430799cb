// The Options page's controls. The page is where what a networked printer says of itself
// enters the printer's settings: options pass the rules as if the user had chosen them, tray
// records are stored directly but only where the tray table and the setting allow them, and
// the device's address and community are kept only as long as the settings came from it.
#include "ui/pages/options_items.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "win/prsht.h"

#include "core/services/protected_text.h"
#include "core/services/sheet_services.h"
#include "core/services/spooler_forms.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/option_list.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "setting_table.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/push_buttons.h"
#include "ui/controls/shared_items.h"
#include "ui/pages/page_procedure.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/device_options.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "value_access.h"

namespace {

// Carries a printer's answers into the settings and keeps the tray, name, address and status
// controls of dialog 6 in step with them. A click on the read button, or one that checks the
// status box, runs Pg_OptionsReadFromDevice, which stores the identity first, then conditions and
// options, then tray records. The handlers keep no variables of their own: they meet through the
// settings and through each item's current binding, which the tray handlers choose from the tray
// in 8208. Where a handler changes a binding or setting before Chain, the default behaviour works
// with the new one; where it runs after Chain, it corrects the result.
constexpr int kOptionsDialog = 6;
// Where this bit is set, the read button leaves 5199 alone and the status check's handler hides
// the setting.
constexpr DWORD kStatusToolHiddenBit = 0xFFFF0000u + 50;
// Without this bit an answered community is dropped; the address is stored either way.
constexpr DWORD kCommunityBit = 0xFFFF0000u + 49;

constexpr WORD kDeviceNameSetting = 1;
constexpr WORD kShownTray = 8208;
constexpr WORD kAddress = 8209;
constexpr WORD kCommunity = 8212;
constexpr WORD kStatusTool = 5199;
// Binding for the tray name edit while the third combo's value leads to no name setting.
constexpr WORD kNoValue = 36907;
constexpr WORD kFirstTraySetting = 6145;
constexpr WORD kLastFirstTraySetting = 6159;
constexpr WORD kDeviceOnlyPaper = 275;
constexpr int kAddressEdit = 1750;
constexpr int kThirdTrayCombo = 1741;
constexpr int kTrayNameLabel = 1748;
// Counts the terminator: 44 bytes hold 21 characters and the closing zero, so 22 characters are
// refused.
constexpr LONG kAddressBytes = 44;
// Measured on the protected form, which may therefore have 32 characters at most.
constexpr LONG kCommunityBytes = 66;

// Runs the item's default behaviour, or gives 0 when there is none. Each handler decides whether
// its own work comes before or after this call, and that order matters.
INT_PTR Chain(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
              const DialogItem* item, const void* typeData) {
    ItemHandler behaviour = Sht_GetDefaultHandler(context);
    return behaviour ? behaviour(context, message, wParam, lParam, item, typeData) : 0;
}

int HasCapability(const MessageContext* context, DWORD bit) {
    return Sht_TestCapability(Sht_GetWindowState(Sht_GetContextWindow(context)), bit);
}

// The address and community forgotten: the settings no longer come from that device.
void ClearDeviceIdentity(MessageContext* context) {
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!Sht_GetContextSettings(context, &settings, &printerData)) return;
    static constexpr WCHAR kEmpty[] = u"";
    // A text is passed as the address of its pointer, so the call below needs a variable to point
    // at.
    const WCHAR* empty = kEmpty;
    HWND dialog = Sht_GetContextWindow(context);
    const DialogItem* address = Sht_FindItem(dialog, kOptionsDialog, kAddressEdit);
    // Both settings are written even when the address edit is not found; only the reload depends
    // on it.
    for (WORD ddmid : {kAddress, kCommunity}) {
        if (Ddm_SetValue(ddmid, settings, printerData, kDdmText, 2, &empty) == kDdmOk && address)
            Sht_ReloadItemValue(context, address);
    }
}

// Writes straight into the settings without refreshing the page, which is left to the caller.
int SetFlag(MessageContext* context, WORD ddmid, DWORD value) {
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    return Sht_GetContextSettings(context, &settings, &printerData) &&
           Ddm_SetValue(ddmid, settings, printerData, kDdmFlag32, 4, &value) == kDdmOk;
}

// Accepts the user media names by range and anything else only if a listed tray owns it as one of
// its settings.
bool InTrayTable(WORD ddmid) {
    if (ddmid >= 6401 && ddmid <= 6410) return true;
    static constexpr WORD kCodes[] = {1,   3,   2,   257, 261, 262, 11,  265,
                                      266, 267, 268, 269, 270, 272, 271, 273};
    // A tray whose code is absent here has its records refused, unless a listed tray has the same
    // setting.
    for (WORD code : kCodes) {
        // Cleared for each tray, so slots that are not filled stay 0 and the test below skips
        // them.
        WORD ids[kTraySettingCount] = {};
        if (!Sys_GetTraySettingIds(code, ids)) continue;
        for (WORD id : ids)
            if (id && id == ddmid) return true;
    }
    return false;
}

// The bytes of a text setting's field in its record; 0 for no text setting.
LONG TextFieldBytes(WORD ddmid) {
    // The cell counts from 1: cell 1 means access[0]. Cell 0 and cells with the no-setting bit
    // must be turned away before the subtraction.
    const std::uint16_t cell = Ddm_Cell(Ddmid{ddmid});
    if (cell == 0 || (cell & kDdmCellNoSetting) != 0) return 0;
    const DdmAccess& access = kDdmIndex.access[cell - 1u];
    return access.kind == DdmAccessKind::kText ? static_cast<LONG>(access.size) : 0;
}

// Stores a tray record the device answered, when the tray table and the setting allow it.
int StoreTrayRecord(MessageContext* context, BYTE* settings, BYTE* printerData,
                    const DeviceValueRecord& record) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    // The present value is read only to learn the setting's type and size; its slot is not used.
    if (Ddm_GetValue(record.ddmid, settings, printerData, &type, &size, &slot) != kDdmOk) return 0;
    // A text is limited by the room in its field, not by the size just read for the present text.
    if (type == kDdmText) size = TextFieldBytes(record.ddmid);
    const OptionList* list = Sht_LookupOptionList(context, record.ddmid);
    ULONGLONG allowed[64] = {};
    LONG count = 0;
    if (list && list->items && type != kDdmText) {
        // At most 64 values are taken over; a number found only further down the list counts as
        // not offered.
        for (LONG n = 0; n < list->count && count < 64; ++n)
            allowed[count++] = list->items[n].value;
    }
    // A null pointer means no list and lets any number of the right type and size pass, while a
    // list without items passes a count of 0 and refuses them all.
    if (!Pg_OptionsTrayRecordAllowed(&record, type, size, list ? allowed : nullptr, count))
        return 0;
    if (record.valueType == kDdmText)
        return Ddm_PutValue(record.ddmid, settings, printerData, static_cast<LONG>(record.byteSize),
                            record.valueType, &record.value.text);
    return Ddm_PutValue(record.ddmid, settings, printerData, static_cast<LONG>(record.byteSize),
                        record.valueType, &record.value.number);
}

// A text record of the device's identity: its own setting, a terminated text in the field.
int StoreIdentity(BYTE* settings, BYTE* printerData, const DeviceValueRecord* record, WORD ddmid,
                  LONG fieldBytes) {
    if (!record || record->ddmid != ddmid || record->valueType != kDdmText || !record->value.text)
        return 0;
    // The length is counted from the text itself, not taken from byteSize: 10 characters make 22
    // bytes with the terminator.
    const LONG bytes = (lstrlenW(record->value.text) + 1) * static_cast<LONG>(sizeof(WCHAR));
    // The text has to fit both the caller's limit and the field in the record, whichever is
    // smaller.
    if (bytes > fieldBytes || bytes > TextFieldBytes(ddmid)) return 0;
    return Ddm_PutValue(ddmid, settings, printerData, bytes, kDdmText, &record->value.text);
}

// The community is a password of the printer: it is kept only in its protected form, never
// plain in the printer's data. An empty one has nothing to hide; a text that cannot be
// protected, or whose protected form passes the field, is not stored.
int StoreCommunity(BYTE* settings, BYTE* printerData, const DeviceValueRecord* record) {
    // StoreIdentity makes these tests too, but the text is looked at here before that call.
    if (!record || record->ddmid != kCommunity || record->valueType != kDdmText ||
        !record->value.text)
        return 0;
    if (!record->value.text[0])
        return StoreIdentity(settings, printerData, record, kCommunity, kCommunityBytes);
    WCHAR* kept = nullptr;
    if (!Scr_ProtectString(1, record->value.text, &kept)) return 0;
    // Works on a copy, so the device's result keeps its own text pointer. The copied byteSize
    // still belongs to the plain text, which does no harm because StoreIdentity measures the new
    // text.
    DeviceValueRecord protectedRecord = *record;
    protectedRecord.value.text = kept;
    const int stored =
        StoreIdentity(settings, printerData, &protectedRecord, kCommunity, kCommunityBytes);
    GlobalFree(kept);
    return stored;
}

// Hands each numeric record to Sht_SetSettingFromControl in the order given. A record with id 0, a
// text, an unreadable setting or a type other than the setting's own is passed over and the rest
// go on.
void ApplyOptions(MessageContext* context, const DialogItem* item, BYTE* settings,
                  BYTE* printerData, const DeviceValueRecord* records, WORD count) {
    for (WORD n = 0; records && n < count; ++n) {
        const DeviceValueRecord& record = records[n];
        if (record.ddmid == 0 || record.valueType == kDdmText) continue;
        // Read anew for each record, so it reflects what the records before it have already
        // changed.
        BoundValue bound{record.ddmid, 0, 0, 0};
        if (Ddm_GetValue(record.ddmid, settings, printerData, &bound.type, &bound.size,
                         &bound.slot) != kDdmOk)
            continue;
        if (bound.type != record.valueType) continue;
        WORD* changed = nullptr;
        Sht_SetSettingFromControl(context, item, &bound, record.valueType, &record.value.number,
                                  &changed);
        // The list of changed settings belongs to this caller and is released after each record.
        if (changed) GlobalFree(changed);
    }
}

// Covers the fifteen settings 6145 to 6159, both ends included, which are the first half of the
// first tray column.
void ReloadTrayLists(HWND dialog) {
    for (WORD ddmid = kFirstTraySetting; ddmid <= kLastFirstTraySetting; ++ddmid)
        Sht_ReloadItemInfo(dialog, kOptionsDialog, ddmid);
}

}  // namespace

// Works from its arguments and the tray table alone, without a dialog. StoreTrayRecord supplies
// the setting's type, size and offered values.
int Pg_OptionsTrayRecordAllowed(const DeviceValueRecord* record, WORD settingType, LONG settingSize,
                                const ULONGLONG* allowed, LONG allowedCount) {
    if (!record || record->ddmid == 0 || !InTrayTable(record->ddmid)) return 0;
    if (record->valueType != settingType) return 0;
    if (settingType == kDdmText) {
        if (!record->value.text) return 0;
        const LONG bytes = (lstrlenW(record->value.text) + 1) * static_cast<LONG>(sizeof(WCHAR));
        // Both lengths must fit: the text's real one and the declared byteSize, since the latter
        // is what StoreTrayRecord passes on when storing. In a field of 50 bytes, 24 characters
        // just fit and 25 need 52.
        return bytes <= settingSize && static_cast<LONG>(record->byteSize) <= settingSize ? 1 : 0;
    }
    // A number must have exactly the setting's size; a 4-byte answer for a 2-byte setting is
    // refused, not shortened.
    if (static_cast<LONG>(record->byteSize) != settingSize) return 0;
    if (!allowed) return 1;
    for (LONG n = 0; n < allowedCount; ++n)
        if (allowed[n] == record->value.number) return 1;
    return 0;
}

// Gives 0 when the device could not be asked or did not answer, before any record is stored, and
// the callers then forget the identity. 1 means the query succeeded, even if single records were
// refused.
int Pg_OptionsReadFromDevice(MessageContext* context, const DialogItem* item) {
    if (!context) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    // Emptied before anything can fail, so a failed read does not leave the former address on
    // show.
    SetDlgItemTextW(dialog, kAddressEdit, u"");
    SheetState* state = Sht_GetWindowState(dialog);
    ModelHandle* model = Sht_GetContextModel(context);
    if (!state || !model) return 0;
    WCHAR modelName[42] = {};
    {
        WORD type = 0;
        LONG size = 0;
        ULONGLONG slot = 0;
        if (Ddm_GetDefault(model, kModelNameSetting, &type, &size, &slot) != kDefaultFound)
            return 0;
        const auto* text = reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(slot));
        // Must be copied before Ddm_FreeDefault, as the text belongs to the default. The limit of
        // 33 includes the terminator, so a longer name is cut to 32 characters.
        if (type == kDdmText && text) lstrcpynW(modelName, text, 33);
        Ddm_FreeDefault(kModelNameSetting, &slot, type);
        // Tested only after the release, so a default of the wrong type is freed as well.
        if (type != kDdmText) return 0;
    }
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    {
        WORD type = 0;
        LONG size = 0;
        ULONGLONG slot = 0;
        // Only success counts here; the value itself goes no further.
        if (Ddm_GetValue(kDeviceNameSetting, settings, printerData, &type, &size, &slot) != kDdmOk)
            return 0;
    }
    WORD count = 0;
    // With null pointers the call just reports how many entries there are; with none, the device
    // is not queried.
    if (!Dev_GetCustomPaperEntry(&count, nullptr, nullptr, nullptr, nullptr, nullptr) || !count)
        return 0;
    auto* custom =
        static_cast<CustomPaperEntry*>(GlobalAlloc(GPTR, sizeof(CustomPaperEntry) * count));
    if (!custom) return 0;
    // Entries are numbered from 1 and the array from 0: with a count of 3, entries 1, 2 and 3 fill
    // custom[0] to custom[2].
    for (WORD n = 1; n <= count; ++n) {
        WORD index = n;
        const WCHAR* name = nullptr;
        CustomPaperEntry& entry = custom[n - 1];
        Dev_GetCustomPaperEntry(&index, printerData, &entry.code, &entry.width, &entry.height,
                                &name);
    }
    DeviceOptionsResult* result = nullptr;
    const int queried =
        Dev_QueryDeviceOptions(dialog, model, state->portName, modelName, count, custom, &result);
    // The papers are needed only for the query and are freed before its outcome is tested, so both
    // paths release them.
    GlobalFree(custom);
    if (!queried || !result) return 0;
    StoreIdentity(settings, printerData, result->address, kAddress, kAddressBytes);
    if (HasCapability(context, kCommunityBit))
        StoreCommunity(settings, printerData, result->community);
    ApplyOptions(context, item, settings, printerData, result->conditions, result->conditionCount);
    ApplyOptions(context, item, settings, printerData, result->options, result->optionCount);
    // Trays come last, so each one's current value and option list are looked up after the options
    // have been applied.
    for (WORD n = 0; result->trays && n < result->trayCount; ++n)
        if (result->trays[n].ddmid)
            StoreTrayRecord(context, settings, printerData, result->trays[n]);
    // Shows the setting as stored, not the answer: an address too long to be stored does not
    // appear as if it had been.
    if (result->address && result->address->ddmid == kAddress && result->address->value.text)
        SetDlgItemTextW(dialog, kAddressEdit, Ddm_GetTypedText(settings, printerData, kAddress));
    ReloadTrayLists(dialog);
    Dev_FreeOptionsResult(result);
    return 1;
}

// Switches 5199 off when there is no address to go with it. 1 covers both a cleared flag and
// nothing to do; 0 means the settings were out of reach or the write failed.
int Pg_OptionsClearStatusWithoutAddress(MessageContext* context) {
    const WCHAR* address = nullptr;
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    address = Ddm_GetTypedText(settings, printerData, kAddress);
    if (address && address[0] != 0) return 1;
    LONG on = 0;
    if (!Sht_GetSetting(context, kStatusTool, &on) || on == 0) return 1;
    if (!SetFlag(context, kStatusTool, 0)) return 0;
    // Reached only after the flag really changed. If the refresh leads back here, the flag is
    // found at 0 and the function returns without refreshing again.
    Sht_RefreshDialog(context, nullptr);
    return 1;
}

INT_PTR Pg_OptionsValueCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData) {
    // The combo follows the setting selected in list 1046. It is bound before Chain, so the
    // default behaviour fills it with that setting's values.
    if (context && item && Pg_IsSetActiveOrRefresh(message, lParam))
        Sht_SelectBindingByControl(Sht_GetContextWindow(context), context, item, kOptionsDialog,
                                   1046);
    return Chain(context, message, wParam, lParam, item, typeData);
}

INT_PTR Pg_OptionsTrayList(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void* typeData) {
    // Acts on activation but not on a refresh, so a tray the user has picked since is not replaced
    // by the first one.
    if (!context || !item || !Pg_IsSetActive(message, lParam))
        return Chain(context, message, wParam, lParam, item, typeData);
    HWND dialog = Sht_GetContextWindow(context);
    ReloadTrayLists(dialog);
    const INT_PTR result = Chain(context, message, wParam, lParam, item, typeData);
    SendDlgItemMessageW(dialog, item->controlId, LB_SETCURSEL, 0, 0);
    const OptionList* list = Sht_LookupOptionList(context, kShownTray);
    // Looks for the first tray that is neither disabled nor hidden and makes it the shown one: if
    // entry 0 is hidden and entry 1 is allowed, the code of entry 1 goes into 8208.
    for (LONG n = 0; list && list->items && n < list->count; ++n) {
        SHORT state = 0;
        DWORD extra = 0;
        if (!Sht_GetValueState(dialog, kShownTray, n, &state, &extra)) continue;
        if (state == kStateDisabled || state == kStateHidden) continue;
        BYTE* settings = nullptr;
        BYTE* printerData = nullptr;
        const WORD code = static_cast<WORD>(list->items[n].value);
        if (Sht_GetContextSettings(context, &settings, &printerData) &&
            Ddm_SetValue(kShownTray, settings, printerData, kDdmUint16, 2, &code) == kDdmOk)
            Sht_ReloadItemValue(context, item);
        // Ends the search at the first usable tray, even if its code could not be stored.
        break;
    }
    return result;
}

INT_PTR Pg_OptionsTrayCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData) {
    if (!context || !item || !Pg_IsSetActiveOrRefresh(message, lParam))
        return Chain(context, message, wParam, lParam, item, typeData);
    HWND dialog = Sht_GetContextWindow(context);
    LONG tray = 0;
    WORD ids[3] = {};
    // One handler serves three combos, and the control id selects which of the tray's three
    // settings is meant; 1741 falls through to column 2.
    const int column = item->controlId == 1743 ? 0 : item->controlId == 1744 ? 1 : 2;
    // A tray without a setting in this column leaves the combo's binding as it was.
    if (!Sht_GetSetting(context, kShownTray, &tray) ||
        !Dev_GetTrayItemIds(static_cast<WORD>(tray), ids) || ids[column] == 0)
        return Chain(context, message, wParam, lParam, item, typeData);
    int index = 0;
    if (Sht_FindBindingIndex(item, ids[column], &index)) Sht_SetCurrentBinding(dialog, item, index);
    if (column == 0) {
        const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
        const BoundValue* bound = Sht_GetCurrentBoundValue(dialog, item);
        const ULONGLONG wanted = kDeviceOnlyPaper;
        // Stays -1 when the list or value is missing or paper 275 is not offered, and then no
        // state is changed.
        const int at = list && bound ? Sht_FindValueIndex(list, &wanted, bound->type) : -1;
        if (at >= 0) {
            // Only the device may put a tray on this paper; a user sees it but cannot pick it.
            const SHORT same = Ddm_CompareValues(bound->type, &bound->slot, &wanted);
            // While the setting holds 275 the comparison gives 0 and the entry stays allowed, so
            // the current choice can be displayed; with any other paper set it is disabled.
            Sht_SetValueState(dialog, ids[0], at, same == 0 ? kStateAllowed : kStateDisabled);
        }
    }
    return Chain(context, message, wParam, lParam, item, typeData);
}

INT_PTR Pg_OptionsTrayNameEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData) {
    if (!context || !item || !Pg_IsSetActiveOrRefresh(message, lParam))
        return Chain(context, message, wParam, lParam, item, typeData);
    HWND dialog = Sht_GetContextWindow(context);
    const DialogItem* third = Sht_FindItem(dialog, kOptionsDialog, kThirdTrayCombo);
    const BoundValue* value = third ? Sht_GetCurrentBoundValue(dialog, third) : nullptr;
    WORD name = 0;
    // The third combo's value decides: only one that maps to a name setting other than 0 gives the
    // edit something to show.
    const bool userDefined =
        value && Dev_TrayNumberToItem(static_cast<WORD>(value->slot), &name) && name != 0;
    int index = 0;
    // Rebinding to 36907 in the other case keeps the edit from staying on the name of an earlier
    // tray.
    if (Sht_FindBindingIndex(item, userDefined ? name : kNoValue, &index))
        Sht_SetCurrentBinding(dialog, item, index);
    // Runs before the steps below, because the default behaviour would otherwise overwrite the
    // emptied text and the state.
    const INT_PTR result = Chain(context, message, wParam, lParam, item, typeData);
    SHORT state = kStateHidden;
    DWORD extra = 0;
    if (!third || !Sht_GetItemState(dialog, third, &state, &extra)) state = kStateHidden;
    // The edit and its label are hidden along with the third combo and are otherwise disabled, so
    // here the name can be read but not typed.
    if (state != kStateHidden) {
        state = kStateDisabled;
        if (!userDefined) SetDlgItemTextW(dialog, item->controlId, u"");
    }
    Ctl_ApplyEditState(GetDlgItem(dialog, item->controlId), item->controlId, state);
    Ctl_ApplyState(GetDlgItem(dialog, kTrayNameLabel), state);
    return result;
}

INT_PTR Pg_OptionsAddressEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    if (context && message == kRefreshMessage) {
        WORD* changed = Sht_GetChangedList(context);
        // Done before Chain, so the default handling of this same refresh already sees the cleared
        // address.
        if (changed && Dev_IsDeviceOptionItem(changed)) ClearDeviceIdentity(context);
    }
    return Chain(context, message, wParam, lParam, item, typeData);
}

INT_PTR Pg_OptionsReadButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData) {
    const INT_PTR result = Chain(context, message, wParam, lParam, item, typeData);
    // Everything but a click ends with the default result; the device is queried only past this
    // point.
    if (!context || !item || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return result;
    const bool noStatusTool = HasCapability(context, kStatusToolHiddenBit) != 0;
    if (Pg_OptionsReadFromDevice(context, item)) {
        // The flag follows the outcome of the read. If no address is in the settings despite a
        // successful read, the status check's handler clears it again at its next refresh message.
        if (!noStatusTool) SetFlag(context, kStatusTool, 1);
    } else {
        if (!noStatusTool) SetFlag(context, kStatusTool, 0);
        ClearDeviceIdentity(context);
    }
    // Comes after all settings are written, so the refresh shows the outcome of the whole read.
    Sht_RequestRefresh(context, 1, nullptr, item);
    Sht_RefreshDialog(context, nullptr);
    Sht_RequestRefresh(context, 0, nullptr, nullptr);
    return result;
}

INT_PTR Pg_OptionsStatusCheck(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    if (!context || !item) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    // Returns from this branch in every case, so the device is not queried through a hidden check.
    // Hiding follows Chain, so the default behaviour does not undo it.
    if (HasCapability(context, kStatusToolHiddenBit)) {
        const INT_PTR result = Chain(context, message, wParam, lParam, item, typeData);
        if (Pg_IsSetActiveOrRefresh(message, lParam))
            Sht_SetSettingState(dialog, Sht_GetItemDdmid(item), kStateHidden);
        return result;
    }
    // The order of the tests matters: the query runs only for a click that leaves the box checked.
    // When it succeeds, the click goes on to Chain as usual.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
        SendDlgItemMessageW(dialog, item->controlId, BM_GETCHECK, 0, 0) == BST_CHECKED &&
        !Pg_OptionsReadFromDevice(context, item)) {
        SendDlgItemMessageW(dialog, item->controlId, BM_SETCHECK, BST_UNCHECKED, 0);
        ClearDeviceIdentity(context);
        Sht_RequestRefresh(context, 1, nullptr, item);
        // Skips Chain, so the default behaviour does not handle a click whose check has just been
        // taken back.
        return 0;
    }
    if (message == kRefreshMessage) Pg_OptionsClearStatusWithoutAddress(context);
    return Chain(context, message, wParam, lParam, item, typeData);
}
