// libFuzzer target of the device-font readers: any bytes as the metrics block of a device-font
// record (checked, built into an entry, read into a short record, and read by the width reader
// with and without a limit) or as the glyph-set resource. Nothing may be read outside the bytes
// and an entry, when built, must be exactly as long as it says. A width lookup walks the
// block's range and segment tables, as many entries as their counts say, so the widths asked
// are few: the first and last direct codes, and codes the input chooses, which the fuzzer's
// comparison hints steer onto the tables' bounds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/font/device_fonts.h"
#include "render/font/glyph_sets.h"

namespace {

alignas(8) BYTE g_area[kShiftJisGlyphSetArea];

// The codes whose widths are asked of a reader: its direct range's ends and the chosen ones.
void AskWidths(FontMetricsReader* reader, const WORD* chosen, std::size_t count) {
    const WORD first = reader->firstCode, last = reader->lastCode;
    for (WORD code : {first, last, static_cast<WORD>(last + 1)})
        Fnt_GetCharWidth(reader, code);
    for (std::size_t i = 0; i < count; ++i)
        Fnt_GetCharWidth(reader, chosen[i]);
}

void Metrics(const WORD* chosen, std::size_t count, const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's length, so that a read past it is caught.
    std::vector<BYTE> block(data, data + size);
    const DWORD length = static_cast<DWORD>(block.size());
    static const HANDLE heap = HeapCreate(0, 0, 0);
    if (DeviceFontEntry* entry = Fnt_BuildDeviceFontEntry(heap, block.data(), length)) {
        if (entry->totalSize != Fnt_MeasureDeviceFontEntry(block.data(), length)) __builtin_trap();
        AskWidths(&entry->reader, chosen, count);
        HeapFree(heap, 0, entry);
    }
    FontNameState names{};
    Fnt_InitNameState(&names);
    DeviceFontInfo info{};
    Fnt_FillDeviceFontInfo(block.data(), length, names, &info);
    if (length > kFontMetricsHead && length <= kFontMetricsMaximum) {
        FontMetricsReader reader{};
        Fnt_OpenMetrics(block.data() + kFontMetricsHead, &reader, length - kFontMetricsHead);
        AskWidths(&reader, chosen, count);
    }
}

}  // namespace

// The first byte chooses the reader: odd, the glyph-set resource (the rest of the input); even,
// a metrics block after the codes whose widths are asked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kChosenCodes = 4;
    if (size < 1 || size > kFontMetricsMaximum + 1 + 2 * kChosenCodes) return 0;
    if (data[0] & 1) {
        std::vector<BYTE> resource(data + 1, data + size);
        Fnt_ConvertGlyphSetResource(resource.data(), static_cast<DWORD>(resource.size()), g_area,
                                    sizeof g_area);
        return 0;
    }
    if (size < 1 + 2 * kChosenCodes) return 0;
    WORD chosen[kChosenCodes];
    std::memcpy(chosen, data + 1, sizeof chosen);
    Metrics(chosen, kChosenCodes, data + 1 + sizeof chosen, size - 1 - sizeof chosen);
    return 0;
}
