// Paper fit of the model's rules: the paper context a change leaves (papers, trays, bin and
// the conflict bit of each setting read), paper sizes (user-defined papers from the settings,
// others from the model's paper records), the user-size limits of trays and bins, and the fit
// tests of the comparison operators 7-12 and of the fit-check groups 1-9. Sizes are tenths
// of a millimetre.
#pragma once

#include <windows.h>

#include "core/model/model_file.h"
#include "core/rules/rule_values.h"

struct PaperContext {
    WORD paper;            // 262, or 8 when 262 defers to it
    WORD sourceTray;       // 265, or 13 when 265 defers to it
    WORD secondTray;       // 389
    DWORD secondSourceOn;  // 1313
    WORD bannerTray;       // 333
    WORD bannerOn;         // 332
    WORD outputBin;        // 266
    WORD coverPaper;       // 410
    WORD insertPaper;      // 411
    WORD bits;             // a conflict bit for each setting read
};

// Results of Rule_GetTraySizeRange.
inline constexpr int kTrayRangeOk = 0;
inline constexpr int kTrayTakesNoUserSizes = 7;
inline constexpr int kTrayRangeFailed = 1;

// 1 with the context; 0 when any of its settings cannot be read.
int Rule_GetPaperContext(const RuleContext* context, const ChangeRequest* request,
                         PaperContext* paper);
// 1 with the size of a paper code, 0 when it cannot be read.
int Rule_GetPaperSize(const RuleContext* context, WORD code, LONG* width, LONG* length);
// The size of a custom paper code (262-266, 287-301) from its slot's settings.
int Rule_GetCustomPaperSize(const RuleContext* context, WORD code, LONG* width, LONG* length);
// The user-size limits of an input tray (kind 5) or output bin (kind 6) by key.
int Rule_GetTraySizeRange(ModelHandle* model, WORD kind, WORD key, LONG* minWidth, LONG* minLength,
                          LONG* maxWidth, LONG* maxLength);

// Operator 9: rules::kFired (holds, with kConflictPaper in bits) when the user-defined paper lies
// outside the size pair of `key`; kNotFired; kUndecided on an error.
int Rule_CheckSizeRange(const RuleContext* context, const ChangeRequest* request, WORD key,
                        WORD* bits);
// Operators 7, 8, 10-12: kFired when the paper does not fit, with the bits that remain.
int Rule_CheckTrayFit(const RuleContext* context, const ChangeRequest* request, BYTE op,
                      WORD* bits);
// Groups 1-3 and 5-9, after a rule fired: kFired when the group's paper does not fit its tray
// or bin (the reported bits ORed into *conflictBits). When it fits, or the group does not apply,
// the bits the rule set itself (`ownBits`) are cleared again and the rule does not fire.
int Rule_CheckGroupFit(int mode, const RuleContext* context, const ChangeRequest* request,
                       WORD flags, WORD* conflictBits, WORD ownBits);
// Group 4: kFired when the user-defined paper lies outside its paper record's sizes.
int Rule_CheckCustomSizeLimits(int mode, const RuleContext* context, const ChangeRequest* request,
                               WORD flags);
