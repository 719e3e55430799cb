// Brush realization and selection. A realized brush is one block in GDI's memory: a header,
// the pattern rows and the translation table, so that selecting it later needs nothing else.
// Uniform patterns and equal colours become solid colours; the rest go out as temporary raster
// patterns (identifier 0), which the state cache skips when they repeat.
#include "render/draw/brushes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/settings/settings_access.h"
#include "render/colour/colour_detect.h"
#include "render/colour/colour_engine.h"
#include "render/colour/image_flush.h"
#include "render/colour/image_queue.h"
#include "render/device/decoration_state.h"
#include "render/device/dma_binding.h"
#include "render/device/page_colour.h"
#include "render/device/pdev.h"
#include "render/xl/xl_graphics_state.h"
#include "setting_ids.h"

namespace {

constexpr WORD kTypeDword = 5;
constexpr ULONG kNotSolid = 0xFFFFFFFF;
constexpr LONG kScaleBase = 1200;

constexpr BYTE kMappingDirect = 0;
constexpr BYTE kMappingIndexed = 1;
constexpr BYTE kDepth1 = 0;
constexpr BYTE kDepth4 = 1;
constexpr BYTE kDepth8 = 2;

constexpr BYTE kBlack[3] = {0, 0, 0};
constexpr BYTE kWhite[3] = {255, 255, 255};

// GDI binary raster codes (R2, taken modulo 16) to ROP3.
constexpr BYTE kMixToRop[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
constexpr MIX kMixNop = 11;
constexpr MIX kMixCopyPen = 13;
// The only raster operations a pen keeps: mask, nop, copy and merge with the pen.
constexpr BYTE kPenRops[] = {0xA0, 0xAA, 0xF0, 0xFA};

// The hatches: 16 x 16, a 0 bit is the line. Built once from their definitions.
struct HatchTable {
    BYTE rows[kHatchCount][16 * 4];
    HatchTable() {
        for (LONG style = 0; style < kHatchCount; ++style)
            for (int r = 0; r < 16; ++r) {
                WORD bits = 0xFFFF;
                for (int c = 0; c < 16; ++c)
                    if (IsLine(style, r, c)) bits &= static_cast<WORD>(~(0x8000 >> c));
                BYTE* row = rows[style] + r * 4;
                row[0] = static_cast<BYTE>(bits >> 8);
                row[1] = static_cast<BYTE>(bits);
                row[2] = row[3] = 0xFF;
            }
    }
    static bool IsLine(LONG style, int r, int c) {
        switch (style) {
            case 0:
                return r == 7 || r == 8;
            case 1:
                return c == 7 || c == 8;
            case 2:
                return c == r || c == (r + 1) % 16;
            case 3:
                return c == 15 - r || c == (16 - r) % 16;
            case 4:
                return IsLine(0, r, c) || IsLine(1, r, c);
            case 5:
                return IsLine(2, r, c) || IsLine(3, r, c);
            default:
                return false;
        }
    }
};
const HatchTable kHatches;

// The watermark screen: two pixels of every eight in each row are 0 bits.
constexpr BYTE kScreenRows[8 * 4] = {0xBB, 0, 0, 0, 0xBB, 0, 0, 0, 0xEE, 0, 0, 0, 0xEE, 0, 0, 0,
                                     0xBB, 0, 0, 0, 0xBB, 0, 0, 0, 0xEE, 0, 0, 0, 0xEE, 0, 0, 0};

// A failed write fails the job: the stream behind it is no longer whole.
int WriteFailed(Pdev* pdev) {
    pdev->jobFailed = 1;
    pdev->ddiFlags |= kPdevDdiFailed;
    return 0;
}

LONG RowBytesOf(LONG width, LONG bitsPerPixel) {
    return static_cast<LONG>(((static_cast<LONGLONG>(width) * bitsPerPixel + 31) / 32) * 4);
}

LONG ResolutionX(Pdev* pdev) {
    const LONG r = Rdr_GetSettingShort(pdev, setting::kPrintQuality);
    return r > 0 ? r : 600;
}

WORD Clamp16(LONGLONG v) {
    return static_cast<WORD>(std::clamp<LONGLONG>(v, 0, 0xFFFF));
}
LONG ClampS16(LONG v) {
    return std::clamp<LONG>(v, -32768, 32767);
}

void TripleOf(ULONG colour, BYTE out[3]) {
    out[0] = static_cast<BYTE>(colour);
    out[1] = static_cast<BYTE>(colour >> 8);
    out[2] = static_cast<BYTE>(colour >> 16);
}

bool SameTriple(const BYTE* a, const BYTE* b) {
    return std::memcmp(a, b, 3) == 0;
}

const ULONG* PaletteOf(const RealizedBrush* brush) {
    return reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(brush) +
                                          brush->palettePosition);
}
const BYTE* RowsOf(const RealizedBrush* brush) {
    return reinterpret_cast<const BYTE*>(brush + 1);
}

// Both transparency modes; 0 when a write failed.
int SetTxModes(Pdev* pdev, BYTE mode) {
    if (Xl_SetPaintTxMode(&pdev->xl, mode) != 0 || Xl_SetSourceTxMode(&pdev->xl, mode) != 0)
        return WriteFailed(pdev);
    return 1;
}

int SendRastPattern(Pdev* pdev, int use, const XlRasterPattern& pattern) {
    const int r = use == kSelectPen ? Xl_SetPenRastPattern(&pdev->xl, pattern)
                                    : Xl_SetBrushRastPattern(&pdev->xl, pattern);
    return r == 0 ? 1 : WriteFailed(pdev);
}

// The pattern's size on the printer and its origin, shared by both pattern forms.
void PlacePattern(Pdev* pdev, XlRasterPattern* p, LONG width, LONG height, int hatch,
                  const POINTL* origin) {
    const LONGLONG factor = Gfx_PatternScale(pdev, hatch);
    const LONGLONG resolution = ResolutionX(pdev);
    p->sourceWidth = Clamp16(width);
    p->sourceHeight = Clamp16(height);
    p->destinationWidth = Clamp16(width * resolution * factor / kScaleBase);
    p->destinationHeight = Clamp16(height * resolution * factor / kScaleBase);
    p->originX = origin ? ClampS16(origin->x) : 0;
    p->originY = origin ? ClampS16(origin->y) : 0;
}

// Every valid bit of a 1-bit pattern equal to the first: -1 when not, else that bit.
int UniformBit(LONG width, LONG height, const BYTE* rows) {
    if (height <= 0 || width <= 0) return 0;
    const LONG stride = RowBytesOf(width, 1);
    const int first = rows[0] >> 7;
    const BYTE all = first ? 0xFF : 0x00;
    for (LONG y = 0; y < height; ++y) {
        const BYTE* row = rows + static_cast<size_t>(y) * stride;
        const LONG whole = width / 8;
        for (LONG i = 0; i < whole; ++i)
            if (row[i] != all) return -1;
        const int rest = width % 8;
        if (rest) {
            const BYTE mask = static_cast<BYTE>(0xFF << (8 - rest));
            if ((row[whole] & mask) != (all & mask)) return -1;
        }
    }
    return first;
}

int TwoColourFor(Pdev* pdev, int use, int background, const BYTE* a, const BYTE* b,
                 const POINTL* origin, LONG width, LONG height, const BYTE* rows,
                 PatternKind kind) {
    if (background == kBackgroundOpaque && SameTriple(a, b)) {
        if (!SetTxModes(pdev, kXlTxOpaque)) return 0;
        return Gfx_SelectSolidColour(pdev, a, use, 0);
    }
    const int uniform = UniformBit(width, height, rows);
    if (uniform >= 0) {
        if (background == kBackgroundOpaque || uniform == 0) {
            if (!SetTxModes(pdev, kXlTxOpaque)) return 0;
            return Gfx_SelectSolidColour(pdev, uniform ? b : a, use, 0);
        }
        // Transparent and all background: nothing is painted.
        if (!SetTxModes(pdev, kXlTxOpaque)) return 0;
        const int r = use == kSelectPen ? Xl_SetPenNull(&pdev->xl) : Xl_SetBrushNull(&pdev->xl);
        return r == 0 ? 1 : WriteFailed(pdev);
    }

    const bool opaque = background == kBackgroundOpaque;
    if (!SetTxModes(pdev, opaque ? kXlTxOpaque : kXlTxTransparent)) return 0;
    BYTE triples[6];
    std::memcpy(triples, a, 3);
    std::memcpy(triples + 3, opaque ? b : kWhite, 3);
    BYTE out[6] = {};
    const int converted = Gfx_ConvertColours(pdev, pdev->pageColourCheck, pdev->colourEngine,
                                             triples, opaque ? 2 : 1, 1, out, 0);
    BYTE palette[6];
    XlRasterPattern p{};
    if (converted == kConvertedColour) {
        p.colorSpace = kXlColorSpaceRgb;
        p.paletteLength = 6;
        palette[0] = out[2], palette[1] = out[1], palette[2] = out[0];
        if (opaque) {
            palette[3] = out[5], palette[4] = out[4], palette[5] = out[3];
        } else {
            palette[3] = palette[4] = palette[5] = 255;
            // White lines on a see-through background would vanish; keep them just visible.
            if (palette[0] == 255 && palette[1] == 255 && palette[2] == 255)
                palette[0] = palette[1] = palette[2] = 254;
        }
    } else if (converted == kConvertedGrey) {
        p.colorSpace = kXlColorSpaceGray;
        p.paletteLength = 2;
        palette[0] = out[0];
        palette[1] = opaque ? out[1] : 255;
        if (!opaque && palette[0] == 255) palette[0] = 254;
    } else {
        return 1;  // no colours: no pattern, the selection stands
    }
    p.paletteDepth = kXlPaletteDepth8;
    p.palette = palette;
    p.colorMapping = kMappingIndexed;
    p.colorDepth = kDepth1;
    PlacePattern(pdev, &p, width, height, kind == kPatternHatch, origin);
    p.patternId = 0;
    p.persistence = 0;
    p.compressMode = 0;
    p.padBytesMultiple = 4;
    p.dataLength = static_cast<DWORD>(RowBytesOf(width, 1)) * static_cast<DWORD>(height);
    p.data = rows;
    return SendRastPattern(pdev, use, p);
}

int ColourPatternFor(Pdev* pdev, int use, const RealizedBrush* brush, const POINTL* origin) {
    if (!SetTxModes(pdev, kXlTxOpaque)) return 0;
    const LONG width = std::max<LONG>(brush->width, 0);
    const LONG height = std::max<LONG>(brush->height, 0);
    const BYTE* stored = RowsOf(brush);
    XlRasterPattern p{};
    std::vector<BYTE> data;
    BYTE palette[768] = {};

    if (brush->format == kBrushRgb) {
        // The stored rows are padded to 4 bytes; the pattern goes out as width x 3 a row.
        const size_t row = static_cast<size_t>(width) * 3;
        const size_t stride = static_cast<size_t>(RowBytesOf(width, 24));
        std::vector<BYTE> packed(row * static_cast<size_t>(height));
        for (LONG y = 0; y < height; ++y)
            std::memcpy(packed.data() + y * row, stored + y * stride, row);
        const size_t pixels = static_cast<size_t>(width) * height;
        bool one = pixels <= 1;
        if (!one) {
            one = true;
            for (size_t i = 1; i < pixels && one; ++i)
                one = SameTriple(packed.data() + i * 3, packed.data());
        }
        if (one) {
            const BYTE* first = pixels ? packed.data() : kBlack;
            return Gfx_SelectSolidColour(pdev, first, use, 0);
        }
        data.resize(packed.size());
        const int converted = Gfx_ConvertColours(pdev, pdev->pageColourCheck, pdev->colourEngine,
                                                 packed.data(), static_cast<DWORD>(width),
                                                 static_cast<DWORD>(height), data.data(), 0);
        if (converted == kConvertedColour) {
            for (size_t i = 0; i < pixels; ++i)
                std::swap(data[i * 3], data[i * 3 + 2]);
            p.colorSpace = kXlColorSpaceRgb;
        } else if (converted == kConvertedGrey) {
            data.resize(pixels);
            p.colorSpace = kXlColorSpaceGray;
        } else {
            return 1;
        }
        p.colorMapping = kMappingDirect;
        p.colorDepth = kDepth8;
        p.padBytesMultiple = 1;
    } else {
        const bool four = brush->format == kBrushFourBit;
        if (!four && brush->format != kBrushEightBit) return 1;
        const LONG count = std::min<LONG>(std::max<LONG>(brush->paletteCount, 0), 256);
        const ULONG* table = PaletteOf(brush);
        bool one = count > 0;
        for (LONG i = 1; i < count && one; ++i)
            one = (table[i] & 0xFFFFFF) == (table[0] & 0xFFFFFF);
        BYTE first[3];
        TripleOf(count ? table[0] : 0, first);
        if (one) return Gfx_SelectSolidColour(pdev, first, use, 0);
        for (LONG i = 0; i < count; ++i)
            TripleOf(table[i], palette + i * 3);
        const WORD length = four ? 48 : 768;
        BYTE converted[768] = {};
        const int result = Gfx_ConvertColours(pdev, pdev->pageColourCheck, pdev->colourEngine,
                                              palette, length / 3, 1, converted, 0);
        if (result == kConvertedColour) {
            for (int i = 0; i < length / 3; ++i) {
                palette[i * 3] = converted[i * 3 + 2];
                palette[i * 3 + 1] = converted[i * 3 + 1];
                palette[i * 3 + 2] = converted[i * 3];
            }
            p.colorSpace = kXlColorSpaceRgb;
            p.paletteLength = length;
        } else if (result == kConvertedGrey) {
            std::memcpy(palette, converted, length / 3);
            p.colorSpace = kXlColorSpaceGray;
            p.paletteLength = static_cast<WORD>(length / 3);
        } else {
            return 1;
        }
        p.paletteDepth = kXlPaletteDepth8;
        p.palette = palette;
        p.colorMapping = kMappingIndexed;
        p.colorDepth = four ? kDepth4 : kDepth8;
        p.padBytesMultiple = 4;
        const size_t row = static_cast<size_t>(RowBytesOf(width, four ? 4 : 8));
        data.assign(stored, stored + row * static_cast<size_t>(height));
    }
    PlacePattern(pdev, &p, width, height, 0, origin);
    p.patternId = 0;
    p.persistence = 0;
    p.compressMode = 0;
    p.dataLength = static_cast<DWORD>(data.size());
    p.data = data.data();
    return SendRastPattern(pdev, use, p);
}

}  // namespace

