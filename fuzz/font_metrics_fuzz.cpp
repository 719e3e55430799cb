// libFuzzer target of the device-font readers: any bytes as the metrics block of a device-font
// record (checked, built into an entry, read into a short record, and read by the width reader
// with and without a limit) or as the glyph-set resource. Nothing may be read outside the bytes
// and an entry, when built, must be exactly as long as it says.
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/device/pdev.h"
#include "render/font/device_fonts.h"
#include "render/font/glyph_sets.h"

namespace {

alignas(8) BYTE g_area[kShiftJisGlyphSetArea];

void Metrics(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's length, so that a read past it is caught.
    std::vector<BYTE> block(data, data + size);
    const DWORD length = static_cast<DWORD>(block.size());
    static Pdev* pdev = [] {
        auto* p = new Pdev{};
        p->heap = HeapCreate(0, 0, 0);
        return p;
    }();
    if (DeviceFontEntry* entry = Fnt_BuildDeviceFontEntry(pdev, block.data(), length)) {
        if (entry->totalSize != Fnt_MeasureDeviceFontEntry(block.data(), length)) __builtin_trap();
        for (WORD code = 0; code < 0x200; ++code)
            Fnt_GetCharWidth(&entry->reader, code);
        HeapFree(pdev->heap, 0, entry);
    }
    FontNameState names{};
    Fnt_InitNameState(&names);
    DeviceFontInfo info{};
    Fnt_FillDeviceFontInfo(block.data(), length, names, &info);
    if (length > kFontMetricsHead && length <= kFontMetricsMaximum) {
        FontMetricsReader reader{};
        Fnt_OpenMetrics(block.data() + kFontMetricsHead, &reader, length - kFontMetricsHead);
        for (WORD code = 0; code < 0x200; ++code)
            Fnt_GetCharWidth(&reader, code);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > kFontMetricsMaximum + 1) return 0;
    if (data[0] & 1) {
        std::vector<BYTE> resource(data + 1, data + size);
        Fnt_ConvertGlyphSetResource(resource.data(), static_cast<DWORD>(resource.size()), g_area,
                                    sizeof g_area);
    } else {
        Metrics(data + 1, size - 1);
    }
    return 0;
}
