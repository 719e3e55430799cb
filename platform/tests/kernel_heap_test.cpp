// Global, local and private heaps: zero-filled blocks, sizes answered from the block registry
// (0 or -1 for pointers that do not start a live block), reallocation rules and HeapDestroy
// releasing what is left in a heap.
#include <windows.h>

#include <cstring>
#include <vector>

#include "machine_test.h"
#include "plat/heaps.h"

namespace {

class KernelHeap : public MachineTest {};

// Dirties freed memory of the given size first, so a zero-filled result is not luck.
void DirtyFreedMemory(SIZE_T bytes) {
    void* p = GlobalAlloc(GMEM_FIXED, bytes);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, bytes);
    GlobalFree(p);
}

bool AllZero(const void* p, SIZE_T bytes) {
    auto* b = static_cast<const BYTE*>(p);
    for (SIZE_T i = 0; i < bytes; ++i) {
        if (b[i] != 0) return false;
    }
    return true;
}

TEST_F(KernelHeap, ZeroFilledAllocationsOfEveryKind) {
    HANDLE privateHeap = HeapCreate(0, 8192, 0);
    ASSERT_NE(privateHeap, nullptr);
    struct Case {
        const char* what;
        void* (*allocate)(HANDLE heap, SIZE_T bytes);
    } const cases[] = {
        {"GlobalAlloc GPTR", [](HANDLE, SIZE_T n) -> void* { return GlobalAlloc(GPTR, n); }},
        {"GlobalAlloc ZEROINIT",
         [](HANDLE, SIZE_T n) -> void* { return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, n); }},
        {"LocalAlloc LPTR", [](HANDLE, SIZE_T n) -> void* { return LocalAlloc(LPTR, n); }},
        {"HeapAlloc process",
         [](HANDLE, SIZE_T n) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n); }},
        {"HeapAlloc private", [](HANDLE h, SIZE_T n) { return HeapAlloc(h, HEAP_ZERO_MEMORY, n); }},
    };
    for (const auto& c : cases) {
        for (SIZE_T bytes : {SIZE_T{1}, SIZE_T{220}, SIZE_T{4744}, SIZE_T{65536}}) {
            DirtyFreedMemory(bytes);
            void* p = c.allocate(privateHeap, bytes);
            ASSERT_NE(p, nullptr) << c.what;
            EXPECT_TRUE(AllZero(p, bytes)) << c.what << " " << bytes;
        }
    }
    // Left-over blocks are the reset's to free; ASan checks that it does.
}

TEST_F(KernelHeap, GlobalSizeIsTheRequestedSizeAndZeroForAnythingElse) {
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, 1556));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 1556u);
    void* empty = GlobalAlloc(GMEM_FIXED, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);

    BYTE onStack[16] = {};
    void* fromHeap = HeapAlloc(HeapCreate(0, 0, 0), 0, 16);
    void* freed = GlobalAlloc(GPTR, 16);
    ASSERT_EQ(GlobalFree(freed), nullptr);
    for (void* foreign :
         {static_cast<void*>(block + 1), static_cast<void*>(block + 1555),
          static_cast<void*>(onStack), fromHeap, freed, static_cast<void*>(nullptr)}) {
        SetLastError(0);
        EXPECT_EQ(GlobalSize(foreign), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // Freeing something that is not a live block answers the pointer back and frees nothing.
    EXPECT_EQ(GlobalFree(block + 1), block + 1);
    EXPECT_EQ(GlobalFree(freed), freed);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(GlobalSize(block), 1556u);
    EXPECT_EQ(LocalFree(block), nullptr);  // one registry serves both kinds
    EXPECT_EQ(GlobalSize(block), 0u);
}

TEST_F(KernelHeap, IsBadWritePtrKnowsTheEndOfAGlobalBlock) {
    void* block = GlobalAlloc(GPTR, 300);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(IsBadWritePtr(block, 300));
    EXPECT_TRUE(IsBadWritePtr(block, 301));
    EXPECT_TRUE(IsBadWritePtr(nullptr, 1));
    EXPECT_FALSE(IsBadWritePtr(nullptr, 0));
    // Memory the layer did not hand out is the caller's.
    BYTE local[16];
    EXPECT_FALSE(IsBadWritePtr(local, sizeof local));
    GlobalFree(block);
}

TEST_F(KernelHeap, MovableBlocksAndHugeRequestsAreRefused) {
    SetLastError(0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, SIZE_T{1} << 40), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalAlloc(GPTR, ~SIZE_T{0}), nullptr);
}