const BYTE* Gfx_HatchRows(LONG style) {
    return style >= 0 && style < kHatchCount ? kHatches.rows[style] : nullptr;
}

ROP4 Gfx_MixToRop4(MIX mix) {
    return static_cast<ROP4>(kMixToRop[mix & 0xF]) |
           (static_cast<ROP4>(kMixToRop[(mix >> 8) & 0xF]) << 8);
}

MIX Gfx_Rop4ToMix(ROP4 rop4) {
    auto inverse = [](BYTE rop) -> MIX {
        for (MIX m = 0; m < 16; ++m)
            if (kMixToRop[m] == rop) return m == 0 ? 16 : m;
        return kMixCopyPen;
    };
    return inverse(static_cast<BYTE>(rop4)) | (inverse(static_cast<BYTE>(rop4 >> 8)) << 8);
}

LONG Gfx_PatternScale(Pdev* pdev, int hatch) {
    // GDI paints one bit of a brush on one device pixel. Unless the settings ask for another
    // size, so does the printer: a pattern shrunk below its bits is averaged there, and a
    // checkerboard or a hatch line turns grey.
    const LONG setting = Rdr_GetSettingShort(pdev, setting::kPatternScale);
    if (Rdr_GetSettingShort(pdev, setting::kPatternAtDeviceSize) == 1 || setting <= 0)
        return kScaleBase / ResolutionX(pdev);
    const LONG factor = kScaleBase / setting;
    // Halving a factor of 1 would give hatches no size at all on the printer.
    return hatch ? std::max<LONG>(factor / 2, 1) : factor;
}

