// The work of the device, drawing and font entry points, each with its DDI arguments and
// result; the document's and the escape's are render/document/job_lifecycle.h and
// render/escapes/renderer_escapes.h. An entry point is a traced wrapper around exactly one of
// these.
#pragma once

#include <windows.h>

#include "render/font/font_queries.h"
#include "render/text/text_output.h"

// Device and surface.
DHPDEV Rdr_EnablePdev(DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns,
                      ULONG capsSize, ULONG* caps, ULONG devInfoSize, DEVINFO* devInfo, HDEV device,
                      LPWSTR deviceName, HANDLE printer);
BOOL Rdr_ResetPdev(DHPDEV oldPdev, DHPDEV newPdev);
void Rdr_CompletePdev(DHPDEV pdev, HDEV device);
void Rdr_DisablePdev(DHPDEV pdev);
HSURF Rdr_EnableSurface(DHPDEV pdev);
void Rdr_DisableSurface(DHPDEV pdev);

// Drawing.
BOOL Gfx_BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                POINTL* brushOrigin, ROP4 rop4);
// The adjustment, halftone origin and mode are ignored, and the blt runs as a plain source copy
// without a brush. The source point is the smaller of each pair of edges: left 100 and right 20
// give x 20, while the rectangle itself is passed on unswapped.
BOOL Gfx_StretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                    COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect,
                    RECTL* sourceRect, POINTL* maskPoint, ULONG mode);
// Only the low 16 bits of rop4 are used, so 0x1CCCC acts as 0xCCCC. Unlike Gfx_StretchBlt, this
// passes the halftone origin on, as the brush origin. A null target or source rectangle gives
// FALSE with ERROR_INVALID_PARAMETER.
BOOL Gfx_StretchBltRop(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                       XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin,
                       RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode,
                       BRUSHOBJ* brush, DWORD rop4);
// The source type is tested first: anything but a bitmap source erases the target rectangle to
// white, whatever the target is. A bitmap source needs a device target, else the answer is FALSE
// with ERROR_INVALID_PARAMETER.
BOOL Gfx_CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                  RECTL* targetRect, POINTL* sourcePoint);
// Passed on unchecked, like the other path and brush entries below; null arguments are left to the
// drawing code.
BOOL Gfx_StrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                    BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* line, MIX mix);
BOOL Gfx_FillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                  POINTL* brushOrigin, MIX mix, FLONG options);
// One brush origin serves both the stroke and the fill brush, and the only mix handed on is the
// fill's.
BOOL Gfx_StrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                           BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                           POINTL* brushOrigin, MIX fillMix, FLONG options);
BOOL Gfx_RealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                      XLATEOBJ* xlate, ULONG hatch);
// Text: render/text/text_output.h (Fnt_TextOut).

// Fonts: the questions of render/font/font_queries.h asked of the Pdev's device fonts.
struct Pdev;
// Takes a reference, so the caller must already have a Pdev; the queries below start from the
// DHPDEV handle.
DeviceFontSet Rdr_DeviceFontsOf(const Pdev& pdev);
PIFIMETRICS Rdr_QueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID Rdr_QueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG Rdr_QueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                       PVOID buffer, ULONG size);
BOOL Rdr_QueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths,
                            ULONG count);
