// DrvTextOut's work, step by step as the driver defines it: colour, font choice, the device
// glyph check, the font's preparation (transform, stream name, download) and the Text operator
// with its spacing arrays. Spacing deltas beyond 16 bits split a run at that glyph; the pieces
// go out with their own cursor.
#include "render/text/text_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render/colour/colour_detect.h"
#include "render/colour/image_queue.h"
#include "render/device/decoration_state.h"
#include "render/device/dma_binding.h"
#include "render/device/page_colour.h"
#include "render/device/pdev.h"
#include "render/draw/brushes.h"
#include "render/draw/draw_port.h"
#include "render/draw/paths.h"
#include "render/font/device_fonts.h"
#include "render/font/soft_fonts.h"
#include "render/font/substitution.h"
#include "render/image/image_output.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_paths.h"
#include "render/xl/xl_text.h"
#include "setting_ids.h"
#include "win/gdi_font_engine.h"

namespace {

// Fnt_TextOut checks its arguments, brings the page and clip up to date, then hands the glyphs to
// TextRun batch by batch, after the opaque rectangle and before the extra ones. TextRun settles
// the kind of font first; once ChooseTextFont has answered, later steps move it only from printer
// font to download, or from TrueType to bitmap. A TextRunState carries the decomposed font matrix
// and the stream name from PrepareTextFont to EmitText, and a download in between uses that same
// name. Character codes travel beside the glyphs in a copy private to the run.
constexpr WORD kNoDeviceFont = 0xFFFF;
constexpr SHORT kSubstituteDeviceFonts = 3;  // setting 17
// Setting 1335: TrueType fonts go out as bitmaps.
constexpr WORD kDownloadAsBitmapSetting = 0x0537;
constexpr BYTE kShiftJisCharSet = 0x80;
constexpr BYTE kSymbolCharSet = 2;
constexpr WCHAR kVerticalMark = u'@';
constexpr FLOAT kItalicShear = 0.3162f;
constexpr FLOAT kBoldValue = 0.015f;
// The lightest weight a face counts as bold at (semibold).
constexpr USHORT kBoldWeight = 600;
constexpr FLOAT kPi = 3.141592f;
constexpr FLOAT kHalfPi = 1.570796f;
constexpr ULONG kNotSolid = 0xFFFFFFFF;

void Invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
}

// Gives the form a font takes when it has to be downloaded. PrepareTextFont can still turn a
// TrueType answer into a bitmap one.
BYTE DownloadKind(Pdev* pdev, FONTOBJ* font) {
    return (font->flFontType & FO_TYPE_TRUETYPE) &&
                   Rdr_GetSettingInt(pdev, kDownloadAsBitmapSetting) == 0
               ? kTextTrueType
               : kTextBitmap;
}

bool SelectTextColour(Pdev* pdev, BRUSHOBJ* brush, MIX mix, int pass) {
    if (Xl_SetRop(&pdev->xl, static_cast<LONG>(Gfx_MixToRop4(mix) & 0xFF)) != 0) return false;
    // A brush without a solid colour prints as black. The low byte goes first, so 0x00FF8000
    // becomes the bytes 00, 80, FF.
    const ULONG solid = brush->iSolidColor == kNotSolid ? 0 : brush->iSolidColor;
    const BYTE colour[3] = {static_cast<BYTE>(solid), static_cast<BYTE>(solid >> 8),
                            static_cast<BYTE>(solid >> 16)};
    // Under decoration drawing the text colour goes through the image colour check as a single
    // 24-bit pixel, so that text counts towards the page's colour state as an image would. The
    // local check serves when the Pdev has none of its own.
    if (Rdr_InDecorationDrawing(pdev) == 1) {
        PageColourCheck check{};
        const PageColourState page = Rdr_PageColourOf(pdev);
        if (Clr_CheckImageColour(pdev->pageColourCheck ? pdev->pageColourCheck : &check,
                                 &pdev->pageColours, &page, colour, 1, 1, nullptr, 0, kImageRgb,
                                 24) != 0)
            return false;
    }
    if (Xl_SetPaintTxMode(&pdev->xl, 0) != 0 || Xl_SetSourceTxMode(&pdev->xl, 0) != 0) return false;
    int selected = 0;
    // The pass number matters only here: the two watermark passes print the same glyphs with
    // different screens.
    if (Rdr_InDecorationDrawing(pdev) && Rdr_WatermarkSecondPass(pdev))
        selected = Gfx_SelectWatermarkScreen(pdev, kSelectBrush, colour, pass);
    else
        selected = Gfx_SelectSolidColour(pdev, colour, kSelectBrush, 1);
    return selected && Xl_SetFillMode(&pdev->xl, 1) == 0;
}

