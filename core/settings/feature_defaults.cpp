// The defaults table and the operations over it. The group lists are the settings the
// identifier table describes in each group's range, in ascending order, less the settings that
// have no default; they are built from the identifier table once, so the two cannot disagree.
#include "core/settings/feature_defaults.h"

#include <array>
#include <cstring>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/settings/defaults_cache.h"
#include "core/settings/settings_access.h"
#include "core/settings/settings_ports.h"
#include "core/settings/typed_values.h"
#include "setting_ids.h"
#include "setting_table.h"

namespace {

struct DefaultGroup {
    WORD first;
    WORD last;
    WORD target;
};
constexpr DefaultGroup kDefaultGroups[kDefaultGroupCount] = {
    {0x1001, 0x110A, kTargetPrinterData}, {0x1201, 0x1220, kTargetPrinterData},
    {0x1401, 0x1453, kTargetPrinterData}, {0x1601, 0x2021, kTargetPrinterData},
    {0x0001, 0x0019, kTargetDevmode},     {0x0101, 0x012F, kTargetDevmode},
    {0x0130, 0x015F, kTargetDevmode},     {0x0160, 0x018F, kTargetDevmode},
    {0x0190, 0x01BF, kTargetDevmode},     {0x01C0, 0x01D3, kTargetDevmode},
    {0x0501, 0x0560, kTargetDevmode},     {0x0701, 0x0749, kTargetDeviceRecord},
};

// Settings without a default: they stay 0 after a fill. The two 16-bit views of the
// resolution pair are written through the pair.
struct IdRange {
    WORD first;
    WORD last;
};
constexpr IdRange kWithoutDefault[] = {
    {20, 21},   {304, 304}, {309, 310},   {312, 319},   {329, 329},   {362, 372},
    {442, 442}, {466, 466}, {1295, 1295}, {5633, 5654}, {6190, 6219}, {6265, 6294},
};
// Settings whose only valid values exclude the 0 a fill leaves: where the model gives no default
// the driver's own stands, or every DEVMODE handed out would carry an orientation, scale or
// page count that no application can print with and that the driver's own checks refuse.
struct DriverDefault {
    WORD ddmid;
    WORD type;
    SHORT value;
};
constexpr DriverDefault kDriverDefaults[] = {
    {setting::kOrientation, kDdmInt16, DMORIENT_PORTRAIT},
    {setting::kScale, kDdmInt16, 100},
    {setting::kNupCount, kDdmUint16, 1},
};

// Listed twice in its group, and so filled twice.
constexpr WORD kListedTwice = setting::kUserPaperLength;

constexpr size_t kEntryCapacity = 710;

struct DefaultTable {
    std::array<DefaultEntry, kEntryCapacity> entries{};
    std::array<WORD, kDefaultGroupCount> start{};
    std::array<WORD, kDefaultGroupCount> count{};
};

bool HasDefault(WORD id) {
    // Most numbers of the groups' ranges are no setting at all: that answer is one look at the
    // number's cell of the identifier table.
    const std::uint16_t cell = Ddm_Cell(Ddmid{id});
    if (cell == 0 || (cell & kDdmCellNoSetting) != 0) return false;
    for (const IdRange& r : kWithoutDefault) {
        if (id >= r.first && id <= r.last) return false;
    }
    return true;
}

DefaultTable BuildTable() {
    DefaultTable table;
    size_t n = 0;
    const auto add = [&](WORD id) {
        if (n < kEntryCapacity) table.entries[n++] = DefaultEntry{id, Dft_FindHandler(id)};
    };
    for (int g = 0; g < kDefaultGroupCount; ++g) {
        table.start[g] = static_cast<WORD>(n);
        for (DWORD id = kDefaultGroups[g].first; id <= kDefaultGroups[g].last; ++id) {
            if (!HasDefault(static_cast<WORD>(id))) continue;
            add(static_cast<WORD>(id));
            if (id == kListedTwice) add(static_cast<WORD>(id));
        }
        table.count[g] = static_cast<WORD>(n - table.start[g]);
    }
    return table;
}

const DefaultTable& Table() {
    static const DefaultTable table = BuildTable();
    return table;
}

const DriverDefault* FindDriverDefault(WORD ddmid) {
    for (const DriverDefault& d : kDriverDefaults) {
        if (d.ddmid == ddmid) return &d;
    }
    return nullptr;
}

bool GivesDefaults(const DefaultEntry* entry) {
    return entry->handler && (entry->handler->flags & kOpDefault) != 0;
}

// A built-in text default is copied into a block of its own, as the handlers' are.
bool TakeBuiltIn(const StaticDefault& builtIn, void* slot, WORD* type, LONG* size) {
    *type = builtIn.type;
    if (builtIn.type != kDdmText) {
        std::memcpy(slot, &builtIn.number, sizeof builtIn.number);
        *size = builtIn.size == -1 ? Ddm_ValueSize(slot, builtIn.type, -1) : builtIn.size;
        return true;
    }
    const int chars = builtIn.size == -1 ? lstrlenW(builtIn.text) : builtIn.size;
    auto* text =
        static_cast<WCHAR*>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(chars) + 1) * sizeof(WCHAR)));
    if (!text) return false;
    lstrcpynW(text, builtIn.text, chars + 1);
    Ddm_SetSlotPointer(slot, text);
    *size = chars * 2 + 2;
    return true;
}

}  // namespace

