// The image queue's list: a double-linked list taken from the head (sending) or walked from
// either end. Only an end can be removed, which is all the sending and the flush need, so the
// count and the two ends are the whole bookkeeping.
#include "render/colour/image_queue.h"

namespace {

// The queue's record keeps its layout; the sender rides behind it in the same block.
struct QueueBlock {
    ImageQueue queue;
    ImageSender sender;
};
// The casts from ImageQueue to QueueBlock, and the GlobalFree of a queue pointer, hold only while
// the queue sits at the block's start.
static_assert(offsetof(QueueBlock, queue) == 0);

void FreeEntryMemory(ImageQueueEntry* entry, BOOL freePixels, BOOL freeClipPath) {
    if (freePixels && entry->pixels) GlobalFree(entry->pixels);
    if (freeClipPath && entry->clip.path) GlobalFree(entry->clip.path);
}

}  // namespace

int Gfx_CreateImageQueue(ImageQueue** queue) {
    if (!queue) return -1;
    // GPTR zeroes the block, so a new queue starts with count 0, null ends and no sender.
    auto* block = static_cast<QueueBlock*>(GlobalAlloc(GPTR, sizeof(QueueBlock)));
    *queue = block ? &block->queue : nullptr;
    return *queue ? 0 : -2;
}

int Gfx_FreeImageQueue(ImageQueue** queue) {
    if (!queue) return -1;
    if (*queue) {
        Gfx_ImageQueueEmpty(*queue);
        GlobalFree(*queue);
        *queue = nullptr;
    }
    return 0;
}

void Gfx_ImageQueueSetSender(ImageQueue* queue, const ImageSender* sender) {
    // The cast reaches past the ImageQueue, so the queue must come from Gfx_CreateImageQueue; one
    // declared on its own has no sender behind it. A null sender clears the stored one.
    if (queue) reinterpret_cast<QueueBlock*>(queue)->sender = sender ? *sender : ImageSender{};
}

ImageSender Gfx_ImageQueueSender(const ImageQueue* queue) {
    return queue ? reinterpret_cast<const QueueBlock*>(queue)->sender : ImageSender{};
}

ImageQueueEntry* Gfx_ImageQueueAppend(ImageQueue* queue) {
    if (!queue) return nullptr;
    auto* entry = static_cast<ImageQueueEntry*>(GlobalAlloc(GPTR, sizeof(ImageQueueEntry)));
    if (!entry) return nullptr;
    entry->previous = queue->last;
    if (queue->last)
        queue->last->next = entry;
    else
        queue->first = entry;
    queue->last = entry;
    ++queue->count;
    return entry;
}

int Gfx_ImageQueueFirst(ImageQueue* queue, BOOL fromHead, ImageQueueEntry** entry) {
    if (!queue || !entry) return -1;
    *entry = fromHead ? queue->first : queue->last;
    return *entry ? 0 : 1;
}

// Remove frees the entry, so a walk that removes as it goes must fetch the next entry first.
int Gfx_ImageQueueNext(ImageQueue* queue, ImageQueueEntry* entry, ImageQueueEntry** next) {
    if (!queue || !entry || !next) return -1;
    *next = entry->next;
    return *next ? 0 : 1;
}

int Gfx_ImageQueueRemove(ImageQueue* queue, ImageQueueEntry* entry, BOOL freePixels,
                         BOOL freeClipPath) {
    if (!queue || !entry) return -1;
    // With an empty queue the entry is neither unlinked nor freed, although the answer is 0.
    if (!queue->first) return 0;
    // A sole entry is both head and tail and is taken here, which clears both ends. The tail
    // branch therefore runs only with two or more entries, and its previous pointer is not null.
    if (entry == queue->first) {
        queue->first = entry->next;
        if (queue->first)
            queue->first->previous = nullptr;
        else
            queue->last = nullptr;
    } else if (entry == queue->last) {
        queue->last = entry->previous;
        queue->last->next = nullptr;
    } else {
        // A middle entry is refused before the count or any memory changes.
        return -1;
    }
    --queue->count;
    FreeEntryMemory(entry, freePixels, freeClipPath);
    GlobalFree(entry);
    return 0;
}