TEST_F(KernelHeap, GlobalReAllocGrowsZeroFilledOnlyWhenMovable) {
    auto* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, 40));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 40);

    // A fixed block cannot grow in place here; it stays as it was.
    EXPECT_EQ(GlobalReAlloc(block, 400, GMEM_ZEROINIT), nullptr);
    EXPECT_EQ(GlobalSize(block), 40u);

    auto* grown = static_cast<BYTE*>(GlobalReAlloc(block, 4000, GMEM_MOVEABLE | GMEM_ZEROINIT));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(GlobalSize(grown), 4000u);
    EXPECT_EQ(grown[0], 0x5A);
    EXPECT_EQ(grown[39], 0x5A);
    EXPECT_TRUE(AllZero(grown + 40, 4000 - 40));

    // A growth by less than the block holds zeroes only what it adds, whichever way it goes.
    std::memset(grown, 0x5A, 4000);
    grown = static_cast<BYTE*>(GlobalReAlloc(grown, 6000, GMEM_MOVEABLE | GMEM_ZEROINIT));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(GlobalSize(grown), 6000u);
    EXPECT_EQ(grown[0], 0x5A);
    EXPECT_EQ(grown[3999], 0x5A);
    EXPECT_TRUE(AllZero(grown + 4000, 6000 - 4000));

    EXPECT_EQ(GlobalReAlloc(grown, 10, 0), grown);  // shrinking stays in place
    EXPECT_EQ(GlobalSize(grown), 10u);
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(grown + 1, 10, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalFree(grown), nullptr);
}

TEST_F(KernelHeap, HeapReAllocKeepsContentsAndHonoursInPlaceOnly) {
    HANDLE heap = HeapCreate(0, 8192, 0);
    auto* block = static_cast<BYTE*>(HeapAlloc(heap, 0, 8));
    std::memcpy(block, "ABCDEFGH", 8);

    SetLastError(0);
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, block, 64), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(HeapSize(heap, 0, block), 8u);

    auto* grown = static_cast<BYTE*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "ABCDEFGH", 8), 0);
    EXPECT_TRUE(AllZero(grown + 8, 56));
    EXPECT_EQ(HeapSize(heap, 0, grown), 64u);

    // A block belongs to its own heap only.
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, grown), static_cast<SIZE_T>(-1));
    EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, grown));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
    EXPECT_TRUE(HeapFree(heap, 0, grown));
    EXPECT_FALSE(HeapFree(heap, 0, grown));  // a second free is refused, not a double free
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST_F(KernelHeap, HeapDestroyFreesEveryBlockAndRetiresTheHandle) {
    HANDLE heap = HeapCreate(0, 8192, 0);
    ASSERT_NE(heap, nullptr);
    std::vector<void*> blocks;
    for (SIZE_T i = 0; i < 100; ++i)
        blocks.push_back(HeapAlloc(heap, 0, 16 + i * 32));
    HeapFree(heap, 0, blocks[7]);
    EXPECT_TRUE(HeapDestroy(heap));  // ASan reports a leak if any block stays

    SetLastError(0);
    EXPECT_EQ(HeapAlloc(heap, 0, 16), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(HeapSize(heap, 0, blocks[0]), static_cast<SIZE_T>(-1));
    EXPECT_FALSE(HeapDestroy(heap));
    EXPECT_FALSE(HeapDestroy(GetProcessHeap()));  // the process heap is not destroyed
    EXPECT_EQ(GetProcessHeap(), GetProcessHeap());
}

}  // namespace

TEST_F(KernelHeap, LiveHeapBlocksCountsWhatAPrivateHeapStillHolds) {
    HANDLE heap = HeapCreate(0, 0x8000, 0);
    ASSERT_NE(heap, nullptr);
    void* a = HeapAlloc(heap, HEAP_ZERO_MEMORY, 16);
    void* b = HeapAlloc(heap, 0, 32);
    EXPECT_EQ(plat::LiveHeapBlocks(heap), 2u);
    HeapFree(heap, 0, a);
    EXPECT_EQ(plat::LiveHeapBlocks(heap), 1u);
    HeapFree(heap, 0, b);
    EXPECT_EQ(plat::LiveHeapBlocks(heap), 0u);
    HeapDestroy(heap);
    EXPECT_EQ(plat::LiveHeapBlocks(heap), 0u);
}
