// Finishing-position maps that the property sheets use: from the position the device works
// with back to the one the user picks, and from the binding-edge code to a staple position.
// Both are rule lists keyed by page orientation and the binding class of setting 295; the
// forward map and the position table they share are the settings dictionary's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "finishing_map.h"

// One rule: the orientation (dmOrientation) and binding class it applies to, and its two
// results. A list ends with a rule whose class is kFinishingRuleEnd.
struct FinishingRule {
    std::uint16_t orientation;
    std::uint16_t edgeClass;
    std::uint16_t resultA;
    std::uint16_t resultB;
};
static_assert(sizeof(FinishingRule) == 8);
static_assert(offsetof(FinishingRule, edgeClass) == 2 && offsetof(FinishingRule, resultA) == 4);
static_assert(offsetof(FinishingRule, resultB) == 6);

inline constexpr std::uint16_t kFinishingRuleEnd = 99;
// Lookup codes: which result a matching rule gives.
inline constexpr int kFinishingResultB = 1;
inline constexpr int kFinishingResultA = 2;

// The result of the first rule for the record's orientation and binding class: 0 found, 1 none
// (also for another code, a missing argument or a value of setting 295 without a class).
int Lay_FindFinishingRule(int code, const FinishingRule* rules, const FinishingRecord* record,
                          std::uint16_t* out);
// The user-side position (setting 320 or 341) for the record's device-side position: 0, or 1
// for another setting, a missing argument, a device value not in the table or no rule.
int Lay_MapFinishingBack(Ddmid setting, const FinishingRecord* record, std::uint16_t* userValue);
// The staple position for the binding-edge code in the record's fourth field: 0 (code 0 gives
// 0), or 1 for a code above 4, a missing argument or no rule.
int Lay_MapBindingEdge(const FinishingRecord* record, std::uint16_t* out);