int Gfx_ConvertColours(Pdev* pdev, PageColourCheck* check, ColourEngine* engine,
                       const BYTE* triples, DWORD width, DWORD rows, BYTE* out, int text) {
    if (!pdev || !triples || !out) return 0;
    PageColourCheck local{};
    PageColourCheck* c = check ? check : &local;
    const PageColourState page = Rdr_PageColourOf(pdev);
    if (Clr_CheckImageColour(c, &pdev->pageColours, &page, triples, width, rows, nullptr, 0,
                             kImageRgb, 24) != 0)
        return 0;
    const int r = Clr_ConvertColours(engine, c, &page, pdev->settings, triples, out, width, rows, 0,
                                     text ? kPipelineText : kPipelineGraphics, FALSE);
    return r == kConvertedColour || r == kConvertedGrey ? r : 0;
}

int Gfx_SelectSolidColour(Pdev* pdev, const BYTE colour[3], int use, int text) {
    if (!pdev || !colour) return 0;
    BYTE out[3] = {};
    const int converted = Gfx_ConvertColours(pdev, pdev->pageColourCheck, pdev->colourEngine,
                                             colour, 1, 1, out, text);
    const bool pen = use == kSelectPen || use == kSelectBoth;
    const bool brush = use == kSelectBrush || use == kSelectBoth;
    if (converted == kConvertedColour) {
        if (pen && (Xl_SetColorSpace(&pdev->xl, kXlColorSpaceRgb) != 0 ||
                    Xl_SetPenRgb(&pdev->xl, out[2], out[1], out[0]) != 0))
            return WriteFailed(pdev);
        if (brush && (Xl_SetColorSpace(&pdev->xl, kXlColorSpaceRgb) != 0 ||
                      Xl_SetBrushRgb(&pdev->xl, out[2], out[1], out[0]) != 0))
            return WriteFailed(pdev);
        return 1;
    }
    if (converted == kConvertedGrey) {
        if (Xl_SetColorSpace(&pdev->xl, kXlColorSpaceGray) != 0) return WriteFailed(pdev);
        if (pen && Xl_SetPenGray(&pdev->xl, out[0]) != 0) return WriteFailed(pdev);
        if (brush && Xl_SetBrushGray(&pdev->xl, out[0]) != 0) return WriteFailed(pdev);
        return 1;
    }
    return 0;
}