int Ddm_GetDefaultGroup(int group, const DefaultEntry** entries, WORD* count, WORD* target) {
    if (count) *count = 0;
    if (entries) *entries = nullptr;
    if (group < 0 || group >= kDefaultGroupCount) return 0;
    const DefaultTable& table = Table();
    if (entries) *entries = &table.entries[table.start[group]];
    if (count) *count = table.count[group];
    if (target) *target = kDefaultGroups[group].target;
    return 1;
}

const DefaultEntry* Ddm_FindDefaultEntry(WORD ddmid) {
    for (int g = 0; g < kDefaultGroupCount; ++g) {
        if (ddmid < kDefaultGroups[g].first || ddmid > kDefaultGroups[g].last) continue;
        const DefaultTable& table = Table();
        for (WORD i = 0; i < table.count[g]; ++i) {
            const DefaultEntry& entry = table.entries[table.start[g] + i];
            if (entry.ddmid == ddmid) return &entry;
        }
        return nullptr;
    }
    return nullptr;
}

int Ddm_GetDefaultFromEntry(ModelHandle* model, void* printerRecord, const WCHAR* printerName,
                            const DefaultEntry* entry, void* slot, WORD* type, LONG* size,
                            WORD* status) {
    if (status) *status = kDefaultFailed;
    if (!entry || !slot || !type || !size || !status) return 0;
    std::memset(slot, 0, sizeof(ULONGLONG));
    const FeatureHandler* handler = entry->handler;
    if (GivesDefaults(entry)) {
        if (handler->builtIn && (handler->builtIn->flags & kBuiltInPresent)) {
            if (!TakeBuiltIn(*handler->builtIn, slot, type, size)) return 0;
        } else {
            HandlerBlock block;
            block.printerRecord = printerRecord;
            block.printerName = printerName;
            if (!handler->callback ||
                handler->callback(model, kOpDefault, entry->ddmid, &block) != 1) {
                return 0;
            }
            std::memcpy(slot, &block.value, sizeof block.value);
            *type = block.type;
            *size = block.size;
        }
    } else {
        DWORD_PTR value = 0;
        int error = 0;
        const DriverDefault* own = nullptr;
        if (Ddd_GetFeatureDefault(model, entry->ddmid, &value, type, &error)) {
            std::memcpy(slot, &value, sizeof value);
        } else if (error == kNoModelDefault && (own = FindDriverDefault(entry->ddmid))) {
            *type = own->type;
            if (!Ddm_StoreValue(own->type, slot, &own->value)) return 0;
        } else {
            *status = static_cast<WORD>(error);
            return 0;
        }
        *size = Ddm_ValueSize(slot, *type, -1);
    }
    *status = kDefaultObtained;

    // The per-model configuration has the last word on a default.
    ULONGLONG configured = 0;
    WORD configuredType = *type;
    if (Ddm_ConfiguredDefault(model, entry->ddmid, &configured, &configuredType)) {
        Ddm_FreeDefaultValue(entry, slot, *type);
        std::memcpy(slot, &configured, sizeof configured);
        *type = configuredType;
        *size = Ddm_ValueSize(slot, configuredType, -1);
    }
    return 1;
}

