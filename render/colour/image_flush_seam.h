// The flush of queued images, which image output does (convert, then send). Until it lands a
// flush converts the queued images and drops them, having no sender; a test may answer in its
// place through the hook it sets.
#pragma once

#include <windows.h>

struct ColourEngine;
struct ImageQueue;

struct ImageFlushHook {
    int (*flush)(ColourEngine* engine, ImageQueue* queue, int final, void* context);
    void* context;
};

// Process-wide; null goes back to the flush above.
void Clr_SetImageFlushHook(ImageFlushHook* hook);

// The answer of Gfx_FlushImages for the document's engine and queue.
int Clr_FlushImages(ColourEngine* engine, ImageQueue* queue, int final);