int Gfx_SelectTwoColourPattern(Pdev* pdev, int use, int background, const BYTE colourA[3],
                               const BYTE colourB[3], const POINTL* origin, LONG width, LONG height,
                               const BYTE* rows, PatternKind kind) {
    if (!pdev || !colourA || !colourB || (!rows && height > 0)) return 0;
    if (use == kSelectBoth)
        return TwoColourFor(pdev, kSelectPen, background, colourA, colourB, origin, width, height,
                            rows, kind) &&
               TwoColourFor(pdev, kSelectBrush, background, colourA, colourB, origin, width, height,
                            rows, kind);
    return TwoColourFor(pdev, use, background, colourA, colourB, origin, width, height, rows, kind);
}

int Gfx_SelectHatchBrush(Pdev* pdev, int use, int background, LONG style, const BYTE line[3],
                         const BYTE back[3], const POINTL* origin) {
    const BYTE* rows = Gfx_HatchRows(style);
    if (!rows) return 1;
    return Gfx_SelectTwoColourPattern(pdev, use, background, line, back, origin, 16, 16, rows,
                                      kPatternHatch);
}

int Gfx_SelectColourPattern(Pdev* pdev, int use, const RealizedBrush* brush, const POINTL* origin) {
    if (!pdev || !brush) return 0;
    if (use == kSelectBoth)
        return ColourPatternFor(pdev, kSelectPen, brush, origin) &&
               ColourPatternFor(pdev, kSelectBrush, brush, origin);
    return ColourPatternFor(pdev, use, brush, origin);
}

