// libFuzzer target over the bitmap watermark's file: a DIB is taken only when its header,
// colour table and every row lie inside the input; what is taken must be what the input holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/library/watermark_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's bytes, so that a read past them is caught.
    std::vector<BYTE> file(data, data + size);
    WatermarkDib dib;
    if (!Ui_ParseWatermarkBitmap(file.empty() ? nullptr : file.data(), file.size(), &dib)) return 0;
    if (dib.bytes.size() + 14 != file.size() || dib.bitsOffset > dib.bytes.size() ||
        std::memcmp(dib.bytes.data(), file.data() + 14, dib.bytes.size()) != 0)
        std::abort();
    return 0;
}
