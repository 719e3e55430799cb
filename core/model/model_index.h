// The index of one model data file, built once when the file is opened: where each header
// attribute starts, and each kind table of the record directory found by key: in place where its
// keys never fall, else through its keys hashed (or, where they collide, sorted), so that finding
// a record by number is constant and by key at most logarithmic in the size of the model. A part
// of the directory that cannot be read is marked so, and answers 1 when asked.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/model/model_format.h"
#include "ddm/shared/model_vocabulary.h"

namespace mdl {

struct DirectoryEntry {
    BYTE location = 0;  // ddd::kLocationModel, or the base file for any other value
    WORD key = 0;
    DWORD offset = 0;
    WORD number = 0;  // 1-based position in its kind table
};

// The values of one feature's items, so that a number asked finds the first listed item that
// holds it, compared as that item's type: 32 bits, 16 bits, a byte or a float (never equal to
// a NaN; both zeros equal). Texts and other types never hold a number.
class FeatureValues {
  public:
    // Adds the item at list position i; earlier positions must be added first.
    void Add(int position, WORD type, const BYTE* value, DWORD size);
    // The first list position whose value equals the number, or -1.
    int FirstOf(DWORD number) const;

  private:
    enum Width { kByte, kWord, kDword, kFloat, kWidths };
    std::array<std::unordered_map<DWORD, int>, kWidths> first_;
};

class ModelIndex {
  public:
    // Indexes the bytes of a file; they must stay in place while the index is used.
    void Build(const BYTE* data, DWORD length);
    // The index `built` holds of other bytes, for a copy of them at `data`: what Build would
    // make of the copy, without walking it again. No feature's values are taken over.
    void Adopt(const ModelIndex& built, const BYTE* data, DWORD length);

    // Entry count of a kind as its table states it: 0, or 1 when the table cannot be read.
    int Count(WORD kind, WORD* count) const;
    // Entry n (1-based) of a kind: 0; 1 for n = 0 or an unreadable entry; 2 above the count.
    int ByNumber(WORD kind, WORD n, DirectoryEntry* entry) const;
    // The first entry of a kind with the key: 0; 2 none; 1 when the table cannot be read far
    // enough to know.
    int ByKey(WORD kind, WORD key, DirectoryEntry* entry) const;
    // Offset of the start of attribute id: 0; 2 for an id beyond the table; 1 when the
    // attributes before it cannot be walked.
    int AttributeAt(WORD id, DWORD* offset) const;
    // True when every readable entry of a kind has its own position as its key.
    bool KeysArePositions(WORD kind) const;
    // Calls fn with each readable entry of a kind, in table order.
    template <class Fn>
    void ForEach(WORD kind, Fn fn) const {
        const Table* t = Find(kind);
        for (WORD i = 0; t && i < t->whole; ++i)
            fn(EntryAt(*t, i));
    }

    // Value index of a feature, built on first use by build() and kept while the file is open;
    // keyed by the feature and by what else decides its contents.
    template <class Build>
    const FeatureValues* Values(std::uint64_t key, Build build) const {
        auto& slot = values_[key];
        if (!slot) slot = build();
        return slot.get();
    }

  private:
    struct Table {
        bool readable = false;   // the slot and the table's head lie inside the file
        bool inKeyOrder = true;  // the keys never fall, so the table is searched in place
        bool keysArePositions = true;
        WORD count = 0;     // as stated
        WORD whole = 0;     // entries that lie inside the file
        DWORD entries = 0;  // offset of the first entry
        DWORD sorted = 0;   // first element of this table in keys_, when not in order
        BYTE hashBits = 0;  // where not 0, keys_ holds its keys hashed into 2^hashBits slots
    };
    // A position is below 0xFFFF: no entry is this.
    static constexpr std::uint32_t kNoKey = 0xFFFFFFFF;
    static constexpr WORD kMostHashedKeys = 8192;
    static constexpr int kMostProbes = 32;
    static DWORD KeySlot(WORD key, int bits) {
        return (std::uint32_t{key} * 0x9E3779B1u) >> (32 - bits);
    }
    bool HashKeys(const BYTE* keys, Table& t);
    const Table* Find(WORD kind) const;
    WORD KeyAt(const Table& t, WORD i) const;
    DirectoryEntry EntryAt(const Table& t, WORD i) const;

    const BYTE* data_ = nullptr;
    DWORD length_ = 0;
    std::array<Table, ddd::kSlotCount> tables_{};
    // Per table not in key order, (key << 16 | position) of the first entry of each key, in
    // hashed slots (kNoKey where empty), or of all its whole entries in ascending order.
    std::vector<std::uint32_t> keys_;
    std::array<DWORD, ddd::kAttributeCount> attributes_{};
    WORD attributesKnown_ = 0;
    mutable std::unordered_map<std::uint64_t, std::unique_ptr<FeatureValues>> values_;
};

}  // namespace mdl
