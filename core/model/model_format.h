// Layout of the printer model's data file ("DDD"): header offsets, the attribute table, the
// order of the record directory and the record kinds. Shared by the reader in the driver core
// and by the model-file writer of the tools, so that both agree on every offset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mdl {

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
constexpr std::uint32_t kEntrySize = 7;
constexpr std::uint32_t kSlotCount = 21;
constexpr std::uint8_t kLocationModel = 2;
constexpr std::uint8_t kLocationBase = 1;

enum RecordKind : std::uint16_t {
    kKindHeader = 1,
    kKindDeviceFeature = 3,
    kKindFeature = 4,
    kKindTrayA = 5,
    kKindTrayB = 6,
    kKindRuleA = 7,
    kKindRuleB = 8,
    kKindPicture = 9,
    kKindPaper = 10,
    kKindDeviceFont = 11,
    kKindBitmap = 12,
    kKindDeviceItem = 13,
    kKindItem = 14,
    kKindPjlCommand = 15,
    kKindDataBlock = 16,
    kKindSizePair = 17,
    kKindItemPicture = 18,
    kKindMedia = 19,
    kKindValueArray = 20,
    kKindPreset = 21,
    kKindDeviceQuery = 22,
    kKindTrayMap = 23,
    // In-memory kinds of the parsers.
    kKindRuleTerm = 517,
    kKindTriple = 518,
    kKindSizePairValue = 519,
    kKindPictureData = 522,
    kKindItemCopy = 523,
};

// Slot order of the directory: kind 17 stands between 6 and 7.
constexpr std::uint16_t kSlotKinds[kSlotCount] = {3,  4,  5,  6,  17, 7,  8,  9,  10, 11, 12,
                                                  13, 14, 15, 16, 18, 19, 20, 21, 22, 23};

constexpr int SlotOfKind(std::uint16_t kind) {
    for (std::uint32_t i = 0; i < kSlotCount; ++i) {
        if (kSlotKinds[i] == kind) return static_cast<int>(i);
    }
    return -1;
}

// The 42 header attributes in file order; 0 in a column means "stored in the file" (a u16
// count at the attribute's start, a u16 size in front of each element).
struct AttributeShape {
    std::uint16_t count;
    std::uint16_t size;
};
constexpr std::uint16_t kAttributeCount = 42;
constexpr std::uint16_t kAttributeEnd = 42;
constexpr AttributeShape kAttributeShapes[kAttributeCount] = {
    {1, 4}, {1, 2}, {1, 4}, {0, 2}, {1, 2}, {1, 1}, {1, 4}, {1, 1}, {1, 4}, {1, 4}, {1, 2},
    {1, 4}, {1, 4}, {1, 0}, {0, 1}, {1, 4}, {1, 2}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0},
    {1, 0}, {1, 1}, {1, 2}, {1, 2}, {1, 4}, {0, 2}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0},
    {1, 0}, {0, 2}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 4}, {1, 2}, {1, 2},
};

// Attributes the driver reads by id.
enum AttributeId : std::uint16_t {
    kAttrLength = 0,
    kAttrModelBitmap = 1,
    kAttrPjlBaseSize = 2,
    kAttrMaxCopies = 4,
    kAttrColorClass = 5,
    kAttrDevmodeSwitch = 7,
    kAttrDeviceSettingMask = 12,
    kAttrColorProfile = 13,
    kAttrPrintRate = 16,
    kAttrModelString0 = 17,
    kAttrFaxClass = 23,
    kAttrFaxFactorA = 24,
    kAttrFaxFactorB = 25,
    kAttrCapabilityWord0 = 26,
    kAttrOpenDocument = 29,
    kAttrRegistryKeyPath = 30,
    kAttrUserKeyPrefix = 33,
    kAttrResourceLibraries = 35,
    kAttrMoreStrings = 36,
    kAttrCapabilityWord1 = 39,
    kAttrSecondBitmap = 40,
    kAttrPaperListMax = 41,
};

// Format versions from which fields or kinds exist.
constexpr std::int32_t kFormat512 = 512;
constexpr std::int32_t kFormat768 = 768;
constexpr std::int32_t kFormat1024 = 1024;
constexpr std::int32_t kFormat1280 = 1280;
constexpr std::int32_t kFormat4096 = 4096;
constexpr std::int32_t kFormatCapabilityWord1 = 0x1600;

// Value type of a rule term whose value names a value-array record.
constexpr std::uint8_t kValueTypeList = 128;

// Resource form of a string field: last byte 0, more than 5 bytes, then library and id.
constexpr std::uint16_t kResourceFormMin = 6;
constexpr std::uint32_t kResourceTextMax = 511;

// Lists are sized in 16 bits in memory: count times element size must stay below this.
constexpr std::uint32_t kListBytesLimit = 65536;

}  // namespace mdl
