// Finishing-position maps shared by the setting setter of every library: the staple group of
// a staple position code, and the forward map from the staple or punch position the user picks
// to the position the device works with, which depends on page orientation and setting 295.
// The position table and the binding classes are here for the maps of the other direction.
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

// The positions by row: as the user picks them and as the device works with them. Punching
// knows fewer positions than stapling; its columns hold kNoFinishingPosition there. The maps
// in both directions read this one table.
inline constexpr std::uint16_t kNoFinishingPosition = 0xFFFF;
struct FinishingPosition {
    std::uint16_t staple;        // user side, setting 320
    std::uint16_t punch;         // user side, setting 341
    std::uint16_t stapleDevice;  // device side, setting 326
    std::uint16_t punchDevice;   // device side, setting 344
};
inline constexpr FinishingPosition kFinishingPositions[] = {
    {0, 0, 0, 0},
    {3, 2, 0x0101, 0x0101},
    {5, 3, 0x0202, 0x0202},
    {7, 4, 0x0303, 0x0303},
    {1, 1, 0x0404, 0x0404},
    {4, kNoFinishingPosition, 0x0103, kNoFinishingPosition},
    {2, kNoFinishingPosition, 0x0104, kNoFinishingPosition},
    {6, kNoFinishingPosition, 0x0204, kNoFinishingPosition},
    {8, kNoFinishingPosition, 0x0203, kNoFinishingPosition},
    {9, 5, 0x0606, 0x0606},
    {10, kNoFinishingPosition, 0x0707, kNoFinishingPosition},
    {11, kNoFinishingPosition, 0x0808, kNoFinishingPosition},
};
// Rows 1-8 turn with the page; rows 0 and 9-11 are the same whatever the orientation.
inline constexpr std::size_t kFirstFixedFinishingRow = 9;

// The binding class of a value of setting 295: 1 for 1, 4 and 16; 2 for 2, 8 and 32; 0 (no
// class) for any other value.
inline constexpr std::uint16_t FinishingEdgeClass(std::uint16_t edgeSetting) {
    switch (edgeSetting) {
        case 1:
        case 4:
        case 16:
            return 1;
        case 2:
        case 8:
        case 32:
            return 2;
        default:
            return 0;
    }
}

// Staple group of a staple position code (setting 267 into 325): 0, or 1 for a value outside
// 0-8 or a missing out argument.
int Lay_StaplePositionGroup(std::uint16_t value, std::uint16_t* group);

// Device-side position for the record's user-side position: 0, or 1 for another setting, a
// missing argument, a user value not in the table or a record that matches no rule.
int Lay_MapFinishingForward(Ddmid setting, const FinishingRecord* record,
                            std::uint16_t* deviceValue);
