// Booklet imposition over the Pdev. Of two pages sharing a side, the higher one opens the side
// (its BeginPage, its EndPage dropped) and the lower one closes it, each paired with the other
// for the side's colour decision. A side with no page at all is a blank page when the booklet
// runs from its centre spread, and is left out when it runs from the outer sheet (there it can
// only be the back of the last sheet).
#include "render/page/page_booklet.h"

#include <vector>

#include "render/device/pdev.h"
#include "render/layout/booklet_layout.h"
#include "render/output/page_group.h"
#include "render/page/page_counters.h"
#include "render/page/page_imposition.h"
#include "render/page/page_job_end.h"
#include "render/page/page_replay.h"
#include "render/xl/ctm_state.h"

namespace {

bool GroupOpen(const Pdev* pdev) {
    return (pdev->jobState.storeFlags & kGroupOpen) != 0;
}

bool OutputBegun(const Pdev* pdev) {
    return (pdev->jobState.jobFlags & kJobOutputBegun) != 0;
}

bool IsPage(LONG index) {
    return index >= 0;
}

// Replays one stored page into its half, the page placed by its own paper as stored.
int ReplayHalf(Pdev* pdev, LONG page, int rightHalf, DWORD flags, LONG partner, LONG tray) {
    PageSetup own = pdev->pageSetup;
    if (Rdr_GetPageRecordInfo(pdev->xl.output, reinterpret_cast<BYTE*>(&own.documentPaper),
                              &own.landscape, static_cast<DWORD>(page)) != 0)
        return -1;
    const ImpositionSetup setup = Imp_SetupOf(own);
    const BookletSetup booklet = Imp_BookletSetupOf(own);
    BookletPlacement placement{};
    Matrix2x3 ctm{};
    if (Imp_BookletPlacement(&placement, &setup, &booklet, rightHalf, page) != 0 ||
        Imp_BookletHalfCtm(&ctm, &placement) != 0)
        return -1;
    return Rdr_ReplayStoredPage(pdev, page, flags, &ctm, partner, pdev->jobOptions.colourMode,
                                tray);
}

int ImposeRanges(Pdev* pdev, const std::vector<BookletRange>& ranges) {
    int result = 0;
    for (const BookletRange& range : ranges)
        result |= Imp_BookletImposeRange(pdev, range.first, range.last);
    return result;
}

}  // namespace

BookletSetup Imp_BookletSetupOf(const PageSetup& setup) {
    return {setup.bookletCreep, setup.bookletOption1292, setup.bindingDirection};
}

int Imp_BookletImposeRange(Pdev* pdev, LONG first, LONG last) {
    if (!pdev) return -1;
    if (pdev->jobState.groupSize == 0) return 0;
    if (!OutputBegun(pdev) || last < first) return -1;
    const JobOptions& o = pdev->jobOptions;
    const int refused = o.coverTrayRefused ? 1 : 0;
    const int outerFirst = (o.outerSpreadFirst != 0) != (o.reverseOrder != 0) ? 1 : 0;
    const LONG direction = pdev->pageSetup.bindingDirection;
    const LONG sides = Imp_BookletSides(first, last, refused);
    int result = 0;
    for (LONG side = 0; side < sides; ++side) {
        const LONG left =
            Imp_BookletPageOfSide(first, last, side, direction, 0, outerFirst, refused);
        const LONG right =
            Imp_BookletPageOfSide(first, last, side, direction, 1, outerFirst, refused);
        // The job's first pages are the cover; its second page shares the cover sheet only
        // when the cover tray took the sheet.
        const auto holds = [&](LONG page) { return left == page || right == page; };
        const bool cover = o.coverMode == kCoverFront && (holds(0) || (!refused && holds(1)));
        LONG tray = kNoTrayOverride;
        WORD sideTray = pdev->trayInUse;
        if (cover) {
            BYTE source = 0;
            if (Rdr_GetMediaSourceCode(pdev, o.coverTray, &source) != 0) {
                result = -1;
            } else {
                tray = source;
                sideTray = o.coverTray;
            }
        }
        if (!IsPage(left) && !IsPage(right)) {
            if (!outerFirst) result |= Rdr_InsertBlankPage(pdev, sideTray);
            continue;
        }
        if (!IsPage(left) || !IsPage(right)) {
            const bool inRight = IsPage(right);
            result |= ReplayHalf(
                pdev, inRight ? right : left, inRight ? 1 : 0,
                kReplayBeginPage | kReplayEndPage | kReplaySecondOfSide | kReplayPlacement,
                kNoPartnerPage, tray);
            continue;
        }
        const LONG higher = left > right ? left : right;
        const LONG lower = left > right ? right : left;
        result |= ReplayHalf(pdev, higher, higher == right ? 1 : 0,
                             kReplayBeginPage | kReplayPlacement, lower, tray);
        result |= ReplayHalf(pdev, lower, lower == right ? 1 : 0,
                             kReplayEndPage | kReplaySecondOfSide | kReplayPlacement, higher, tray);
    }
    // The next page transform and every graphics-state value go out again.
    result |= Gfx_ResetCtmState(pdev->xl.ctmState);
    return result == 0 ? 0 : -1;
}