int Gfx_SelectWatermarkScreen(Pdev* pdev, int use, const BYTE colour[3], int secondPass) {
    if (!pdev || !colour) return 0;
    // AND black dots into the page, then OR the colour into them: the page between the dots
    // stays as it was.
    if (Xl_SetRop(&pdev->xl, secondPass ? 0xFA : 0xA0) != 0) return WriteFailed(pdev);
    return secondPass ? Gfx_SelectTwoColourPattern(pdev, use, kBackgroundOpaque, colour, kBlack,
                                                   nullptr, 8, 8, kScreenRows, kPatternScreen)
                      : Gfx_SelectTwoColourPattern(pdev, use, kBackgroundOpaque, kBlack, kWhite,
                                                   nullptr, 8, 8, kScreenRows, kPatternScreen);
}

int Gfx_SelectBrush(Pdev* pdev, int kind, const POINTL* origin, BRUSHOBJ* brush, const ROP4* rop4) {
    if (!pdev) return 0;
    const bool secondPass = kind == kSelectPenSecondPass || kind == kSelectBrushSecondPass;
    const int use = kind == kSelectPenSecondPass     ? kSelectPen
                    : kind == kSelectBrushSecondPass ? kSelectBrush
                                                     : kind;
    int background = kBackgroundOpaque;
    BYTE rop3 = 0;
    if (rop4) {
        rop3 = static_cast<BYTE>(*rop4);
        if (use == kSelectPen &&
            std::find(std::begin(kPenRops), std::end(kPenRops), rop3) == std::end(kPenRops))
            rop3 = static_cast<BYTE>(kXlRopPattern);
        if (Xl_SetRop(&pdev->xl, rop3) != 0 && brush) return WriteFailed(pdev);
        if (((Gfx_Rop4ToMix(*rop4) >> 8) & 0xFF) == kMixNop) background = kBackgroundTransparent;
    }
    if (!brush) return SetTxModes(pdev, kXlTxOpaque);

    LONG style = kBrushStyleSolid;
    BYTE colour[3] = {};
    const RealizedBrush* realized = nullptr;
    if (brush->iSolidColor != kNotSolid) {
        TripleOf(brush->iSolidColor, colour);
    } else {
        realized = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
        if (!realized) return 0;
        style = realized->style;
    }

    if (style >= 0 && style < kHatchCount) {
        // A table of fewer than two colours draws black lines on white.
        BYTE line[3], back[3];
        std::memcpy(line, kBlack, 3);
        std::memcpy(back, kWhite, 3);
        if (realized->paletteCount >= 2) {
            TripleOf(PaletteOf(realized)[1], line);
            TripleOf(PaletteOf(realized)[0], back);
        }
        return Gfx_SelectHatchBrush(pdev, use, background, style, line, back, origin);
    }
    // Only a solid BRUSHOBJ takes the solid style: a pattern GDI realized with hatch index 6
    // (HS_DDI_MAX, not a hatch) carries rows and goes out as the pattern it is.
    if (!realized) {
        if (Rdr_InDecorationDrawing(pdev) && Rdr_WatermarkSecondPass(pdev)) {
            const DWORD c = Ddm_GetTypedValue(pdev->settings, pdev->printerData,
                                              setting::kStampColor, kTypeDword);
            colour[0] = static_cast<BYTE>(c >> 16);
            colour[1] = static_cast<BYTE>(c >> 8);
            colour[2] = static_cast<BYTE>(c);
            PageColourCheck check{};
            const PageColourState page = Rdr_PageColourOf(pdev);
            if (Clr_CheckImageColour(pdev->pageColourCheck ? pdev->pageColourCheck : &check,
                                     &pdev->pageColours, &page, colour, 1, 1, nullptr, 0, kImageRgb,
                                     24) != 0)
                return 0;
            if (!SetTxModes(pdev, kXlTxTransparent)) return 0;
            return Gfx_SelectWatermarkScreen(pdev, use, colour, secondPass ? 1 : 0);
        }
        if (!SetTxModes(pdev, kXlTxOpaque)) return 0;
        return Gfx_SelectSolidColour(pdev, colour, use, 0);
    }
    if (realized->format == kBrushOneBit) {
        BYTE zero[3], one[3];
        std::memcpy(zero, kBlack, 3);
        std::memcpy(one, kWhite, 3);
        if (realized->paletteCount >= 2) {
            TripleOf(PaletteOf(realized)[0], zero);
            TripleOf(PaletteOf(realized)[1], one);
        }
        return Gfx_SelectTwoColourPattern(pdev, use, background, zero, one, origin, realized->width,
                                          realized->height, RowsOf(realized), kPatternBitmap);
    }
    if (rop4 && Xl_SetRop(&pdev->xl, rop3) != 0) return WriteFailed(pdev);
    return Gfx_SelectColourPattern(pdev, use, realized, origin);
}

