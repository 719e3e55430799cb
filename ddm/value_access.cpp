// Value access by identifier. A DDMID's place comes from the table's index in two array reads;
// numbers move with loads and stores of their fixed width, and text lengths are counted four
// UTF-16 units at a time, because the renderer and the dialogs make these calls by the dozen.
// The identifiers with access of their own (resolution pair, bytes inside words, the inverted
// flag, paired font fields, the model name, the staple and punch positions whose write derives
// a second setting) carry the special flag and are handled apart from the common road.
// Records may be unaligned and are little-endian, so every access goes through le_bytes.
#include "value_access.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "finishing_map.h"
#include "plat/le_bytes.h"

using le::Load16;
using le::Load32;
using le::Load64;
using le::Store16;
using le::Store32;
using le::Store64;

namespace {

std::uint32_t LoadWidth(const std::uint8_t* p, std::uint32_t width) {
    switch (width) {
        case 1:
            return *p;
        case 2:
            return Load16(p);
        default:
            return Load32(p);
    }
}
// A number or offset delivered in its reported width, which may cut a wider value.
void StoreWidth(std::uint8_t* p, std::uint32_t width, std::uint64_t v) {
    switch (width) {
        case 1:
            *p = static_cast<std::uint8_t>(v);
            break;
        case 2:
            Store16(p, static_cast<std::uint16_t>(v));
            break;
        case 4:
            Store32(p, static_cast<std::uint32_t>(v));
            break;
        default:
            Store64(p, v);
            break;
    }
}

// UTF-16 units before the first terminator among the first `limit` units; `limit` when there
// is none. Nothing past `limit` units is read.
std::uint32_t CountUnits(const std::uint8_t* text, std::uint32_t limit) {
    std::uint32_t n = 0;
    for (; n + 4 <= limit; n += 4) {
        // A lane is flagged where it is zero; a false flag can only sit above a true one, so
        // the lowest flag is the first terminator.
        const std::uint64_t v = Load64(text + 2 * n);
        const std::uint64_t zero = (v - 0x0001000100010001ull) & ~v & 0x8000800080008000ull;
        if (zero != 0) return n + static_cast<std::uint32_t>(std::countr_zero(zero)) / 16;
    }
    while (n < limit && Load16(text + 2 * n) != 0)
        ++n;
    return n;
}
std::uint32_t CountBytes(const std::uint8_t* text, std::uint32_t limit) {
    const void* end = limit == 0 ? nullptr : std::memchr(text, 0, limit);
    return end == nullptr
               ? limit
               : static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(end) - text);
}

template <typename Byte>
Byte* SectionBase(std::uint8_t section, Byte* container, Byte* printerRecord) {
    switch (section) {
        case kSectionDriverDevmode:
            return container;
        case kSectionDeviceRecord:
            return container == nullptr ? nullptr : container + kDriverDevmodeSize;
        default:
            return printerRecord;
    }
}

// The setting's access, or the result of a failed lookup; the section is reported either way
// once the DDMID lies in a row.
const DdmAccess* Find(Ddmid id, std::uint16_t* result, std::uint16_t* section) {
    const std::uint16_t cell = Ddm_Cell(id);
    if (cell == 0) {
        *result = kDdmOutsideTable;
        return nullptr;
    }
    if ((cell & kDdmCellNoSetting) != 0) {
        if (section != nullptr) *section = kDdmidRanges[cell & 0xff].section;
        *result = kDdmFailed;
        return nullptr;
    }
    const DdmAccess* a = &kDdmIndex.access[cell - 1];
    if (section != nullptr) *section = a->section;
    return a;
}

const DdmByteInWord* FindByteInWord(Ddmid id) {
    for (const DdmByteInWord& b : kDdmBytesInWords) {
        if (b.ddmid == id) return &b;
    }
    return nullptr;
}
const DdmPairedField* FindPairedField(Ddmid id) {
    for (const DdmPairedField& p : kDdmPairedFields) {
        if (p.ddmid == id) return &p;
    }
    return nullptr;
}
const DdmDependentWrite* FindDependentWrite(Ddmid id) {
    for (const DdmDependentWrite& d : kDdmDependentWrites) {
        if (d.source == id) return &d;
    }
    return nullptr;
}

