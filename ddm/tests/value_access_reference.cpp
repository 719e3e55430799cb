// The value access engine as it was before its lookups became table reads, kept verbatim
// but for the lookups (plain walks over the rows and descriptors) as the reference that the
// differential test holds the library's engine to: speed work must not change an answer.
#include "value_access_reference.h"

#include <algorithm>
#include <cstring>

#include "finishing_map.h"
#include "plat/le_bytes.h"

using le::Load16;
using le::Load32;
using le::Store16;
using le::Store32;

namespace reference {

namespace {

int FindRangeIndex(Ddmid id) {
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        if (Raw(id) >= Raw(kDdmidRanges[r].first) && Raw(id) <= Raw(kDdmidRanges[r].last)) {
            return static_cast<int>(r);
        }
    }
    return -1;
}
const DdmidDescriptor* FindDescriptor(int row, Ddmid id) {
    for (const DdmidDescriptor* d = kDdmidRanges[row].descriptors; Raw(d->ddmid) != 0; ++d) {
        if (d->ddmid == id) return d;
    }
    return nullptr;
}
const DdmBitGroup* FindBitGroup(Ddmid id) {
    for (const DdmBitGroup& group : kDdmBitGroups) {
        if (Raw(id) >= Raw(group.first) && Raw(id) <= Raw(group.last)) return &group;
    }
    return nullptr;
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

// 0x0149 is the one text field of 8-bit characters; all others are UTF-16.
bool IsByteText(Ddmid id) {
    return id == Ddmid{0x0149};
}

// Characters before the first terminator, looking at no more than `limit` characters;
// `limit` when none of them is a terminator.
std::uint32_t CountChars(const std::uint8_t* text, std::uint32_t limit, bool byteText) {
    std::uint32_t n = 0;
    if (byteText) {
        while (n < limit && text[n] != 0)
            ++n;
    } else {
        while (n < limit && Load16(text + 2 * n) != 0)
            ++n;
    }
    return n;
}
std::uint32_t TextBytes(std::uint32_t chars, bool byteText) {
    return byteText ? chars + 1 : 2 * chars + 2;
}

template <typename Byte>
struct Field {
    const DdmidDescriptor* desc = nullptr;
    Byte* base = nullptr;  // start of the section
    std::uint32_t width = 0;
};

// Lookup steps shared by read and write: row, descriptor, section base, type width.
template <typename Byte, typename Record>
std::uint16_t Lookup(Ddmid id, Record* container, Record* printerRecord, Field<Byte>* field,
                     std::uint16_t* section) {
    const int row = FindRangeIndex(id);
    if (row < 0) return kDdmOutsideTable;
    const DdmidRange& range = kDdmidRanges[row];
    if (section != nullptr) *section = range.section;
    field->desc = FindDescriptor(row, id);
    if (field->desc == nullptr) return kDdmFailed;
    switch (range.section) {
        case kSectionDriverDevmode:
            field->base = static_cast<Byte*>(container);
            break;
        case kSectionDeviceRecord:
            field->base =
                container == nullptr ? nullptr : static_cast<Byte*>(container) + kDriverDevmodeSize;
            break;
        default:
            field->base = static_cast<Byte*>(printerRecord);
            break;
    }
    if (field->base == nullptr) return kDdmFailed;
    field->width = Ddm_TypeWidth(field->desc->type);
    if (field->width == 0) return kDdmFailed;
    return kDdmOk;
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
        if (ReadSetting(Ddmid{setting::kNupCount}, container, printerRecord, &type, &length, value,
                        nullptr) != kDdmOk) {
            return kDdmFailed;
        }
        FinishingRecord record{};
        record.edgeSetting = Load16(value);
        const std::uint16_t result = ReadSetting(Ddmid{setting::kOrientation}, container,
                                                 printerRecord, &type, &length, value, nullptr);
        if (result != kDdmOk) return result;
        record.orientation = Load16(value);
        record.userPosition = written;
        if (Lay_MapFinishingForward(dep.source, &record, &derived) != 0) return kDdmFailed;
    }
    return WriteSetting(dep.target, container, printerRecord, kDdmUint16, 2, &derived);
}

}  // namespace

