// The stand-in of the image flush, until image output is wired in.
#include "render/colour/image_flush_seam.h"

#include <atomic>

#include "render/colour/colour_engine.h"

namespace {

std::atomic<ImageFlushHook*> g_hook{nullptr};

}  // namespace

void Clr_SetImageFlushHook(ImageFlushHook* hook) {
    g_hook.store(hook);
}

int Clr_FlushImages(ColourEngine* engine, ImageQueue* queue, int final) {
    const ImageFlushHook* hook = g_hook.load();
    if (hook && hook->flush) return hook->flush(engine, queue, final, hook->context);
    if (!queue) return 0;
    const int converted = Clr_ConvertQueuedImages(engine, queue, final);
    Gfx_ImageQueueEmpty(queue);
    return converted == 0 ? 0 : -1;
}
