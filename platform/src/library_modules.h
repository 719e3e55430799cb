// Inside the layer: the module table shared by the loader and the resource calls, and the
// container and ELF readers the loader uses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "win/library.h"
#include "win/types.h"

namespace plat::detail {

// One resource of a loaded module; `data` points into bytes the module owns.
struct ResourceEntry {
    uint32_t type = 0;  // numeric id, or 0 with typeName set
    std::u16string typeName;
    uint32_t name = 0;
    std::u16string nameName;
    uint16_t language = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// The resources of a module in the container's order, and those with a numeric type and name
// by (type, name) and then by place: a driver looks up a text by its number many times a call.
struct ResourceTable {
    std::vector<ResourceEntry> entries;
    std::vector<std::pair<uint64_t, uint32_t>> byNumber;

    static uint64_t NumberKey(uint32_t type, uint32_t name) {
        return static_cast<uint64_t>(type) << 32 | name;
    }
    // Builds byNumber from entries.
    void Index();
};

// Reads a container at `bytes` (at most `available` bytes may be touched); false, with
// nothing in `entries`, when any count, offset, length or string block is out of bounds.
bool ParseContainer(const uint8_t* bytes, size_t available, std::vector<ResourceEntry>* entries);
// The same, indexed.
bool ParseContainer(const uint8_t* bytes, size_t available, ResourceTable* table);

// Reads `length` bytes of a file at `at` into `to`; false where they cannot all be read.
using ElfReader = std::function<bool(uint64_t at, size_t length, uint8_t* to)>;
// Where the embedded container lies inside a shared-object file of `fileSize` bytes, read
// through `read`: the section of that name. False when the file is not a 64-bit little-endian
// ELF, has no such section in bounds, or cannot be read.
bool FindElfSection(uint64_t fileSize, const ElfReader& read, const char* section, size_t* offset,
                    size_t* size);

// The resources of a loaded module, or null (with a Win32 error set) for an unknown handle.
// Valid until the module's last FreeLibrary.
const ResourceTable* ModuleResources(HMODULE module);
// The bytes of one of those resources, read on first use; null (with a Win32 error set) when
// they cannot be read as the load found them.
const uint8_t* ResourceData(HMODULE module, const ResourceEntry* entry);

// How many bytes of one of the module's resources lie from `at` to the resource's end; false
// for an address inside none of them.
bool ResourceRoom(HMODULE module, const void* at, size_t* room);

// A library of Windows itself that the layer serves from its own code ("wsock32.dll",
// "compstui.dll"): no
// file, always in System32, its entries looked up by name in the layer. `load` is asked at each
// load and may refuse it (a machine without the library).
struct SystemModule {
    const char16_t* fileName;
    bool (*load)();
    FARPROC (*entry)(const char* name);
    // Loaded in every process from its start (kernel32): GetModuleHandleW finds it and its
    // entries answer without a LoadLibrary, and FreeLibrary never unloads it.
    bool resident = false;
};

// Called from the serving file's static initialiser.
void RegisterSystemModule(const SystemModule* module);

}  // namespace plat::detail
