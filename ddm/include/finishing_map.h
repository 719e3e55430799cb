// Finishing-position maps shared by the setting setter of every library: the staple group of
// a staple position code, and the forward map from the staple or punch position the user picks
// to the position the device works with, which depends on page orientation and setting 295.
#pragma once

#include <cstddef>
#include <cstdint>

#include "setting_table.h"

struct FinishingRecord {
    std::uint16_t orientation;     // dmOrientation: 1 portrait, 2 landscape
    std::uint16_t edgeSetting;     // value of setting 295 (0x0127)
    std::uint16_t userPosition;    // setting 320 (0x0140) or 341 (0x0155)
    std::uint16_t devicePosition;  // setting 326 (0x0146) or 344 (0x0158)
};
static_assert(sizeof(FinishingRecord) == 8);
static_assert(offsetof(FinishingRecord, userPosition) == 4);

inline constexpr Ddmid kDdmidStaplePosition{0x0140};  // setting 320
inline constexpr Ddmid kDdmidPunchPosition{0x0155};   // setting 341

// Staple group of a staple position code (setting 267 into 325): 0, or 1 for a value outside
// 0-8 or a missing out argument.
int Lay_StaplePositionGroup(std::uint16_t value, std::uint16_t* group);

// Device-side position for the record's user-side position: 0, or 1 for another setting, a
// missing argument, a user value not in the table or a record that matches no rule.
int Lay_MapFinishingForward(Ddmid setting, const FinishingRecord* record,
                            std::uint16_t* deviceValue);
