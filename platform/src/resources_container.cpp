// Reading a resource container (layout in plat/resource_container.h). Everything is checked
// once at load, so the resource calls afterwards walk only bytes known to be in bounds; a
// single fault refuses the whole container rather than serving part of a damaged file.
#include <algorithm>
#include <cstring>

#include "library_modules.h"
#include "plat/le_bytes.h"
#include "plat/resource_container.h"

namespace plat::detail {
namespace {

// A type or name field: a numeric id, or a counted name inside the container.
bool ReadIdOrName(const uint8_t* base, uint64_t total, uint32_t field, uint32_t* id,
                  std::u16string* name) {
    if (!(field & rsrc::kNameFlag)) {
        *id = field;
        return field >= 1 && field <= 0xFFFF;
    }
    uint64_t offset = field & ~rsrc::kNameFlag;
    if (offset % 2 != 0 || offset < rsrc::kHeaderSize || offset + 2 > total) return false;
    uint16_t length = le::Load16(base + offset);
    if (length == 0 || length > rsrc::kMaxNameLength || offset + 2 + 2ull * length > total)
        return false;
    name->resize(length);
    for (uint16_t i = 0; i < length; ++i)
        (*name)[i] = static_cast<char16_t>(le::Load16(base + offset + 2 + 2u * i));
    *id = 0;
    return true;
}

// A string block must hold exactly its 16 counted strings.
bool StringBlockIsSound(const uint8_t* data, uint32_t size) {
    uint64_t at = 0;
    for (int i = 0; i < rsrc::kStringsPerBlock; ++i) {
        if (at + 2 > size) return false;
        at += 2 + 2ull * le::Load16(data + at);
    }
    return at == size;
}

}  // namespace

bool ParseContainer(const uint8_t* base, size_t available, std::vector<ResourceEntry>* entries) {
    entries->clear();
    if (!base || available < rsrc::kHeaderSize) return false;
    if (std::memcmp(base + rsrc::kOffMagic, rsrc::kMagic, 4) != 0) return false;
    if (le::Load16(base + rsrc::kOffVersion) != rsrc::kVersion) return false;
    if (le::Load16(base + rsrc::kOffHeaderSize) != rsrc::kHeaderSize) return false;
    uint64_t count = le::Load32(base + rsrc::kOffEntryCount);
    uint64_t total = le::Load32(base + rsrc::kOffTotalSize);
    if (count > rsrc::kMaxEntries || total > available || total < rsrc::kHeaderSize) return false;
    uint64_t tableEnd = rsrc::kHeaderSize + count * rsrc::kEntrySize;
    if (tableEnd > total) return false;
    std::vector<ResourceEntry> parsed(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = base + rsrc::kHeaderSize + i * rsrc::kEntrySize;
        ResourceEntry& r = parsed[i];
        if (!ReadIdOrName(base, total, le::Load32(e + rsrc::kOffType), &r.type, &r.typeName) ||
            !ReadIdOrName(base, total, le::Load32(e + rsrc::kOffName), &r.name, &r.nameName))
            return false;
        if (le::Load16(e + rsrc::kOffReserved) != 0) return false;
        r.language = le::Load16(e + rsrc::kOffLanguage);
        uint64_t offset = le::Load32(e + rsrc::kOffDataOffset);
        r.size = le::Load32(e + rsrc::kOffDataSize);
        // Aligned data lets LoadStringW hand out a WCHAR pointer into the container.
        if (offset % 4 != 0 || offset < tableEnd || offset + r.size > total) return false;
        r.data = base + offset;
        if (r.type == rsrc::kStringType && r.typeName.empty() &&
            (!r.nameName.empty() || !StringBlockIsSound(r.data, r.size)))
            return false;
    }
    *entries = std::move(parsed);
    return true;
}

bool ParseContainer(const uint8_t* base, size_t available, ResourceTable* table) {
    table->byNumber.clear();
    if (!ParseContainer(base, available, &table->entries)) return false;
    table->Index();
    return true;
}

void ResourceTable::Index() {
    byNumber.clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        const ResourceEntry& e = entries[i];
        if (e.typeName.empty() && e.nameName.empty())
            byNumber.emplace_back(NumberKey(e.type, e.name), static_cast<uint32_t>(i));
    }
    std::sort(byNumber.begin(), byNumber.end());
}

}  // namespace plat::detail