// The kind of the run and, for kind 0, its device font's index; false on failure.
bool ChooseTextFont(Pdev* pdev, STROBJ* text, FONTOBJ* font, BYTE* kind, WORD* index) {
    *index = kNoDeviceFont;
    *kind = DownloadKind(pdev, font);
    // Codes of a glyph-index run are not characters, so no printer font can be looked up for it
    // and the download kind set above stands.
    if (text->flAccel & SO_GLYPHINDEX_TEXTOUT) return true;
    if (font->flFontType & FO_TYPE_DEVICE) {
        if (font->iFace < 1 || font->iFace > pdev->offeredFontCount || !pdev->fontEntries)
            return false;
        // iFace counts from 1 over the offered fonts, while the index handed back counts from 0
        // over fontInfos. The two lists are joined by id, because their positions need not agree.
        const DWORD id = pdev->fontEntries[font->iFace - 1]->id;
        for (DWORD i = 0; i < pdev->fontRecordCount; ++i) {
            if (pdev->fontInfos[i]->id == id) {
                *index = static_cast<WORD>(i);
                *kind = kTextDevice;
                return true;
            }
        }
        // A device font without a matching record fails the run; there is no outline to download
        // in its place.
        return false;
    }
    const SHORT option = Rdr_GetSettingShort(pdev, setting::kTrueTypeOption);
    if (option == kSubstituteDeviceFonts) {
        WORD found = kNoDeviceFont;
        const SubstitutionFonts fonts{pdev->fontRecordCount, pdev->fontInfos,
                                      &pdev->fontSubstitution, pdev->printer};
        if (Fnt_FindSubstitute(fonts, option, Rdr_GetSettingShort(pdev, setting::kTrueTypeHandling),
                               font, &found) == -1)
            return false;
        // When no substitute turns up, found keeps its marker and the run stays a download.
        if (found != kNoDeviceFont) {
            *index = found;
            *kind = kTextDevice;
        }
    }
    return true;
}

void CheckDeviceGlyphs(Pdev* pdev, FONTOBJ* font, WORD index, WORD* codes, DWORD count,
                       BYTE* kind) {
    // The codes are rewritten in place, ahead of any width lookup, because both the lookup and the
    // Text operator use them. For a symbol font 0xF041 becomes 0x41; for Shift-JIS the no-break
    // space becomes a plain space and the yen sign becomes 0x5C.
    const DeviceFontInfo* info = pdev->fontInfos[index];
    for (DWORD i = 0; i < count; ++i) {
        if (info->charSet == kShiftJisCharSet) {
            if (codes[i] == 0x00A0) codes[i] = 0x0020;
            if (codes[i] == 0x00A5) codes[i] = 0x005C;
        } else if (info->charSet == kSymbolCharSet && codes[i] >= 0xF000 && codes[i] <= 0xF0FF) {
            codes[i] = codes[i] & 0xFF;
        }
    }
    // A font the application chose itself keeps its kind; only a substitute has to prove that it
    // holds the glyphs.
    if (font->flFontType & FO_TYPE_DEVICE) return;
    FontNameState names{};
    Fnt_InitNameState(&names);
    FontRecordCopy copy{};
    // Records are numbered from 1, hence index + 1. If the record can't be read, the run stays
    // with the printer font.
    if (!Fnt_ReadFontRecord(pdev->modelFile, pdev->baseFile, static_cast<WORD>(index + 1), &names,
                            &copy))
        return;
    DeviceFontEntry* entry = Fnt_BuildDeviceFontEntry(pdev->heap, copy.bytes, copy.size);
    if (entry) {
        const BYTE download = DownloadKind(pdev, font);
        for (DWORD i = 0; i < count; ++i) {
            const WCHAR c = codes[i];
            char bytes[2] = {};
            const int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, bytes, 2, nullptr, nullptr);
            // The conversion answers a question mark for a character outside the code page, so one
            // that was not in the text means the printer font can't show it. The whole run then
            // changes kind, since a run prints in one font.
            if (n == 1 && bytes[0] == '?' && c != u'?') {
                *kind = download;
                continue;
            }
            // A double-byte character is looked up with its lead byte on top: 0x82 and 0xA0 give
            // 0x82A0.
            const WORD code = n == 2 ? static_cast<WORD>(static_cast<BYTE>(bytes[0]) << 8 |
                                                         static_cast<BYTE>(bytes[1]))
                                     : static_cast<BYTE>(bytes[0]);
            const SHORT width = Fnt_GetCharWidth(&entry->reader, code);
            // A width of 0 or -1 counts as a missing glyph, and one such glyph is enough to settle
            // the matter.
            if (width == 0 || width == -1) {
                *kind = download;
                break;
            }
        }
        HeapFree(pdev->heap, 0, entry);
    }
    Fnt_FreeFontRecord(&copy);
}

