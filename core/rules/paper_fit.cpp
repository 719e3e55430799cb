// Paper fit of the model's rules. The fit-check groups are a table: which condition must hold,
// which paper is tested against which tray or bin, and which conflict bits may be reported.
// A paper that fits clears only the conflict bits its own rule set, so one rule's fit never
// hides the conflict that an earlier rule found.
#include "core/rules/paper_fit.h"

#include <iterator>

#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/rules/rule_vocabulary.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "setting_ids.h"

using namespace rules;

namespace {

// Both ends are inclusive. A default-constructed range is all zeros and holds no positive size,
// which is what callers are left with when a tray's limits are not filled in.
struct Limits {
    LONG minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
    bool Holds(LONG width, LONG length) const {
        return width >= minWidth && width <= maxWidth && length >= minLength && length <= maxLength;
    }
};

int TrayLimits(ModelHandle* model, WORD kind, WORD key, Limits* l) {
    return Rule_GetTraySizeRange(model, kind, key, &l->minWidth, &l->minLength, &l->maxWidth,
                                 &l->maxLength);
}

// Adds the conflict bit only after a successful read, so the mask records which settings actually
// contributed to the context. A bit of 0 reads a value without making it reportable.
bool ReadWord(const RuleContext& c, const ChangeRequest* r, WORD ddmid, WORD bit, WORD* value,
              WORD* bits) {
    LONG v = 0;
    if (!ReadCurrentInt(c, r, ddmid, &v)) return false;
    *value = static_cast<WORD>(v);
    *bits |= bit;
    return true;
}

bool UserDefined(WORD code) {
    return Ddm_IsUserPaperCode(code) != 0;
}

enum class Applies : BYTE { kAlways, kSecondSourceOn, kBannerOn };
enum class PaperOf : BYTE { kPaper, kCoverPaper, kInsertPaper };
enum class TrayOf : BYTE {
    kSourceTray,
    kSecondTray,
    kOutputBin,
    kCoverTray,
    kInsertTray,
    kBannerTray
};

// One generic fit check: the paper's size is looked up, then tested against the tray or bin record
// found by trayKind and the key that tray selects. A reportable mask of 0 marks a group that
// Rule_CheckGroupFit refuses to decide.
struct GroupRow {
    Applies applies;
    PaperOf paper;
    WORD trayKind;
    TrayOf tray;
    WORD reportable;
};
constexpr WORD kTray = ddd::kKindTrayA;
constexpr WORD kBin = ddd::kKindTrayB;
constexpr WORD kPaperBits = kConflictPaperSize | kConflictPaper;
// Indexed by group; group 4 has its own check and 0 and 10-15 none.
constexpr GroupRow kGroups[] = {
    {},
    {Applies::kAlways, PaperOf::kPaper, kTray, TrayOf::kSourceTray,
     kPaperBits | kConflictDefaultSource | kConflictSourceTray},
    {Applies::kSecondSourceOn, PaperOf::kPaper, kTray, TrayOf::kSecondTray,
     kPaperBits | kConflictSecondTray},
    {Applies::kAlways, PaperOf::kPaper, kBin, TrayOf::kOutputBin, kPaperBits | kConflictOutputBin},
    {},
    {Applies::kAlways, PaperOf::kCoverPaper, kTray, TrayOf::kCoverTray, kConflictCoverPaper},
    {Applies::kAlways, PaperOf::kInsertPaper, kTray, TrayOf::kInsertTray, kConflictInsertPaper},
    {Applies::kAlways, PaperOf::kInsertPaper, kBin, TrayOf::kOutputBin,
     kConflictInsertPaper | kConflictOutputBin},
    {Applies::kAlways, PaperOf::kCoverPaper, kBin, TrayOf::kOutputBin,
     kConflictCoverPaper | kConflictOutputBin},
    {Applies::kBannerOn, PaperOf::kPaper, kTray, TrayOf::kBannerTray,
     kPaperBits | kConflictBannerTray},
};
// Rows are found by group number, so the table must end exactly at the banner tray group; adding
// or dropping a row shifts the meaning of those after it.
static_assert(std::size(kGroups) == kGroupBannerTray + 1);
// Pins the combined masks to their numeric values, so a changed conflict constant stops the build.
// For example, 0x13 is the paper bits 0x3 plus the second tray's 0x10, and 0x60 is the cover
// paper's 0x40 plus the output bin's 0x20.
static_assert(kGroups[kGroupSecondTray].reportable == 0x13 &&
              kGroups[kGroupOutputBin].reportable == 0x23 &&
              kGroups[kGroupInsertBin].reportable == 0xa0 &&
              kGroups[kGroupCoverBin].reportable == 0x60 &&
              kGroups[kGroupBannerTray].reportable == 0x803);

// Settings 407-409 name the trays of a document's parts; one that names the cover or insert
// tray shares its conflict.
constexpr WORD kTrayChoiceBits[] = {kConflictTrayChoice1, kConflictTrayChoice2,
                                    kConflictTrayChoice3};

// A false result does not mean undecided: the caller treats a group that does not apply as one
// whose paper fits.
bool GroupApplies(Applies a, const PaperContext& p) {
    switch (a) {
        case Applies::kSecondSourceOn:
            return p.secondSourceOn != 0;
        case Applies::kBannerOn:
            return p.bannerOn != 0;
        default:
            return true;
    }
}

WORD PaperCode(PaperOf of, const PaperContext& p) {
    return of == PaperOf::kCoverPaper    ? p.coverPaper
           : of == PaperOf::kInsertPaper ? p.insertPaper
                                         : p.paper;
}

// The cover and insert trays have fixed keys; the other keys come from settings already resolved
// in the context.
WORD TrayKey(TrayOf of, const PaperContext& p) {
    switch (of) {
        case TrayOf::kSourceTray:
            return p.sourceTray;
        case TrayOf::kSecondTray:
            return p.secondTray;
        case TrayOf::kOutputBin:
            return p.outputBin;
        case TrayOf::kCoverTray:
            return kCoverTrayKey;
        case TrayOf::kInsertTray:
            return kInsertTrayKey;
        case TrayOf::kBannerTray:
            return p.bannerTray;
    }
    return 0;
}

}  // namespace

