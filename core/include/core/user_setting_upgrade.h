// Bringing a stored UserSettingInfo record of version 1, 2 or 3 to the current 980-byte layout.
// Version 2 records are the first 556 bytes of the current layout; version 1 records hold
// block 2's first 92 bytes at 72 and block 1's 320 bytes at 164.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kUserSettingInfoSize = 980;
inline constexpr std::size_t kUserSettingInfoV2Size = 556;
inline constexpr std::uint16_t kUserSettingInfoVersion = 3;
inline constexpr std::size_t kUsiAccountModeField = 640;  // setting 0x143a

// Fills `out` (980 bytes, left as it is beyond what the stored version carries) from `stored`,
// which must hold the whole record of its version. With `flag` set, versions 1 and 2 get 7 in
// the u16 at 640. 1 for versions 1 to 3, 0 otherwise (nothing written).
int Usr_UpgradeUserSettingInfo(const std::uint8_t* stored, std::uint8_t* out, int flag);