const WCHAR* FaceOf(const IFIMETRICS* ifi) {
    // dpwszFaceName is a distance in bytes from the start of the structure, so the addition is
    // done on a byte pointer.
    return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
}

// A TrueType run printed in a printer font in its place: the TrueType font's simulations are
// those of its own face, not the printer font's. What the run asks for and the printer font
// lacks is simulated by the printer, as GDI asks of a printer font's own bold and italic
// simulations; a bold or italic printer font is taken as it is.
void SubstituteStyle(const DeviceFontInfo* device, const IFIMETRICS* ifi, FLONG fontType,
                     bool* bold, bool* italic) {
    const TrueTypeFace asked = Fnt_TrueTypeFaceOf(ifi, fontType);
    // Bold may come from GDI's simulation or from the face's own weight. A face of weight 700 over
    // a printer font of 400 is emboldened; over one of 600 it is not.
    const bool askedBold = (fontType & FO_SIM_BOLD) || asked.weight >= kBoldWeight;
    *bold = askedBold && device->weight < kBoldWeight;
    *italic = asked.italic && !device->italic;
}

bool PrepareTextFont(Pdev* pdev, FONTOBJ* font, WORD index, BYTE* kind, TextRunState* state,
                     TrueTypeFontInfo* info) {
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    XFORMOBJ* xo = FONTOBJ_pxoGetXform(font);
    if (!ifi || !xo) return false;
    XFORML m{};
    XFORMOBJ_iGetXform(xo, &m);
    Fnt_DecomposeTransform(m.eM11, m.eM12, m.eM21, m.eM22, state);
    state->charSize = static_cast<FLOAT>(ifi->fwdUnitsPerEm);
    // The vertical scale moves into the character size, leaving scaleY as 1 or -1 and scaleX as
    // the ratio of width to height. With 2048 units per em and both scales 0.05, charSize becomes
    // 102.4 and both scales 1. A zero scaleY is left alone to avoid dividing by it.
    if (state->scaleY != 0) {
        const FLOAT s = state->scaleY, mag = s < 0 ? -s : s;
        state->charSize = static_cast<FLOAT>(ifi->fwdUnitsPerEm) * mag;
        state->scaleY = s / mag;
        state->scaleX = state->scaleX / mag;
    }
    const WCHAR* face = FaceOf(ifi);
    const bool vertical = face[0] == kVerticalMark;
    // A vertical face, or one whose tables can't be read, goes out as bitmaps. The tables are read
    // here and not later because the kind has to be final before the name is made.
    if (*kind == kTextTrueType && (vertical || Fnt_ReadTrueTypeTables(font, face, info) != 0))
        *kind = kTextBitmap;
    if (*kind == kTextDevice) {
        const DeviceFontInfo* device = pdev->fontInfos[index];
        std::memset(state->fontName, 0, sizeof(state->fontName));
        std::memcpy(state->fontName, device->xlName, kXlFontNameBytes);
        state->symbolSet = device->symbolSet;
    } else {
        // Needs the final charSize, angle and scaleX: a bitmap font's name is built from them, and
        // the call then resets angle and scaleX.
        Fnt_MakeStreamFontName(face, *kind, font->flFontType, ifi->fsSelection, state);
    }
    state->writingMode = state->subMode = vertical ? 1 : 0;
    if (*kind == kTextBitmap) {
        // Bitmap glyphs already carry their slant and weight, so sending shear or boldness as well
        // would apply them twice.
        state->shearX = state->shearY = 0;
        state->bold = 0;
    } else {
        bool bold = font->flFontType & FO_SIM_BOLD;
        bool italic = font->flFontType & FO_SIM_ITALIC;
        if (*kind == kTextDevice && (font->flFontType & FO_TYPE_TRUETYPE))
            SubstituteStyle(pdev->fontInfos[index], ifi, font->flFontType, &bold, &italic);
        // Added to the shear of the matrix, not put in its place, so a font that is already
        // slanted by its transform leans further.
        if (italic) state->shearX += kItalicShear;
        state->bold = bold ? kBoldValue : 0;
    }
    return true;
}