BOOL Gfx_RealizeBrushWork(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                          XLATEOBJ* xlate, ULONG hatch) {
    (void)mask;
    if (!brush || !target || !pattern || !xlate || !Rdr_IsValidPdev(target->dhpdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool isHatch = hatch < static_cast<ULONG>(kHatchCount);
    LONG format = 0, bits = 0;
    switch (pattern->iBitmapFormat) {
        case BMF_1BPP:
            format = kBrushOneBit, bits = 1;
            break;
        case BMF_4BPP:
            format = kBrushFourBit, bits = 4;
            break;
        case BMF_8BPP:
            format = kBrushEightBit, bits = 8;
            break;
        case BMF_16BPP:
        case BMF_24BPP:
        case BMF_32BPP:
            format = kBrushRgb, bits = 24;
            break;
        default:
            return FALSE;
    }
    const LONG width = pattern->sizlBitmap.cx;
    const LONG height = pattern->sizlBitmap.cy;
    if (!isHatch && (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)) return FALSE;
    const LONG rowBytes = isHatch ? 0 : RowBytesOf(width, bits);
    const size_t rowsSize =
        static_cast<size_t>(rowBytes) * static_cast<size_t>(isHatch ? 0 : height);
    const ULONG count = (xlate->flXlate & XO_TABLE) && xlate->pulXlate ? xlate->cEntries : 0;
    const size_t total = sizeof(RealizedBrush) + rowsSize + static_cast<size_t>(count) * 4;
    if (total > 0x7FFFFFFF || count > 0x10000) return FALSE;

    BYTE* block = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(brush, static_cast<ULONG>(total)));
    if (!block) return FALSE;
    RealizedBrush* r = reinterpret_cast<RealizedBrush*>(block);
    r->style = static_cast<LONG>(hatch);
    r->paletteCount = static_cast<LONG>(count);
    r->palettePosition = static_cast<LONG>(sizeof(RealizedBrush) + rowsSize);
    if (count) std::memcpy(block + r->palettePosition, xlate->pulXlate, count * 4);
    r->format = format;

    if (!isHatch) {
        r->width = width;
        r->height = height;
        BYTE* out = block + sizeof(RealizedBrush);
        const BYTE* source = static_cast<const BYTE*>(pattern->pvScan0);
        const ULONG depth = pattern->iBitmapFormat;
        for (LONG y = 0; y < height; ++y, source += pattern->lDelta, out += rowBytes) {
            if (depth == BMF_16BPP || depth == BMF_32BPP) {
                const int step = depth == BMF_16BPP ? 2 : 4;
                for (LONG x = 0; x < width; ++x) {
                    ULONG pixel = 0;
                    std::memcpy(&pixel, source + x * step, step);
                    TripleOf(XLATEOBJ_iXlate(xlate, pixel), out + x * 3);
                }
            } else {
                const LONG copy = depth == BMF_24BPP ? width * 3 : rowBytes;
                std::memcpy(out, source,
                            static_cast<size_t>(std::min<LONG>(copy, std::abs(pattern->lDelta))));
            }
        }
    }
    brush->pvRbrush = block;
    return TRUE;
}
