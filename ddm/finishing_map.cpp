// Finishing-position maps: a staple or punch position picked on the page becomes the position
// on the sheet as the device sees it. Which corner a user position lands on depends on whether
// the page's orientation and the binding class of setting 295 agree (straight) or not (crossed).
#include "finishing_map.h"

namespace {

constexpr std::uint16_t kNoEntry = 0xFFFF;

struct PositionRow {
    std::uint16_t staple;        // user side, setting 320
    std::uint16_t punch;         // user side, setting 341
    std::uint16_t stapleDevice;  // device side, setting 326
    std::uint16_t punchDevice;   // device side, setting 344
};
constexpr PositionRow kPositions[] = {
    {0, 0, 0, 0},
    {3, 2, 0x0101, 0x0101},
    {5, 3, 0x0202, 0x0202},
    {7, 4, 0x0303, 0x0303},
    {1, 1, 0x0404, 0x0404},
    {4, kNoEntry, 0x0103, kNoEntry},
    {2, kNoEntry, 0x0104, kNoEntry},
    {6, kNoEntry, 0x0204, kNoEntry},
    {8, kNoEntry, 0x0203, kNoEntry},
    {9, 5, 0x0606, 0x0606},
    {10, kNoEntry, 0x0707, kNoEntry},
    {11, kNoEntry, 0x0808, kNoEntry},
};

// Rows 1-8 turn with the page; rows 0 and 9-11 are the same whatever the orientation.
struct RowMap {
    std::uint8_t straight;
    std::uint8_t crossed;
};
constexpr RowMap kForward[] = {{0, 0}, {1, 3}, {4, 1}, {2, 4}, {3, 2},
                               {6, 5}, {5, 8}, {7, 6}, {8, 7}};
constexpr std::size_t kTurningRows = sizeof(kForward) / sizeof(kForward[0]);

constexpr std::uint16_t kStapleGroups[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};

enum class Fit { kStraight, kCrossed, kNone };

Fit FitOf(const FinishingRecord& record) {
    int edgeClass = 0;
    switch (record.edgeSetting) {
        case 1:
        case 4:
        case 16:
            edgeClass = 1;
            break;
        case 2:
        case 8:
        case 32:
            edgeClass = 2;
            break;
        default:
            return Fit::kNone;
    }
    if (record.orientation == 1) return edgeClass == 1 ? Fit::kStraight : Fit::kCrossed;
    if (record.orientation == 2) return edgeClass == 2 ? Fit::kStraight : Fit::kCrossed;
    return Fit::kNone;
}

}  // namespace

int Lay_StaplePositionGroup(std::uint16_t value, std::uint16_t* group) {
    if (group == nullptr || value >= sizeof(kStapleGroups) / sizeof(kStapleGroups[0])) return 1;
    *group = kStapleGroups[value];
    return 0;
}

int Lay_MapFinishingForward(Ddmid setting, const FinishingRecord* record,
                            std::uint16_t* deviceValue) {
    const bool staple = setting == kDdmidStaplePosition;
    if ((!staple && setting != kDdmidPunchPosition) || record == nullptr ||
        deviceValue == nullptr) {
        return 1;
    }
    std::size_t row = 0;
    const std::size_t rows = sizeof(kPositions) / sizeof(kPositions[0]);
    while (row < rows &&
           (staple ? kPositions[row].staple : kPositions[row].punch) != record->userPosition) {
        ++row;
    }
    if (row == rows || record->userPosition == kNoEntry) return 1;
    if (row != 0 && row < kTurningRows) {
        const Fit fit = FitOf(*record);
        if (fit == Fit::kNone) return 1;
        row = fit == Fit::kStraight ? kForward[row].straight : kForward[row].crossed;
    }
    *deviceValue = staple ? kPositions[row].stapleDevice : kPositions[row].punchDevice;
    return 0;
}
