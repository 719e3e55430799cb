// The status-variable template and the port's copy of it: storage, lookup by name and the
// store-if-changed rule that decides what the next publication sends.
#include "lm_status_vars.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lm_monitor.h"
#include "lm_text.h"

namespace lm {
namespace {

// Both bits together give 0x3, which nearly all rows with a size carry. The job-information rows
// and PrinterQueue pass 0 instead.
constexpr uint32_t kSent = LMVAR_SEND_ON_ATTACH | LMVAR_KEEP_DATA;

// elementSize comes last here so that it can default to 0, but it is stored before kind. The mask
// admits every model and data starts null, so a copied row owns nothing.
constexpr LmStatusVariable Row(const char* name, uint32_t size, uint32_t kind, uint32_t category,
                               uint32_t flags, uint32_t elementSize = 0) {
    return {name, kAllModels, nullptr, size, elementSize, kind, 0, {0, 0}, category, flags};
}

// A row's position is its slot, so a new row needs its name at the same index of
// kStatusVariableNames and a higher kStatusVariableCount. Rows of size 0, such as Port, take no
// value through the setters, because Lm_StoreIfChanged refuses them.
constexpr LmStatusVariable kTemplate[kStatusVariableCount] = {
    Row("ErrPeriodicChange", 4, 1, 0, kSent),
    Row("TonerRemain", 4, 1, 1, kSent),
    Row("CRURemain", 4, 1, 1, kSent),
    Row("ErrBinError", 4, 1, 0, kSent),
    Row("ErrHWError", 4, 1, 0, kSent),
    Row("ErrSupplies", 4, 1, 0, kSent),
    Row("ErrPaperJam", 4, 1, 0, kSent),
    Row("ErrPaperSizeError", 4, 1, 0, kSent),
    Row("ErrCoverOpen", 4, 1, 1, kSent),
    Row("ErrOtherError", 4, 1, 1, kSent),
    Row("PowerSaveEnd", 4, 1, 2, kSent),
    Row("CurrentFeeder", 4, 1, 2, kSent),
    Row("PrinterBinConfig", kVariableSize, 1, 2, kSent, 12),
    Row("ErrNoPaper2", 8, 1, 0, kSent),
    Row("PrinterExtConfig", 4, 1, 1, kSent),
    Row("PrinterStatus", 12, 8, 1, kSent),
    Row("PrinterDisplay", 132, 1, 8, kSent),
    Row("PrinterExtStatus", 4, 1, 0x10, kSent),
    Row("PrinterManufacturer", 32, 1, 2, kSent),
    Row("PrinterModel", 32, 1, 2, kSent),
    Row("JobStatus", 4, 6, 0, kSent),
    Row("SendingJobInfo", 292, 2, 0, 0),
    Row("PrintingJobInfo2", 320, 2, 0, 0),
    Row("PrinterQueue", 4, 5, 0, 0),
    Row("PrinterOptConfig", kVariableSize, 9, 2, kSent, 8),
    Row("PrinterMemory", 4, 9, 2, kSent),
    Row("EmulationInfo", kVariableSize, 9, 2, kSent, 4),
    Row("PageCount", 4, 9, 0, kSent),
    Row("PrinterName", 0, 0, 0, 0),
    Row("Port", 0, 0, 0, 0),
    Row("OppPowerSaveTime", 4, 9, 4, kSent),
    Row("OppPaperType", 4, 9, 4, kSent),
    Row("OppPaperType1", 4, 9, 4, kSent),
    Row("OppPaperType2", 4, 9, 4, kSent),
    Row("OppPaperType3", 4, 9, 4, kSent),
    Row("OppPaperType4", 4, 9, 4, kSent),
    Row("OppIntrayMTDir", 4, 9, 4, kSent),
    Row("OppPaperSort", 4, 9, 4, kSent),
    Row("OppOuttray", 4, 9, 4, kSent),
    Row("SpooledFileInfo", 300, 6, 0, kSent),
    Row("CurrentStatus", 0, 0, 1, 0),
    Row("PrinterStatusEx", 0, 0, 1, 0),
    Row("PortEx", 0, 0, 1, 0),
    Row("IconState", 4, 1, 2, kSent),
    Row(nullptr, 0, 0, 0, 0),
};
static_assert(sizeof(kTemplate) == kStatusTableSize);
// A forgotten row would still compile, since the array is padded with zeroed records. The last
// named slot would then hold a null name, and this check stops the build.
static_assert(kTemplate[kStatusVariableCount - 2].name != nullptr);

// Lm_StatusSlot answers with an index into kStatusVariableNames that is then used on a port's
// table. If the two orders drifted apart, writers would store into the wrong record without
// notice.
constexpr bool NamesInSlots() {
    for (size_t i = 0; i < kStatusVariableCount - 1; ++i)
        if (!Lm_SameName(kTemplate[i].name, kStatusVariableNames[i])) return false;
    return true;
}
static_assert(NamesInSlots());

// Names looked up at run time go through an open-addressed index keyed by a name's length and
// a few of its bytes, so that a lookup costs a strlen and, as a rule, one comparison.
constexpr size_t kIndexSize = 128;
// Slots run from 0 to 43, so 0xFF cannot be mistaken for one.
constexpr uint8_t kNoSlot = 0xFF;
constexpr size_t kNotFound = ~size_t{0};
// The power of two lets a mask replace the modulo. The factor of two leaves empty buckets, and an
// empty bucket is what ends a probe for an unknown name.
static_assert(kIndexSize >= 2 * kStatusVariableCount && (kIndexSize & (kIndexSize - 1)) == 0);

// Needs length >= 1, because length - 1 would wrap for an empty name. Bytes are read as unsigned
// so that the key does not depend on the sign of char. "Port" gives 4 * 25 + 116 * 30 + 114 + 116
// * 5 = 4274, which the mask reduces to bucket 50.
constexpr size_t NameKey(const char* name, size_t length) {
    auto at = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(name[i])); };
    size_t last = length - 1;
    return (length * 25 + at(last) * 30 + at(last > 0 ? last - 1 : 0) +
            at(length > 3 ? 3 : 0) * 5) &
           (kIndexSize - 1);
}

