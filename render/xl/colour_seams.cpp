// The stand-in answers of the page colour state, decoration drawing and the image flush, until
// the job lifecycle and image output are wired in.
#include "render/xl/colour_seams.h"

#include <atomic>

#include "render/pipeline/pdev.h"
#include "render/xl/colour_engine.h"

namespace {

std::atomic<PageColourLink*> g_link{nullptr};

}  // namespace

void Clr_SetPageColourLink(PageColourLink* link) {
    g_link.store(link);
}

int Clr_PageColourSettled(Pdev* pdev) {
    (void)pdev;
    const PageColourLink* link = g_link.load();
    return link && link->pageOpen && link->state == 0 ? 0 : 1;
}

int Clr_PageExactGreyTest(Pdev* pdev) {
    if (Clr_PageColourSettled(pdev)) return 0;
    return g_link.load()->nearGreyCounts ? 0 : 1;
}

int Clr_MarkPageColour(Pdev* pdev) {
    (void)pdev;
    PageColourLink* link = g_link.load();
    if (!link || !link->pageOpen || link->state != 0) return -1;
    link->state = 2;
    return 0;
}

int Clr_InDecorationDrawing(Pdev* pdev) {
    (void)pdev;
    const PageColourLink* link = g_link.load();
    return link && link->decoration ? 1 : 0;
}

int Clr_FlushImages(Pdev* pdev, int final) {
    const PageColourLink* link = g_link.load();
    if (link && link->flush) return link->flush(pdev, final, link->context);
    if (!Rdr_IsValidPdev(pdev)) return -1;
    const int converted = Clr_ConvertQueuedImages(pdev->colourEngine, pdev->imageQueue, final);
    Gfx_ImageQueueEmpty(pdev->imageQueue);
    return converted == 0 ? 0 : -1;
}
