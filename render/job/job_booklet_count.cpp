// The header's booklet side count: the sides the imposition writes for pages 0 to total - 1.
#include "render/job/job_booklet_count.h"

#include "render/device/pdev.h"
#include "render/layout/booklet_layout.h"

WORD Rdr_BookletSideCount(Pdev* pdev) {
    if (!pdev) return 0;
    const JobOptions& o = pdev->jobOptions;
    const LONG total = pdev->jobState.totalLogicalPages;
    if (!o.booklet || !o.bookletOption1328 || total == 0) return 0;
    return static_cast<WORD>(Imp_BookletSides(0, total - 1, o.coverTrayRefused ? 1 : 0));
}
