// The resource calls: finding a resource of a loaded module by type, name and language, and
// reading strings out of its string table. Containers were checked at load (see
// resources_container.cpp), so these walk known-good bytes.
#include <algorithm>
#include <bit>
#include <cstring>

#include "library_modules.h"
#include "plat/le_bytes.h"
#include "plat/machine.h"
#include "plat/resource_container.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/library.h"

namespace {

using plat::detail::ResourceEntry;
using plat::detail::ResourceTable;

// The count-0 form of LoadStringW hands out the stored UTF-16LE text itself.
static_assert(std::endian::native == std::endian::little);

bool Matches(uint32_t id, const std::u16string& name, LPCWSTR wanted) {
    if (IS_INTRESOURCE(wanted)) return name.empty() && id == LOWORD(wanted);
    return !name.empty() && plat::CompareNoCase(name, wanted) == 0;
}

// kAnyLanguage: the neutral resource first, then English, then whatever there is.
constexpr int kAnyLanguage = -1;

const ResourceEntry* Find(const std::vector<ResourceEntry>& entries, LPCWSTR type, LPCWSTR name,
                          int language, DWORD* error) {
    constexpr WORD kPreference[] = {0, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT)};
    const ResourceEntry* first = nullptr;
    const ResourceEntry* preferred[2] = {};
    bool typeSeen = false;
    for (const ResourceEntry& e : entries) {
        if (!Matches(e.type, e.typeName, type)) continue;
        typeSeen = true;
        if (!Matches(e.name, e.nameName, name)) continue;
        if (language != kAnyLanguage) {
            if (e.language == language) return &e;
            if (!first) first = &e;
            continue;
        }
        for (int i = 0; i < 2; ++i)
            if (e.language == kPreference[i] && !preferred[i]) preferred[i] = &e;
        if (!first) first = &e;
    }
    if (language == kAnyLanguage && first)
        return preferred[0] ? preferred[0] : preferred[1] ? preferred[1] : first;
    *error = first      ? ERROR_RESOURCE_LANG_NOT_FOUND
             : typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND
                        : ERROR_RESOURCE_TYPE_NOT_FOUND;
    return nullptr;
}

// The same answer for a numeric type and name from the index, when there is one to give; a
// search that finds nothing is left to the full walk, which knows which error to set.
const ResourceEntry* FindNumbered(const ResourceTable& table, LPCWSTR type, LPCWSTR name,
                                  int language) {
    constexpr WORD kPreference[] = {0, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT)};
    const uint64_t key = ResourceTable::NumberKey(LOWORD(type), LOWORD(name));
    auto it = std::lower_bound(table.byNumber.begin(), table.byNumber.end(),
                               std::pair<uint64_t, uint32_t>(key, 0));
    const ResourceEntry* first = nullptr;
    const ResourceEntry* english = nullptr;
    for (; it != table.byNumber.end() && it->first == key; ++it) {
        const ResourceEntry& e = table.entries[it->second];
        if (language != kAnyLanguage) {
            if (e.language == language) return &e;
            continue;
        }
        if (e.language == kPreference[0]) return &e;  // the first neutral one
        if (!english && e.language == kPreference[1]) english = &e;
        if (!first) first = &e;
    }
    return english ? english : first;
}

HRSRC FindIn(HMODULE module, LPCWSTR type, LPCWSTR name, int language) {
    const ResourceTable* table = plat::detail::ModuleResources(module);
    if (!table) return nullptr;
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const ResourceEntry* e = IS_INTRESOURCE(type) && IS_INTRESOURCE(name)
                                 ? FindNumbered(*table, type, name, language)
                                 : nullptr;
    if (e) return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(e));
    DWORD error = 0;
    e = Find(table->entries, type, name, language, &error);
    if (!e) SetLastError(error);
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(e));
}

// An HRSRC is valid only with the module it came from.
const ResourceEntry* Entry(HMODULE module, HRSRC resource) {
    const ResourceTable* table = plat::detail::ModuleResources(module);
    if (!table) return nullptr;
    const std::vector<ResourceEntry>& entries = table->entries;
    auto* e = reinterpret_cast<const ResourceEntry*>(resource);
    if (entries.empty() || e < entries.data() || e >= entries.data() + entries.size()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return e;
}

}  // namespace

namespace plat::detail {

bool ResourceRoom(HMODULE module, const void* at, size_t* room) {
    const ResourceTable* table = ModuleResources(module);
    if (!table) return false;
    const auto* p = static_cast<const uint8_t*>(at);
    for (const ResourceEntry& e : table->entries)
        if (e.data && p >= e.data && p < e.data + e.size) {
            *room = static_cast<size_t>(e.data + e.size - p);
            return true;
        }
    return false;
}

}  // namespace plat::detail

extern "C" {

HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    return FindIn(module, type, name, kAnyLanguage);
}

HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    return FindIn(module, type, name, language == 0 ? kAnyLanguage : language);
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
    const ResourceEntry* e = Entry(module, resource);
    return e ? const_cast<uint8_t*>(plat::detail::ResourceData(module, e)) : nullptr;
}

LPVOID WINAPI LockResource(HGLOBAL resourceData) {
    return resourceData;
}

DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
    const ResourceEntry* e = Entry(module, resource);
    return e ? e->size : 0;
}

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
    if (!buffer || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Callers read the buffer even when the id is missing, so it is always left terminated.
    if (bufferMax > 0) buffer[0] = 0;
    WORD block = static_cast<WORD>((LOWORD(id) >> 4) + 1);
    HRSRC found = FindIn(instance, RT_STRING, MAKEINTRESOURCEW(block), kAnyLanguage);
    if (!found) return 0;
    // String blocks are read and checked with the module, so their bytes are always in place.
    const uint8_t* p = reinterpret_cast<const ResourceEntry*>(found)->data;
    for (UINT i = 0; i < (id & 15u); ++i)
        p += 2 + 2u * le::Load16(p);
    int length = le::Load16(p);
    const WCHAR* text = reinterpret_cast<const WCHAR*>(p + 2);
    if (bufferMax == 0) {
        // Windows' pointer form: the read-only text itself, not terminated, and its length.
        std::memcpy(buffer, &text, sizeof text);
        return length;
    }
    int copied = length < bufferMax - 1 ? length : bufferMax - 1;
    std::memcpy(buffer, text, static_cast<size_t>(copied) * sizeof(WCHAR));
    buffer[copied] = 0;
    if (length == 0) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return copied;
}

}  // extern "C"