// One piece of a run whose spacing fits 16 bits: the spacing arrays and the Text operator.
int EmitPiece(Pdev* pdev, STROBJ* text, const GLYPHPOS* glyphs, const WORD* codes, DWORD count,
              bool withCursor) {
    // Entry i is the step from glyph i to the next, so the last entry stays 0. Positions 100, 150,
    // 210 give 50, 60, 0.
    std::vector<SHORT> x(count, 0), y(count, 0);
    bool withX = false, withY = false;
    // A single glyph has no step, yet its x array of one zero is still sent.
    if (count == 1) {
        withX = true;
    } else if (text->ulCharInc != 0) {
        // A fixed advance applies to one axis only, chosen by SO_HORIZONTAL, and is negated when
        // the run goes backwards.
        const SHORT inc =
            static_cast<SHORT>((text->flAccel & SO_REVERSED) ? -static_cast<LONG>(text->ulCharInc)
                                                             : static_cast<LONG>(text->ulCharInc));
        std::vector<SHORT>& a = (text->flAccel & SO_HORIZONTAL) ? x : y;
        for (DWORD i = 0; i + 1 < count; ++i)
            a[i] = inc;
        ((text->flAccel & SO_HORIZONTAL) ? withX : withY) = true;
    } else {
        for (DWORD i = 0; i + 1 < count; ++i) {
            x[i] = static_cast<SHORT>(glyphs[i + 1].ptl.x - glyphs[i].ptl.x);
            y[i] = static_cast<SHORT>(glyphs[i + 1].ptl.y - glyphs[i].ptl.y);
            // An axis is sent only if some glyph leaves the first one's coordinate; a level line
            // of text therefore sends no y array.
            withX = withX || glyphs[i + 1].ptl.x != glyphs[0].ptl.x;
            withY = withY || glyphs[i + 1].ptl.y != glyphs[0].ptl.y;
        }
    }
    if (withCursor && Xl_SetCursor(&pdev->xl, glyphs[0].ptl) != 0) return -1;
    return Xl_Text(&pdev->xl, static_cast<WORD>(count), codes, withX, withY, x.data(), y.data());
}

bool Fits16(LONG v) {
    return v >= -32768 && v <= 32767;
}