// Reads of the special identifiers whose value is their own: true with *result set when done
// here, false when the common road delivers the value.
bool ReadSpecial(Ddmid id, const DdmAccess& a, const std::uint8_t* base, std::uint8_t* out,
                 std::int32_t* length, std::uint16_t* result) {
    const std::uint8_t* field = base + a.offset;
    std::uint32_t chosen = 0;
    if (const DdmPairedField* paired = FindPairedField(id)) {
        // The stamp font's escapement and orientation read together only while they agree.
        if (paired->readNeedsEqual && Load32(field) != Load32(base + paired->secondOffset)) {
            *result = kDdmFailed;
            return true;
        }
        return false;
    }
    if (id == kDdmidResolutionPair) {
        // Sign-extended halves: a negative dmYResolution borrows from dmPrintQuality.
        const std::int32_t quality = static_cast<std::int16_t>(Load16(base + kPrintQualityOffset));
        const std::int32_t yres = static_cast<std::int16_t>(Load16(base + kYResolutionOffset));
        chosen = (static_cast<std::uint32_t>(quality) << 16) + static_cast<std::uint32_t>(yres);
    } else if (const DdmByteInWord* b = FindByteInWord(id)) {
        chosen = Load32(field) & (0xffu << (8 * b->byte));
    } else if (id == kDdmidInvertedBit) {
        chosen = (Load32(field) & a.mask) == 0 ? 1 : 0;
    } else {
        return false;
    }
    // Each of these is a 4-byte value reported in its reported width.
    StoreWidth(out, a.reportedWidth, chosen);
    *length = a.reportedWidth;
    *result = kDdmOk;
    return true;
}

std::uint16_t WriteDependent(const DdmDependentWrite& dep, const std::uint8_t* field,
                             void* container, void* printerRecord) {
    const std::uint16_t written = *field;  // every source is a byte reported as uint16
    std::uint16_t derived = 0;
    if (dep.derivation == DdmDerivation::kStapleGroup) {
        if (Lay_StaplePositionGroup(written, &derived) != 0) return kDdmFailed;
    } else {
        std::uint8_t value[8] = {};
        std::uint16_t type = 0;
        std::int32_t length = 0;
        if (Ddm_ReadSetting(kDdmidFinishingClass, container, printerRecord, &type, &length, value,
                            nullptr) != kDdmOk) {
            return kDdmFailed;
        }
        FinishingRecord record{};
        record.edgeSetting = Load16(value);
        const std::uint16_t result = Ddm_ReadSetting(kDdmidOrientation, container, printerRecord,
                                                     &type, &length, value, nullptr);
        if (result != kDdmOk) return result;
        record.orientation = Load16(value);
        record.userPosition = written;
        if (Lay_MapFinishingForward(dep.source, &record, &derived) != 0) return kDdmFailed;
    }
    return Ddm_WriteSetting(dep.target, container, printerRecord, kDdmUint16, 2, &derived);
}

// Writes of the special identifiers that replace the common store; false for those whose
// store is the common one (their extra steps follow it).
bool WriteSpecial(Ddmid id, const DdmAccess& a, std::uint8_t* base, const std::uint8_t* value) {
    std::uint8_t* field = base + a.offset;
    if (id == kDdmidResolutionPair) {
        const std::uint32_t pair = Load32(value);
        Store16(base + kPrintQualityOffset, static_cast<std::uint16_t>(pair >> 16));
        Store16(base + kYResolutionOffset, static_cast<std::uint16_t>(pair));
        return true;
    }
    if (const DdmByteInWord* b = FindByteInWord(id)) {
        const std::uint32_t mask = 0xffu << (8 * b->byte);
        Store32(field, (Load32(field) & ~mask) | (Load32(value) & mask));
        return true;
    }
    if (id == kDdmidInvertedBit) {
        const std::uint32_t word = Load32(field);
        Store32(field, (*value & 1) == 0 ? (word | a.mask) : (word & ~a.mask));
        return true;
    }
    return false;
}

}  // namespace

std::uint16_t Ddm_ReadSetting(Ddmid id, const void* container, const void* printerRecord,
                              std::uint16_t* type, std::int32_t* length, void* value,
                              std::uint16_t* section) {
    if (section != nullptr) *section = kDdmNoSection;
    std::uint16_t result = kDdmOk;
    const DdmAccess* found = Find(id, &result, section);
    if (found == nullptr) return result;
    const DdmAccess& a = *found;
    const auto* base = SectionBase(a.section, static_cast<const std::uint8_t*>(container),
                                   static_cast<const std::uint8_t*>(printerRecord));
    if (base == nullptr) return kDdmFailed;
    if (type == nullptr || length == nullptr || value == nullptr) return kDdmFailed;
    auto* out = static_cast<std::uint8_t*>(value);
    const std::uint8_t* field = base + a.offset;

    if (a.special && ReadSpecial(id, a, base, out, length, &result)) {
        if (result == kDdmOk) *type = a.reportedType != 0 ? a.reportedType : a.type;
        return result;
    }
    switch (a.kind) {
        case DdmAccessKind::kNumber:
            StoreWidth(out, a.reportedWidth, LoadWidth(field, a.width));
            *length = a.reportedWidth;
            break;
        case DdmAccessKind::kFlag:
            StoreWidth(out, a.reportedWidth, (Load32(field) & a.mask) != 0 ? 1 : 0);
            *length = a.reportedWidth;
            break;
        case DdmAccessKind::kText:
            // A field without terminator reports the field size, never more, so that a caller
            // copying `length` bytes stays inside the field.
            Store64(out, a.offset);
            *length = static_cast<std::int32_t>(2 * CountUnits(field, a.size / 2u - 1) + 2);
            break;
        case DdmAccessKind::kByteText:
            Store64(out, a.offset);
            *length = static_cast<std::int32_t>(CountBytes(field, a.size - 1u) + 1);
            break;
        case DdmAccessKind::kFont:
            Store64(out, a.offset);
            *length = static_cast<std::int32_t>(kLogFontSize);
            break;
    }
    *type = a.reportedType != 0 ? a.reportedType : a.type;
    return kDdmOk;
}