int Gfx_ImageQueueEmpty(ImageQueue* queue) {
    if (!queue) return -1;
    // Removing the head succeeds each time, so the loop ends with count 0 and both ends null. The
    // group and the sender stay, and the queue can be filled again.
    while (queue->first)
        Gfx_ImageQueueRemove(queue, queue->first, TRUE, TRUE);
    return 0;
}

int Gfx_ImageQueueLockPixels(ImageQueueEntry* entry, BYTE** pixels, HGLOBAL* handle) {
    if (!entry || !pixels || !handle || !entry->pixels) return -1;
    // Global blocks of this platform are fixed: the handle is the block's address.
    entry->locked = static_cast<BYTE*>(entry->pixels);
    *pixels = entry->locked;
    *handle = entry->pixels;
    return 0;
}

int Gfx_ImageQueueSetPixels(ImageQueueEntry* entry, BYTE* pixels, HGLOBAL handle) {
    if (!entry || !handle) return -1;
    // The handle already held is accepted, which lets a block from Gfx_ImageQueueLockPixels be
    // given back. Replacing it with another would lose the only reference the entry has for
    // freeing it.
    if (entry->pixels && entry->pixels != handle) return -1;
    (void)pixels;  // the locked view of `handle`, given up here
    entry->pixels = handle;
    entry->locked = nullptr;
    return 0;
}

int Gfx_ImageQueueSetClip(ImageQueueEntry* entry, const ClipRecord* clip) {
    if (!entry || !clip) return -1;
    // Copies the path pointer, not the path: the entry and the caller's record then name the same
    // block, which Gfx_ImageQueueRemove frees when freeClipPath is set.
    entry->clip = *clip;
    return 0;
}

int Gfx_ImageQueueGetClip(const ImageQueueEntry* entry, ClipRecord* clip) {
    if (!entry || !clip) return -1;
    *clip = entry->clip;
    return 0;
}

int Gfx_ImageQueueSetDescriptor(ImageQueueEntry* entry, const ImageDescriptor* descriptor) {
    if (!entry || !descriptor) return -1;
    // The palette pointer is copied as it stands, and FreeEntryMemory does not free it.
    entry->descriptor = *descriptor;
    return 0;
}

int Gfx_ImageQueueGetDescriptor(const ImageQueueEntry* entry, ImageDescriptor* descriptor) {
    if (!entry || !descriptor) return -1;
    *descriptor = entry->descriptor;
    return 0;
}

int Gfx_ImageQueueGetGroup(const ImageQueue* queue, ImageGroup* group) {
    if (!queue || !group) return -1;
    *group = queue->group;
    return 0;
}

int Gfx_ImageQueueSetGroup(ImageQueue* queue, const ImageGroup* group) {
    if (!queue || !group) return -1;
    queue->group = *group;
    return 0;
}

// On success the clip path passes to the queue too, but clip is const and keeps its pointer, so
// the caller must not free that path afterwards.
int Gfx_QueueImage(ImageQueue* queue, const ClipRecord* clip, const RECTL* destination,
                   const ImageDescriptor* descriptor, BYTE** pixels, HGLOBAL* handle) {
    if (!queue || !clip || !destination || !descriptor || !pixels || !handle || !*handle) return -1;
    ImageQueueEntry* entry = Gfx_ImageQueueAppend(queue);
    if (!entry) return -2;
    // The destination is set in a copy, leaving the caller's record as it was.
    ClipRecord placed = *clip;
    placed.destination = *destination;
    // The pixel block is attached last, to a zeroed entry that holds no other block.
    if (Gfx_ImageQueueSetClip(entry, &placed) != 0 ||
        Gfx_ImageQueueSetDescriptor(entry, descriptor) != 0 ||
        Gfx_ImageQueueSetPixels(entry, *pixels, *handle) != 0) {
        // The caller keeps its block and its clip path.
        Gfx_ImageQueueRemove(queue, entry, FALSE, FALSE);
        return -1;
    }
    *pixels = nullptr;
    *handle = nullptr;
    return 0;
}
