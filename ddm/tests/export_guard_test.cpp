// No exception crosses an export of vqddm: a call that runs out of memory answers its failure
// code to the C caller. This program replaces the global allocation functions, which the
// loaded library binds to as well, so a test can make every allocation fail for one call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "vqddm.h"
#include "vqddm_exports.h"

namespace {

std::atomic<bool> g_failAllocations{false};

// Allocations fail for the life of this object, also when the call under test throws.
struct NoMemory {
    NoMemory() { g_failAllocations = true; }
    ~NoMemory() { g_failAllocations = false; }
    NoMemory(const NoMemory&) = delete;
    NoMemory& operator=(const NoMemory&) = delete;
};

}  // namespace

// The replacements pair malloc with free, which GCC cannot see through its own new/delete model.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (!g_failAllocations) {
        if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    }
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

namespace {

using ExportGuardTest = DmaRecordsTest;

TEST_F(ExportGuardTest, AnAllocationFailureAnswersTheFailureCode) {
    // Longer than any small-string buffer, so the conversion to UTF-16 needs the heap. The first
    // call, with memory, also builds the code page's tables, which live as long as the process.
    const std::string before(30, 'b'), after(30, 'a');
    ASSERT_EQ(DMA(DMA_SetStringData)(&ctx, 0x0129, before.c_str(), 30), kDmaOk);
    int result = 0;
    {
        NoMemory failing;
        result = DMA(DMA_SetStringData)(&ctx, 0x0129, after.c_str(), 30);
    }
    EXPECT_EQ(result, kDmaFailed);
    EXPECT_EQ(container[382], 'b') << "the stamp name stays as it was";
}

}  // namespace