int EmitText(Pdev* pdev, STROBJ* text, DWORD count, const GLYPHPOS* glyphs, const WORD* codes,
             const TextRunState& state) {
    XlStream* xl = &pdev->xl;
    // The sub-mode is passed as a list of one entry, so it needs an address that lasts through the
    // call.
    const BYTE subMode = state.subMode;
    if (Xl_SetCharBoldValue(xl, state.bold) != 0 ||
        Xl_SetCharShear(xl, state.shearX, state.shearY) != 0 ||
        Xl_SetCharScale(xl, state.scaleX, state.scaleY) != 0 ||
        Xl_SetCharSubMode(xl, 1, &subMode) != 0 ||
        Xl_SetCharAttributes(xl, state.writingMode) != 0 ||
        Xl_SetFont(xl, static_cast<WORD>(strnlen(state.fontName, kTextFontNameBytes)),
                   reinterpret_cast<const BYTE*>(state.fontName), state.charSize,
                   state.symbolSet) != 0)
        return -1;
    // The first piece's cursor goes before the angle; each later piece sets its own.
    bool first = true;
    DWORD start = 0;
    // Takes as many glyphs as one Text operator can hold. Each round takes at least one, so the
    // loop ends even if every step is too wide.
    while (start < count) {
        DWORD end = start + 1;
        // The piece length is sent as a WORD, hence the limit of 65535 glyphs.
        while (end < count && end - start < 0xFFFF) {
            // The cap keeps a huge unsigned increment from turning negative and passing the 16-bit
            // test.
            const LONG step = text->ulCharInc != 0
                                  ? static_cast<LONG>(std::min<ULONG>(text->ulCharInc, 0x7FFFFFFF))
                                  : std::max(std::abs(glyphs[end].ptl.x - glyphs[end - 1].ptl.x),
                                             std::abs(glyphs[end].ptl.y - glyphs[end - 1].ptl.y));
            // With x at 0, 100, 40100 and 40200 the steps are 100, 40000 and 100, so the run
            // splits in two and the second piece starts with a cursor at 40100.
            if (!Fits16(step)) break;
            ++end;
        }
        if (first && (Xl_SetCursor(xl, glyphs[start].ptl) != 0 ||
                      Xl_SetCharAngle(xl, static_cast<SHORT>(state.angle)) != 0))
            return -1;
        if (EmitPiece(pdev, text, glyphs + start, codes + start, end - start, !first) != 0)
            return -1;
        first = false;
        start = end;
    }
    return 0;
}

BOOL TextRun(Pdev* pdev, BRUSHOBJ* brush, DWORD count, GLYPHPOS* glyphs, FONTOBJ* font,
             STROBJ* text, const WCHAR* unicode, MIX mix, int pass) {
    if (count == 0) return TRUE;
    // The characters are needed even for a glyph-index run, because the codes are copied from
    // them.
    if (!unicode) return FALSE;
    if (!SelectTextColour(pdev, brush, mix, pass)) return FALSE;
    // A copy, because CheckDeviceGlyphs rewrites codes and a second pass must start again from
    // GDI's text.
    std::vector<WORD> codes(unicode, unicode + count);
    BYTE kind = kTextBitmap;
    WORD index = kNoDeviceFont;
    if (!ChooseTextFont(pdev, text, font, &kind, &index)) return FALSE;
    if (kind == kTextDevice) CheckDeviceGlyphs(pdev, font, index, codes.data(), count, &kind);
    TextRunState state{};
    TrueTypeFontInfo info{};
    if (!PrepareTextFont(pdev, font, index, &kind, &state, &info)) return FALSE;
    if (kind != kTextDevice) {
        // A bitmap font's glyphs are its whole handles; a TrueType glyph is its index.
        std::vector<DWORD> handles(count);
        for (DWORD i = 0; i < count; ++i)
            handles[i] = kind == kTextTrueType ? (glyphs[i].hg & 0xFFFF) : glyphs[i].hg;
        const BYTE softKind = kind == kTextTrueType ? kSoftFontTrueType : kSoftFontBitmap;
        const SoftFontCache fonts = Rdr_SoftFontsOf(pdev);
        // The download comes before EmitText, which selects the font by the name given here. The
        // codes are sent as they stand after this call.
        if (Fnt_DownloadRun(fonts, font, state.fontName, count, glyphs, softKind, state.charSize,
                            &info, handles.data(), codes.data()) != 0)
            return FALSE;
    }
    return EmitText(pdev, text, count, glyphs, codes.data(), state) == 0 ? TRUE : FALSE;
}