// Usable in the compile-time build of the index, where strlen is not guaranteed to be a constant
// expression.
constexpr size_t NameLength(const char* name) {
    size_t n = 0;
    while (name[n])
        ++n;
    return n;
}

// slot maps a bucket to a table slot or kNoSlot, while length is indexed by the table slot itself,
// not by the bucket.
struct NameIndex {
    uint8_t slot[kIndexSize];
    uint8_t length[kStatusVariableCount - 1];
};

// Evaluated at build time, so the index needs no start-up code and no lock. Lookups must probe
// with the same key and step as the insertion here.
constexpr NameIndex BuildNameIndex() {
    NameIndex index{};
    for (uint8_t& s : index.slot)
        s = kNoSlot;
    for (size_t i = 0; i < kStatusVariableCount - 1; ++i) {
        const size_t length = NameLength(kStatusVariableNames[i]);
        index.length[i] = static_cast<uint8_t>(length);
        size_t at = NameKey(kStatusVariableNames[i], length);
        // A collision moves on to the next free bucket and wraps from 127 to 0.
        while (index.slot[at] != kNoSlot)
            at = (at + 1) & (kIndexSize - 1);
        index.slot[at] = static_cast<uint8_t>(i);
    }
    return index;
}
constexpr NameIndex kNameIndex = BuildNameIndex();

// Callers mostly name variables by literals the linker shares with the names above: the slot
// of such a name's very text is remembered by its address, and an entry is trusted only while
// the address is the name's own.
constexpr size_t kAddressCacheSize = 64;
// Holds slot + 1, so the zero of static storage means empty. Relaxed order is enough: each entry
// is a single byte that is checked against constant data before use, and a lost update costs only
// another probe.
std::atomic<uint8_t> gSlotByAddress[kAddressCacheSize];

// Drops the two low address bits and keeps the next six: an address ending in 0x1C4 gives 0x71,
// which the mask turns into entry 49.
size_t AddressKey(const char* name) {
    return (reinterpret_cast<uintptr_t>(name) >> 2) & (kAddressCacheSize - 1);
}

