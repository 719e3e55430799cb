// The one blt of the renderer: the work of DrvBitBlt, DrvCopyBits, DrvStretchBlt and
// DrvStretchBltROP. Each ROP4 is sorted into a solid fill, a brush fill, a bitmap, or a blt
// left to GDI; queued images are flushed before anything else is drawn.
#pragma once

#include <windows.h>

struct Pdev;
struct Resampler;

// 1 done, 0 failure (GDI's blt result). sourceRect: the blt's source rectangle (the destination
// rectangle's copy for the unscaled entries).
BOOL Gfx_StretchBltRopWork(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                           XLATEOBJ* xlate, const RECTL* destination, const RECTL* sourceRect,
                           const POINTL* sourcePoint, const POINTL* maskPoint, BRUSHOBJ* brush,
                           const POINTL* brushOrigin, ROP4 rop4);

// 0 for the ROP3s that combine only source and destination, 1 for every other.
int Gfx_RopUsesBrush(BYTE rop3);
// Whether an unscaled blt's single clip rectangle cuts into its destination.
int Gfx_IsRectClippedBlt(SIZEL sourceSize, CLIPOBJ* clip, const RECTL* destination);
// A prepared resampler when a deep bitmap of a plain copy carries more pixels than the target
// resolution needs (the caller frees it), else null.
Resampler* Gfx_SetUpResampling(Pdev* pdev, SURFOBJ* source, SIZEL size, const RECTL* destination,
                               BYTE rop3);
// Cuts the rectangle to the clip's bounds.
void Gfx_ClipBltRect(CLIPOBJ* clip, RECTL* rect);
