// The dictionary binding. The module and the count live under lock slot 5; the entries
// themselves are the settings engine of the core, which every settings helper of the renderer
// reads through, so reads take no lock: a caller's PDEV holds its reference.
#include "render/device/dma_binding.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "core/services/flavour.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "plat/machine.h"
#include "render/device/pdev.h"

namespace {

// Characters of the file name taken from the string table.
constexpr int kMaxFileName = 260;
constexpr WORD kMaxReferences = 0xFFFF;

struct Binding {
    HMODULE module = nullptr;
    WORD references = 0;
};
Binding g_binding;
std::atomic<PFN_dma_GetValue> g_get{nullptr};
std::atomic<PFN_dma_SetValue> g_set{nullptr};

// The core's settings engine: vqddm's entries while bound, a failure before.
WORD BoundRead(WORD ddmid, const void* container, const void* printerRecord, WORD* type,
               LONG* length, void* value, WORD* section) {
    const PFN_dma_GetValue get = g_get.load(std::memory_order_acquire);
    return get ? get(ddmid, container, printerRecord, type, length, value, section)
               : static_cast<WORD>(kDdmFailed);
}
WORD BoundWrite(WORD ddmid, void* container, void* printerRecord, WORD type, LONG size,
                const void* value) {
    const PFN_dma_SetValue set = g_set.load(std::memory_order_acquire);
    return set ? set(ddmid, container, printerRecord, type, size, value)
               : static_cast<WORD>(kDdmFailed);
}
constexpr SettingsEngine kBoundDictionary{BoundRead, BoundWrite};

// A fresh process has nothing bound; the platform's reset has already dropped every module.
void ResetBinding() {
    g_binding = Binding{};
    Rdr_BindDictionaryEntries(nullptr, nullptr);
}
struct ResetRegistrar {
    ResetRegistrar() { plat::RegisterReset(&ResetBinding); }
    ~ResetRegistrar() { plat::UnregisterReset(&ResetBinding); }
} g_resetRegistrar;

// Under the lock: loads vqddm and binds both entries, or leaves nothing behind.
bool Load(HMODULE ownModule) {
    WCHAR folder[MAX_PATH + 1] = {};
    WCHAR name[kMaxFileName + 1] = {};
    if (!Sys_GetDriverFolder(folder, sizeof(folder)) ||
        LoadStringW(ownModule, flavour::kDictionaryFileStringId, name, kMaxFileName + 1) <= 0 ||
        lstrlenW(folder) + lstrlenW(name) > MAX_PATH) {
        return false;
    }
    WCHAR path[MAX_PATH + 1] = {};
    lstrcpyW(path, folder);
    lstrcatW(path, name);
    HMODULE module = LoadLibraryW(path);
    if (!module) return false;
    auto get = reinterpret_cast<PFN_dma_GetValue>(GetProcAddress(module, "dma_GetValue"));
    auto set = reinterpret_cast<PFN_dma_SetValue>(GetProcAddress(module, "dma_SetValue"));
    if (!get || !set) {
        FreeLibrary(module);
        return false;
    }
    g_binding.module = module;
    Rdr_BindDictionaryEntries(get, set);
    return true;
}

// A setting's value slot read at the caller's width: the low bytes of the slot, as the
// dictionary stores every number there little-endian; 0 when the read fails.
template <class T>
T SettingAs(Pdev* pdev, WORD ddmid) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    if (!pdev ||
        Rdr_DmaGetValue(ddmid, pdev->settings, pdev->printerData, &type, &size, &slot) != kDdmOk)
        return 0;
    T value = 0;
    std::memcpy(&value, &slot, sizeof value);
    return value;
}

}  // namespace

void Rdr_UseBoundDictionary() {
    Ddm_UseSettingsEngine(&kBoundDictionary);
}

void Rdr_BindDictionaryEntries(PFN_dma_GetValue get, PFN_dma_SetValue set) {
    g_get.store(get, std::memory_order_release);
    g_set.store(set, std::memory_order_release);
}

int Rdr_BindDmaLibrary(HMODULE ownModule) {
    SlotLock lock(flavour::kSlotDictionary);
    if (g_binding.references != 0) {
        // A count that wrapped to 0 would free the library under live PDEVs.
        if (g_binding.references == kMaxReferences) return 0;
        ++g_binding.references;
        return 1;
    }
    if (!ownModule || !Load(ownModule)) return 0;
    g_binding.references = 1;
    return 1;
}

void Rdr_UnbindDmaLibrary() {
    SlotLock lock(flavour::kSlotDictionary);
    if (g_binding.references == 0) return;
    if (--g_binding.references == 0 && g_binding.module) {
        Rdr_BindDictionaryEntries(nullptr, nullptr);
        FreeLibrary(g_binding.module);
        g_binding.module = nullptr;
    }
}

WORD Rdr_DmaReferenceCount() {
    SlotLock lock(flavour::kSlotDictionary);
    return g_binding.references;
}

WORD Rdr_DmaGetValue(WORD ddmid, void* container, void* printerRecord, WORD* type, LONG* size,
                     void* value) {
    if (!type || !size || !value) return kDdmFailed;
    return Ddm_GetValue(ddmid, container, printerRecord, type, size, value);
}

WORD Rdr_DmaSetValue(WORD ddmid, void* container, void* printerRecord, WORD type, LONG size,
                     const void* value) {
    return Ddm_SetValue(ddmid, container, printerRecord, type, size, value);
}

int Rdr_DmaSetValueV(void* container, void* printerRecord, WORD ddmid, WORD type, LONG size, ...) {
    if (!container) return -1;
    ULONGLONG slot = 0;
    va_list arguments;
    va_start(arguments, size);
    if (type == kDdmText || type == kDdmFont) {
        Ddm_SetSlotPointer(&slot, va_arg(arguments, const void*));
    } else if (Ddm_TypeWidth(type) != 0) {
        const int number = va_arg(arguments, int);
        std::memcpy(&slot, &number, sizeof number);
    }
    va_end(arguments);
    Ddm_SetValue(ddmid, container, printerRecord, type, size, &slot);
    return 0;
}

LONG Rdr_GetSettingInt(Pdev* pdev, WORD ddmid) {
    return SettingAs<LONG>(pdev, ddmid);
}

SHORT Rdr_GetSettingShort(Pdev* pdev, WORD ddmid) {
    return SettingAs<SHORT>(pdev, ddmid);
}

WCHAR* Rdr_GetSettingText(Pdev* pdev, WORD ddmid) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    if (!pdev ||
        Rdr_DmaGetValue(ddmid, pdev->settings, pdev->printerData, &type, &size, &slot) != kDdmOk ||
        type != kDdmText) {
        return nullptr;
    }
    return static_cast<WCHAR*>(const_cast<void*>(Ddm_SlotPointer(&slot)));
}

WORD Rdr_SetSettingShort(Pdev* pdev, WORD ddmid, SHORT value) {
    if (!pdev) return kDdmFailed;
    return Rdr_DmaSetValue(ddmid, pdev->settings, pdev->printerData, kDdmInt16, sizeof value,
                           &value);
}

void Rdr_CopyDeviceRecord(BYTE* destination, const BYTE* source) {
    if (!destination || !source) return;
    std::memcpy(destination + kDeviceRecordOffset, source + kDeviceRecordOffset,
                kDeviceRecordBytes);
}
