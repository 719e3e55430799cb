// The flush of queued images: conversion by the engine, then the queue's sender.
#include "render/colour/image_flush.h"

#include <atomic>

#include "render/colour/colour_engine.h"
#include "render/colour/image_queue.h"

namespace {

// Atomic, so one thread may set or clear the hook while another flushes; each flush loads the
// pointer once and uses that value throughout.
std::atomic<ImageFlushHook*> g_hook{nullptr};

}  // namespace

void Clr_SetImageFlushHook(ImageFlushHook* hook) {
    g_hook.store(hook);
}

int Clr_FlushImages(ColourEngine* engine, ImageQueue* queue, int final) {
    const ImageFlushHook* hook = g_hook.load();
    // Runs before the queue checks, so a hook is also called for a null or empty queue.
    if (hook && hook->flush) return hook->flush(engine, queue, final, hook->context);
    if (!queue) return 0;
    if (queue->count == 0) return 0;
    const ImageSender sender = Gfx_ImageQueueSender(queue);
    if (Clr_ConvertQueuedImages(engine, queue, final) == 0) {
        if (!sender.send) {
            Gfx_ImageQueueEmpty(queue);
            return 0;
        }
        // Any answer but 1 falls through to the emptying below, so entries left unsent are freed.
        if (sender.send(sender.context) == 1) return 0;
    }
    Gfx_ImageQueueEmpty(queue);
    return -1;
}
