// Image output. A direct image goes out at once; an image of the engine's batch mode is queued
// with a copy of its clip (the clip object does not outlive the blt) and sent by the flush.
// Anything drawn directly first flushes what is queued, so the page keeps its drawing order.
#include "render/image/image_output.h"

#include <cstring>
#include <memory>
#include <new>

#include "render/colour/colour_detect.h"
#include "render/colour/colour_engine.h"
#include "render/colour/image_flush.h"
#include "render/colour/image_queue.h"
#include "render/device/page_colour.h"
#include "render/device/pdev.h"
#include "render/draw/paths.h"
#include "render/image/image_jpeg.h"
#include "render/image/image_rows.h"
#include "render/image/image_spool.h"
#include "render/image/resampler.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_image_bands.h"
#include "render/xl/xl_raster.h"
#include "render/xl/xl_vocabulary.h"

namespace {

constexpr BYTE kMappingDirect = 0;
constexpr BYTE kMappingIndexed = 1;
constexpr BYTE kPaletteDepth8 = 2;
constexpr BYTE kRopSource = 0xCC;
constexpr BYTE kJpegPadBytes = 3;

BYTE ColorDepthOf(int bits) {
    return bits >= 8 ? 2 : bits == 4 ? 1 : 0;
}

BYTE SpoolMode(const Pdev* pdev) {
    return pdev->imageSpool ? pdev->imageSpool->mode : BYTE{kSpoolUncompressed};
}

void SwapRedBlue(BYTE* pixels, DWORD count) {
    for (DWORD i = 0; i < count; ++i)
        std::swap(pixels[i * 3], pixels[i * 3 + 2]);
}

// Unlocks and frees a pixel block on every path out.
struct RowsOwner {
    ConvertedRows rows{};
    ~RowsOwner() { Gfx_FreeConvertedRows(&rows); }
};

// The image's header, rows and end. Pixels of a direct RGB image have red and blue exchanged
// in place; a palette goes out in red, green, blue order.
int WriteImage(Pdev* pdev, POINTL at, BYTE colorSpace, BYTE mapping, int bits, DWORD width,
               DWORD height, DWORD destinationWidth, DWORD destinationHeight, BYTE* pixels,
               DWORD rowBytes, const BYTE* palette, DWORD paletteBytes, WORD method) {
    XlStream* xl = &pdev->xl;
    if (width > 0xFFFF || height > 0xFFFF || destinationWidth > 0xFFFF ||
        destinationHeight > 0xFFFF)
        return 0;
    if (Xl_SetCursor(xl, at) != 0) return 0;
    if (mapping == kMappingIndexed) {
        if (Xl_SetColorSpacePalette(xl, colorSpace, kPaletteDepth8, static_cast<WORD>(paletteBytes),
                                    palette) != 0)
            return 0;
    } else if (Xl_SetColorSpace(xl, colorSpace) != 0) {
        return 0;
    }
    if (Xl_BeginImage(xl, mapping, ColorDepthOf(bits), static_cast<WORD>(width),
                      static_cast<WORD>(height), static_cast<WORD>(destinationWidth),
                      static_cast<WORD>(destinationHeight)) != 0)
        return 0;
    ImageBandState state{};
    state.cursorX = at.x;
    state.cursorY = at.y;
    state.colorMapping = mapping;
    state.colorSpace = colorSpace;
    state.colorDepth = ColorDepthOf(bits);
    state.method = method;
    if (Gfx_SendImageBands(xl, rowBytes, height, &state, pixels) != 1) return 0;
    return Xl_EndImage(xl) == 0 ? 1 : 0;
}

// JPEG of a direct image, for a plain copy in the spool's JPEG mode: 1 sent, 0 failed after
// output began, -1 not sent as JPEG (nothing written; the pixels are as they were).
int SendJpeg(Pdev* pdev, POINTL at, bool grey, DWORD width, DWORD height, DWORD destinationWidth,
             DWORD destinationHeight, BYTE* pixels) {
    const DWORD raw = width * height * (grey ? 1 : 3);
    if (!pdev->imageSpool || pdev->imageSpool->mode != kSpoolJpeg || raw < kJpegMinimumBytes ||
        width > 0xFFFF || height > 0xFFFF || destinationWidth > 0xFFFF ||
        destinationHeight > 0xFFFF)
        return -1;
    BYTE result = 1;
    DWORD size = raw;
    const int answer = Gfx_JpegCompressBand(&pdev->imageSpool->file, grey ? kImageGrey : kImageRgb,
                                            width, height, &result, &size, pixels);
    if (answer == kJpegReadBackShort) return 0;
    if (answer != kJpegDone || result != kJpegSent) return -1;
    XlStream* xl = &pdev->xl;
    if (Xl_SetCursor(xl, at) != 0 ||
        Xl_SetColorSpace(xl, grey ? kXlColorSpaceGray : kXlColorSpaceRgb) != 0 ||
        Xl_BeginImage(xl, kMappingDirect, ColorDepthOf(8), static_cast<WORD>(width),
                      static_cast<WORD>(height), static_cast<WORD>(destinationWidth),
                      static_cast<WORD>(destinationHeight)) != 0 ||
        Xl_ReadImage(xl, 0, static_cast<WORD>(height), xlcompress::Jpeg, kJpegPadBytes, size) !=
            0 ||
        Xl_WriteImageData(xl, size, pixels) != 0 || Xl_EndImage(xl) != 0)
        return 0;
    return 1;
}

WORD MethodFor(const Pdev* pdev, bool grey, bool indexed) {
    if (SpoolMode(pdev) != kSpoolDeltaRow) return kBandNone;
    return grey || indexed ? kBandRunLength : kBandDeltaRow;
}

// A trivial clip stands for a blt without a clip object: the image is unclipped, not lost.
int MakeClipRecord(CLIPOBJ* clip, ClipRecord* record) {
    *record = {};
    if (!clip) {
        record->dComplexity = DC_TRIVIAL;
        return 1;
    }
    record->bounds = clip->rclBounds;
    record->dComplexity = clip->iDComplexity;
    record->fComplexity = clip->iFComplexity;
    record->mode = clip->iMode;
    record->options = clip->fjOptions;
    if (clip->iDComplexity == DC_TRIVIAL || clip->iDComplexity == DC_RECT) return 1;
    if (clip->iDComplexity != DC_COMPLEX) return 0;
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    if (!path) return 0;
    LONG bytes = 0, records = 0;
    const int recorded = Gfx_RecordPath(path, &record->path, &bytes, &records);
    EngDeletePath(path);
    if (recorded != kPathRecorded) return 0;
    record->pathBytes = static_cast<DWORD>(bytes);
    record->pathRecords = static_cast<DWORD>(records);
    return 1;
}

int SendQueued(void* context) {
    return Gfx_SendQueuedImages(static_cast<Pdev*>(context));
}

}  // namespace