int Imp_BookletImposeGroup(Pdev* pdev) {
    if (!pdev) return -1;
    const JobOptions& o = pdev->jobOptions;
    const LONG start = pdev->jobState.groupStart;
    const LONG size = pdev->jobState.groupSize;
    if (size == 0) return 0;
    const int reverse = o.reverseOrder ? 1 : 0;
    std::vector<BookletRange> ranges;
    if (o.signatureMode == kSignatures && o.storePages) {
        const int count = Imp_HeldSignatures(start, size, o.sheetsPerSignature,
                                             o.coverTrayRefused ? 1 : 0, reverse, nullptr);
        if (count < 0) return -1;
        ranges.resize(static_cast<size_t>(count));
        Imp_HeldSignatures(start, size, o.sheetsPerSignature, o.coverTrayRefused ? 1 : 0, reverse,
                           ranges.data());
    } else if (o.signatureMode == kSubBooklets) {
        const int count = Imp_SplitSubBooklets(size, reverse, o.sheetsPerSignature, nullptr);
        if (count < 0) return -1;
        ranges.resize(static_cast<size_t>(count));
        Imp_SplitSubBooklets(size, reverse, o.sheetsPerSignature, ranges.data());
        for (BookletRange& range : ranges) {
            range.first = static_cast<WORD>(range.first + start);
            range.last = static_cast<WORD>(range.last + start);
        }
    } else {
        // One booklet; also a signature that was imposed as soon as it filled.
        ranges.push_back({static_cast<WORD>(start), static_cast<WORD>(start + size - 1)});
    }
    return ImposeRanges(pdev, ranges) == 0 ? 0 : -1;
}

int Rdr_ImposeBookletAtEnd(Pdev* pdev) {
    if (!pdev) return -1;
    const JobOptions& o = pdev->jobOptions;
    if (!OutputBegun(pdev) || !o.booklet || o.poster || o.nupCount != 1) return -1;
    if (!GroupOpen(pdev)) return 0;
    return Imp_BookletImposeGroup(pdev);
}

int Rdr_EndBookletSheet(Pdev* pdev) {
    if (!pdev) return -1;
    const JobOptions& o = pdev->jobOptions;
    if (!o.booklet || o.poster || o.nupCount != 1 || o.storePages ||
        !(pdev->jobState.storeFlags & kGroupStoringPage))
        return -1;
    int result = Rdr_EndStoredSheet(pdev);
    if (o.signatureMode != kSignatures) return result;
    const LONG start = pdev->jobState.groupStart;
    const LONG last = start + pdev->jobState.groupSize - 1;
    if (Imp_SignatureFull(start, last, o.sheetsPerSignature, o.coverTrayRefused ? 1 : 0) != 1)
        return result;
    result |= Rdr_ImposeBookletAtEnd(pdev);
    result |= Rdr_EndCopyGroupAtJobEnd(pdev);
    return result == 0 ? 0 : -1;
}