// Resolves the paper and the source tray through their "same as" codes and collects the conflict
// bits of the settings consulted. Any failed read returns 0 with the context partly filled, so
// callers must drop it then.
int Rule_GetPaperContext(const RuleContext* context, const ChangeRequest* request,
                         PaperContext* p) {
    if (!context || !context->model || !p) return 0;
    const RuleContext& c = *context;
    *p = PaperContext{};
    WORD& bits = p->bits;
    if (!ReadWord(c, request, setting::kOutputPaper, kConflictPaper, &p->paper, &bits)) return 0;
    // The paper size replaces the placeholder code in the same field, while the mask keeps both
    // bits. A later conflict can then name both the output paper and the paper size; with a direct
    // paper code only the output paper's bit is set.
    if (p->paper == kPaperAsPaperSize &&
        !ReadWord(c, request, setting::kPaperSize, kConflictPaperSize, &p->paper, &bits))
        return 0;
    if (!ReadWord(c, request, setting::kInputTray, kConflictSourceTray, &p->sourceTray, &bits))
        return 0;
    // On a model with this capability the code stays as the tray key itself. Otherwise the default
    // source replaces it and adds its own bit beside the source tray's.
    if (p->sourceTray == kTrayAsDefaultSource &&
        !Ddd_HasCapability(c.model->model, kCapOwnTray258) &&
        !ReadWord(c, request, setting::kDefaultSource, kConflictDefaultSource, &p->sourceTray,
                  &bits))
        return 0;
    LONG on = 0;
    if (!ReadWord(c, request, setting::kSecondSourceTray, kConflictSecondTray, &p->secondTray,
                  &bits) ||
        !ReadCurrentInt(c, request, setting::kSecondSourceOn, &on))
        return 0;
    p->secondSourceOn = static_cast<DWORD>(on);
    // The banner switch is read with bit 0, because it only decides whether the banner group
    // applies and is not itself reported.
    return ReadWord(c, request, setting::kBannerTray, kConflictBannerTray, &p->bannerTray, &bits) &&
                   ReadWord(c, request, setting::kBanner, 0, &p->bannerOn, &bits) &&
                   ReadWord(c, request, setting::kOutputBin, kConflictOutputBin, &p->outputBin,
                            &bits) &&
                   ReadWord(c, request, setting::kCoverPaper, kConflictCoverPaper, &p->coverPaper,
                            &bits) &&
                   ReadWord(c, request, setting::kInsertPaper, kConflictInsertPaper,
                            &p->insertPaper, &bits)
               ? 1
               : 0;
}