// The corners are put in order before they are sent, and the current brush fills the rectangle.
bool PaintRect(Pdev* pdev, const RECTL& r) {
    RECTL n{};
    Gfx_NormaliseRect(&n, r.left, r.top, r.right, r.bottom);
    return Xl_Rectangle(&pdev->xl, {n.left, n.top}, {n.right, n.bottom}) == 0;
}

// Must come before PaintRect. The null pen keeps an outline from being added around the filled
// area.
bool SelectFill(Pdev* pdev, POINTL* origin, BRUSHOBJ* brush, MIX mix) {
    const ROP4 rop = Gfx_MixToRop4(mix);
    return Gfx_SelectBrush(pdev, kSelectBrush, origin, brush, &rop) &&
           Xl_SetPenNull(&pdev->xl) == 0 && Xl_SetFillMode(&pdev->xl, 1) == 0;
}

}  // namespace

SoftFontCache Rdr_SoftFontsOf(Pdev* pdev) {
    // The list, its count and the headers are passed by address, so fonts downloaded in one run
    // are remembered by the Pdev for the next. The result must not outlive the Pdev.
    return {&pdev->softFonts,      &pdev->softFontCount, &pdev->fontHeaders, &pdev->xl,
            pdev->capabilities[0], pdev->settings,       pdev->printerData};
}

BOOL Fnt_TextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                 RECTL* opaque, BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin,
                 MIX mix) {
    Pdev* pdev = surface ? static_cast<Pdev*>(surface->dhpdev) : nullptr;
    if (!surface || !text || !font || !foreground || !Rdr_IsValidPdev(pdev)) {
        Invalid();
        return FALSE;
    }
    // After an earlier failure the call returns at once and leaves the last error untouched.
    if (pdev->ddiFlags & kPdevDdiFailed) return FALSE;
    // Queued images go out first, or they would land on top of text that was drawn after them.
    if (Gfx_FlushImages(pdev, 1) != 0) return FALSE;
    if (Rdr_EnsurePageStarted(pdev) == -1) return FALSE;
    // A null clip is still applied during decoration drawing; otherwise it is skipped.
    if (!Rdr_IsClipBypassed(pdev) && (clip || Rdr_InDecorationDrawing(pdev) == 1)) {
        if (!Gfx_ApplyClip(pdev, clip, nullptr)) return FALSE;
    }
    // The background has to precede the glyphs, as it would paint over them.
    if (opaque) {
        if (!opaqueBrush || !SelectFill(pdev, origin, opaqueBrush, mix) ||
            !PaintRect(pdev, *opaque))
            return FALSE;
    }
    // A watermark in its second pass prints each batch twice, once for each screen.
    const int passes = Rdr_InDecorationDrawing(pdev) && Rdr_WatermarkSecondPass(pdev) ? 2 : 1;
    const WCHAR* unicode = text->pwszOrg;
    auto run = [&](ULONG count, GLYPHPOS* glyphs) {
        for (int pass = 0; pass < passes; ++pass)
            if (!TextRun(pdev, foreground, count, glyphs, font, text, unicode, mix, pass))
                return false;
        // GDI's batches follow one another through pwszOrg, so the pointer advances once per
        // batch, after its passes. After a batch of 100 glyphs the next one reads from the 101st
        // character.
        if (unicode) unicode += count;
        return true;
    };
    // With pgp set all glyphs are at hand; otherwise they must be enumerated from the start.
    if (text->pgp) {
        if (!run(text->cGlyphs, text->pgp)) return FALSE;
    } else {
        STROBJ_vEnumStart(text);
        BOOL more = TRUE;
        while (more == TRUE) {
            ULONG count = 0;
            GLYPHPOS* glyphs = nullptr;
            more = STROBJ_bEnum(text, &count, &glyphs);
            // Tested before the count is used. The final batch arrives together with FALSE, so it
            // is still printed before the loop ends.
            if (more == static_cast<BOOL>(DDI_ERROR)) return FALSE;
            if (count && !run(count, glyphs)) return FALSE;
        }
    }
    if (extra) {
        if (!SelectFill(pdev, origin, foreground, mix)) return FALSE;
        // An all-zero rectangle ends the list. These rectangles take the text's own brush.
        for (const RECTL* r = extra; r->left || r->top || r->right || r->bottom; ++r)
            if (!PaintRect(pdev, *r)) return FALSE;
    }
    return TRUE;
}