size_t SlotOfName(const char* name) {
    std::atomic<uint8_t>& cached = gSlotByAddress[AddressKey(name)];
    const size_t known = cached.load(std::memory_order_relaxed);
    // Different names can share an entry, so the address is compared before the slot is believed.
    // A mismatch falls through to the full lookup.
    if (known != 0 && kStatusVariableNames[known - 1] == name) return known - 1;
    const size_t length = strlen(name);
    if (length == 0) return kNotFound;
    for (size_t at = NameKey(name, length); kNameIndex.slot[at] != kNoSlot;
         at = (at + 1) & (kIndexSize - 1)) {
        const size_t slot = kNameIndex.slot[at];
        // Equal lengths come first, which also keeps memcmp inside both strings.
        if (kNameIndex.length[slot] == length &&
            memcmp(kStatusVariableNames[slot], name, length) == 0) {
            // A copy of the text at another address could never pass the address test above, so
            // remembering it would only push out a useful entry.
            if (kStatusVariableNames[slot] == name)
                cached.store(static_cast<uint8_t>(slot + 1), std::memory_order_relaxed);
            return slot;
        }
    }
    return kNotFound;
}

// A record for all models applies even without a context. One with a narrower mask needs a context
// to compare with.
bool AppliesTo(const LmStatusVariable& record, const LmPortContext* context) {
    if (record.modelMask == kAllModels) return true;
    return context && Lm_ModelMaskIntersects(record.modelMask, context->modelMask);
}

}  // namespace

const LmStatusVariable* Lm_StatusVariableTemplate() {
    return kTemplate;
}

// A plain byte copy is enough because the template's data pointers are null. The name pointers
// stay shared with the template, and Lm_FindStatusVariable relies on that to recognise a slot.
LmStatusVariable* Lm_CopyStatusVariableTable() {
    auto* table = static_cast<LmStatusVariable*>(Lm_Alloc(kStatusTableSize));
    if (table) memcpy(table, kTemplate, kStatusTableSize);
    return table;
}

void Lm_FreeStatusVariableTable(LmStatusVariable* table) {
    if (!table) return;
    // The walk stops at the null name, so the terminator must still be in place. The data blocks
    // go first because their pointers live in the table.
    for (LmStatusVariable* r = table; r->name; ++r)
        Lm_FreeBlock(r->data);
    Lm_FreeBlock(table);
}

// The port's own table is reached through the name index, while other tables are scanned in order.
// The scan passes over a record of the right name but the wrong model and keeps looking.
LmStatusVariable* Lm_FindStatusVariable(const char* name, LmStatusVariable* table,
                                        const LmPortContext* context) {
    if (!name || !table) return nullptr;
    // A port's own table is a whole copy of the template: its records sit in their slots.
    if (context && table == context->statusVariables) {
        const size_t slot = SlotOfName(name);
        if (slot == kNotFound) return nullptr;
        LmStatusVariable* r = &table[slot];
        // Equal name pointers prove that the slot still holds the template's record. If they
        // differ, the scan below decides.
        if (r->name == kTemplate[slot].name) return AppliesTo(*r, context) ? r : nullptr;
    }
    for (LmStatusVariable* r = table; r->name; ++r)
        if (r->name[0] == name[0] && strcmp(r->name, name) == 0 && AppliesTo(*r, context)) return r;
    return nullptr;
}

// Lm_TableSlot checks the table, the slot's range and the model, so a slot of 44 or more answers
// null.
LmStatusVariable* Lm_StatusVariableAt(LmPortContext* context, size_t slot) {
    return context ? Lm_TableSlot(context->statusVariables, context->modelMask, slot) : nullptr;
}

// With allocate set, a non-null answer always has data. Without it, the record may come back with
// data still null.
LmStatusVariable* Lm_GetStatusVariable(const char* name, LmStatusVariable* table,
                                       const LmPortContext* context, bool allocate) {
    LmStatusVariable* r = Lm_FindStatusVariable(name, table, context);
    if (!r || !allocate || r->data) return r;
    // Variable-size records are built whole by their writers; they are never allocated here.
    if (r->size == 0 || r->size == kVariableSize) return nullptr;
    r->data = Lm_Alloc(r->size);
    return r->data ? r : nullptr;
}

// For a variable-size record the count is the first 4 bytes of the data: PrinterBinConfig with
// 12-byte elements and a count of 3 gives 12 * 3 + 4 = 40.
uint32_t Lm_StatusVariableSize(const LmStatusVariable* record) {
    if (record->size != kVariableSize) return record->size;
    if (!record->data) return kVariableSize;
    uint32_t count = 0;
    memcpy(&count, record->data, sizeof(count));
    return static_cast<uint32_t>(uint64_t{record->elementSize} * count + 4);
}

