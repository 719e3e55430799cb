// The flush of queued images: the colour engine converts them together, then image output
// sends them. Image output sits above the engine, so it lends the queue its sender at the
// start of the document (Gfx_ImageQueueSetSender); a test may answer for the whole flush
// through the hook it sets.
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

// Converts the queued images and hands them to the queue's sender. 0 when every image went
// out; -1 after emptying the queue (conversion or sending failed). A queue without a sender
// has nothing to send with: its images are converted and dropped.
int Clr_FlushImages(ColourEngine* engine, ImageQueue* queue, int final);
