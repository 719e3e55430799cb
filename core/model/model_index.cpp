// Index of a model data file: one walk over the header attributes and one over the record
// directory when the file is opened. Bounds are checked here once, in 64-bit arithmetic, so
// that the lookups need only compare a number with a count.
#include "core/model/model_index.h"
#include "core/model/model_format.h"
#include "ddm/shared/model_vocabulary.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "plat/le_bytes.h"

namespace mdl {

namespace {

bool Inside(unsigned long long offset, unsigned long long size, DWORD length) {
    return offset <= length && size <= length - offset;
}

}  // namespace

void FeatureValues::Add(int position, WORD type, const BYTE* value, DWORD size) {
    Width width;
    switch (type) {
        case ddd::kTypeFlag32:
        case ddd::kTypeInt32:
        case ddd::kTypeUint32:
        case ddd::kTypeLong32:
            width = kDword;
            break;
        case ddd::kTypeInt16:
        case ddd::kTypeUint16:
            width = kWord;
            break;
        case ddd::kTypeByte:
            width = kByte;
            break;
        case ddd::kTypeFloat:
            width = kFloat;
            break;
        default:
            return;
    }
    static constexpr DWORD kBytes[kWidths] = {1, 2, 4, 4};
    if (size < kBytes[width]) return;
    DWORD key = width == kByte ? value[0] : width == kWord ? le::Load16(value) : le::Load32(value);
    if (width == kFloat) {
        const float f = std::bit_cast<float>(key);
        if (std::isnan(f)) return;
        if (f == 0.0f) key = 0;
    }
    first_[width].emplace(key, position);
}

int FeatureValues::FirstOf(DWORD number) const {
    int best = -1;
    const auto probe = [&](Width width, DWORD key) {
        const auto it = first_[width].find(key);
        if (it != first_[width].end() && (best < 0 || it->second < best)) best = it->second;
    };
    probe(kDword, number);
    probe(kWord, number & 0xFFFF);
    probe(kByte, number & 0xFF);
    const float f = std::bit_cast<float>(number);
    if (!std::isnan(f)) probe(kFloat, f == 0.0f ? 0 : number);
    return best;
}

void ModelIndex::Build(const BYTE* data, DWORD length) {
    data_ = data;
    length_ = length;
    tables_ = {};
    keys_.clear();
    values_.clear();

    // Attribute i starts where attribute i-1 ends; a stored count or size makes each walk step
    // depend on the bytes before it, so the first step that leaves the file ends the walk.
    unsigned long long at = ddd::kAttributeOffset;
    attributesKnown_ = 0;
    for (WORD id = 0; id < ddd::kAttributeCount; ++id) {
        attributes_[id] = static_cast<DWORD>(at);
        attributesKnown_ = static_cast<WORD>(id + 1);
        const ddd::AttributeShape shape = ddd::kAttributeShapes[id];
        WORD count = shape.count;
        if (count == 0) {
            if (!Inside(at, 2, length)) break;
            count = le::Load16(data + at);
            at += 2;
        }
        bool walked = true;
        for (WORD e = 0; e < count && walked; ++e) {
            WORD size = shape.size;
            if (size == 0) {
                walked = Inside(at, 2, length);
                if (!walked) break;
                size = le::Load16(data + at);
                at += 2;
            }
            walked = Inside(at, size, length);
            at += size;
        }
        if (!walked) break;
    }

    if (!Inside(ddd::kAttributeOffset, 4, length)) return;
    const unsigned long long slots = 0ull + ddd::kDirectoryBase +
                                     le::Load32(data + ddd::kAttributeOffset) +
                                     ddd::kDirectoryHeadSize;
    for (std::uint32_t i = 0; i < ddd::kSlotCount; ++i) {
        const unsigned long long slotAt = slots + 1ull * i * ddd::kSlotSize + ddd::kSlotOffsetField;
        if (!Inside(slotAt, 4, length)) continue;
        const DWORD table = le::Load32(data + slotAt);
        if (!Inside(table, ddd::kTableHeadSize, length)) continue;
        Table& t = tables_[i];
        t.readable = true;
        t.count = le::Load16(data + table + ddd::kTableCountField);
        t.entries = table + ddd::kTableHeadSize;
        t.whole =
            static_cast<WORD>(std::min<DWORD>(t.count, (length - t.entries) / ddd::kEntrySize));
        // The walk keeps its answers in locals: written to the table at each step, they would
        // be read back from memory at the next one.
        const BYTE* const keys = data + t.entries + ddd::kEntryKeyField;
        bool positions = true, ordered = true;
        WORD previous = 0;
        for (DWORD e = 0; e < t.whole; ++e) {
            const WORD key = le::Load16(keys + e * ddd::kEntrySize);
            positions &= key == e + 1;
            ordered &= previous <= key;
            previous = key;
        }
        t.keysArePositions = positions;
        t.inKeyOrder = ordered;
        if (ordered) continue;
        t.sorted = static_cast<DWORD>(keys_.size());
        if (HashKeys(keys, t)) continue;
        keys_.resize(t.sorted + t.whole);
        std::uint32_t* const sorted = keys_.data() + t.sorted;
        for (DWORD e = 0; e < t.whole; ++e)
            sorted[e] = std::uint32_t{le::Load16(keys + e * ddd::kEntrySize)} << 16 | e;
        std::sort(sorted, sorted + t.whole);
    }
}

// Keys out of order are found through a table of each key's first entry, filled in one walk;
// sorting them took a tenth of an open for a few hundred features. The slot is the key's
// multiplicative hash, and a key goes to the next free slot after it; a table where some key
// lands far from its slot (keys chosen to collide) is sorted instead, so that neither the walk
// nor a lookup can grow with the square of the entries.
bool ModelIndex::HashKeys(const BYTE* keys, Table& t) {
    if (t.whole > kMostHashedKeys) return false;
    int bits = 3;
    while ((DWORD{1} << bits) < 2u * t.whole)
        ++bits;
    const DWORD size = DWORD{1} << bits;
    const DWORD mask = size - 1;
    keys_.resize(t.sorted + size, kNoKey);
    std::uint32_t* const slots = keys_.data() + t.sorted;
    for (DWORD e = 0; e < t.whole; ++e) {
        const WORD key = le::Load16(keys + e * ddd::kEntrySize);
        DWORD at = KeySlot(key, bits);
        for (int probe = 0;; ++probe, at = (at + 1) & mask) {
            if (probe > kMostProbes) {
                keys_.resize(t.sorted);
                return false;
            }
            const std::uint32_t held = slots[at];
            if (held == kNoKey) {
                slots[at] = std::uint32_t{key} << 16 | e;
                break;
            }
            if (held >> 16 == key) break;  // an earlier entry holds the key
        }
    }
    t.hashBits = static_cast<BYTE>(bits);
    return true;
}

void ModelIndex::Adopt(const ModelIndex& built, const BYTE* data, DWORD length) {
    data_ = data;
    length_ = length;
    tables_ = built.tables_;
    keys_ = built.keys_;
    attributes_ = built.attributes_;
    attributesKnown_ = built.attributesKnown_;
    values_.clear();
}

const ModelIndex::Table* ModelIndex::Find(WORD kind) const {
    // The slot of each kind of the file, by kind; -1 for kinds without one.
    static constexpr auto kSlotOf = [] {
        std::array<signed char, ddd::kLastFileKind + 1> slots{};
        for (WORD k = 0; k <= ddd::kLastFileKind; ++k)
            slots[k] = static_cast<signed char>(ddd::SlotOfKind(k));
        return slots;
    }();
    if (kind > ddd::kLastFileKind || kSlotOf[kind] < 0) return nullptr;
    const Table& t = tables_[static_cast<std::size_t>(kSlotOf[kind])];
    return t.readable ? &t : nullptr;
}

WORD ModelIndex::KeyAt(const Table& t, WORD i) const {
    return le::Load16(data_ + t.entries + 1ull * i * ddd::kEntrySize + ddd::kEntryKeyField);
}

DirectoryEntry ModelIndex::EntryAt(const Table& t, WORD i) const {
    const BYTE* entry = data_ + t.entries + 1ull * i * ddd::kEntrySize;
    DirectoryEntry e;
    e.location = entry[0];
    e.key = le::Load16(entry + ddd::kEntryKeyField);
    e.offset = le::Load32(entry + ddd::kEntryOffsetField);
    e.number = static_cast<WORD>(i + 1);
    return e;
}

int ModelIndex::Count(WORD kind, WORD* count) const {
    const Table* t = Find(kind);
    if (!t) return 1;
    *count = t->count;
    return 0;
}

int ModelIndex::ByNumber(WORD kind, WORD n, DirectoryEntry* entry) const {
    const Table* t = Find(kind);
    if (!t || n == 0) return 1;
    if (n > t->count) return 2;
    if (n > t->whole) return 1;
    *entry = EntryAt(*t, static_cast<WORD>(n - 1));
    return 0;
}

int ModelIndex::ByKey(WORD kind, WORD key, DirectoryEntry* entry) const {
    const Table* t = Find(kind);
    if (!t) return 1;
    // The lowest position among equal keys: the first entry a walk of the table would meet.
    int found = -1;
    if (t->inKeyOrder) {
        WORD low = 0, high = t->whole;
        while (low < high) {
            const WORD mid = static_cast<WORD>(low + (high - low) / 2);
            if (KeyAt(*t, mid) < key) {
                low = static_cast<WORD>(mid + 1);
            } else {
                high = mid;
            }
        }
        if (low < t->whole && KeyAt(*t, low) == key) found = low;
    } else if (t->hashBits) {
        const DWORD mask = (DWORD{1} << t->hashBits) - 1;
        const std::uint32_t* const slots = keys_.data() + t->sorted;
        DWORD at = KeySlot(key, t->hashBits);
        for (int probe = 0; probe <= kMostProbes; ++probe, at = (at + 1) & mask) {
            const std::uint32_t held = slots[at];
            if (held == kNoKey) break;
            if (held >> 16 == key) {
                found = static_cast<int>(held & 0xFFFF);
                break;
            }
        }
    } else {
        const auto first = keys_.begin() + t->sorted;
        const auto last = first + t->whole;
        const auto it = std::lower_bound(first, last, std::uint32_t{key} << 16);
        if (it != last && (*it >> 16) == key) found = static_cast<int>(*it & 0xFFFF);
    }
    if (found < 0) return t->whole < t->count ? 1 : 2;
    *entry = EntryAt(*t, static_cast<WORD>(found));
    return 0;
}

bool ModelIndex::KeysArePositions(WORD kind) const {
    const Table* t = Find(kind);
    return !t || t->keysArePositions;
}

int ModelIndex::AttributeAt(WORD id, DWORD* offset) const {
    if (id >= ddd::kAttributeCount) return 2;
    if (id >= attributesKnown_) return 1;
    *offset = attributes_[id];
    return 0;
}

}  // namespace mdl
