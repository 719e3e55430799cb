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

// The global heap of the reader's blocks, of the target's own. A file of a few bytes may declare
// an image of up to the reader's limit, whose block the reader grows zero-filled; the platform's
// heap zero-fills the growth by hand and so touches every page of it, which under ASan cost most
// of such an input's time. Here a grown block is a fresh zeroed one holding the old bytes: the
// system hands a large one out zeroed, and only the pages the reader writes are touched. Blocks
// stay exactly as long as asked, so a read past one is still found.
extern "C" {
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    const SIZE_T size = bytes == 0 ? 1 : bytes;
    return (flags & GMEM_ZEROINIT) ? std::calloc(size, 1) : std::malloc(size);
}
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT) {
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