int Gfx_FlushImages(Pdev* pdev, int final) {
    return Clr_FlushImages(pdev->colourEngine, pdev->imageQueue, final);
}

void Gfx_AttachImageSender(Pdev* pdev) {
    const ImageSender sender{SendQueued, pdev};
    Gfx_ImageQueueSetSender(pdev->imageQueue, &sender);
}

int Gfx_SendQueuedImages(Pdev* pdev) {
    ImageQueue* queue = pdev->imageQueue;
    ImageQueueEntry* entry = nullptr;
    while (Gfx_ImageQueueFirst(queue, TRUE, &entry) == 0) {
        ClipRecord clip{};
        ImageDescriptor d{};
        BYTE* pixels = nullptr;
        HGLOBAL handle = nullptr;
        if (Gfx_ImageQueueGetClip(entry, &clip) != 0 ||
            Gfx_ImageQueueGetDescriptor(entry, &d) != 0 ||
            Gfx_ImageQueueLockPixels(entry, &pixels, &handle) != 0)
            return 0;
        if (Xl_SetRop(&pdev->xl, kRopSource) != 0) return 0;
        CLIPOBJ object{};
        object.rclBounds = clip.bounds;
        object.iDComplexity = clip.dComplexity;
        object.iFComplexity = clip.fComplexity;
        object.iMode = clip.mode;
        object.fjOptions = clip.options;
        const RecordedPath recorded{clip.path, static_cast<LONG>(clip.pathBytes),
                                    static_cast<LONG>(clip.pathRecords)};
        if (Gfx_SetClip(pdev, &object, &clip.destination, clip.path ? &recorded : nullptr) != 1)
            return 0;
        const bool grey = d.format == kImageGrey;
        const DWORD rowBytes = d.width * (grey ? 1 : 3);
        const POINTL at{clip.destination.left, clip.destination.top};
        const int jpeg = d.jpegPermission == 2
                             ? SendJpeg(pdev, at, grey, d.width, d.height, d.destinationWidth,
                                        d.destinationHeight, pixels)
                             : -1;
        if (jpeg == 0) return 0;
        if (jpeg == 1) {
            Gfx_ImageQueueRemove(queue, entry, TRUE, TRUE);
            continue;
        }
        if (!grey) SwapRedBlue(pixels, d.width * d.height);
        if (!WriteImage(pdev, POINTL{clip.destination.left, clip.destination.top},
                        grey ? kXlColorSpaceGray : kXlColorSpaceRgb, kMappingDirect, 8, d.width,
                        d.height, d.destinationWidth, d.destinationHeight, pixels, rowBytes,
                        nullptr, 0, MethodFor(pdev, grey, false)))
            return 0;
        Gfx_ImageQueueRemove(queue, entry, TRUE, TRUE);
    }
    return 1;
}

