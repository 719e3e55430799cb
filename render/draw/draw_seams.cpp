// The job lifecycle as the drawing code asks it; a test may answer in its place through the
// DrawLink that is set. The clip bypass and the second watermark pass are the renderer escapes'.
#include "render/draw/draw_seams.h"

#include <atomic>

#include "render/pipeline/job_lifecycle.h"
#include "render/pipeline/job_seams.h"
#include "render/pipeline/page_boundary.h"
#include "render/pipeline/pdev.h"
#include "render/pipeline/renderer_escapes.h"
#include "render/xl/ctm_state.h"

namespace {

std::atomic<const DrawLink*> g_link{nullptr};

}  // namespace

void Gfx_SetDrawLink(const DrawLink* link) {
    g_link.store(link);
}

int Gfx_EnsurePageStarted(Pdev* pdev) {
    const DrawLink* link = g_link.load();
    return link && link->ensurePageStarted ? link->ensurePageStarted(pdev)
                                           : Rdr_EnsurePageStarted(pdev);
}

int Gfx_IsClipBypassed(Pdev* pdev) {
    const DrawLink* link = g_link.load();
    return link && link->clipBypassed ? link->clipBypassed(pdev) : Rdr_IsClipBypassed(pdev);
}

int Gfx_WatermarkSecondPass(Pdev* pdev) {
    const DrawLink* link = g_link.load();
    return link && link->watermarkSecondPass ? link->watermarkSecondPass(pdev)
                                             : Rdr_WatermarkSecondPass(pdev);
}

int Gfx_SetPageCtm(Pdev* pdev, const Matrix2x3* matrix) {
    const DrawLink* link = g_link.load();
    if (link && link->setPageCtm) return link->setPageCtm(pdev, matrix);
    if (!pdev || !matrix || !pdev->ctmState) return -1;
    return Rdr_SetPageCtm(pdev, *matrix);
}
