// The lock service and the values guarded by slot 1. The resource module is loaded as data
// only, by the name in string 32767 of the library's own string table, from the driver folder.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/services/flavour.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "plat/machine.h"

namespace {

struct Slot {
    CRITICAL_SECTION section{};
    std::atomic<bool> created{false};  // set after the section is built, cleared before deletion
};
// Constant-initialised, so that a start-up running in the static initialisation of another
// file (a test program's) finds them ready and keeps what it creates.
constinit Slot g_slots[flavour::kMaxLockSlotCount];
constinit std::mutex g_slotCreation;  // two first users of a slot must not both build its section

HMODULE g_module = nullptr;
WCHAR g_driverFolder[MAX_PATH + 1];
bool g_driverFolderCached = false;
HMODULE g_resourceModule = nullptr;
LONG g_resourceRefs = 0;

bool ValidSlot(int slot) {
    return slot >= 0 && slot < flavour::Current().lockSlotCount;
}

// A slot of the table that is not created guards nothing: the values behind it would be
// shared unguarded, so checked builds stop at the first such use instead of racing later.
bool Usable(int slot) {
    if (!ValidSlot(slot)) return false;
    const bool created = g_slots[slot].created.load(std::memory_order_acquire);
#if defined(VQ_CHECKS)
    if (!created) {
        std::fprintf(stderr, "lock slot %d used before it was created\n", slot);
        std::abort();
    }
#endif
    return created;
}

}  // namespace

int Sys_InitLock(int slot) {
    if (!ValidSlot(slot)) return 0;
    Slot& s = g_slots[slot];
    if (s.created.load(std::memory_order_acquire)) return 1;
    std::lock_guard creation(g_slotCreation);
    if (s.created.load(std::memory_order_relaxed)) return 1;
    if (!InitializeCriticalSectionAndSpinCount(&s.section, 4000)) return 0;
    s.created.store(true, std::memory_order_release);
    return 1;
}

void Sys_EnterLock(int slot) {
    if (Usable(slot)) EnterCriticalSection(&g_slots[slot].section);
}

void Sys_LeaveLock(int slot) {
    if (Usable(slot)) LeaveCriticalSection(&g_slots[slot].section);
}

void Sys_DeleteLock(int slot) {
    if (!ValidSlot(slot)) return;
    std::lock_guard creation(g_slotCreation);
    if (!g_slots[slot].created.exchange(false, std::memory_order_acq_rel)) return;
    DeleteCriticalSection(&g_slots[slot].section);
}

int Sys_InitAllLocks() {
    int all = 1;
    for (int slot = 0; slot < flavour::Current().lockSlotCount; ++slot) {
        if (!Sys_InitLock(slot)) all = 0;
    }
    return all;
}

void Sys_DeleteAllLocks() {
    for (int slot = 0; slot < flavour::Current().lockSlotCount; ++slot)
        Sys_DeleteLock(slot);
}

void Sys_SetModuleHandle(HMODULE module) {
    SlotLock lock(flavour::kSlotModule);
    g_module = module;
}

HMODULE Sys_GetModuleHandle() {
    SlotLock lock(flavour::kSlotModule);
    return g_module;
}

int Sys_GetDriverFolder(WCHAR* buffer, DWORD bufferBytes) {
    if (!buffer || bufferBytes < 520) return 0;
    SlotLock lock(flavour::kSlotModule);
    if (!g_driverFolderCached) {
        WCHAR path[MAX_PATH + 1] = {};
        DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH + 1);
        if (n == 0 || n > MAX_PATH) return 0;
        DWORD cut = n;
        while (cut > 0 && path[cut - 1] != u'\\')
            --cut;
        if (cut == 0) return 0;
        std::memcpy(g_driverFolder, path, cut * sizeof(WCHAR));
        g_driverFolder[cut] = 0;
        g_driverFolderCached = true;
    }
    DWORD chars = bufferBytes / sizeof(WCHAR);
    lstrcpynW(buffer, g_driverFolder, static_cast<int>(chars));
    buffer[chars - 1] = 0;
    return 1;
}

void Sys_LoadResourceModule() {
    SlotLock lock(flavour::kSlotModule);
    if (g_resourceRefs == 0 && !g_resourceModule) {
        WCHAR name[MAX_PATH + 1] = {};
        WCHAR folder[MAX_PATH + 1] = {};
        int nameLength = LoadStringW(Sys_GetModuleHandle(), flavour::kResourceModuleStringId, name,
                                     MAX_PATH + 1);
        if (nameLength > 0 && Sys_GetDriverFolder(folder, sizeof(folder))) {
            const auto folderLength = static_cast<size_t>(lstrlenW(folder));
            if (folderLength + static_cast<size_t>(nameLength) <= MAX_PATH) {
                WCHAR path[MAX_PATH + 1] = {};
                std::memcpy(path, folder, folderLength * sizeof(WCHAR));
                std::memcpy(path + folderLength, name, nameLength * sizeof(WCHAR));
                g_resourceModule = LoadLibraryExW(
                    path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
            }
        }
    }
    if (g_resourceModule) ++g_resourceRefs;
}

void Sys_ReleaseResourceModule() {
    SlotLock lock(flavour::kSlotModule);
    if (g_resourceRefs == 0) return;
    if (g_resourceRefs == 1 && g_resourceModule) {
        FreeLibrary(g_resourceModule);
        g_resourceModule = nullptr;
    }
    --g_resourceRefs;
}

HMODULE Sys_GetResourceModule() {
    SlotLock lock(flavour::kSlotModule);
    if (!g_resourceModule) Sys_LoadResourceModule();
    return g_resourceModule;
}

HINSTANCE Sys_GetResourceInstance() {
    return Sys_GetResourceModule();
}

int Sys_GetResourceLanguageNumber(int* number) {
    WCHAR text[5] = {};
    if (!number || LoadStringW(Sys_GetResourceModule(), flavour::Current().resourceLanguageStringId,
                               text, 5) <= 0) {
        return 0;
    }
    int value = 0;
    for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p)
        value = value * 10 + (*p - u'0');
    *number = value;
    return 1;
}

void Sys_ResetProcessState() {
    // The platform's own reset has already dropped every loaded module. The library's record
    // stays: the process is still the library that started.
    g_resourceModule = nullptr;
    g_resourceRefs = 0;
    g_module = nullptr;
    g_driverFolderCached = false;
    Sys_DeleteAllLocks();
    Sys_InitAllLocks();
    Sys_ResetLocaleFacts();
}

namespace {
struct ResetRegistrar {
    ResetRegistrar() { plat::RegisterReset(&Sys_ResetProcessState); }
    ~ResetRegistrar() { plat::UnregisterReset(&Sys_ResetProcessState); }
} g_resetRegistrar;
}  // namespace
