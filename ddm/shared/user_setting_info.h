// The 980-byte UserSettingInfo record: the user's part of the PrinterDataRecord. Its field
// lists are shared by the dictionary library and the driver's per-user store, and so is the
// upgrade of stored records of version 1 and 2 to the current layout.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kUserSettingInfoSize = 980;
inline constexpr std::size_t kUserSettingInfoV2Size = 556;
inline constexpr std::uint16_t kUserSettingInfoVersion = 3;
inline constexpr std::size_t kUsiAccountModeField = 640;  // setting 0x143a
inline constexpr std::size_t kUsiNameOffset = 8;
inline constexpr std::size_t kUsiNameBytes = 64;
// The two blocks of listed settings, each after its u16 length.
inline constexpr std::size_t kUsiBlock1LengthOffset = 72;
inline constexpr std::size_t kUsiBlock1Offset = 74;
inline constexpr std::size_t kUsiBlock1Size = 354;
inline constexpr std::size_t kUsiBlock2LengthOffset = 428;
inline constexpr std::size_t kUsiBlock2Offset = 432;
inline constexpr std::size_t kUsiBlock2Size = 548;
static_assert(kUsiBlock1Offset + kUsiBlock1Size <= kUsiBlock2LengthOffset &&
              kUsiBlock2Offset + kUsiBlock2Size == kUserSettingInfoSize);

// {DDMID, value type (setting table codes), offset in the record, size}.
struct UsiField {
    std::uint16_t ddmid;
    std::uint16_t type;
    std::uint16_t offset;
    std::uint16_t size;
};
struct UsiFieldList {
    const UsiField* fields;
    std::size_t count;
};
// Walked in this order: header (never applied), block 1, block 2.
extern const UsiFieldList kUsiHeaderFields;
extern const UsiFieldList kUsiBlock1Fields;
extern const UsiFieldList kUsiBlock2Fields;

// Fills `out` (980 bytes, left as it is beyond what the stored version carries) from `stored`,
// which must hold the whole record of its version. With `flag` set, versions 1 and 2 get 7 in
// the u16 at 640. 1 for versions 1 to 3, 0 otherwise (nothing written).
int Usr_UpgradeUserSettingInfo(const std::uint8_t* stored, std::uint8_t* out, int flag);
