// Paths and clipping: DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath as PCL XL (the Ellipse
// and Rectangle operators where they reproduce the path, else NewPath, point lists and
// PaintPath), the line attributes of the pen, and the printer's clip kept in line with each
// call's clip object through a small cache of what the printer clips to. GDI points are 28.4
// fixed point; a device pixel is the value shifted right by 4.
#pragma once

#include <windows.h>

#include <cstddef>

struct Pdev;

enum ClipState : LONG {
    kClipNone = 0,  // the printer clips to the page
    kClipRect = 1,
    kClipPath = 2,
    kClipUnknown = 3,  // after a page start
};

struct PathCache {
    LONG clipState;   // ClipState
    RECTL clipRect;   // the rectangle clip, in state kClipRect
    BYTE* pathBlock;  // the path clip's PathRecordBlock, from the Pdev's heap
    LONG pathBytes;
    LONG pathRecords;
    RECTL surface;      // the drawing surface, in pixels; every clip stays inside it
    LONG surfaceKnown;  // 0 until the surface is made
};

// One record of a PathRecordBlock: the records come first, then every point in order; each
// record points at its own points inside the block.
struct PathBlockRecord {
    FLONG flags;
    ULONG count;
    POINTFIX* points;
};
#if defined(__LP64__)
static_assert(sizeof(PathBlockRecord) == 16 && offsetof(PathBlockRecord, points) == 8);
#endif

// A path recorded for later: its block, byte length and record count.
struct RecordedPath {
    const BYTE* block;
    LONG bytes;
    LONG records;
};

enum DrawMode : WORD { kDrawStroke = 1, kDrawFill = 2, kDrawStrokeAndFill = 3 };
enum PathClass { kPathEllipse = 1, kPathRectangle = 2, kPathGeneral = 3 };

// Gfx_RecordPath results.
inline constexpr int kPathRecorded = 4;
inline constexpr int kPathEmpty = 0;
inline constexpr int kPathNoMemory = 3;

// The work of the entry points: 1, or 0 (ERROR_INVALID_PARAMETER for a missing argument).
BOOL Gfx_StrokePathWork(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                        BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* line, MIX mix);
BOOL Gfx_FillPathWork(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                      POINTL* brushOrigin, MIX mix, FLONG options);
BOOL Gfx_StrokeAndFillPathWork(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                               BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                               POINTL* brushOrigin, MIX fillMix, FLONG options);

int Gfx_DrawPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                 BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin,
                 MIX mix, FLONG options, WORD mode);
int Gfx_ClassifyPath(PATHOBJ* path, const LINEATTRS* line, XFORMOBJ* transform, WORD mode);

// The clip of a drawing; bounds (in pixels) may be null. 1 or 0.
int Gfx_ApplyClip(Pdev* pdev, CLIPOBJ* clip, const RECTL* bounds);
int Gfx_SetClip(Pdev* pdev, CLIPOBJ* clip, const RECTL* bounds, const RecordedPath* recorded);
// The cache at a page start: the first clip of the page begins with SetClipToPage.
void Gfx_ResetPathCache(Pdev* pdev);
// The size of the Pdev's drawing surface, which bounds every clip sent from now on.
void Gfx_SetSurfaceBounds(Pdev* pdev, SIZEL size);

// kPathRecorded with a zero-filled GlobalAlloc block the caller frees, kPathEmpty or
// kPathNoMemory (outputs zero).
int Gfx_RecordPath(PATHOBJ* path, BYTE** block, LONG* bytes, LONG* records);
// NewPath and the path's figures; *drawn tells whether a line or curve went out.
int Gfx_SendPath(Pdev* pdev, PATHOBJ* path, const PathBlockRecord* records, LONG count, int* drawn);

int Gfx_SetLineAttributes(Pdev* pdev, LINEATTRS* line);
// entries are already whole numbers; products beyond 16 bits are clamped.
int Gfx_SetDash(Pdev* pdev, ULONG count, const LONG* entries, LONG styleState, FLONG flags,
                LONG scale);

void Gfx_NormaliseRect(RECTL* out, LONG x1, LONG y1, LONG x2, LONG y2);
void Gfx_NormaliseRectGrow(RECTL* out, LONG x1, LONG y1, LONG x2, LONG y2);
