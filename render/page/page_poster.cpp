// Poster tiles over the Pdev. The page's own paper, stored with it, decides the grid, so a page
// of another paper than the job's is enlarged from what it was drawn on.
#include "render/page/page_poster.h"

#include "render/device/pdev.h"
#include "render/layout/poster_layout.h"
#include "render/output/page_group.h"
#include "render/page/page_counters.h"
#include "render/page/page_imposition.h"
#include "render/page/page_job_end.h"
#include "render/page/page_replay.h"
#include "render/xl/ctm_state.h"

// Prints a stored page as a grid of enlarged tiles by replaying it whole once per tile, each time
// under another placement matrix. Rdr_EndPosterSheet finishes the page being stored, passes its
// index to Rdr_TilePosterPage, which builds the grid and replays tile by tile, and then ends the
// copy group. The page must be fully stored before the first tile is replayed.
int Rdr_ReplayPosterTile(Pdev* pdev, const PosterGrid* grid, LONG page, LONG tile) {
    if (!pdev || !grid) return -1;
    Matrix2x3 ctm{};
    if (Imp_PosterTileCtm(&ctm, grid, tile) != 0) return -1;
    return Rdr_ReplayStoredPage(pdev, page, kReplayBeginPage | kReplayPlacement, &ctm,
                                kNoPartnerPage, pdev->jobOptions.colourMode, kNoTrayOverride);
}

int Rdr_TilePosterPage(Pdev* pdev, LONG page) {
    if (!pdev || page < 0) return -1;
    // Work on a copy, so that the stored page's paper and orientation shape this grid while
    // pdev->pageSetup keeps its own values.
    PageSetup own = pdev->pageSetup;
    if (Rdr_GetPageRecordInfo(pdev->xl.output, reinterpret_cast<BYTE*>(&own.documentPaper),
                              &own.landscape, static_cast<DWORD>(page)) != 0)
        return -1;
    const ImpositionSetup setup = Imp_SetupOf(own);
    PosterGrid grid{};
    if (Imp_PosterGrid(&grid, &setup, own.posterRows, own.posterColumns) != 0) return -1;
    const LONG tiles = grid.columns * grid.rows;
    int result = 0;
    for (LONG i = 0; i < tiles; ++i) {
        // With 2 rows of 3 columns and reverse order, i = 0 gives tile 5 and i = 5 gives tile 0.
        const LONG tile = pdev->jobOptions.reverseOrder ? tiles - 1 - i : i;
        // A failed tile does not stop the ones after it; the results are combined and reported at
        // the end.
        result |= Rdr_ReplayPosterTile(pdev, &grid, page, tile);
    }
    result |= Gfx_ResetCtmState(pdev->xl.ctmState);
    return result == 0 ? 0 : -1;
}

int Rdr_EndPosterSheet(Pdev* pdev) {
    if (!pdev || !pdev->jobOptions.poster || !(pdev->jobState.storeFlags & kGroupStoringPage))
        return -1;
    const LONG page = pdev->jobState.sidesDone;
    int result = Rdr_EndStoredSheet(pdev);
    result |= Rdr_TilePosterPage(pdev, page);
    result |= Rdr_EndCopyGroupAtJobEnd(pdev);
    return result == 0 ? 0 : -1;
}
