// The numbers of the constraint engine, named once: results, engine modes, outcome codes, the
// comparison operators and connectors of the model's rule terms, the fields of a rule's flags
// word, the fit-check groups, the conflict bits, and the settings and values the rules read
// by name.
#pragma once

#include <windows.h>

#include "setting_ids.h"

namespace rules {

// Results of the engine's operations.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;  // missing argument, unreadable setting or model record
inline constexpr int kNoMemory = 2;
inline constexpr int kNotCovered = 6;

// Results of the rule tests and comparisons.
inline constexpr int kNotFired = 0;
inline constexpr int kFired = 1;
inline constexpr int kUndecided = 2;  // not applicable here, or an error
inline constexpr int kFiredUnconditionally = 3;
inline constexpr int kHolds = 9;
inline constexpr int kDiffers = 10;
inline constexpr int kValueMissing = 6;
inline constexpr int kTypesDiffer = 7;
inline constexpr int kNotComparableType = 8;
inline constexpr int kOperatorUndefined = 11;

// Results of the commit operations.
inline constexpr int kNothingApplied = 3;
inline constexpr int kApplied = 4;

// The flags word of a rule.
inline constexpr WORD kFlagOutcomeMask = 0x00FF;
inline constexpr WORD kFlagSkipInMode2 = 0x0100;
inline constexpr WORD kFlagSkipInMode1 = 0x0200;
inline constexpr int kFlagGroupShift = 10;
inline constexpr WORD kFlagGroupMask = 0x3C00;
inline constexpr WORD kFlagResetRule = 0x4000;
// A flags word of exactly this value makes a rule's actions leave settings that an earlier rule
// of the same commit wrote.
inline constexpr WORD kFlagsKeepEarlierWrites = 3;

inline constexpr WORD GroupOf(WORD flags) {
    return static_cast<WORD>((flags & kFlagGroupMask) >> kFlagGroupShift);
}
static_assert(GroupOf(0x3C00) == 15 && GroupOf(kFlagResetRule | kFlagSkipInMode1) == 0);

// Engine modes, passed down to every rule test.
enum EngineMode : int {
    kModeAll = 0,         // property sheets, tray list, nested re-checks
    kModeVerify = 1,      // the check of defaults: the stored state is tested first
    kModeApplyItem = 2,   // one item's rules applied directly
    kModeResetValue = 3,  // a setting reset to its default: reset rules only
};

// Whether a rule's flags word lets it take part in a mode. Rules with neither conditions nor a
// fit-check group are not filtered: they fire whenever their item is chosen.
constexpr bool PassesModeFilter(int mode, WORD flags) {
    switch (mode) {
        case kModeVerify:
            return (flags & (kFlagSkipInMode1 | kFlagResetRule)) == 0;
        case kModeApplyItem:
            return (flags & (kFlagSkipInMode2 | kFlagResetRule)) == 0;
        case kModeResetValue:
            return (flags & kFlagResetRule) != 0;
        default:
            return true;
    }
}

// Forms of the evaluation of one item's rules: fired rules' actions applied at once, or fired
// rules recorded in a ChangeList.
inline constexpr int kFormApply = 0;
inline constexpr int kFormTest = 1;
// Which of a record's rule lists: the kind-7 list or the kind-8 list.
inline constexpr int kKind7List = 0;
inline constexpr int kKind8List = 1;

// Record choice of Rule_ApplyChange: the feature record itself, or the requested value's item.
inline constexpr int kRecordFeature = 1;
inline constexpr int kRecordOfValue = 0;

// Outcome codes that the code names; the ranking of all sixteen is a table in change_list.cpp.
enum Outcome : WORD {
    kOutcomeNone = 0,
    kOutcomeRefused = 1,          // the value cannot be selected
    kOutcomeAsk = 3,              // OK/Cancel box; OK accepts
    kOutcomeAccepted = 4,         // accepted
    kOutcomeBlocked = 6,          // the value cannot be selected; the strongest code
    kOutcomeWarnRefused = 7,      // warning box, then refused
    kOutcomeAskStrong = 8,        // OK/Cancel box, ranked above every warning
    kOutcomeAcceptedListed = 9,   // accepted; the fired rules' changes are listed afterwards
    kOutcomeLayoutOverlap = 13,   // the pages of a layout do not fit the sheet
    kOutcomeLayoutOversize = 14,  // the sheet would hold far more than the layout's pages
    kOutcomeEnforced = 15,        // the per-model configuration enforces the setting
};

// Comparison operators of a rule term. 7, 8 and 10-12 compare as equal and then ask whether
// the paper fits a tray; 9 asks whether the paper lies outside a size range.
enum Operator : BYTE {
    kOpAlwaysEqual = 0,
    kOpEqual = 1,
    kOpNotEqual = 2,
    kOpGreater = 3,
    kOpGreaterOrEqual = 4,
    kOpLess = 5,
    kOpLessOrEqual = 6,
    kOpTrayFit = 7,        // source tray, paper upright
    kOpSecondTrayFit = 8,  // second source tray, paper upright
    kOpSizeRange = 9,
    kOpTrayFitUpright = 10,
    kOpTrayFitTurned = 11,  // source tray, paper turned by 90 degrees
    kOpTrayFitEither = 12,
};

// Connector of a rule condition to the next one.
enum Connector : BYTE {
    kConnectAnd = 1,
    kConnectOr = 2,
    kConnectEndGroup = 3,
    kConnectEndGroupToo = 4,  // ends a group as 3 does
};

// Fit-check groups: which paper is tested against which tray or bin after a rule fired.
enum FitGroup : WORD {
    kGroupNone = 0,
    kGroupSourceTray = 1,
    kGroupSecondTray = 2,
    kGroupOutputBin = 3,
    kGroupCustomSizeLimits = 4,
    kGroupCoverTray = 5,   // paper 410 against input tray 4
    kGroupInsertTray = 6,  // paper 411 against input tray 264
    kGroupInsertBin = 7,   // paper 411 against the output bin
    kGroupCoverBin = 8,    // paper 410 against the output bin
    kGroupBannerTray = 9,  // the paper against the banner page's tray, when banners are on
};

// Conflict bits: which settings of the paper context took part in a failed fit check.
inline constexpr WORD kConflictPaperSize = 0x0001;  // the paper came from setting 8
inline constexpr WORD kConflictPaper = 0x0002;
inline constexpr WORD kConflictDefaultSource = 0x0004;  // the tray came from setting 13
inline constexpr WORD kConflictSourceTray = 0x0008;
inline constexpr WORD kConflictSecondTray = 0x0010;
inline constexpr WORD kConflictOutputBin = 0x0020;
inline constexpr WORD kConflictCoverPaper = 0x0040;
inline constexpr WORD kConflictInsertPaper = 0x0080;
inline constexpr WORD kConflictTrayChoice1 = 0x0100;  // settings 407-409 name the group's tray
inline constexpr WORD kConflictTrayChoice2 = 0x0200;
inline constexpr WORD kConflictTrayChoice3 = 0x0400;
inline constexpr WORD kConflictBannerTray = 0x0800;

// The settings the rules read or write by name are in setting_ids.h.

// Identifiers of checks that stand for no stored setting.
inline constexpr WORD kStampCountCheck = 0x9001;
inline constexpr WORD kStampStyleCheck = 0x9002;
inline constexpr WORD kStampExistsCheck = 0x9003;

// Values of those settings that the rules test by name.
inline constexpr WORD kPaperAsPaperSize = 267;
inline constexpr WORD kTrayAsDefaultSource = 258;
inline constexpr WORD kLayoutTurned = 0x0102;   // two pages across, one down, turned sheet
inline constexpr LONG kPrintStyleMultiple = 1;  // several pages per sheet
inline constexpr LONG kPrintStyleBooklet = 2;
inline constexpr LONG kBookletSelected = 2;  // setting 465
inline constexpr WORD kCoverTrayKey = 4;
inline constexpr WORD kInsertTrayKey = 264;
inline constexpr WORD kUserSizeAcceptedPaper = 262;  // a tray listing it takes user sizes
inline constexpr DWORD kColourMatchingBySystem = 3;  // refused on systems before NT 5
// Paper sizes 307-310 cannot carry a stamp.
inline constexpr LONG kFirstStamplessPaper = 307;
inline constexpr LONG kLastStamplessPaper = 310;

// Placeholders of an action's 16-bit value, replaced by a model default when it is written.
inline constexpr WORD kDefaultOfOwnSetting = 0x8000;
inline constexpr WORD kDefaultOfPaperSize = 0x8001;

// Model capability bits the rules test.
inline constexpr DWORD kCapOwnTray258 = 0xFFFF0000u + 4;        // clear: tray 258 defers to 13
inline constexpr DWORD kCapBookletBySelect = 0xFFFF0000u + 45;  // 465 instead of 1328

// Inline room of the engine's growable id lists.
inline constexpr WORD kFiredRoom = 8;
inline constexpr WORD kReevaluationRoom = 20;
inline constexpr WORD kEngineRoom = 10;  // the out list and the settings of a held group
inline constexpr WORD kWrittenRoom = 5;
inline constexpr WORD kListGrowth = 5;

}  // namespace rules