// The slot number is an offset from the base ids of both width and length, so the two runs of
// settings must stay parallel. The reads are given no request, unlike those of the paper context.
int Rule_GetCustomPaperSize(const RuleContext* context, WORD code, LONG* width, LONG* length) {
    const WORD slot = Ddm_CustomPaperSlot(code);
    if (!context || !width || !length || slot == kNoCustomSlot) return 0;
    return ReadCurrentInt(*context, nullptr, static_cast<WORD>(setting::kSlotWidth + slot),
                          width) &&
                   ReadCurrentInt(*context, nullptr, static_cast<WORD>(setting::kSlotLength + slot),
                                  length)
               ? 1
               : 0;
}

// A size has three sources: the custom slots, the user paper's own pair of settings, or the
// model's paper record. The custom test comes first, so a code it accepts never reaches the other
// two.
int Rule_GetPaperSize(const RuleContext* context, WORD code, LONG* width, LONG* length) {
    if (!context || !width || !length) return 0;
    if (Ddm_IsCustomPaperCode(code)) return Rule_GetCustomPaperSize(context, code, width, length);
    if (code == kUserPaperCode) {
        return ReadCurrentInt(*context, nullptr, setting::kUserPaperWidth, width) &&
                       ReadCurrentInt(*context, nullptr, setting::kUserPaperLength, length)
                   ? 1
                   : 0;
    }
    ModelRecord* raw = nullptr;
    if (Ddd_GetRecordByKey(0, context->model->model, context->model->base, ddd::kKindPaper, code, 0,
                           &raw) != kDddOk)
        return 0;
    const RecordPtr paper(raw);
    // For a paper described by the model, the record's minimum size serves as its size; a record
    // without one is a failure, not a zero size.
    const SizePairValue* size = Ddd_GetPaperMinSize(paper.get());
    if (!size) return 0;
    *width = size->width;
    *length = size->height;
    return 1;
}

// Separates a tray that cannot be looked up from one that takes no user-defined sizes: callers
// treat the first as undecided and the second as a misfit. The four outputs are written only for
// kTrayRangeOk.
int Rule_GetTraySizeRange(ModelHandle* model, WORD kind, WORD key, LONG* minWidth, LONG* minLength,
                          LONG* maxWidth, LONG* maxLength) {
    if (!model || !minWidth || !minLength || !maxWidth || !maxLength ||
        (kind != ddd::kKindTrayA && kind != ddd::kKindTrayB))
        return kTrayRangeFailed;
    ModelRecord* raw = nullptr;
    if (Ddd_GetRecordByKey(0, model->model, model->base, kind, key, 0, &raw) != kDddOk)
        return kTrayRangeFailed;
    const RecordPtr tray(raw);
    bool takesUserSizes = false;
    WORD code = 0;
    // Entries are numbered from 1 and the first unsuccessful read ends the list. The tray accepts
    // user sizes only if one of its entries is the special marker code.
    for (WORD n = 1; Ddd_GetTrayPaperEntry(tray.get(), n, &code) == kDddOk; ++n)
        takesUserSizes = takesUserSizes || code == kUserSizeAcceptedPaper;
    if (!takesUserSizes) return kTrayTakesNoUserSizes;
    const SizePairValue* low = Ddd_GetTrayMinSize(tray.get());
    const SizePairValue* high = Ddd_GetTrayMaxSize(tray.get());
    *minWidth = low->width;
    *minLength = low->height;
    *maxWidth = high->width;
    *maxLength = high->height;
    return kTrayRangeOk;
}

