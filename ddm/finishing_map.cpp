// Finishing-position maps: a staple or punch position picked on the page becomes the position
// on the sheet as the device sees it. Which corner a user position lands on depends on whether
// the page's orientation and the binding class of setting 295 agree (straight) or not (crossed).
#include "finishing_map.h"

namespace {

struct RowMap {
    std::uint8_t straight;
    std::uint8_t crossed;
};
constexpr RowMap kForward[] = {{0, 0}, {1, 3}, {4, 1}, {2, 4}, {3, 2},
                               {6, 5}, {5, 8}, {7, 6}, {8, 7}};
static_assert(sizeof(kForward) / sizeof(kForward[0]) == kFirstFixedFinishingRow);

constexpr std::uint16_t kStapleGroups[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};

enum class Fit { kStraight, kCrossed, kNone };

Fit FitOf(const FinishingRecord& record) {
    const std::uint16_t edgeClass = FinishingEdgeClass(record.edgeSetting);
    if (edgeClass == 0) return Fit::kNone;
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
    const bool staple = setting == Ddmid{setting::kStaple};
    if ((!staple && setting != Ddmid{setting::kPunch}) || record == nullptr ||
        deviceValue == nullptr) {
        return 1;
    }
    std::size_t row = 0;
    const std::size_t rows = sizeof(kFinishingPositions) / sizeof(kFinishingPositions[0]);
    while (row < rows && (staple ? kFinishingPositions[row].staple
                                 : kFinishingPositions[row].punch) != record->userPosition) {
        ++row;
    }
    if (row == rows || record->userPosition == kNoFinishingPosition) return 1;
    if (row != 0 && row < kFirstFixedFinishingRow) {
        const Fit fit = FitOf(*record);
        if (fit == Fit::kNone) return 1;
        row = fit == Fit::kStraight ? kForward[row].straight : kForward[row].crossed;
    }
    *deviceValue =
        staple ? kFinishingPositions[row].stapleDevice : kFinishingPositions[row].punchDevice;
    return 0;
}
