// Held pages at the document end. A failing step does not stop the copies: the job is reported
// failed at its end all the same, and stopping half-way would only hide the later faults.
#include "render/page/page_job_end.h"

#include "render/device/pdev.h"
#include "render/job/job_stream.h"
#include "render/output/page_group.h"
#include "render/page/page_booklet.h"
#include "render/page/page_counters.h"
#include "render/page/page_events.h"
#include "render/page/page_poster.h"
#include "render/page/page_replay.h"
#include "render/xl/ctm_state.h"

namespace {

bool GroupOpen(const Pdev* pdev) {
    return (pdev->jobState.storeFlags & kGroupOpen) != 0;
}

// The cover sheet before a copy: the back cover leads a reversed copy, the front cover a copy in
// document order.
int LeadingCover(Pdev* pdev) {
    const JobOptions& o = pdev->jobOptions;
    int result = 0;
    if (o.reverseOrder && o.backCover) {
        result |= Rdr_ResetTransformState(pdev, FALSE);
        result |= Rdr_InsertBlankPage(pdev, o.backCoverTray);
        result |= Rdr_InsertBlankBackForTray(pdev, o.backCoverTray);
    } else if (!o.reverseOrder && o.coverMode == kCoverFrontWithBlankBack) {
        result |= Rdr_InsertBlankPage(pdev, o.coverTray);
        result |= Rdr_InsertBlankBackForTray(pdev, o.coverTray);
    }
    return result;
}

// The cover sheet after a copy: a reversed copy ends on its front cover, which needs no blank
// back of its own; a copy in document order ends on its back cover, on a new sheet when the
// cover comes from the tray of the pages.
int TrailingCover(Pdev* pdev) {
    const JobOptions& o = pdev->jobOptions;
    int result = 0;
    if (o.reverseOrder && o.coverMode == kCoverFrontWithBlankBack) {
        result |= Rdr_InsertBlankPage(pdev, o.coverTray);
    } else if (!o.reverseOrder && o.backCover) {
        result |= Rdr_ResetTransformState(pdev, FALSE);
        if (o.backCoverTray == pdev->trayInUse)
            result |= Rdr_InsertBlankBackForTray(pdev, o.backCoverTray);
        result |= Rdr_InsertBlankPage(pdev, o.backCoverTray);
    }
    return result;
}

}  // namespace

int Rdr_ReplayHeldPages(Pdev* pdev) {
    const JobOptions& o = pdev->jobOptions;
    const LONG first = pdev->jobState.groupStart;
    const LONG count = pdev->jobState.groupSize;
    int result = 0;
    for (LONG i = 0; i < count; ++i) {
        const LONG page = o.reverseOrder ? first + count - 1 - i : first + i;
        if (o.poster) {
            result |= Rdr_TilePosterPage(pdev, page);
        } else {
            result |= Rdr_ReplayStoredPage(pdev, page, kReplayBeginPage, nullptr, kNoPartnerPage,
                                           o.colourMode, kNoTrayOverride);
        }
    }
    return result == 0 ? 0 : -1;
}

int Rdr_ReplayCopies(Pdev* pdev) {
    if (!pdev || !GroupOpen(pdev)) return -1;
    const JobOptions& o = pdev->jobOptions;
    const int copies = o.driverCopies ? o.copies : 1;
    const LONG known = Gfx_SetCtmKnown(pdev->xl.ctmState, 0);
    int result = 0;
    for (int i = 0; i < copies; ++i) {
        if (i > 0) result |= Rdr_InsertBlankBackForPage(pdev);
        result |= LeadingCover(pdev);
        result |= o.booklet ? Rdr_ImposeBookletAtEnd(pdev) : Rdr_ReplayHeldPages(pdev);
        result |= TrailingCover(pdev);
    }
    Gfx_SetCtmKnown(pdev->xl.ctmState, known);
    return result == 0 ? 0 : -1;
}

int Rdr_EndCopyGroupAtJobEnd(Pdev* pdev) {
    PageGroupState group{static_cast<WORD>(pdev->jobState.storeFlags), pdev->jobState.groupStart,
                         pdev->jobState.groupSize};
    const int result = Rdr_CloseStoreGroup(pdev->xl.output, &group);
    pdev->jobState.storeFlags = (pdev->jobState.storeFlags & ~DWORD{0xFFFF}) | group.flags;
    pdev->jobState.groupSize = 0;
    return result;
}