// value must hold at least record->size bytes, as no length is passed to check it against.
uint32_t Lm_StoreIfChanged(LmStatusVariable* record, const void* value, bool always) {
    if (!record || !value || record->size == 0 || record->size == kVariableSize) return 0;
    // The first value counts as a change whatever its bytes are, so even a zero gets published.
    if (!record->data) {
        record->data = Lm_Alloc(record->size);
        if (!record->data) return 0;
    } else if (!always && memcmp(record->data, value, record->size) == 0) {
        return 0;
    }
    memcpy(record->data, value, record->size);
    return 1;
}

// size must cover the leading 4-byte count. The new block is filled before the old one is freed,
// so running out of memory leaves the old data in place.
uint32_t Lm_ReplaceStatusData(LmStatusVariable* record, const void* value, uint32_t size,
                              uint32_t capacity) {
    if (!record || !value || size < 4) return 0;
    // The size comparison goes first so that memcmp does not run past the data already held.
    if (record->data && Lm_StatusVariableSize(record) == size &&
        memcmp(record->data, value, size) == 0)
        return 0;
    void* copy = Lm_Alloc(std::max(size, capacity));
    if (!copy) return 0;
    memcpy(copy, value, size);
    Lm_FreeBlock(record->data);
    record->data = copy;
    return 1;
}

namespace {

// Shared end of the setters, which call it with the port lock held. A null record, from an unknown
// name or another model, stores nothing. The record is marked only after a store, so repeating an
// unchanged value sends nothing new.
uint32_t Store(LmPortContext* context, LmStatusVariable* r, const void* value, uint32_t size) {
    uint32_t stored = 0;
    if (r && r->size == kVariableSize) {
        stored = Lm_ReplaceStatusData(r, value, size);
    } else if (r && r->size == size) {
        // LMVAR_STORE_ALWAYS has its effect only in this fixed-size branch.
        stored = Lm_StoreIfChanged(r, value, (r->flags & LMVAR_STORE_ALWAYS) != 0);
    }
    if (stored) Lm_MarkChanged(context, r);
    return stored;
}

}  // namespace

uint32_t Lm_SetStatusVariableAt(LmPortContext* context, size_t slot, const void* value,
                                uint32_t size) {
    if (!context || !context->statusVariables) return 0;
    // Held until return, so the lookup, the store and the mark are one step to other holders of
    // the lock.
    LmPortLock lock(context);
    uint32_t stored = Store(context, Lm_StatusVariableAt(context, slot), value, size);
    return stored;
}

// A fixed-size record of another length refuses the number: ErrNoPaper2 holds 8 bytes, so the
// result is 0.
uint32_t Lm_SetStatusNumberAt(LmPortContext* context, size_t slot, uint32_t value) {
    return Lm_SetStatusVariableAt(context, slot, &value, sizeof(value));
}

uint32_t Lm_SetStatusVariable(LmPortContext* context, const char* name, const void* value,
                              uint32_t size) {
    if (!context || !context->statusVariables) return 0;
    LmPortLock lock(context);
    uint32_t stored =
        Store(context, Lm_FindStatusVariable(name, context->statusVariables, context), value, size);
    return stored;
}

uint32_t Lm_SetStatusNumber(LmPortContext* context, const char* name, uint32_t value) {
    return Lm_SetStatusVariable(context, name, &value, sizeof(value));
}

// Takes no lock itself, so the caller must hold it. Kinds 2 and 6, used by job records such as
// SendingJobInfo and JobStatus, are left alone.
void Lm_MarkStatusVariablesChanged(LmPortContext* context) {
    if (!context || !context->statusVariables) return;
    for (LmStatusVariable* r = context->statusVariables; r->name; ++r) {
        bool published = r->publishKind == LMVAR_PUBLISH_ALL ||
                         r->publishKind == LMVAR_PUBLISH_PER_JOB ||
                         r->publishKind == LMVAR_PUBLISH_PRINTER_STATUS ||
                         r->publishKind == LMVAR_PUBLISH_SAME_MODEL;
        if (r->data && published) Lm_MarkChanged(context, r);
    }
}

// Reached from Lm_MarkChanged in builds with VQ_CHECKS when the computed slot is 44 or more. The
// table's terminator lands here too, and its null name is why the text has a fallback.
void Lm_MarkedOutsideTable(const LmStatusVariable* record) {
    std::fprintf(stderr, "status variable %s marked changed outside its port's table\n",
                 record->name ? record->name : "(unnamed)");
    std::abort();
}

}  // namespace lm