std::uint16_t ReadSetting(Ddmid id, const void* container, const void* printerRecord,
                          std::uint16_t* type, std::int32_t* length, void* value,
                          std::uint16_t* section) {
    if (section != nullptr) *section = kDdmNoSection;
    Field<const std::uint8_t> f;
    const std::uint16_t found = Lookup(id, container, printerRecord, &f, section);
    if (found != kDdmOk) return found;
    if (type == nullptr || length == nullptr || value == nullptr) return kDdmFailed;
    const DdmidDescriptor& d = *f.desc;
    const std::uint8_t* field = f.base + d.offset;

    // The stamp font's escapement and orientation read together only while they still agree.
    if (const DdmPairedField* paired = FindPairedField(id);
        paired != nullptr && paired->readNeedsEqual) {
        if (Load32(field) != Load32(f.base + paired->secondOffset)) return kDdmFailed;
    }

    std::uint8_t chosen[8] = {};
    std::uint32_t chosenWidth = f.width;
    const DdmBitGroup* bits = d.type == kDdmFlag32 ? FindBitGroup(id) : nullptr;
    if (id == Ddmid{setting::kResolution}) {
        // Sign-extended halves: a negative dmYResolution borrows from dmPrintQuality.
        const std::int32_t quality =
            static_cast<std::int16_t>(Load16(f.base + kPrintQualityOffset));
        const std::int32_t yres = static_cast<std::int16_t>(Load16(f.base + kYResolutionOffset));
        Store32(chosen,
                (static_cast<std::uint32_t>(quality) << 16) + static_cast<std::uint32_t>(yres));
        chosenWidth = 4;
    } else if (const DdmByteInWord* b = FindByteInWord(id)) {
        Store32(chosen, Load32(field) & (0xffu << (8 * b->byte)));
        chosenWidth = 4;
    } else if (bits != nullptr) {
        const std::uint32_t mask = bits->masks[Raw(id) - Raw(bits->first)].mask;
        const bool set = (Load32(field) & mask) != 0;
        Store32(chosen, (id == Ddmid{setting::kInvertedFlag} ? !set : set) ? 1u : 0u);
        chosenWidth = 4;
    } else if (d.type == kDdmText || d.type == kDdmFont) {
        std::memcpy(chosen, &d.offset, 8);
        chosenWidth = 8;
    } else {
        std::memcpy(chosen, field, f.width);
    }

    const std::uint32_t reportedWidth =
        d.reportedType != 0 ? Ddm_TypeWidth(d.reportedType) : f.width;
    std::memset(value, 0, reportedWidth);
    std::memcpy(value, chosen, std::min(chosenWidth, reportedWidth));

    if (d.type == kDdmText) {
        // A field without terminator reports the field size, never more, so that a caller
        // copying `length` bytes stays inside the field.
        const bool byteText = IsByteText(id);
        const std::uint32_t capacity = byteText ? d.size - 1 : d.size / 2 - 1;
        *length =
            static_cast<std::int32_t>(TextBytes(CountChars(field, capacity, byteText), byteText));
    } else if (d.type == kDdmFont) {
        *length = static_cast<std::int32_t>(kLogFontSize);
    } else {
        *length = static_cast<std::int32_t>(reportedWidth);
    }
    *type = d.reportedType != 0 ? d.reportedType : d.type;
    return kDdmOk;
}