void Fnt_PointsFromFix(POINTL* out, const POINTFIX* in, ULONG count) {
    // The shift rounds down, not towards zero: 1612, which is 100.75, gives 100, and -1 gives -1.
    for (ULONG i = 0; i < count; ++i)
        out[i] = {in[i].x >> 4, in[i].y >> 4};
}

// ---- The stream font name ----------------------------------------------------------------------

void Fnt_MakeStreamFontName(const WCHAR* face, BYTE kind, FLONG simulations, USHORT selection,
                            TextRunState* state) {
    char suffix[48] = {};
    if (kind == kTextTrueType) {
        state->symbolSet = kTrueTypeSymbolSet;
        // An outline's name holds no size or angle, since those are sent as text state. Its style
        // marks come from the face's own selection flags, not from GDI's simulations; a bold
        // italic face ends in :OL:B:I.
        std::snprintf(suffix, sizeof(suffix), ":OL%s%s", (selection & FM_SEL_BOLD) ? ":B" : "",
                      (selection & FM_SEL_ITALIC) ? ":I" : "");
    } else {
        state->symbolSet = kBitmapSymbolSet;
        DWORD size = 0, scale = 0;
        // The floats go into the name by their bits, so sizes that differ at all get different
        // names. Size 50, angle 90 and scale 1 give :42480000:0090:3F800000:BM.
        std::memcpy(&size, &state->charSize, 4);
        std::memcpy(&scale, &state->scaleX, 4);
        std::snprintf(suffix, sizeof(suffix), ":%08X:%04u:%08X:BM%s%s", size,
                      static_cast<unsigned>(state->angle), scale,
                      (simulations & FO_SIM_BOLD) ? ":B" : "",
                      (simulations & FO_SIM_ITALIC) ? ":I" : "");
        // The bitmaps are rendered turned and stretched already.
        state->angle = 0;
        state->scaleX = 1.0f;
    }
    const size_t suffixLength = std::strlen(suffix);
    // The suffix is kept whole because it tells fonts of one face apart; with the 26 bytes of the
    // example above, 68 remain for the face.
    const ULONG room = static_cast<ULONG>(kStreamFontNameBytes - suffixLength);
    char name[kStreamFontNameBytes + 1] = {};
    ULONG written = 0;
    size_t faceLength = 0;
    while (face[faceLength])
        ++faceLength;
    EngUnicodeToMultiByteN(name, room, &written, face,
                           static_cast<ULONG>(faceLength * sizeof(WCHAR)));
    // Clearing the whole buffer ends the name with a zero, which EmitText relies on to measure it.
    std::memset(state->fontName, 0, sizeof(state->fontName));
    std::memcpy(state->fontName, name, std::min<ULONG>(written, room));
    std::memcpy(state->fontName + std::min<ULONG>(written, room), suffix, suffixLength);
}

// ---- The transform --------------------------------------------------------------------------

FLOAT Fnt_Sqrt(FLOAT x) {
    if (x <= 0) return 0;
    // Newton's method started at or above the root falls steadily, so the first step that no
    // longer falls marks the limit of float precision. For 4 it runs 4, 2.5, 2.05 and on to 2.
    FLOAT r = x > 1 ? x : 1;
    for (;;) {
        const FLOAT next = (x / r + r) / 2;
        if (!(next < r)) return r;
        r = next;
    }
}

FLOAT Fnt_Hypot(FLOAT a, FLOAT b) {
    // With one part zero the length is exact, so upright and quarter-turned fonts pick up no
    // rounding error.
    if (a == 0) return b < 0 ? -b : b;
    if (b == 0) return a < 0 ? -a : a;
    const FLOAT s = a * a + b * b;
    return s == 1 ? 1 : Fnt_Sqrt(s);
}

