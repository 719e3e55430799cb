// The image queue: images that wait, with their clip and description, until the colour engine
// has converted them together and image output sends them. Its header also keeps the colour
// engine's current image group. Entries own their pixel block (and a complex clip's recorded
// path) from the moment they are queued; a palette is never queued, since queued images are
// direct RGB.
#pragma once

#include <windows.h>

#include <cstddef>

// Image format codes of the descriptor.
enum ImageFormat : BYTE {
    kImageGrey = 3,        // 8-bit grey
    kImageRgb = 4,         // 24-bit blue, green, red
    kImageJpeg = 5,        // JPEG data
    kImageGreyIndex = 10,  // indexes into a grey palette
    kImageIndexed = 11,    // indexes into a colour palette
};

// Where a queued image is drawn and what it is clipped to: the destination rectangle, the clip
// object's fields and, for a complex clip, its recorded path (a global block of pathBytes).
struct ClipRecord {
    RECTL destination;
    RECTL bounds;
    BYTE dComplexity;
    BYTE fComplexity;
    BYTE mode;
    BYTE options;
    BYTE* path;
    DWORD pathBytes;
    DWORD pathRecords;
};

struct ImageDescriptor {
    FLOAT x;  // destination position
    FLOAT y;
    FLOAT scale[6];
    DWORD width;  // pixels
    DWORD height;
    BYTE jpegPermission;
    BYTE format;  // ImageFormat
    WORD paletteEntries;
    DWORD paletteBytes;  // 3 bytes an entry
    BYTE* palette;
    BYTE bitsPerComponent;
    BYTE jpegResult;  // 1, or 4 once sent as JPEG
    DWORD imageBytes;
    DWORD destinationWidth;
    DWORD destinationHeight;
};

// The colour engine's current group of images, which the outside engine analyses together.
struct ImageGroup {
    LONG kind;
    LONG bitsPerPixel;
    LONG width;
    LONG height;
};
static_assert(sizeof(ImageGroup) == 16 && offsetof(ImageGroup, height) == 12);

struct ImageQueueEntry {
    ImageQueueEntry* next;
    ClipRecord clip;
    ImageDescriptor descriptor;
    HGLOBAL pixels;  // the pixel block; the queue frees it
    BYTE* locked;    // while in use, else null
    ImageQueueEntry* previous;
};

struct ImageQueue {
    ImageGroup group;
    LONG count;
    ImageQueueEntry* first;
    ImageQueueEntry* last;
};

#if defined(__LP64__)
static_assert(sizeof(ClipRecord) == 56 && offsetof(ClipRecord, path) == 40);
static_assert(sizeof(ImageDescriptor) == 72 && offsetof(ImageDescriptor, palette) == 48);
static_assert(offsetof(ImageDescriptor, imageBytes) == 60);
static_assert(offsetof(ImageDescriptor, destinationHeight) == 68);
static_assert(sizeof(ImageQueueEntry) == 160 && offsetof(ImageQueueEntry, pixels) == 136);
static_assert(sizeof(ImageQueue) == 40 && offsetof(ImageQueue, first) == 24);
#endif

// Sends the converted images from the head of the queue: 1 when the queue went out to its end,
// 0 at the first failure.
struct ImageSender {
    int (*send)(void* context);
    void* context;
};

// 0; -1 without a place for it; -2 when memory is short.
int Gfx_CreateImageQueue(ImageQueue** queue);
// Empties the queue, frees it and clears the reference. 0, -1 without a reference.
int Gfx_FreeImageQueue(ImageQueue** queue);

// The sender of the queue's converted images; none until image output lends one.
void Gfx_ImageQueueSetSender(ImageQueue* queue, const ImageSender* sender);
ImageSender Gfx_ImageQueueSender(const ImageQueue* queue);

// A zeroed entry linked at the tail, or null.
ImageQueueEntry* Gfx_ImageQueueAppend(ImageQueue* queue);
// 0 with the head (or the tail), 1 when empty, -1 for bad arguments.
int Gfx_ImageQueueFirst(ImageQueue* queue, BOOL fromHead, ImageQueueEntry** entry);
// 0 with the entry after `entry`, 1 at the end, -1 for bad arguments.
int Gfx_ImageQueueNext(ImageQueue* queue, ImageQueueEntry* entry, ImageQueueEntry** next);
// Only the head or the tail can go: another entry answers -1 while the queue is not empty.
int Gfx_ImageQueueRemove(ImageQueue* queue, ImageQueueEntry* entry, BOOL freePixels,
                         BOOL freeClipPath);
// Removes every entry with its memory. 0, -1 without a queue.
int Gfx_ImageQueueEmpty(ImageQueue* queue);

int Gfx_ImageQueueLockPixels(ImageQueueEntry* entry, BYTE** pixels, HGLOBAL* handle);
// Gives the block back unlocked; -1 when the entry already holds another block.
int Gfx_ImageQueueSetPixels(ImageQueueEntry* entry, BYTE* pixels, HGLOBAL handle);
int Gfx_ImageQueueSetClip(ImageQueueEntry* entry, const ClipRecord* clip);
int Gfx_ImageQueueGetClip(const ImageQueueEntry* entry, ClipRecord* clip);
int Gfx_ImageQueueSetDescriptor(ImageQueueEntry* entry, const ImageDescriptor* descriptor);
int Gfx_ImageQueueGetDescriptor(const ImageQueueEntry* entry, ImageDescriptor* descriptor);
int Gfx_ImageQueueGetGroup(const ImageQueue* queue, ImageGroup* group);
int Gfx_ImageQueueSetGroup(ImageQueue* queue, const ImageGroup* group);

// 0 queued: the queue owns the block and the caller's pointer and handle are cleared. -2 no
// entry could be had; -1 any other failure (nothing queued, the caller keeps the block).
int Gfx_QueueImage(ImageQueue* queue, const ClipRecord* clip, const RECTL* destination,
                   const ImageDescriptor* descriptor, BYTE** pixels, HGLOBAL* handle);
