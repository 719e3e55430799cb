// The status variables: the per-port table of named values that everything the monitor learns
// about its printer ends up in. Writers store values here and mark them changed; publication to
// the status manager sends the changed ones. Every access happens under the port lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lm_monitor.h"

namespace lm {

// Publishers by kind (0 = never published).
enum : uint32_t {
    LMVAR_PUBLISH_ALL = 1,
    LMVAR_PUBLISH_JOB_INFO = 2,
    LMVAR_PUBLISH_PER_JOB = 5,
    LMVAR_PUBLISH_CURRENT_JOB = 6,
    LMVAR_PUBLISH_PRINTER_STATUS = 8,
    LMVAR_PUBLISH_SAME_MODEL = 9,
};

// Flags of a record. Job-information records carry the job flags in the same word.
enum : uint32_t {
    LMVAR_SEND_ON_ATTACH = 0x1,
    LMVAR_KEEP_DATA = 0x2,
    LMVAR_STORE_ALWAYS = 0x10,
    LMVAR_JOB_STARTED = 0x100,
    LMVAR_JOB_ENDED = 0x200,
};

constexpr uint32_t kVariableSize = 0xFFFFFFFF;  // element size x count + 4
constexpr uint64_t kAllModels = ~uint64_t{0};

struct LmStatusVariable {
    const char* name;  // null ends the table
    uint64_t modelMask;
    void* data;  // owned block of the monitor's heap, or null
    uint32_t size;
    uint32_t elementSize;
    uint32_t publishKind;
    uint32_t changed;
    uint32_t reserved[2];
    uint32_t refreshCategory;
    uint32_t flags;
};
static_assert(sizeof(LmStatusVariable) == 56);
static_assert(offsetof(LmStatusVariable, modelMask) == 8 && offsetof(LmStatusVariable, data) == 16);
static_assert(offsetof(LmStatusVariable, size) == 24 && offsetof(LmStatusVariable, changed) == 36);
static_assert(offsetof(LmStatusVariable, refreshCategory) == 48);
static_assert(offsetof(LmStatusVariable, flags) == 52);

// Records in the template, the terminator included.
constexpr size_t kStatusVariableCount = 45;
constexpr size_t kStatusTableSize = kStatusVariableCount * sizeof(LmStatusVariable);
static_assert(kStatusTableSize == 2520);
static_assert(kStatusVariableCount - 1 <= 64, "a port's changed slots are one 64-bit word");

// The template's names in its order. A name's index is its record's slot in every port's table,
// so that a writer that knows its variable at build time never looks it up by name.
inline constexpr const char* kStatusVariableNames[kStatusVariableCount - 1] = {
    "ErrPeriodicChange",
    "TonerRemain",
    "CRURemain",
    "ErrBinError",
    "ErrHWError",
    "ErrSupplies",
    "ErrPaperJam",
    "ErrPaperSizeError",
    "ErrCoverOpen",
    "ErrOtherError",
    "PowerSaveEnd",
    "CurrentFeeder",
    "PrinterBinConfig",
    "ErrNoPaper2",
    "PrinterExtConfig",
    "PrinterStatus",
    "PrinterDisplay",
    "PrinterExtStatus",
    "PrinterManufacturer",
    "PrinterModel",
    "JobStatus",
    "SendingJobInfo",
    "PrintingJobInfo2",
    "PrinterQueue",
    "PrinterOptConfig",
    "PrinterMemory",
    "EmulationInfo",
    "PageCount",
    "PrinterName",
    "Port",
    "OppPowerSaveTime",
    "OppPaperType",
    "OppPaperType1",
    "OppPaperType2",
    "OppPaperType3",
    "OppPaperType4",
    "OppIntrayMTDir",
    "OppPaperSort",
    "OppOuttray",
    "SpooledFileInfo",
    "CurrentStatus",
    "PrinterStatusEx",
    "PortEx",
    "IconState",
};

constexpr bool Lm_SameName(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

void Lm_UnknownStatusVariable();  // never defined: naming an unknown variable fails the build

// The slot of a variable named at build time.
consteval size_t Lm_StatusSlot(const char* name) {
    for (size_t i = 0; i < kStatusVariableCount - 1; ++i)
        if (Lm_SameName(kStatusVariableNames[i], name)) return i;
    Lm_UnknownStatusVariable();
    return 0;
}

// The template every port copies; its records hold no data.
const LmStatusVariable* Lm_StatusVariableTemplate();

// A port's own copy of the template (null when memory runs out), and its release with every
// data block it holds.
LmStatusVariable* Lm_CopyStatusVariableTable();
void Lm_FreeStatusVariableTable(LmStatusVariable* table);

// The first record of that exact name that applies to the port's model (all models, or a bit
// shared with the port's model mask). With `allocate`, a record without data gets a zeroed block
// of its fixed size; a record of size 0, or of variable size without data, then answers none.
LmStatusVariable* Lm_GetStatusVariable(const char* name, LmStatusVariable* table,
                                       const LmPortContext* context, bool allocate);
LmStatusVariable* Lm_FindStatusVariable(const char* name, LmStatusVariable* table,
                                        const LmPortContext* context);
// The record in the port's own table at a slot, when it applies to the port's model.
LmStatusVariable* Lm_StatusVariableAt(LmPortContext* context, size_t slot);
// The same over a port's table and model mask, in line for the paths run after every reply.
inline LmStatusVariable* Lm_TableSlot(LmStatusVariable* table, uint64_t portModel, size_t slot) {
    if (!table || slot >= kStatusVariableCount - 1) return nullptr;
    LmStatusVariable* r = &table[slot];
    return r->modelMask == kAllModels || (r->modelMask & portModel) != 0 ? r : nullptr;
}

// Under the port lock: marks a record of the port's own table changed, its flag and its slot's
// bit together, so that publication, which walks the bits, finds it. Every writer of a table
// record's changed flag goes through here; the status defaults reset counts on the value it left
// in a record only until the record is marked. The job queue's snapshots are no table records:
// they are published through the table's record and set their own flag.
[[noreturn]] void Lm_MarkedOutsideTable(const LmStatusVariable* record);
inline void Lm_MarkChanged(LmPortContext* context, LmStatusVariable* record) {
    record->changed = 1;
    const size_t slot = (reinterpret_cast<uintptr_t>(record) -
                         reinterpret_cast<uintptr_t>(context->statusVariables)) /
                        sizeof(LmStatusVariable);
    if (slot < kStatusVariableCount - 1) {
        context->changedSlots |= uint64_t{1} << slot;
        context->defaultSlots &= ~(uint64_t{1} << slot);
        return;
    }
#if defined(VQ_CHECKS)
    Lm_MarkedOutsideTable(record);
#endif
}

// Fixed size, element size x count + 4 for a variable record, kVariableSize for a variable
// record without data.
uint32_t Lm_StatusVariableSize(const LmStatusVariable* record);

// Stores the record's fixed size of bytes from value when they differ from the stored ones or
// `always` is set, allocating the data when missing; 1 when stored. The caller marks it changed.
uint32_t Lm_StoreIfChanged(LmStatusVariable* record, const void* value, bool always);

// Replaces a record's data by a copy of size bytes, in a block of at least capacity bytes, when
// the record's size or the bytes differ; 1 when replaced. For variable-size records, whose
// writers build the whole block.
uint32_t Lm_ReplaceStatusData(LmStatusVariable* record, const void* value, uint32_t size,
                              uint32_t capacity = 0);

// Under the port lock: finds the named variable of the port's table and stores size bytes of
// value when they differ from the held value (always, with LMVAR_STORE_ALWAYS), then marks it
// changed. A fixed-size variable takes exactly its size; a variable-size one takes the whole
// block {u32 count, entries}. 1 when stored; 0 when the port has no such variable, the size does
// not fit it, or memory runs out.
uint32_t Lm_SetStatusVariable(LmPortContext* context, const char* name, const void* value,
                              uint32_t size);
// The same for a 4-byte variable.
uint32_t Lm_SetStatusNumber(LmPortContext* context, const char* name, uint32_t value);
// The same for the variable at a slot.
uint32_t Lm_SetStatusVariableAt(LmPortContext* context, size_t slot, const void* value,
                                uint32_t size);
uint32_t Lm_SetStatusNumberAt(LmPortContext* context, size_t slot, uint32_t value);

// Marks every record of the port's table with data and kind 1, 5, 8 or 9 changed: a printer
// recognised for the first time has all its status sent again.
void Lm_MarkStatusVariablesChanged(LmPortContext* context);

}  // namespace lm