// Compares a user-defined paper with a size-pair record of the model, without involving a tray.
// Standard papers do not fire, and the only bit reported is the output paper's, even when the code
// came from the paper size.
int Rule_CheckSizeRange(const RuleContext* context, const ChangeRequest* request, WORD key,
                        WORD* bits) {
    if (!context || !bits) return kUndecided;
    *bits = 0;
    LONG code = 0;
    if (!ReadCurrentInt(*context, request, setting::kOutputPaper, &code)) return kUndecided;
    if (code == kPaperAsPaperSize) {
        if (!ReadCurrentInt(*context, request, setting::kPaperSize, &code)) return kUndecided;
        // A code reached through the paper size may be any user-defined one, whereas a code set
        // directly as output paper must be one of the custom codes to be checked.
        if (!UserDefined(static_cast<WORD>(code))) return kNotFired;
    } else if (!Ddm_IsCustomPaperCode(static_cast<WORD>(code))) {
        return kNotFired;
    }
    LONG width = 0, length = 0;
    if (!Rule_GetPaperSize(context, static_cast<WORD>(code), &width, &length)) return kUndecided;
    ModelRecord* raw = nullptr;
    if (Ddd_GetRecordByKey(0, context->model->model, context->model->base, ddd::kKindSizePair, key,
                           0, &raw) != kDddOk)
        return kUndecided;
    const RecordPtr pair(raw);
    const auto* range = static_cast<const SizePairRecord*>(pair.get());
    // The record's first pair is the lower limit and its second the upper. With pairs of 100 by
    // 150 and 300 by 450, a 300 by 450 paper holds, while a width of 301 fires.
    const Limits limits{range->first.width, range->first.height, range->second.width,
                        range->second.height};
    if (limits.Holds(width, length)) return kNotFired;
    *bits = kConflictPaper;
    return kFired;
}

// Begins with the conflict bits of the settings read and strikes out those the fit clears;
// whatever is left is the result. Only user-defined papers are tested, and op chooses the tray and
// the allowed orientation.
int Rule_CheckTrayFit(const RuleContext* context, const ChangeRequest* request, BYTE op,
                      WORD* bits) {
    if (!context || !bits) return kUndecided;
    *bits = 0;
    PaperContext p;
    if (!Rule_GetPaperContext(context, request, &p)) return kUndecided;
    if (!UserDefined(p.paper)) return kNotFired;
    LONG w = 0, l = 0;
    if (!Rule_GetPaperSize(context, p.paper, &w, &l)) return kUndecided;
    constexpr WORD kTrayBits = kConflictDefaultSource | kConflictSourceTray;
    WORD remaining = p.bits & (kPaperBits | kTrayBits | kConflictSecondTray);

    // Stays true for the second-tray operation, which does not test the source tray, so the source
    // bits are cleared below and cannot be reported by it.
    bool firstFits = true;
    if (op != kOpSecondTrayFit) {
        Limits limits;
        const int range = TrayLimits(context->model, kTray, p.sourceTray, &limits);
        if (range == kTrayRangeFailed) return kUndecided;
        const bool upright = limits.Holds(w, l);
        // Swaps the paper's sides against the same limits. With widths 100 to 300 and lengths 150
        // to 450, a 400 by 200 paper fails upright because 400 exceeds 300, but passes turned as
        // 200 by 400.
        const bool turned = limits.Holds(l, w);
        firstFits = range == kTrayRangeOk && (op == kOpTrayFitTurned   ? turned
                                              : op == kOpTrayFitEither ? upright || turned
                                                                       : upright);
    }
    if (firstFits) remaining &= static_cast<WORD>(~kTrayBits);

    if (op == kOpSecondTrayFit) {
        Limits limits;
        const int range = TrayLimits(context->model, kTray, p.secondTray, &limits);
        if (range == kTrayRangeFailed) return kUndecided;
        if (range == kTrayRangeOk && limits.Holds(w, l))
            remaining &= static_cast<WORD>(~(kConflictSecondTray | kPaperBits));
    } else {
        // A fit clears everything still set, so the rule does not fire. A misfit drops just the
        // second tray's bit and reports the paper and source tray settings that were read.
        remaining &= static_cast<WORD>(firstFits ? ~(kPaperBits | kConflictSecondTray)
                                                 : ~kConflictSecondTray);
    }
    *bits = remaining;
    return remaining ? kFired : kNotFired;
}

