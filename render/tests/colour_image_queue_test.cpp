// The image queue the colour engine walks: order from either end, removal from the ends only,
// ownership of pixel blocks and clip paths, and what queueing an image hands over.
#include <gtest/gtest.h>

#include <vector>

#include "render/colour/image_queue.h"

namespace {

BYTE* NewBlock(BYTE fill) {
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, 12));
    block[0] = fill;
    return block;
}

struct Queue {
    Queue() { EXPECT_EQ(Gfx_CreateImageQueue(&q), 0); }
    ~Queue() { EXPECT_EQ(Gfx_FreeImageQueue(&q), 0); }
    // Queues an image whose pixel block starts with `fill` and whose descriptor width is it.
    void Add(BYTE fill, BYTE* path = nullptr) {
        ClipRecord clip{};
        clip.path = path;
        ImageDescriptor descriptor{};
        descriptor.width = fill;
        const RECTL destination = {fill, 0, fill + 10, 10};
        BYTE* pixels = NewBlock(fill);
        HGLOBAL handle = pixels;
        ASSERT_EQ(Gfx_QueueImage(q, &clip, &destination, &descriptor, &pixels, &handle), 0);
        EXPECT_EQ(pixels, nullptr);  // the queue owns the block now
        EXPECT_EQ(handle, nullptr);
    }
    std::vector<int> Widths(BOOL fromHead) {
        std::vector<int> widths;
        ImageQueueEntry* entry = nullptr;
        int step = Gfx_ImageQueueFirst(q, fromHead, &entry);
        while (step == 0) {
            ImageDescriptor d;
            Gfx_ImageQueueGetDescriptor(entry, &d);
            widths.push_back(static_cast<int>(d.width));
            if (!fromHead) break;
            step = Gfx_ImageQueueNext(q, entry, &entry);
        }
        return widths;
    }
    ImageQueue* q = nullptr;
};

TEST(ImageQueue, KeepsOrderAndRemovesOnlyItsEnds) {
    Queue queue;
    ImageQueueEntry* entry = nullptr;
    EXPECT_EQ(Gfx_ImageQueueFirst(queue.q, TRUE, &entry), 1);  // empty
    for (BYTE fill : {1, 2, 3})
        queue.Add(fill);
    EXPECT_EQ(queue.q->count, 3);
    EXPECT_EQ(queue.Widths(TRUE), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.Widths(FALSE), (std::vector<int>{3}));

    ImageQueueEntry* middle = nullptr;
    ASSERT_EQ(Gfx_ImageQueueFirst(queue.q, TRUE, &entry), 0);
    ASSERT_EQ(Gfx_ImageQueueNext(queue.q, entry, &middle), 0);
    EXPECT_EQ(Gfx_ImageQueueRemove(queue.q, middle, TRUE, TRUE), -1);
    EXPECT_EQ(Gfx_ImageQueueRemove(queue.q, entry, TRUE, TRUE), 0);  // the head
    ASSERT_EQ(Gfx_ImageQueueFirst(queue.q, FALSE, &entry), 0);
    EXPECT_EQ(Gfx_ImageQueueRemove(queue.q, entry, TRUE, TRUE), 0);  // the tail
    EXPECT_EQ(queue.Widths(TRUE), (std::vector<int>{2}));
    EXPECT_EQ(queue.q->count, 1);
    EXPECT_EQ(Gfx_ImageQueueFirst(nullptr, TRUE, &entry), -1);
    EXPECT_EQ(Gfx_ImageQueueNext(queue.q, nullptr, &entry), -1);
}

TEST(ImageQueue, EntriesOwnTheirPixelsAndClipPaths) {
    Queue queue;
    auto* path = static_cast<BYTE*>(GlobalAlloc(GPTR, 32));
    queue.Add(7, path);
    ImageQueueEntry* entry = nullptr;
    ASSERT_EQ(Gfx_ImageQueueFirst(queue.q, TRUE, &entry), 0);
    ClipRecord clip;
    ASSERT_EQ(Gfx_ImageQueueGetClip(entry, &clip), 0);
    EXPECT_EQ(clip.path, path);
    EXPECT_EQ(clip.destination.left, 7);

    BYTE* pixels = nullptr;
    HGLOBAL handle = nullptr;
    ASSERT_EQ(Gfx_ImageQueueLockPixels(entry, &pixels, &handle), 0);
    EXPECT_EQ(pixels[0], 7);
    EXPECT_EQ(entry->locked, pixels);
    // A converted block replaces the queued one only after the old one was given up.
    BYTE* converted = NewBlock(8);
    EXPECT_EQ(Gfx_ImageQueueSetPixels(entry, converted, converted), -1);
    EXPECT_EQ(Gfx_ImageQueueSetPixels(entry, pixels, handle), 0);
    EXPECT_EQ(entry->locked, nullptr);
    GlobalFree(entry->pixels);
    entry->pixels = nullptr;
    EXPECT_EQ(Gfx_ImageQueueSetPixels(entry, converted, converted), 0);

    // Emptying frees the block and the path: the leak checker of the sanitizer build sees it.
    EXPECT_EQ(Gfx_ImageQueueEmpty(queue.q), 0);
    EXPECT_EQ(queue.q->count, 0);
    EXPECT_EQ(queue.q->first, nullptr);
    EXPECT_EQ(queue.q->last, nullptr);
}

TEST(ImageQueue, AFailedQueueingLeavesTheBlockWithTheCaller) {
    Queue queue;
    ClipRecord clip{};
    ImageDescriptor descriptor{};
    const RECTL destination{};
    BYTE* pixels = nullptr;
    HGLOBAL handle = nullptr;
    EXPECT_EQ(Gfx_QueueImage(queue.q, &clip, &destination, &descriptor, &pixels, &handle), -1);
    EXPECT_EQ(Gfx_QueueImage(nullptr, &clip, &destination, &descriptor, &pixels, &handle), -1);
    EXPECT_EQ(queue.q->count, 0);

    ImageGroup group = {kImageRgb, 24, 100, 0};
    ASSERT_EQ(Gfx_ImageQueueSetGroup(queue.q, &group), 0);
    ImageGroup back{};
    ASSERT_EQ(Gfx_ImageQueueGetGroup(queue.q, &back), 0);
    EXPECT_EQ(back.width, 100);
    EXPECT_EQ(back.kind, kImageRgb);
}

}  // namespace
