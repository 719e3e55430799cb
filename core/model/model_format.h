// Layout of the printer model's data file ("DDD"): header offsets, the shapes of the header
// attributes, the order of the record directory and the limits a reader holds files to.
// Shared by the reader in the driver core and by the model writer of the tools, so that both
// agree on every offset; the numbers themselves are named in ddm/shared/model_vocabulary.h.
#pragma once

#include <cstdint>

#include "ddm/shared/model_vocabulary.h"

namespace ddd {

// Header offsets; the attribute area follows the base file name.
constexpr std::uint32_t kFirstNameOffset = 0;
constexpr std::uint32_t kFirstNameSize = 64;
constexpr std::uint32_t kVersionTextOffset = 64;
constexpr std::uint32_t kVersionTextSize = 24;
constexpr std::uint32_t kFormatVersionOffset = 92;
constexpr std::uint32_t kModelNameOffset = 96;
constexpr std::uint32_t kModelNameSize = 64;
constexpr std::uint32_t kBaseNameOffset = 160;
constexpr std::uint32_t kBaseNameSize = 64;
constexpr std::uint32_t kAttributeOffset = 224;
// The directory starts after attribute 0 (a u32) plus the length that attribute 0 holds.
constexpr std::uint32_t kDirectoryBase = kAttributeOffset + 4;
static_assert(kVersionTextOffset == kFirstNameOffset + kFirstNameSize);
static_assert(kFormatVersionOffset == kVersionTextOffset + kVersionTextSize + 4);
static_assert(kModelNameOffset == kFormatVersionOffset + 4);
static_assert(kBaseNameOffset == kModelNameOffset + kModelNameSize);
static_assert(kAttributeOffset == kBaseNameOffset + kBaseNameSize);

// Directory: u32, u16, then one 7-byte slot per kind (3 bytes, u32 table offset); a kind
// table: u32, u16 count, then 7-byte entries (byte location, u16 key, u32 record offset).
constexpr std::uint32_t kDirectoryHeadSize = 6;
constexpr std::uint32_t kSlotSize = 7;
constexpr std::uint32_t kSlotOffsetField = 3;
constexpr std::uint32_t kTableHeadSize = 6;
constexpr std::uint32_t kTableCountField = 4;
constexpr std::uint32_t kEntrySize = 7;
constexpr std::uint32_t kEntryKeyField = 1;
constexpr std::uint32_t kEntryOffsetField = 3;
constexpr std::uint32_t kSlotCount = 21;
constexpr std::uint8_t kLocationModel = 2;  // any other location byte names the base file
constexpr std::uint8_t kLocationBase = 1;
static_assert(kSlotOffsetField + 4 == kSlotSize && kEntryOffsetField + 4 == kEntrySize);

// Every record starts with a u32 (not read) and its u16 key.
constexpr std::uint32_t kRecordHeadSize = 6;

// Slot order of the directory: kind 17 stands between 6 and 7.
constexpr std::uint16_t kSlotKinds[kSlotCount] = {
    kKindDeviceFeature, kKindFeature,    kKindTrayA,      kKindTrayB,      kKindSizePair,
    kKindRuleA,         kKindRuleB,      kKindPicture,    kKindPaper,      kKindDeviceFont,
    kKindBitmap,        kKindDeviceItem, kKindItem,       kKindPjlCommand, kKindDataBlock,
    kKindItemPicture,   kKindMedia,      kKindValueArray, kKindPreset,     kKindDeviceQuery,
    kKindTrayMap,
};

constexpr int SlotOfKind(std::uint16_t kind) {
    for (std::uint32_t i = 0; i < kSlotCount; ++i) {
        if (kSlotKinds[i] == kind) return static_cast<int>(i);
    }
    return -1;
}
static_assert(SlotOfKind(kKindSizePair) == 4 && SlotOfKind(kKindTrayMap) == 20);
static_assert(SlotOfKind(kKindHeader) < 0 && SlotOfKind(2) < 0);

// The 42 header attributes in file order; 0 in a column means "stored in the file" (a u16
// count at the attribute's start, a u16 size in front of each element).
struct AttributeShape {
    std::uint16_t count;
    std::uint16_t size;
};
constexpr AttributeShape kAttributeShapes[kAttributeCount] = {
    {1, 4}, {1, 2}, {1, 4}, {0, 2}, {1, 2}, {1, 1}, {1, 4}, {1, 1}, {1, 4}, {1, 4}, {1, 2},
    {1, 4}, {1, 4}, {1, 0}, {0, 1}, {1, 4}, {1, 2}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0},
    {1, 0}, {1, 1}, {1, 2}, {1, 2}, {1, 4}, {0, 2}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0},
    {1, 0}, {0, 2}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 4}, {1, 2}, {1, 2},
};
static_assert(kAttributeShapes[kAttrLength].size == 4 && kAttributeShapes[kAttrPaperListMax].count);

// Format versions from which fields or kinds exist.
constexpr std::int32_t kFormat256 = 256;
constexpr std::int32_t kFormat512 = 512;
constexpr std::int32_t kFormat768 = 768;
constexpr std::int32_t kFormat1024 = 1024;
constexpr std::int32_t kFormat1280 = 1280;
constexpr std::int32_t kFormat4096 = 4096;
constexpr std::int32_t kFormatCapabilityWord1 = 0x1600;

// Resource form of a string field: last byte 0, more than 5 bytes, then library and id.
constexpr std::uint16_t kResourceFormMin = 6;
constexpr std::uint32_t kResourceTextMax = 511;

// Lists are sized in 16 bits in memory: count times element size must stay below this.
constexpr std::uint32_t kListBytesLimit = 65536;

// Real models are tens of kilobytes; a larger file is refused before it is read, so that a
// damaged or hostile file cannot make every open read and hold gigabytes.
constexpr std::uint32_t kMaxFileBytes = 16u << 20;

}  // namespace ddd