std::uint16_t Ddm_WriteSetting(Ddmid id, void* container, void* printerRecord, std::uint16_t type,
                               std::int32_t size, const void* value) {
    std::uint16_t result = kDdmOk;
    const DdmAccess* found = Find(id, &result, nullptr);
    if (found == nullptr) return result;
    const DdmAccess& a = *found;
    auto* base = SectionBase(a.section, static_cast<std::uint8_t*>(container),
                             static_cast<std::uint8_t*>(printerRecord));
    if (base == nullptr || value == nullptr) return kDdmFailed;
    const auto* given = static_cast<const std::uint8_t*>(value);
    std::uint8_t* field = base + a.offset;

    std::uint32_t expectedWidth = a.width;
    if (type != a.type) {
        if (a.reportedType == 0 || type != a.reportedType) return kDdmWrongType;
        expectedWidth = a.reportedWidth;
    }

    switch (a.kind) {
        case DdmAccessKind::kNumber:
        case DdmAccessKind::kFlag: {
            // A flag without reported type is always given as 32 bits, whatever the size says.
            const std::int64_t expectedSize =
                (a.kind == DdmAccessKind::kFlag && a.reportedType == 0) ? 4 : size;
            if (expectedSize != expectedWidth) return kDdmWrongSize;
            if (a.special && WriteSpecial(id, a, base, given)) return kDdmOk;
            if (a.kind == DdmAccessKind::kFlag) {
                const std::uint32_t word = Load32(field);
                Store32(field, *given != 0 ? (word | a.mask) : (word & ~a.mask));
                return kDdmOk;
            }
            // A value given in a narrower reported type is zero-extended, a wider one cut.
            StoreWidth(field, a.width,
                       LoadWidth(given, std::min(expectedWidth, std::uint32_t{a.width})));
            break;
        }
        case DdmAccessKind::kText:
        case DdmAccessKind::kByteText: {
            const std::uint8_t* text = nullptr;
            std::memcpy(&text, given, sizeof text);
            if (text == nullptr) return kDdmFailed;
            // Counting stops at the smaller of field and caller size, so a text without
            // terminator is never read past what the caller handed over.
            const std::int64_t limitBytes = std::min<std::int64_t>(size, a.size);
            const bool bytes = a.kind == DdmAccessKind::kByteText;
            const std::uint32_t limit =
                limitBytes <= 0 ? 0
                                : static_cast<std::uint32_t>(bytes ? limitBytes : limitBytes / 2);
            if (id == kDdmidModelName) {
                // The model name keeps at most 31 characters and is always terminated in its
                // field; a longer text is cut.
                const std::uint32_t kept =
                    std::min<std::uint32_t>(CountUnits(text, limit), a.size / 2u - 1);
                std::memcpy(field, text, 2 * kept);
                Store16(field + 2 * kept, 0);
                return kDdmOk;
            }
            const std::uint32_t copyLength =
                bytes ? CountBytes(text, limit) + 1 : 2 * CountUnits(text, limit) + 2;
            if (size > static_cast<std::int64_t>(a.size) || copyLength > a.size ||
                copyLength > static_cast<std::int64_t>(size)) {
                return kDdmTooLong;
            }
            std::memcpy(field, text, copyLength);
            break;
        }
        case DdmAccessKind::kFont: {
            const std::uint8_t* font = nullptr;
            std::memcpy(&font, given, sizeof font);
            if (font == nullptr) return kDdmFailed;
            if (size > static_cast<std::int64_t>(a.size)) return kDdmTooLong;
            // Only the caller's bytes are read; a shorter font leaves the rest of the field zero.
            const std::uint32_t copyLength = size <= 0 ? 0 : static_cast<std::uint32_t>(size);
            std::memset(field, 0, a.size);
            std::memcpy(field, font, copyLength);
            break;
        }
    }

    if (a.special) {
        if (const DdmPairedField* paired = FindPairedField(id)) {
            std::memcpy(base + paired->secondOffset, field, 4);
        }
        if (const DdmDependentWrite* dep = FindDependentWrite(id)) {
            return WriteDependent(*dep, field, container, printerRecord);
        }
    }
    return kDdmOk;
}