int Gfx_SendBitmapImage(Pdev* pdev, SURFOBJ* source, SIZEL size, POINTL origin,
                        const RECTL* destination, XLATEOBJ* xlate, CLIPOBJ* clip, BOOL plainCopy,
                        Resampler* resampler) {
    if (!pdev || !destination) return 0;
    RECTL d{};
    Gfx_NormaliseRect(&d, destination->left, destination->top, destination->right,
                      destination->bottom);
    const bool mirror = destination->right < destination->left;
    const bool flip = destination->bottom < destination->top;
    bool queued = Clr_ImageQueueMode(pdev->colourEngine) == kImagesQueued;
    if (!source) return 1;

    RowsOwner owner;
    ConvertedRows& rows = owner.rows;
    if (!Gfx_ConvertBitmapRows(source, xlate, origin, size, flip, mirror, &rows, resampler)) {
        if (!queued) return 0;
        // Memory held by the queue may be what the conversion lacked.
        if (Gfx_FlushImages(pdev, 0) != 0) return 0;
        queued = false;
        if (resampler && !Rsm_Prepare(resampler, resampler->sourceWidth, resampler->sourceHeight,
                                      resampler->outputWidth, resampler->outputHeight))
            return 0;
        if (!Gfx_ConvertBitmapRows(source, xlate, origin, size, flip, mirror, &rows, resampler))
            return 0;
    }
    const bool indexed = rows.bitsPerPixel <= 8;
    const DWORD entries = indexed ? 1u << rows.bitsPerPixel : 0;
    BYTE palette[256 * 3] = {};
    BYTE converted[256 * 3] = {};
    if (indexed) Gfx_PaletteOf(xlate, rows.bitsPerPixel, palette);

    const PageColourState page = Rdr_PageColourOf(pdev);
    if (Clr_CheckImageColour(pdev->pageColourCheck, &pdev->pageColours, &page, rows.pixels,
                             rows.width, rows.height, indexed ? palette : nullptr, entries,
                             indexed ? kImageIndexed : kImageRgb, rows.bitsPerPixel) != 0)
        return 0;

    const LONG destinationWidth = d.right - d.left, destinationHeight = d.bottom - d.top;
    if (queued && !indexed) {
        ClipRecord record{};
        if (!MakeClipRecord(clip, &record)) return 0;
        ImageDescriptor descriptor{};
        descriptor.x = static_cast<FLOAT>(d.left);
        descriptor.y = static_cast<FLOAT>(d.top);
        descriptor.scale[0] = descriptor.scale[3] = 1;
        descriptor.width = rows.width;
        descriptor.height = rows.height;
        descriptor.jpegPermission = plainCopy ? 2 : 0;
        descriptor.format = kImageRgb;
        descriptor.bitsPerComponent = 8;
        descriptor.jpegResult = 1;
        descriptor.imageBytes = rows.rowBytes * rows.height;
        descriptor.destinationWidth = static_cast<DWORD>(destinationWidth);
        descriptor.destinationHeight = static_cast<DWORD>(destinationHeight);
        BYTE* pixels = rows.pixels;
        const int answer =
            Gfx_QueueImage(pdev->imageQueue, &record, &d, &descriptor, &pixels, &rows.handle);
        if (answer == 0) {
            rows = {};
            return 1;
        }
        if (record.path) GlobalFree(record.path);
        if (answer != -2) return 0;
        if (Gfx_FlushImages(pdev, 0) != 0) return 0;
    } else if (pdev->imageQueue && pdev->imageQueue->count > 0 && Gfx_FlushImages(pdev, 0) != 0) {
        return 0;
    }

    const int answer = Clr_ConvertImageRows(
        pdev->colourEngine, rows.pixels, rows.pixels, rows.width, rows.height, palette, converted,
        entries, indexed ? kImageIndexed : kImageRgb, rows.bitsPerPixel, FALSE);
    if (answer != kConvertedGrey && answer != kConvertedColour) return 0;
    const bool grey = answer == kConvertedGrey;
    if (Gfx_ApplyClip(pdev, clip, &d) != 1) return 0;
    if (!indexed && plainCopy) {
        const int jpeg = SendJpeg(pdev, POINTL{d.left, d.top}, grey, rows.width, rows.height,
                                  static_cast<DWORD>(destinationWidth),
                                  static_cast<DWORD>(destinationHeight), rows.pixels);
        if (jpeg >= 0) return jpeg;
    }
    DWORD rowBytes = rows.rowBytes;
    DWORD paletteBytes = 0;
    if (indexed) {
        paletteBytes = entries * (grey ? 1 : 3);
        if (!grey) SwapRedBlue(converted, entries);
    } else if (grey) {
        rowBytes = rows.width;  // one byte a pixel now
    } else {
        SwapRedBlue(rows.pixels, rows.width * rows.height);
    }
    return WriteImage(pdev, POINTL{d.left, d.top}, grey ? kXlColorSpaceGray : kXlColorSpaceRgb,
                      indexed ? kMappingIndexed : kMappingDirect, indexed ? rows.bitsPerPixel : 8,
                      rows.width, rows.height, static_cast<DWORD>(destinationWidth),
                      static_cast<DWORD>(destinationHeight), rows.pixels, rowBytes, converted,
                      paletteBytes, MethodFor(pdev, grey, indexed));
}
