// DMA_ calls over the caller's data records: stamps, sender records, paper margins and fax
// addresses kept in the DataLists of the DmaContext. A record is found by its key text (stamps,
// senders), its paper code (margins) or its 1-based position (fax addresses).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ddm/shared/margin_order.h"
#include "dma_support.h"
#include "plat/le_bytes.h"
#include "vqddm.h"

namespace {

// Seven characters and the terminator, 16 bytes in all; DMA_ApplyData copies the whole array to
// the start of the fax send list.
constexpr char16_t kFaxTag[] = u"DFAX001";
constexpr std::uint8_t kStateValid = 1;
constexpr std::uint8_t kStateDeleted = 2;

// Also accepts deleted records. Delete and apply search with it, so a deleted record can be found
// by its key and filled again.
bool AnyState(std::uint8_t s) {
    return s != 0;
}
// Refuses only 0 and the deleted state; other values count as current, not just kStateValid.
bool CurrentState(std::uint8_t s) {
    return s != 0 && s != kStateDeleted;
}

int NotFound(std::uint32_t type) {
    return type == kDmaPaperMargin ? kDmaNoMargin : kDmaNoRecord;
}

// The list must hold records at least as large as the type's layout.
bool Usable(const DmaDataList& list, const DmaRecordLayout& layout) {
    // An empty list is accepted without its arrays, so code behind this check may touch states or
    // records only after an index was found within count.
    return list.count == 0 ||
           (list.states != nullptr && list.records != nullptr && list.recordSize >= layout.size);
}

std::uint8_t* RecordAt(const DmaDataList& list, std::uint32_t index) {
    // Steps by the caller's recordSize, which may be larger than the layout. The cast makes the
    // product a size_t; the index must already be checked.
    return list.records + static_cast<std::size_t>(index) * list.recordSize;
}

// A fax address by its 1-based position (the low 16 bits of the key argument).
long FaxPosition(const DmaDataList& list, LPCSTR key, bool (*stateOk)(std::uint8_t)) {
    // For this type the key argument is a number and must not be read as a pointer. Only its low
    // 16 bits count, so 0x10002 means position 2.
    const auto position = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(key));
    // The range is checked before the state is read. In a list of 3, position 3 gives index 2,
    // while 0 and 4 give -1.
    if (position == 0 || position > list.count || !stateOk(list.states[position - 1])) return -1;
    return position - 1;
}

// The record a key names: a fax address by position, the others by their key; -1 with the
// refusal when it names none.
long FindByKey(const DmaDataList& list, std::uint32_t type, LPCSTR key,
               bool (*stateOk)(std::uint8_t), int* refusal) {
    // The refusal is written only when nothing is found, so it means something to the caller only
    // with a negative index.
    long index = -1;
    if (type == kDmaFaxAddress) {
        index = FaxPosition(list, key, stateOk);
        if (index < 0) *refusal = kDmaNoFax;
    } else if (key == nullptr) {
        *refusal = kDmaFailed;
    } else {
        index = Dma_FindRecord(list, type, key, stateOk);
        if (index < 0) *refusal = NotFound(type);
    }
    return index;
}

