// Watermarks and annotations, drawn by the interface library itself with ordinary GDI calls into
// the application's printer context at each page end and at the document end. The renderer
// says what is due and where the printable area lies; the drawing is bracketed by escapes so
// that the renderer treats it as decoration, and each placement of a tiled or positioned item
// is announced with RDRESC_SET_DECORATION_ORIGIN. The annotation texts are gathered once per
// document into an AnnotationBlock, which the renderer hands back with the page number.
#pragma once

#include <windows.h>

#include "core/layout/stamp_placement.h"
#include "protocol/renderer_escape.h"
#include "ui/base/bitmap_file.h"
#include "win/gdi_print.h"

struct ModelHandle;

inline constexpr DWORD kDecorateEndOfPage = 0;
inline constexpr DWORD kDecorateEndOfDocument = 1;
inline constexpr int kFrameNone = 0;
inline constexpr int kFrameRectangle = 1;
inline constexpr int kFrameCircle = 2;
// The most tiles a watermark is drawn in, whatever the page and watermark sizes: a bitmap with
// more is not drawn, a text draws its first rows up to this many (as its preview does).
inline constexpr int kMaxWatermarkTiles = 4096;

int Ui_BuildAnnotationBlock(AnnotationBlock* block, HANDLE printer, HDC dc, BYTE* jobSettings,
                            BYTE* printerSettings, const WCHAR* documentName, ModelHandle* model);
int Ui_DecoratePage(HDC dc, DWORD kind);
int Ui_DrawWatermarkOnPage(HDC dc, BYTE* settings, const PageDecorationInfo* info);
int Ui_DrawAnnotationOnPage(HDC dc, BYTE* settings, const PageDecorationInfo* info);
// `grey`: the job prints in black and white, so the bitmap's colours are turned grey.
int Ui_DrawBitmapWatermark(HDC dc, const PageDecorationInfo* info, int resolution, WORD layout,
                           const WCHAR* fileName, BOOL andFlag, int scale, BOOL areaFlag,
                           BOOL grey);
int Ui_DrawTextItem(HDC dc, const PageDecorationInfo* info, int resolution, WORD layout,
                    const LOGFONTW* font, const WCHAR* text, COLORREF colour, int frameKind,
                    BOOL areaFlag);
int Ui_GetDecorationArea(const PageDecorationInfo* info, BOOL areaFlag, float* width,
                         float* height);
// The frame's points for placement `placement`: 4 corners of a rectangle, or the 2 corners of
// a circle's bounding box. 1, or 0 for another frame kind.
int Ui_ComputeFrameShape(const StampTransform* placement, int frameKind, FloatPair frameOrigin,
                         FloatPair box, int penWidth, int placementIndex, POINT* points);
// The bytes of the text in the system's ANSI code page, at most n of them (and a terminator);
// the wide text in `target` (n + 1 characters) is what survives the round trip. 0 for n > 1023.
int Ui_FitToAnsiLength(const WCHAR* text, WCHAR* target, int n);