std::uint16_t WriteSetting(Ddmid id, void* container, void* printerRecord, std::uint16_t type,
                           std::int32_t size, const void* value) {
    Field<std::uint8_t> f;
    const std::uint16_t found = Lookup(id, container, printerRecord, &f, nullptr);
    if (found != kDdmOk) return found;
    if (value == nullptr) return kDdmFailed;
    const DdmidDescriptor& d = *f.desc;
    std::uint8_t* field = f.base + d.offset;
    const DdmBitGroup* bits = d.type == kDdmFlag32 ? FindBitGroup(id) : nullptr;
    const bool modelName = id == Ddmid{setting::kModelName};

    // A flag without reported type is always given as 32 bits, whatever size the caller says.
    std::int64_t expectedSize = (bits != nullptr && d.reportedType == 0) ? 4 : size;
    std::uint32_t expectedWidth = f.width;
    if (type != d.type) {
        if (d.reportedType == 0 || type != d.reportedType) return kDdmWrongType;
        expectedWidth = Ddm_TypeWidth(d.reportedType);
    }

    const std::uint8_t* data = nullptr;  // text or font bytes
    std::uint32_t copyLength = f.width;
    if (type == kDdmText || type == kDdmFont) {
        std::memcpy(&data, value, sizeof data);
        if (data == nullptr) return kDdmFailed;
    }
    if (modelName) {
        // The model name keeps at most 31 characters and is always terminated in its field; a
        // longer text is cut, and nothing past the caller's size is read.
        const std::int64_t limitBytes = std::min<std::int64_t>(size, d.size);
        const std::uint32_t limit =
            limitBytes <= 0 ? 0 : static_cast<std::uint32_t>(limitBytes / 2);
        copyLength = 2 * std::min<std::uint32_t>(CountChars(data, limit, false), d.size / 2 - 1);
    } else if (type == kDdmText) {
        // Counting stops at the smaller of field and caller size, so a text without terminator
        // is never read past what the caller handed over.
        const bool byteText = IsByteText(id);
        const std::int64_t limitBytes = std::min<std::int64_t>(size, d.size);
        const std::uint32_t limit =
            limitBytes <= 0 ? 0
                            : static_cast<std::uint32_t>(byteText ? limitBytes : limitBytes / 2);
        copyLength = TextBytes(CountChars(data, limit, byteText), byteText);
        if (d.reportedType == 0 &&
            (size > static_cast<std::int64_t>(d.size) || copyLength > d.size ||
             copyLength > static_cast<std::int64_t>(size))) {
            return kDdmTooLong;
        }
    } else if (type == kDdmFont) {
        if (d.reportedType == 0 && size > static_cast<std::int64_t>(d.size)) return kDdmTooLong;
        // Only the caller's bytes are read; a shorter font leaves the rest of the field zero.
        copyLength =
            size <= 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(size, d.size));
    } else if (expectedSize != expectedWidth) {
        return kDdmWrongSize;
    }

    if (id == Ddmid{setting::kResolution}) {
        const std::uint32_t pair = Load32(static_cast<const std::uint8_t*>(value));
        Store16(f.base + kPrintQualityOffset, static_cast<std::uint16_t>(pair >> 16));
        Store16(f.base + kYResolutionOffset, static_cast<std::uint16_t>(pair));
        return kDdmOk;
    }
    if (const DdmByteInWord* b = FindByteInWord(id)) {
        const std::uint32_t mask = 0xffu << (8 * b->byte);
        const std::uint32_t given = Load32(static_cast<const std::uint8_t*>(value));
        Store32(field, (Load32(field) & ~mask) | (given & mask));
        return kDdmOk;
    }
    if (bits != nullptr) {
        const std::uint32_t mask = bits->masks[Raw(id) - Raw(bits->first)].mask;
        const std::uint8_t first = *static_cast<const std::uint8_t*>(value);
        const bool set = id == Ddmid{setting::kInvertedFlag} ? (first & 1) == 0 : first != 0;
        const std::uint32_t word = Load32(field);
        Store32(field, set ? (word | mask) : (word & ~mask));
        return kDdmOk;
    }
    if (type == kDdmFont) {
        std::memset(field, 0, d.size);
        std::memcpy(field, data, copyLength);
    } else if (modelName) {
        std::memcpy(field, data, copyLength);
        Store16(field + copyLength, 0);
    } else if (data != nullptr) {
        std::memcpy(field, data, copyLength);
    } else {
        // A value given in a narrower reported type is zero-extended, a wider one cut.
        std::uint8_t stored[8] = {};
        std::memcpy(stored, value, std::min(expectedWidth, copyLength));
        std::memcpy(field, stored, copyLength);
    }
    if (const DdmPairedField* paired = FindPairedField(id)) {
        std::memcpy(f.base + paired->secondOffset, field, 4);
    }
    if (const DdmDependentWrite* dep = FindDependentWrite(id)) {
        return WriteDependent(*dep, field, container, printerRecord);
    }
    return kDdmOk;
}

}  // namespace reference
