// libFuzzer target over a watermark's bitmap file, through the reader the preview and the
// printed page share: whatever the input, the block holds its header, table and rows exactly.
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/base/bitmap_file.h"
#include "win/kernel.h"

// The global heap of the reader's blocks, of the target's own, which holds blocks of up to
// 1 MiB, as a machine short of memory would. A file of a few bytes may declare an image of up to
// the reader's own limit, 256 MiB, whose block the reader grows zero-filled; under ASan touching
// and freeing such a block cost most of a run's time (under 1,000 inputs a second in CI), though
// the reader does the same for it as for a block of 1 MiB. Beyond the heap's limit the reader
// takes its road of a failed allocation instead, which must leave nothing behind. The rows of
// any input (at most 64 KiB) fit. Blocks stay exactly as long as asked, so a read past one is
// still found.
constexpr SIZE_T kHeapLimit = SIZE_T{1} << 20;

extern "C" {
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (bytes > kHeapLimit) return nullptr;
    const SIZE_T size = bytes == 0 ? 1 : bytes;
    return (flags & GMEM_ZEROINIT) ? std::calloc(size, 1) : std::malloc(size);
}
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT) {
    if (bytes > kHeapLimit) return nullptr;
    void* grown = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (!grown) return nullptr;
    std::memcpy(grown, block, std::min<SIZE_T>(malloc_usable_size(block), bytes));
    std::free(block);
    return grown;
}
HGLOBAL WINAPI GlobalFree(HGLOBAL block) {
    std::free(block);
    return nullptr;
}
SIZE_T WINAPI GlobalSize(HGLOBAL block) {
    return block ? malloc_usable_size(block) : 0;
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's bytes, so that a read past them is caught.
    std::vector<BYTE> file(data, data + size);
    for (BOOL grey : {FALSE, TRUE}) {
        UINT note = 0;
        HGLOBAL block =
            Wmk_ReadDibFromBytes(file.empty() ? nullptr : file.data(), file.size(), grey, &note);
        if (!block) continue;
        BITMAPINFOHEADER h{};
        if (!Wmk_GetDibHeader(block, &h) || h.biSize != 40 ||
            GlobalSize(block) != 40u + Wmk_GetDibColourTableSize(&h) + h.biSizeImage)
            std::abort();
        GlobalFree(block);
    }
    return 0;
}
