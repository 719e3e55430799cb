// The stand-in of the image flush, until image output is wired in.
#include "render/colour/image_flush_seam.h"

#include <atomic>

#include "render/colour/colour_engine.h"

namespace {

std::atomic<ImageFlushLink*> g_link{nullptr};

}  // namespace

void Clr_SetImageFlushLink(ImageFlushLink* link) {
    g_link.store(link);
}

int Clr_FlushImages(ColourEngine* engine, ImageQueue* queue, int final) {
    const ImageFlushLink* link = g_link.load();
    if (link && link->flush) return link->flush(engine, queue, final, link->context);
    if (!queue) return 0;
    const int converted = Clr_ConvertQueuedImages(engine, queue, final);
    Gfx_ImageQueueEmpty(queue);
    return converted == 0 ? 0 : -1;
}
