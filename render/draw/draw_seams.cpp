// The stand-in answers of the job lifecycle for the drawing code.
#include "render/draw/draw_seams.h"

#include <atomic>

#include "render/pipeline/pdev.h"
#include "render/xl/ctm_state.h"

namespace {

std::atomic<const DrawLink*> g_link{nullptr};

}  // namespace

void Gfx_SetDrawLink(const DrawLink* link) {
    g_link.store(link);
}

int Gfx_EnsurePageStarted(Pdev* pdev) {
    const DrawLink* link = g_link.load();
    return link && link->ensurePageStarted ? link->ensurePageStarted(pdev) : 0;
}

int Gfx_IsClipBypassed(Pdev* pdev) {
    const DrawLink* link = g_link.load();
    return link && link->clipBypassed ? link->clipBypassed(pdev) : 0;
}

int Gfx_WatermarkSecondPass(Pdev* pdev) {
    const DrawLink* link = g_link.load();
    return link && link->watermarkSecondPass ? link->watermarkSecondPass(pdev) : 0;
}

int Gfx_SetPageCtm(Pdev* pdev, const Matrix2x3* matrix) {
    const DrawLink* link = g_link.load();
    if (link && link->setPageCtm) return link->setPageCtm(pdev, matrix);
    if (!pdev || !matrix || !pdev->ctmState) return -1;
    return Gfx_ApplyPageCtm(pdev->ctmState, *matrix);
}