// Works on a mask shared between rules: a misfit adds bits and a fit removes ownBits, so the
// caller must pass only the bits this rule set earlier. The undecided and filtered-out paths leave
// the mask alone.
int Rule_CheckGroupFit(int mode, const RuleContext* context, const ChangeRequest* request,
                       WORD flags, WORD* conflictBits, WORD ownBits) {
    const WORD group = GroupOf(flags);
    if (!context || !conflictBits || group >= std::size(kGroups) || kGroups[group].reportable == 0)
        return kUndecided;
    if (!PassesModeFilter(mode, flags)) return kNotFired;
    const GroupRow& row = kGroups[group];
    PaperContext p;
    if (!Rule_GetPaperContext(context, request, &p)) return kUndecided;
    const auto fits = [&] {
        *conflictBits &= static_cast<WORD>(~ownBits);
        return kNotFired;
    };
    if (!GroupApplies(row.applies, p)) return fits();
    LONG w = 0, l = 0;
    if (!Rule_GetPaperSize(context, PaperCode(row.paper, p), &w, &l)) return kUndecided;
    const WORD key = TrayKey(row.tray, p);
    Limits limits;
    const int range = TrayLimits(context->model, row.trayKind, key, &limits);
    if (range == kTrayRangeFailed) return kUndecided;
    // The range result must be tested along with the limits, since a tray that takes no user sizes
    // counts as a misfit here whatever the paper measures.
    if (range == kTrayRangeOk && limits.Holds(w, l)) return fits();

    // Only settings that were both consulted and listed for the group are named. If the output
    // paper was given directly, the paper size bit is absent from p.bits and is not reported.
    WORD reported = p.bits & row.reportable;
    if (row.tray == TrayOf::kCoverTray || row.tray == TrayOf::kInsertTray) {
        // The setting ids are consecutive and in the same order as the bit table. Matches collect
        // in a local mask, so a failed read midway returns undecided without having changed the
        // caller's bits.
        for (WORD i = 0; i < std::size(kTrayChoiceBits); ++i) {
            LONG choice = 0;
            if (!ReadCurrentInt(*context, request, static_cast<WORD>(setting::kDeviceCoverTray + i),
                                &choice))
                return kUndecided;
            if (choice == key) reported |= kTrayChoiceBits[i];
        }
    }
    *conflictBits |= reported;
    return kFired;
}

// Checks the paper against the limits in its own model record, not a tray's, and reports only
// through the return value. A size that cannot be read is undecided, whereas a paper without a
// record passes.
int Rule_CheckCustomSizeLimits(int mode, const RuleContext* context, const ChangeRequest* request,
                               WORD flags) {
    if (!context) return kUndecided;
    if (!PassesModeFilter(mode, flags)) return kNotFired;
    PaperContext p;
    if (!Rule_GetPaperContext(context, request, &p)) return kUndecided;
    if (!UserDefined(p.paper)) return kNotFired;
    LONG w = 0, l = 0;
    if (!Rule_GetPaperSize(context, p.paper, &w, &l)) return kUndecided;
    ModelRecord* raw = nullptr;
    // A paper the model does not describe sets no limits.
    if (Ddd_GetRecordByKey(0, context->model->model, context->model->base, ddd::kKindPaper, p.paper,
                           0, &raw) != kDddOk)
        return kNotFired;
    const RecordPtr paper(raw);
    const SizePairValue* low = Ddd_GetPaperMinSize(paper.get());
    const SizePairValue* high = Ddd_GetPaperMaxSize(paper.get());
    // A missing limit leaves that side open. One dimension out of range is enough to fire, and a
    // size equal to a limit is accepted.
    const bool below = low && (w < low->width || l < low->height);
    const bool above = high && (w > high->width || l > high->height);
    return below || above ? kFired : kNotFired;
}
