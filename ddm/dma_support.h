// Steps shared by the DMA_ calls: DMAID translation, the place of a setting inside the
// caller's records, ANSI conversion through the system code page, the protected texts and the
// field lists of the data record types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "ddm/shared/export_guard.h"
#include "setting_table.h"
#include "vqddm.h"

inline constexpr std::uint16_t kDmaFaxShortHead = 0xA001;
inline constexpr std::uint16_t kDmaFaxLongHead = 0xA002;
inline constexpr std::size_t kLogFontASize = 60;

// Every DMA_ export runs its body here: an exception, an allocation failure among them, never
// reaches the caller and answers the bad-argument-or-failed-step code instead.
template <class F>
int Dma_Guarded(F&& body) noexcept {
    return vq::GuardedExport<int>(kDmaFailed, std::forward<F>(body));
}

// One setting located in the caller's records.
struct DmaField {
    Ddmid ddmid{};
    const DdmidDescriptor* desc = nullptr;
    std::uint8_t* place = nullptr;  // first byte of the field
};

// DMAID to DDMID; false when the DMAID is in no row.
bool Dma_Translate(WORD dmaid, Ddmid* ddmid);
// The setting's descriptor and place; false when the context lacks the record or the DDMID
// has no descriptor.
bool Dma_Locate(const DmaContext* context, Ddmid ddmid, DmaField* field);

// Protected texts are kept scrambled; they can be written but never read back through DMA_.
// Answers the maximum length with terminator, or 0 for other settings.
std::uint32_t Dma_ProtectedMaxLength(Ddmid ddmid);

// A UTF-16 field (possibly unaligned) as text, up to its first terminator.
std::u16string Dma_ReadWideField(const std::uint8_t* place, std::uint32_t bytes);
// Writes text and terminator into a field of `bytes` bytes, zero-filling the rest; false (and
// nothing written) when it does not fit.
bool Dma_WriteWideField(std::uint8_t* place, std::uint32_t bytes, const std::u16string& text);
// System code page conversions; false on failure.
bool Dma_AnsiToWide(const char* text, std::size_t length, std::u16string* wide);
bool Dma_WideToAnsi(const std::u16string& wide, std::string* ansi);

// Field lists of the data record types.
struct DmaRecordField {
    Ddmid ddmid;
    std::uint16_t offset;
    std::uint16_t size;
};
struct DmaRecordLayout {
    std::uint32_t type;
    std::uint32_t size;
    const DmaRecordField* fields;
    std::size_t fieldCount;
};
// Null for a type without a list.
const DmaRecordLayout* Dma_RecordLayout(std::uint32_t type);
// The DataList of a record type in the context, or null.
DmaDataList* Dma_DataList(DmaContext* context, std::uint32_t type);
// The record's key as ANSI text (types 2 and 3: its key text, type 4: the paper code "%u").
bool Dma_RecordKey(const std::uint8_t* record, std::uint32_t type, std::string* key);
// Index of the first record whose key equals `key` and whose state byte passes the test;
// -1 when none does.
long Dma_FindRecord(const DmaDataList& list, std::uint32_t type, const char* key,
                    bool (*stateOk)(std::uint8_t));

// The orientation order (1 portrait, 2 landscape) that the margin conversion takes.
bool Dma_MarginOrder(const DmaContext* context, int* order);

// Number read by the engine in its reported width, zero-extended to 64 bits.
bool Dma_ReadNumber(const DmaContext* context, Ddmid ddmid, std::uint64_t* value,
                    std::uint32_t* width);
// Number written by the engine in the setting's reported (else stored) type.
bool Dma_WriteNumber(DmaContext* context, Ddmid ddmid, std::uint64_t value);

// Reads/writes one record field from/to the settings: numbers by the engine, texts bounded by
// both the record field and the setting's own field, the font whole.
bool Dma_FieldFromSettings(const DmaContext* context, const DmaRecordField& f,
                           std::uint8_t* record);
bool Dma_FieldToSettings(DmaContext* context, const DmaRecordField& f, const std::uint8_t* record);
