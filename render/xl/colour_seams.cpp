// The stand-in of the image flush, until image output is wired in.
#include "render/xl/colour_seams.h"

#include <atomic>

#include "render/device/pdev.h"
#include "render/xl/colour_engine.h"

namespace {

// Routes a flush of queued images to the installed link, or else converts and empties the queue
// itself; the link is borrowed, so it must outlive its use.
std::atomic<ImageFlushLink*> g_link{nullptr};

}  // namespace

void Clr_SetImageFlushLink(ImageFlushLink* link) {
    g_link.store(link);
}

int Clr_FlushImages(Pdev* pdev, int final) {
    const ImageFlushLink* link = g_link.load();
    if (link && link->flush) return link->flush(pdev, final, link->context);
    if (!Rdr_IsValidPdev(pdev)) return -1;
    if (!pdev->imageQueue) return 0;
    const int converted = Clr_ConvertQueuedImages(pdev->colourEngine, pdev->imageQueue, final);
    // Emptied even when conversion failed, so the next flush doesn't meet the same images again.
    Gfx_ImageQueueEmpty(pdev->imageQueue);
    return converted == 0 ? 0 : -1;
}