// The paper code of a margin key: at most 5 characters, leading digits, 1-65535.
bool PaperCode(const char* key, std::uint16_t* code) {
    // Looks at no more than six characters, enough to tell that a key is too long without reading
    // to its end.
    const std::size_t length = strnlen(key, 6);
    if (length > 5 || length == 0 || key[0] < '0' || key[0] > '9') return false;
    std::uint32_t value = 0;
    // Stops at the first character that is not a digit, so "12ab" gives 12. Five digits reach at
    // most 99999, which cannot overflow 32 bits; values above 65535 and 0 are refused below.
    for (std::size_t i = 0; i < length && key[i] >= '0' && key[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint32_t>(key[i] - '0');
    if (value < 1 || value > 0xffff) return false;
    *code = static_cast<std::uint16_t>(value);
    return true;
}

// Margin records hold the four margins in the caller's order for the current orientation.
bool MarginsFromSettings(const DmaContext* context, const DmaRecordLayout& layout,
                         std::uint8_t* record) {
    std::int32_t stored[4], caller[4];
    for (std::size_t i = 0; i < 4; ++i) {
        // The field is written at its own offset, as in a real record, so the scratch buffer must
        // reach past the last margin and not just hold one number.
        std::uint8_t temp[20] = {};
        if (!Dma_FieldFromSettings(context, layout.fields[i], temp)) return false;
        stored[i] = static_cast<std::int32_t>(le::Load32(temp + layout.fields[i].offset));
    }
    int order = 0;
    if (!Dma_MarginOrder(context, &order)) return false;
    if (Usr_ConvertMarginOrder(kMarginToCaller, order, stored, caller) != 1) return false;
    // The record is written only once all four margins have been read and converted.
    for (std::size_t i = 0; i < 4; ++i)
        le::Store32(record + layout.fields[i].offset, static_cast<std::uint32_t>(caller[i]));
    return true;
}

// The reverse of MarginsFromSettings: the same converter runs with the other direction, reading
// caller and filling stored. The order is found and the conversion done before the first setting
// is written, so a failure there changes no setting.
bool MarginsToSettings(DmaContext* context, const DmaRecordLayout& layout,
                       const std::uint8_t* record) {
    std::int32_t stored[4], caller[4];
    for (std::size_t i = 0; i < 4; ++i)
        caller[i] = static_cast<std::int32_t>(le::Load32(record + layout.fields[i].offset));
    int order = 0;
    if (!Dma_MarginOrder(context, &order)) return false;
    if (Usr_ConvertMarginOrder(kMarginToStored, order, stored, caller) != 1) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!Dma_WriteNumber(context, layout.fields[i].ddmid,
                             static_cast<std::uint32_t>(stored[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int WINAPI DMA_QueryStructSize(DWORD type) {
    return vq::GuardedExport(0, [&] {
        // The list head has no record layout, so its size is answered before the lookup. A type
        // without a layout gives 0.
        if (type == kDmaFaxListHead) return 1442;
        const DmaRecordLayout* layout = Dma_RecordLayout(type);
        return layout == nullptr ? 0 : static_cast<int>(layout->size);
    });
}

extern "C" int WINAPI DMA_GetNameFromInfo(const void* record, DWORD type, DWORD* size,
                                          LPSTR buffer) {
    return Dma_Guarded([&]() -> int {
        if (record == nullptr || size == nullptr) return kDmaFailed;
        if (type != kDmaStamp && type != kDmaSender && type != kDmaPaperMargin) return kDmaNoType;
        std::string key;
        if (!Dma_RecordKey(static_cast<const std::uint8_t*>(record), type, &key)) return kDmaFailed;
        // Without a buffer, or with one too small, the call sets size to the bytes needed
        // including the terminator and returns kDmaSmall; a key "Draft" needs 6. On success size
        // is left as it was.
        if (buffer != nullptr && *size >= key.size() + 1) {
            std::memcpy(buffer, key.c_str(), key.size() + 1);
            return kDmaOk;
        }
        *size = static_cast<DWORD>(key.size() + 1);
        return kDmaSmall;
    });
}

// Carries one record into the settings; DMA_ApplyData goes the other way. Only a current record
// can be used, so a deleted one is refused like one that was never there.
extern "C" int WINAPI DMA_AccessibleData(DmaContext* context, DWORD type, LPCSTR key) {
    return Dma_Guarded([&]() -> int {
        if (context == nullptr) return kDmaFailed;
        const DmaRecordLayout* layout = Dma_RecordLayout(type);
        if (layout == nullptr) return kDmaNoType;
        const DmaDataList& list = *Dma_DataList(context, type);
        if (!Usable(list, *layout)) return kDmaFailed;
        int refusal = kDmaOk;
        const long index = FindByKey(list, type, key, CurrentState, &refusal);
        if (index < 0) return refusal;
        const std::uint8_t* record = RecordAt(list, static_cast<std::uint32_t>(index));
        // Margins take their own path because their order depends on the current orientation; the
        // other types are copied field by field.
        if (type == kDmaPaperMargin)
            return MarginsToSettings(context, *layout, record) ? kDmaOk : kDmaFailed;
        for (std::size_t i = 0; i < layout->fieldCount; ++i) {
            if (!Dma_FieldToSettings(context, layout->fields[i], record)) return kDmaFailed;
        }
        return kDmaOk;
    });
}

extern "C" int WINAPI DMA_DeleteData(DmaContext* context, DWORD type, LPCSTR key) {
    return Dma_Guarded([&]() -> int {
        if (context == nullptr) return kDmaFailed;
        if (type != kDmaStamp && type != kDmaSender && type != kDmaPaperMargin) return kDmaNoType;
        const DmaRecordLayout* layout = Dma_RecordLayout(type);
        DmaDataList& list = *Dma_DataList(context, type);
        if (!Usable(list, *layout) || key == nullptr) return kDmaFailed;
        // A record already marked as deleted is found again, so deleting it twice succeeds.
        const long index = Dma_FindRecord(list, type, key, AnyState);
        if (index < 0) return NotFound(type);
        // Only the state changes. The list keeps its count and the record its key, which lets
        // DMA_ApplyData bring it back in mode 0.
        list.states[index] = kStateDeleted;
        return kDmaOk;
    });
}

extern "C" int WINAPI DMA_ApplyData(DmaContext* context, DWORD type, DWORD mode, LPCSTR key) {
    return Dma_Guarded([&]() -> int {
        if (context == nullptr) return kDmaFailed;
        const DmaRecordLayout* layout = Dma_RecordLayout(type);
        if (layout == nullptr) return kDmaNoType;
        DmaDataList& list = *Dma_DataList(context, type);
        if (!Usable(list, *layout)) return kDmaFailed;

        long index = -1;
        // Mode 0 refills the record that the key names, even a deleted one. Mode 1 takes the last
        // record of the list whatever its state, and the key then supplies its new name or paper
        // code.
        if (mode == 0) {
            int refusal = kDmaOk;
            index = FindByKey(list, type, key, AnyState, &refusal);
            if (index < 0) return refusal;
        } else if (mode == 1) {
            // With no records the index below would become -1.
            if (list.count == 0) return kDmaFailed;
            index = static_cast<long>(list.count) - 1;
        } else {
            return kDmaBadMode;
        }

        // Every check comes before the record changes, so a refused key leaves it as it was.
        std::u16string wideKey;
        std::uint16_t paperCode = 0;
        if (type == kDmaStamp || type == kDmaSender) {
            // The terminator has to fit too: a key field of 40 bytes takes at most 19 characters.
            if (key == nullptr || !Dma_AnsiToWide(key, std::strlen(key), &wideKey) ||
                2 * (wideKey.size() + 1) > layout->fields[0].size) {
                return kDmaFailed;
            }
        } else if (type == kDmaPaperMargin) {
            if (key == nullptr || !PaperCode(key, &paperCode)) return kDmaFailed;
        } else if (context->faxSendList == nullptr) {
            return kDmaFailed;
        }

        std::uint8_t* record = RecordAt(list, static_cast<std::uint32_t>(index));
        // The settings are read into a copy, so a field that fails halfway leaves the caller's
        // record unchanged. Only the layout's size is copied, and bytes beyond it in a larger
        // record stay untouched.
        std::vector<std::uint8_t> filled(record, record + layout->size);
        if (type == kDmaPaperMargin) {
            if (!MarginsFromSettings(context, *layout, filled.data())) return kDmaFailed;
            le::Store16(filled.data(), paperCode);
        } else {
            for (std::size_t i = 0; i < layout->fieldCount; ++i) {
                if (!Dma_FieldFromSettings(context, layout->fields[i], filled.data()))
                    return kDmaFailed;
            }
            // Has to follow the loop, which fills every field from the settings, the key field
            // included; the caller's key then replaces that value.
            if (type != kDmaFaxAddress)
                Dma_WriteWideField(filled.data(), layout->fields[0].size, wideKey);
        }
        std::memcpy(record, filled.data(), layout->size);
        // Set only after the record is complete, and it also turns a deleted record into a valid
        // one.
        list.states[index] = kStateValid;
        if (type == kDmaFaxAddress) std::memcpy(context->faxSendList, kFaxTag, sizeof kFaxTag);
        return kDmaOk;
    });
}