FLOAT Fnt_Sin(FLOAT x) {
    // One half turn is taken off and the sign flipped, so x must lie within 0 to a full turn. The
    // loop then sums ten terms of the power series.
    const bool negate = x > kPi;
    if (negate) x -= kPi;
    FLOAT term = x, sum = 0;
    for (int n = 1; n <= 19; n += 2) {
        sum += term;
        term = -term * x * x / static_cast<FLOAT>((n + 1) * (n + 2));
    }
    return negate ? -sum : sum;
}

FLOAT Fnt_Cos(FLOAT x) {
    // Folding the upper half turn back keeps the shifted argument within the range Fnt_Sin
    // accepts.
    const FLOAT y = x > kPi ? 6.283184f - x : x;
    return Fnt_Sin(y + kHalfPi);
}

FLOAT Fnt_Atan(FLOAT x) {
    // The reciprocal brings the argument within -1 to 1, where the fraction converges quickly, so
    // the recursion goes one level deep.
    if (x > 1) return kHalfPi - Fnt_Atan(1 / x);
    if (x < -1) return -kHalfPi - Fnt_Atan(1 / x);
    FLOAT c = 0;
    // Evaluates the continued fraction from its tenth level outwards.
    for (int n = 10; n >= 1; --n)
        c = static_cast<FLOAT>(n * n) * x * x / (static_cast<FLOAT>(2 * n + 1) + c);
    return x / (1 + c);
}

FLOAT Fnt_Asin(FLOAT x) {
    if (x == 1) return kHalfPi;
    if (x == -1) return -kHalfPi;
    const FLOAT q = Fnt_Sqrt(1 - x * x);
    return q == 0 ? 0 : Fnt_Atan(x / q);
}

LONG Fnt_Angle(FLOAT a, FLOAT b) {
    // Quarter turns are answered exactly, because truncation below could make 90 into 89.
    if (a > 0 && b == 0) return 0;
    if (a == 0 && b > 0) return 90;
    if (a < 0 && b == 0) return 180;
    if (a == 0 && b < 0) return 270;
    if (a == 0 && b == 0) return 0;
    const FLOAT h = Fnt_Hypot(a, b);
    // The cast drops the fraction, and the arcsine covers only -90 to 90, so the sign of a picks
    // the half. For a = -0.8 and b = -0.6, -36.87 becomes -36, then 216.
    LONG t = static_cast<LONG>(Fnt_Asin(b / h) * 180 / kPi);
    if (a / h < 0) t = 180 - t;
    if (t < 0) t += 360;
    return t;
}

void Fnt_DecomposeTransform(FLOAT m11, FLOAT m12, FLOAT m21, FLOAT m22, TextRunState* state) {
    const FLOAT sx = Fnt_Hypot(m11, m12), sy = Fnt_Hypot(m21, m22);
    // The second components are negated because device y grows downwards while the angles run
    // anticlockwise.
    const LONG ax = Fnt_Angle(m11, -m12), ay = Fnt_Angle(m21, -m22);
    state->angle = static_cast<WORD>(ax);
    state->scaleX = sx;
    state->shearY = 0;
    // The angle between the two rows, brought into 0 to 359 because % keeps a negative sign. A
    // plain matrix 1, 0, 0, 1 has angles 0 and 270, giving 90: upright and square. 270 means
    // mirrored.
    LONG d = (ax - ay) % 360;
    if (d < 0) d += 360;
    if (d == 90) {
        state->scaleY = sy;
        state->shearX = 0;
    } else if (d == 270) {
        state->scaleY = -sy;
        state->shearX = 0;
    } else if (d == 0 || d == 180) {
        // Parallel rows leave the glyphs no height; PrepareTextFont sees the zero and keeps the em
        // size unscaled.
        state->scaleY = 0;
        state->shearX = 0;
    } else {
        // The second row is split into a part along the baseline, which becomes shear, and one
        // across it, the height. The matrix 1, 0, 0.5, 1 gives 63 degrees, a shear of about -0.51
        // and a scaleY of about 1.
        const FLOAT r = static_cast<FLOAT>(d) * 0.017453289f;
        state->shearX = -(Fnt_Cos(r) * sy / sx);
        state->scaleY = Fnt_Sin(r) * sy;
    }
}