namespace {

int FillAfresh(ModelHandle* model, void* container, void* printerRecord, const WCHAR* printerName) {
    const HandlerFillScope scope;
    if (container) std::memset(container, 0, kSettingsContainerSize);
    if (printerRecord) std::memset(printerRecord, 0, kPrinterDataRecordSize);
    // One failed group fails the fill, whatever the groups after it do.
    int result = 1;
    for (int g = 0; g < kDefaultGroupCount; ++g) {
        const DefaultEntry* entries = nullptr;
        WORD count = 0, target = 0;
        Ddm_GetDefaultGroup(g, &entries, &count, &target);
        if (target == kTargetPrinterData ? !printerRecord : !container) continue;
        for (WORD i = 0; i < count; ++i) {
            ULONGLONG slot = 0;
            WORD type = 0, status = kDefaultFailed;
            LONG size = 0;
            if (!Ddm_GetDefaultFromEntry(model, printerRecord, printerName, &entries[i], &slot,
                                         &type, &size, &status)) {
                if (status == kNoModelDefault) continue;
                result = 0;
                break;
            }
            const int written =
                Ddm_PutValue(entries[i].ddmid, container, printerRecord, size, type, &slot);
            const int released = Ddm_FreeDefaultValue(&entries[i], &slot, type);
            if (!written || !released) {
                result = 0;
                break;
            }
        }
    }
    return result;
}

}  // namespace

int Ddm_FillDefaults(ModelHandle* model, void* container, void* printerRecord,
                     const WCHAR* printerName) {
    // Dialogs ask for the same defaults many times; a kept fill is what this one would give.
    return Dfc_Fill(model, container, printerRecord, printerName, &FillAfresh);
}

int Ddm_GetDefault(ModelHandle* model, WORD ddmid, WORD* type, LONG* size, void* slot) {
    const DefaultEntry* entry = Ddm_FindDefaultEntry(ddmid);
    if (!entry) return kDefaultUnavailable;
    WORD status = kDefaultFailed;
    if (Ddm_GetDefaultFromEntry(model, nullptr, nullptr, entry, slot, type, size, &status))
        return kDefaultFound;
    return status == kNoModelDefault ? kDefaultNotInModel : kDefaultUnavailable;
}

int Ddm_FreeDefault(WORD ddmid, void* slot, WORD type) {
    return Ddm_FreeDefaultValue(Ddm_FindDefaultEntry(ddmid), slot, type);
}

int Ddm_FreeDefaultValue(const DefaultEntry* entry, void* slot, WORD type) {
    if (!entry || !slot) return 0;
    if (GivesDefaults(entry)) {
        if (type != kDdmText && type != kDdmFont) return 1;
        void* block = const_cast<void*>(Ddm_SlotPointer(slot));
        return block && GlobalFree(block) != nullptr ? 0 : 1;
    }
    DWORD_PTR value = 0;
    std::memcpy(&value, slot, sizeof value);
    Ddd_FreeFeatureDefault(value, type);
    return 1;
}

int Ddm_ResetToDefault(ModelHandle* model, void* container, WORD ddmid, void* printerRecord) {
    ULONGLONG slot = 0;
    WORD type = 0;
    LONG size = 0;
    if (Ddm_GetDefault(model, ddmid, &type, &size, &slot) != kDefaultFound) return 1;
    const int written = Ddm_PutValue(ddmid, container, printerRecord, -1, type, &slot);
    Ddm_FreeDefault(ddmid, &slot, type);
    return written;
}

int Ddm_ValidateValue(ModelHandle* model, WORD ddmid, void* container, void* printerRecord,
                      WORD operation) {
    if (operation != kOpCheck && operation != kOpLooseCheck) return 0;
    ULONGLONG value = 0;
    WORD type = 0;
    LONG length = 0;
    if (Ddm_GetValue(ddmid, container, printerRecord, &type, &length, &value) != kDdmOk) return 0;
    const DefaultEntry* entry = Ddm_FindDefaultEntry(ddmid);
    if (!entry) return 0;
    const FeatureHandler* handler = entry->handler;
    // A loose check always reaches a handler that has a callback; a normal one only a handler
    // that serves it.
    if (!handler || !handler->callback ||
        (operation == kOpCheck && (handler->flags & kOpCheck) == 0)) {
        return Ddd_IsValueInModel(model, ddmid, Ddm_ValueToDword(type, &value));
    }
    HandlerBlock block;
    block.current = &value;
    block.currentType = type;
    block.container = container;
    block.printerRecord = printerRecord;
    return handler->callback(model, operation, ddmid, &block) == 1 ? 1 : 0;
}
