// The backward and binding-edge maps as rule lists. A straight record (portrait with binding
// class 1, landscape with class 2) and a crossed one (the other two pairings) see a corner of
// the sheet from different sides, which is why each row needs both answers.
#include "core/layout/finishing_rules.h"

#include <array>

namespace {

using RuleList = std::array<FinishingRule, 5>;

// These maps read the same result whichever code asks.
constexpr RuleList Rules(std::uint16_t straight, std::uint16_t crossed) {
    return {{{1, 1, straight, straight},
             {2, 2, straight, straight},
             {1, 2, crossed, crossed},
             {2, 1, crossed, crossed},
             {0, kFinishingRuleEnd, 0, 0}}};
}

// Device row to user row, for the rows that turn with the page (row 0 is not looked up).
constexpr RuleList kBackRows[kFirstFixedFinishingRow] = {
    Rules(0, 0), Rules(1, 2), Rules(3, 4), Rules(4, 1), Rules(2, 3),
    Rules(6, 5), Rules(5, 7), Rules(7, 8), Rules(8, 6),
};

// Binding-edge codes 1-4 to staple positions.
constexpr RuleList kBindingEdges[] = {
    Rules(6, 5),
    Rules(8, 4),
    Rules(1, 3),
    Rules(2, 7),
};

constexpr std::size_t kRows = sizeof(kFinishingPositions) / sizeof(kFinishingPositions[0]);

}  // namespace

int Lay_FindFinishingRule(int code, const FinishingRule* rules, const FinishingRecord* record,
                          std::uint16_t* out) {
    if ((code != kFinishingResultA && code != kFinishingResultB) || !rules || !record || !out)
        return 1;
    const std::uint16_t edgeClass = FinishingEdgeClass(record->edgeSetting);
    if (edgeClass == 0) return 1;
    for (const FinishingRule* rule = rules; rule->edgeClass != kFinishingRuleEnd; ++rule) {
        if (rule->orientation == record->orientation && rule->edgeClass == edgeClass) {
            *out = code == kFinishingResultB ? rule->resultB : rule->resultA;
            return 0;
        }
    }
    return 1;
}

int Lay_MapFinishingBack(Ddmid setting, const FinishingRecord* record, std::uint16_t* userValue) {
    const bool staple = setting == Ddmid{setting::kStaple};
    if ((!staple && setting != Ddmid{setting::kPunch}) || !record || !userValue) return 1;
    if (record->devicePosition == kNoFinishingPosition) return 1;
    std::size_t row = 0;
    while (row < kRows && (staple ? kFinishingPositions[row].stapleDevice
                                  : kFinishingPositions[row].punchDevice) != record->devicePosition)
        ++row;
    if (row == kRows) return 1;
    if (row != 0 && row < kFirstFixedFinishingRow) {
        std::uint16_t userRow = 0;
        if (Lay_FindFinishingRule(kFinishingResultB, kBackRows[row].data(), record, &userRow) != 0)
            return 1;
        row = userRow;
    }
    *userValue = staple ? kFinishingPositions[row].staple : kFinishingPositions[row].punch;
    return 0;
}

int Lay_MapBindingEdge(const FinishingRecord* record, std::uint16_t* out) {
    if (!record || !out) return 1;
    const std::uint16_t code = record->devicePosition;
    if (code == 0) {
        *out = 0;
        return 0;
    }
    if (code > sizeof(kBindingEdges) / sizeof(kBindingEdges[0])) return 1;
    return Lay_FindFinishingRule(kFinishingResultB, kBindingEdges[code - 1].data(), record, out);
}
