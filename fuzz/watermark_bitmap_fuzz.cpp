// libFuzzer target over a watermark's bitmap file, through the reader the preview and the
// printed page share: whatever the input, the block holds its header, table and rows exactly.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/base/bitmap_file.h"
#include "win/kernel.h"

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
