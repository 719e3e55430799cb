// Bitmaps of blts as PCL XL images: rows converted to the printer's forms, colours through the
// colour engine, the page colour checked, then SetCursor, the colour space or palette,
// BeginImage, the blocks and EndImage. In the engine's batch mode RGB images wait in the
// document's queue and go out, in drawing order, at the next flush.
#pragma once

#include <windows.h>

struct BandBuffer;
struct Pdev;
struct Resampler;

// 1 sent or queued, 0 failure. The destination may be given right to left (mirrored) or bottom
// to top (flipped). plainCopy: a source copy (ROP3 0xCC) of the blt's own kind, which alone may
// go out as JPEG.
// resampler: prepared for the source's size, or null to send the source's pixels.
int Gfx_SendBitmapImage(Pdev* pdev, SURFOBJ* source, SIZEL size, POINTL origin,
                        const RECTL* destination, XLATEOBJ* xlate, CLIPOBJ* clip, BOOL plainCopy,
                        Resampler* resampler = nullptr);

// Turns `height` rows of `width` pixels of 8, 16, 24 or 32 bits a quarter turn clockwise into
// the band buffer, grown when too small: output row i holds source column i, source row j at
// pixel height - 1 - j. 1 done; 0 for another depth or short of memory.
int Gfx_RotateImage90(BandBuffer* buffer, const BYTE* pixels, DWORD width, DWORD height,
                      int bitsPerPixel);

// Whether a blt of ROP3 0xB8 or 0xE2 with a solid brush has a source of only pure black and
// pure white pixels, which then goes out as a 1-bit image.
int Gfx_IsMonoRopImage(SURFOBJ* source, SIZEL size, POINTL origin, XLATEOBJ* xlate, BRUSHOBJ* brush,
                       BYTE rop3);
// Sends such a source as a 1-bit indexed image (white = 1) under the blt's clip; the ROP3 and
// the brush are the blt's. 1 sent, 0 failure.
int Gfx_SendMonoRopImage(Pdev* pdev, SURFOBJ* source, SIZEL size, POINTL origin,
                         const RECTL* destination, XLATEOBJ* xlate, CLIPOBJ* clip);

// Converts and sends the queued images: 0, or -1 after dropping them.
int Gfx_FlushImages(Pdev* pdev, int final);
// Sends the queue from its head: 1 when it went out to its end, 0 at the first failure.
int Gfx_SendQueuedImages(Pdev* pdev);
// Lends the document's queue the sender above; at the start of the document.
void Gfx_AttachImageSender(Pdev* pdev);
