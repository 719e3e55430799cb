// Bitmaps of blts as PCL XL images: rows converted to the printer's forms, colours through the
// colour engine, the page colour checked, then SetCursor, the colour space or palette,
// BeginImage, the blocks and EndImage. In the engine's batch mode RGB images wait in the
// document's queue and go out, in drawing order, at the next flush.
#pragma once

#include <windows.h>

struct Pdev;
struct Resampler;

// 1 sent or queued, 0 failure. The destination may be given right to left (mirrored) or bottom
// to top (flipped). plainCopy: a source copy (ROP3 0xCC) of the blt's own kind, which alone may
// go out as JPEG.
// resampler: prepared for the source's size, or null to send the source's pixels.
int Gfx_SendBitmapImage(Pdev* pdev, SURFOBJ* source, SIZEL size, POINTL origin,
                        const RECTL* destination, XLATEOBJ* xlate, CLIPOBJ* clip, BOOL plainCopy,
                        Resampler* resampler = nullptr);

// Converts and sends the queued images: 0, or -1 after dropping them.
int Gfx_FlushImages(Pdev* pdev, int final);
// Sends the queue from its head: 1 when it went out to its end, 0 at the first failure.
int Gfx_SendQueuedImages(Pdev* pdev);
// Lends the document's queue the sender above; at the start of the document.
void Gfx_AttachImageSender(Pdev* pdev);
