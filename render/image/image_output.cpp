// Image output. A direct image goes out at once; an image of the engine's batch mode is queued
// with a copy of its clip (the clip object does not outlive the blt) and sent by the flush.
// Anything drawn directly first flushes what is queued, so the page keeps its drawing order.
#include "render/image/image_output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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
#include "render/xl/xl_page.h"
#include "render/xl/xl_raster.h"
#include "render/xl/xl_vocabulary.h"

namespace {

// Sends bitmaps to the printer along three routes. A blt's rows are converted and colour-checked,
// then either handed to the image queue or converted to printer colours, clipped, perhaps turned a
// quarter, and written. The flush later takes queued entries from the head and puts them through
// the same placement, JPEG attempt and band writer. A black-and-white source of the mono ROPs
// takes a shorter route as a 1-bit indexed image. Success is 1 for WriteImage and the senders but
// 0 for the Xl_ calls and Gfx_FlushImages, so a test cannot be copied from one kind to the other.
constexpr BYTE kMappingDirect = 0;
constexpr BYTE kMappingIndexed = 1;
constexpr BYTE kPaletteDepth8 = 2;
constexpr BYTE kRopSource = 0xCC;
constexpr BYTE kJpegPadBytes = 3;
// Images of at most this many pixels a side are never turned.
constexpr DWORD kRotateMinimum = 64;
// The page is turned by 90 before an image and by 270 after it, 360 degrees together, so what
// follows meets the page as it was.
constexpr SHORT kTurnIn = 90;
constexpr SHORT kTurnBack = 270;
constexpr BYTE kMonoRops[] = {0xB8, 0xE2};
constexpr ULONG kWhite = 0xFFFFFF;
// GDI puts this value in iSolidColor when a brush is a pattern and has no single colour.
constexpr ULONG kNotSolid = 0xFFFFFFFF;

// PCL XL codes for 1, 4 and 8 bits are 0, 1 and 2. The depth counts bits per component, so a
// 24-bit RGB image is passed as 8 and gets 2.
BYTE ColorDepthOf(int bits) {
    return bits >= 8 ? 2 : bits == 4 ? 1 : 0;
}

// A device without a spool counts as uncompressed, so callers need no null test of their own.
BYTE SpoolMode(const Pdev* pdev) {
    return pdev->imageSpool ? pdev->imageSpool->mode : BYTE{kSpoolUncompressed};
}

// Exchanges in place, so a second call on the same pixels would undo the first. Pixels must not
// pass through here before the JPEG attempt, which takes blue first.
void SwapRedBlue(BYTE* pixels, DWORD count) {
    for (DWORD i = 0; i < count; ++i)
        std::swap(pixels[i * 3], pixels[i * 3 + 2]);
}

// Unlocks and frees a pixel block on every path out.
struct RowsOwner {
    // Starts zeroed, so a conversion that fails early leaves nothing to free. Clearing it gives
    // the block away, which is how the queue takes it over.
    ConvertedRows rows{};
    ~RowsOwner() { Gfx_FreeConvertedRows(&rows); }
};

// An indexed image sends its palette with the colour space. Palette entries have 8 bits a
// component whatever the depth of the pixels. The largest palette here is 256 x 3 = 768 bytes, so
// the cast to WORD loses nothing.
int WriteColourSpace(XlStream* xl, BYTE colorSpace, BYTE mapping, const BYTE* palette,
                     DWORD paletteBytes) {
    if (mapping == kMappingIndexed)
        return Xl_SetColorSpacePalette(xl, colorSpace, kPaletteDepth8,
                                       static_cast<WORD>(paletteBytes), palette);
    return Xl_SetColorSpace(xl, colorSpace);
}

// A bitmap's image sets its cursor before its colour space; a black-and-white source of the
// mono ROPs sets its palette first.
enum class PaletteOrder { kAfterCursor, kBeforeCursor };

// The image's header, rows and end. Pixels of a direct RGB image have red and blue exchanged
// in place; a palette goes out in red, green, blue order.
int WriteImage(Pdev* pdev, POINTL at, BYTE colorSpace, BYTE mapping, int bits, DWORD width,
               DWORD height, DWORD destinationWidth, DWORD destinationHeight, BYTE* pixels,
               DWORD rowBytes, const BYTE* palette, DWORD paletteBytes, WORD method,
               PaletteOrder order = PaletteOrder::kAfterCursor) {
    XlStream* xl = &pdev->xl;
    // Sizes go out as 16-bit values, and a width of 65536 would be cast to 0. Testing here, ahead
    // of the image's first command, keeps a refused image from being half written.
    if (width > 0xFFFF || height > 0xFFFF || destinationWidth > 0xFFFF ||
        destinationHeight > 0xFFFF)
        return 0;
    const bool paletteFirst = order == PaletteOrder::kBeforeCursor;
    if (paletteFirst && WriteColourSpace(xl, colorSpace, mapping, palette, paletteBytes) != 0)
        return 0;
    if (Xl_SetCursor(xl, at) != 0) return 0;
    if (!paletteFirst && WriteColourSpace(xl, colorSpace, mapping, palette, paletteBytes) != 0)
        return 0;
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
    // This call answers 1 for success, unlike the Xl_ calls around it.
    if (Gfx_SendImageBands(xl, rowBytes, height, &state, pixels) != 1) return 0;
    return Xl_EndImage(xl) == 0 ? 1 : 0;
}

// JPEG of a direct image, for a plain copy in the spool's JPEG mode: 1 sent, 0 failed after
// output began, -1 not sent as JPEG (nothing written; the pixels are as they were).
int SendJpeg(Pdev* pdev, POINTL at, bool grey, DWORD width, DWORD height, DWORD destinationWidth,
             DWORD destinationHeight, BYTE* pixels) {
    const DWORD raw = width * height * (grey ? 1 : 3);
    // Each of these refusals comes before compression and before any command, so the caller can
    // still write the same pixels as bands. The floor is on raw bytes: a 20 x 20 RGB image has
    // 1200 and is tried, the same image in grey has 400 and is not.
    if (!pdev->imageSpool || pdev->imageSpool->mode != kSpoolJpeg || raw < kJpegMinimumBytes ||
        width > 0xFFFF || height > 0xFFFF || destinationWidth > 0xFFFF ||
        destinationHeight > 0xFFFF)
        return -1;
    BYTE result = 1;
    // Goes in as the length of the buffer and comes back as the length of the JPEG data, which the
    // two data commands below need.
    DWORD size = raw;
    const int answer = Gfx_JpegCompressBand(&pdev->imageSpool->file, grey ? kImageGrey : kImageRgb,
                                            width, height, &result, &size, pixels);
    // The JPEG is read back into the pixel buffer, so after a short read the pixels cannot be
    // relied on. The answer is 0 and not -1, since -1 would send the caller on to write them as
    // bands.
    if (answer == kJpegReadBackShort) return 0;
    if (answer != kJpegDone || result != kJpegSent) return -1;
    XlStream* xl = &pdev->xl;
    // Once the first command is out, a failure has to be 0. Falling back to bands here would put a
    // second image behind a half-written one. The whole JPEG goes as one block of `height` rows.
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

// Delta row pays on colour rows, indexed or not; grey and 1-bit rows go by run length.
WORD MethodFor(const Pdev* pdev, bool grey, int bitsPerPixel) {
    // The spool's JPEG mode also ends here with kBandNone, so an image that JPEG turned down goes
    // out without a band method.
    if (SpoolMode(pdev) != kSpoolDeltaRow) return kBandNone;
    return grey || bitsPerPixel == 1 ? kBandRunLength : kBandDeltaRow;
}

// Where and how an image goes out: turned a quarter into the band buffer when the page asks for
// turned images and it is larger than 64 pixels each way. The page's coordinates are then
// turned with it, so the destination's top left becomes (-(top + height), left).
struct Placement {
    BYTE* pixels;
    DWORD width, height;
    DWORD destinationWidth, destinationHeight;
    POINTL at;
    bool turned;
};

Placement PlaceImage(Pdev* pdev, BYTE* pixels, DWORD width, DWORD height, int bitsPerPixel,
                     const RECTL& d) {
    Placement p{pixels,
                width,
                height,
                static_cast<DWORD>(d.right - d.left),
                static_cast<DWORD>(d.bottom - d.top),
                POINTL{d.left, d.top},
                false};
    // Both sides must exceed the limit: 65 x 65 may be turned, 64 x 500 stays as it is.
    if (!pdev->imageRotation || width <= kRotateMinimum || height <= kRotateMinimum) return p;
    // The buffer is made at the first image that needs it and kept in the device for later ones.
    if (!pdev->bandBuffer) pdev->bandBuffer = Gfx_CreateBandBuffer();
    // A failed turn is no error: the image goes out as it is.
    if (!Gfx_RotateImage90(pdev->bandBuffer, pixels, width, height, bitsPerPixel)) return p;
    // The pixels now lie in the device's shared band buffer, so this placement holds until the
    // next image is turned. The source rows stay untouched.
    p.pixels = pdev->bandBuffer->data;
    std::swap(p.width, p.height);
    std::swap(p.destinationWidth, p.destinationHeight);
    // For a destination from (100, 200) to (300, 250), 200 wide and 50 high, the turned image
    // starts at (-250, 100) and is 50 wide and 200 high.
    p.at = {-(d.top + (d.bottom - d.top)), d.left};
    p.turned = true;
    return p;
}

// 8-bit grey from indexes into a grey palette of one byte an entry, for JPEG.
std::vector<BYTE> GreyOf(const BYTE* indexes, DWORD count, const BYTE* greyPalette) {
    // Takes one index a byte, so the caller must make sure the image is 8 bits deep. Rows of that
    // depth have no padding, which lets width x height cover them in one run.
    std::vector<BYTE> grey(count);
    for (DWORD i = 0; i < count; ++i)
        grey[i] = greyPalette[indexes[i]];
    return grey;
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
    // Bounds alone describe a trivial or rectangular clip. A path is recorded for DC_COMPLEX, and
    // other values are refused.
    if (clip->iDComplexity == DC_TRIVIAL || clip->iDComplexity == DC_RECT) return 1;
    if (clip->iDComplexity != DC_COMPLEX) return 0;
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    if (!path) return 0;
    LONG bytes = 0, records = 0;
    // The recorded path is a block of its own. If the queue does not take the record, the caller
    // has to release it with GlobalFree.
    const int recorded = Gfx_RecordPath(path, &record->path, &bytes, &records);
    // The path object is deleted before the result is looked at, so a failed recording does not
    // leak it.
    EngDeletePath(path);
    if (recorded != kPathRecorded) return 0;
    record->pathBytes = static_cast<DWORD>(bytes);
    record->pathRecords = static_cast<DWORD>(records);
    return 1;
}

// Both values read the same with red or blue first, so the byte order of the colour does not
// matter here.
bool IsBlackOrWhite(ULONG colour) {
    return colour == 0 || colour == kWhite;
}

// 3-byte blue, green, red entries (as Gfx_PaletteOf writes them), all pure black or white.
bool OnlyBlackAndWhite(const BYTE* palette, DWORD entries) {
    for (DWORD i = 0; i < entries * 3; i += 3) {
        const bool black = !palette[i] && !palette[i + 1] && !palette[i + 2];
        const bool white = palette[i] == 0xFF && palette[i + 1] == 0xFF && palette[i + 2] == 0xFF;
        if (!black && !white) return false;
    }
    return true;
}

// A converted pixel's colour: an index's translation, or the 24-bit triple.
ULONG PixelColour(const ConvertedRows& rows, const BYTE* row, DWORD x, XLATEOBJ* xlate) {
    // Knows 4, 8 and 24 bits; a 1-bit row would be misread as triples, so callers deal with that
    // depth beforehand. In 4-bit rows the left pixel is the high half: byte 0x3A gives index 3 at
    // an even x and 10 at an odd one.
    switch (rows.bitsPerPixel) {
        case 4:
            return XLATEOBJ_iXlate(xlate, (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
        case 8:
            return XLATEOBJ_iXlate(xlate, row[x]);
        default:
            // These triples were translated when the rows were converted, so they must not go
            // through xlate again.
            return static_cast<ULONG>(row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16);
    }
}

bool AllBlackOrWhite(const ConvertedRows& rows, XLATEOBJ* xlate) {
    for (DWORD y = 0; y < rows.height; ++y) {
        const BYTE* row = rows.pixels + static_cast<size_t>(y) * rows.rowBytes;
        // The scan stops at the first other colour, so an ordinary picture is usually rejected
        // after few pixels.
        for (DWORD x = 0; x < rows.width; ++x)
            if (!IsBlackOrWhite(PixelColour(rows, row, x, xlate))) return false;
    }
    return true;
}

int SendQueued(void* context) {
    return Gfx_SendQueuedImages(static_cast<Pdev*>(context));
}

}  // namespace

int Gfx_FlushImages(Pdev* pdev, int final) {
    // The flush goes through the colour engine because waiting images still need their colours
    // converted. Calling Gfx_SendQueuedImages directly would skip that.
    return Clr_FlushImages(pdev->colourEngine, pdev->imageQueue, final);
}

void Gfx_AttachImageSender(Pdev* pdev) {
    // The device travels as the context pointer, which SendQueued casts back. Another type stored
    // here would break that cast.
    const ImageSender sender{SendQueued, pdev};
    Gfx_ImageQueueSetSender(pdev->imageQueue, &sender);
}

int Gfx_SendQueuedImages(Pdev* pdev) {
    ImageQueue* queue = pdev->imageQueue;
    ImageQueueEntry* entry = nullptr;
    // An entry is removed after it has been written completely, so the order holds and a failure
    // leaves the unsent image at the head.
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
        // The rebuilt object carries bounds and flags but no path GDI could enumerate. The outline
        // of a complex clip therefore travels beside it in `recorded`, and the other clips pass
        // null.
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
        // Gfx_SendBitmapImage queues kImageRgb, so the format has to be read back here. Once it
        // says grey, a pixel is one byte instead of three.
        const bool grey = d.format == kImageGrey;
        RECTL target{};
        Gfx_NormaliseRect(&target, clip.destination.left, clip.destination.top,
                          clip.destination.right, clip.destination.bottom);
        const Placement p = PlaceImage(pdev, pixels, d.width, d.height, grey ? 8 : 24, target);
        if (p.turned && Xl_SetPageRotation(&pdev->xl, kTurnIn) != 0) return 0;
        // Permission 2 is what Gfx_SendBitmapImage stores for a plain copy. The -1 for an image
        // that may not be JPEG leads to the same band output as a JPEG attempt that was declined.
        const int jpeg = d.jpegPermission == 2
                             ? SendJpeg(pdev, p.at, grey, p.width, p.height, p.destinationWidth,
                                        p.destinationHeight, p.pixels)
                             : -1;
        if (jpeg == 0) return 0;
        if (jpeg < 0) {
            // Done after the JPEG attempt because JPEG takes blue first, while the printer's bands
            // want red first.
            if (!grey) SwapRedBlue(p.pixels, p.width * p.height);
            if (!WriteImage(pdev, p.at, grey ? kXlColorSpaceGray : kXlColorSpaceRgb, kMappingDirect,
                            8, p.width, p.height, p.destinationWidth, p.destinationHeight, p.pixels,
                            p.width * (grey ? 1 : 3), nullptr, 0,
                            MethodFor(pdev, grey, grey ? 8 : 24)))
                return 0;
        }
        // Needed after JPEG and bands alike, or the next image would be placed on a page that is
        // still turned.
        if (p.turned && Xl_SetPageRotation(&pdev->xl, kTurnBack) != 0) return 0;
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
    // Direction is read from the caller's rectangle, since the normalised one has lost it. A
    // destination from left 300 to right 100 becomes 100 to 300 with mirror set.
    const bool mirror = destination->right < destination->left;
    const bool flip = destination->bottom < destination->top;
    bool queued = Clr_ImageQueueMode(pdev->colourEngine) == kImagesQueued;
    // Without a source there is nothing to draw, and that counts as success.
    if (!source) return 1;

    RowsOwner owner;
    ConvertedRows& rows = owner.rows;
    if (!Gfx_ConvertBitmapRows(source, xlate, origin, size, flip, mirror, &rows, resampler)) {
        if (!queued) return 0;
        // Memory held by the queue may be what the conversion lacked.
        if (Gfx_FlushImages(pdev, 0) != 0) return 0;
        queued = false;
        // The failed attempt may already have fed rows to the resampler, so it is prepared again
        // with the same sizes before the second one.
        if (resampler && !Rsm_Prepare(resampler, resampler->sourceWidth, resampler->sourceHeight,
                                      resampler->outputWidth, resampler->outputHeight))
            return 0;
        if (!Gfx_ConvertBitmapRows(source, xlate, origin, size, flip, mirror, &rows, resampler))
            return 0;
    }
    const bool indexed = rows.bitsPerPixel <= 8;
    // Gives 2, 16 or 256 entries for 1, 4 or 8 bits. The two palette buffers are sized for the
    // largest.
    const DWORD entries = indexed ? 1u << rows.bitsPerPixel : 0;
    BYTE palette[256 * 3] = {};
    BYTE converted[256 * 3] = {};
    if (indexed) Gfx_PaletteOf(xlate, rows.bitsPerPixel, palette);

    const PageColourState page = Rdr_PageColourOf(pdev);
    // The check must see the source's own colours, so it comes before the conversion overwrites
    // the rows. Standing ahead of the queue as well, it covers both routes.
    if (Clr_CheckImageColour(pdev->pageColourCheck, &pdev->pageColours, &page, rows.pixels,
                             rows.width, rows.height, indexed ? palette : nullptr, entries,
                             indexed ? kImageIndexed : kImageRgb, rows.bitsPerPixel) != 0)
        return 0;

    const LONG destinationWidth = d.right - d.left, destinationHeight = d.bottom - d.top;
    // Indexed images do not wait in the queue. They take the other branch, which sends the waiting
    // images ahead of them.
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
        // The queue now owns the pixel block and the recorded path. Clearing `rows` keeps
        // RowsOwner from freeing the block on return.
        if (answer == 0) {
            rows = {};
            return 1;
        }
        // The record was not taken, so its path is still ours to free. Only -2 is retried: the
        // queue is flushed and this image goes on below as a direct one, with `rows` still owned
        // here.
        if (record.path) GlobalFree(record.path);
        if (answer != -2) return 0;
        if (Gfx_FlushImages(pdev, 0) != 0) return 0;
    } else if (pdev->imageQueue && pdev->imageQueue->count > 0 && Gfx_FlushImages(pdev, 0) != 0) {
        return 0;
    }

    // A palette of only black and white entries is grey whatever the mode; the engine is told
    // so unless the blt is a plain copy.
    const BOOL blackAndWhite = indexed && !plainCopy && OnlyBlackAndWhite(palette, entries);
    // Input and output are the same rows, so the original colours are gone afterwards. An indexed
    // image keeps its indexes and has its colours converted from `palette` into `converted`.
    const int answer = Clr_ConvertImageRows(
        pdev->colourEngine, rows.pixels, rows.pixels, rows.width, rows.height, palette, converted,
        entries, indexed ? kImageIndexed : kImageRgb, rows.bitsPerPixel, blackAndWhite);
    if (answer != kConvertedGrey && answer != kConvertedColour) return 0;
    const bool grey = answer == kConvertedGrey;
    // The clip is set before the page is turned, so it is given in the page's ordinary
    // coordinates.
    if (Gfx_ApplyClip(pdev, clip, &d) != 1) return 0;
    // Grey pixels are one byte each now; a grey palette one byte an entry.
    const int sentBits = indexed ? rows.bitsPerPixel : grey ? 8 : 24;
    const Placement p = PlaceImage(pdev, rows.pixels, rows.width, rows.height, sentBits, d);
    if (p.turned && Xl_SetPageRotation(&pdev->xl, kTurnIn) != 0) return 0;
    int sent = -1;
    // JPEG needs whole 8-bit samples. Direct pixels have them and an 8-bit index into a grey
    // palette stands for one, but colour indexes and 1-bit or 4-bit pixels do not qualify.
    if (plainCopy && (!indexed || (grey && rows.bitsPerPixel == 8))) {
        // Indexes into a grey palette go as the grey they stand for.
        std::vector<BYTE> greyPixels;
        if (indexed) greyPixels = GreyOf(p.pixels, p.width * p.height, converted);
        sent = SendJpeg(pdev, p.at, grey, p.width, p.height, p.destinationWidth,
                        p.destinationHeight, indexed ? greyPixels.data() : p.pixels);
        if (sent == 0) return 0;
    }
    if (sent < 0) {
        // Counted from the placed width, which after a turn is the source's height. Ten pixels
        // take 2 bytes at 1 bit, 5 at 4 bits and 30 at 24 bits.
        const DWORD rowBytes = (p.width * static_cast<DWORD>(sentBits) + 7) / 8;
        DWORD paletteBytes = 0;
        if (indexed) {
            // A 16-entry palette is 16 bytes in grey and 48 in colour.
            paletteBytes = entries * (grey ? 1 : 3);
            if (!grey) SwapRedBlue(converted, entries);
        } else if (!grey) {
            SwapRedBlue(p.pixels, p.width * p.height);
        }
        if (!WriteImage(pdev, p.at, grey ? kXlColorSpaceGray : kXlColorSpaceRgb,
                        indexed ? kMappingIndexed : kMappingDirect, indexed ? rows.bitsPerPixel : 8,
                        p.width, p.height, p.destinationWidth, p.destinationHeight, p.pixels,
                        rowBytes, converted, paletteBytes, MethodFor(pdev, grey, sentBits)))
            return 0;
    }
    if (p.turned && Xl_SetPageRotation(&pdev->xl, kTurnBack) != 0) return 0;
    return 1;
}

int Gfx_RotateImage90(BandBuffer* buffer, const BYTE* pixels, DWORD width, DWORD height,
                      int bitsPerPixel) {
    if (!buffer || !pixels || width == 0 || height == 0) return 0;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return 0;
    const size_t bytes = static_cast<size_t>(bitsPerPixel / 8);
    // Sizes are worked out in 64 bits so that the limit below is tested on the true total and not
    // on a wrapped one.
    const uint64_t stride = uint64_t{height} * bytes;
    const uint64_t total = stride * width;
    if (total > 0xFFFFFFFFu) return 0;
    if (buffer->size < total) {
        // The new block is obtained before the old one is freed, so a shortage leaves the buffer
        // usable at its old size.
        BYTE* grown = new (std::nothrow) BYTE[total]();
        if (!grown) return 0;
        delete[] buffer->data;
        buffer->data = grown;
        buffer->size = static_cast<DWORD>(total);
    } else {
        std::memset(buffer->data, 0, buffer->size);
    }
    for (DWORD j = 0; j < height; ++j) {
        const BYTE* in = pixels + uint64_t{j} * width * bytes;
        // Source row j fills one output column, the first row the rightmost. With 8-bit rows abc
        // and def, row 0 fills column 1 and row 1 column 0, which gives the output rows da, eb and
        // fc.
        BYTE* column = buffer->data + (height - 1 - j) * bytes;
        for (DWORD i = 0; i < width; ++i)
            std::memcpy(column + i * stride, in + i * bytes, bytes);
    }
    return 1;
}

int Gfx_IsMonoRopImage(SURFOBJ* source, SIZEL size, POINTL origin, XLATEOBJ* xlate, BRUSHOBJ* brush,
                       BYTE rop3) {
    if (!source ||
        std::find(std::begin(kMonoRops), std::end(kMonoRops), rop3) == std::end(kMonoRops))
        return 0;
    if (!brush || brush->iSolidColor == kNotSolid || origin.x < 0 || origin.y < 0) return 0;
    const int bits = Gfx_FormatBits(source->iBitmapFormat);
    if (bits == 1) {
        // The two palette entries settle a 1-bit source without reading its pixels. An entry of
        // another colour gives 0 even if no pixel uses it.
        return IsBlackOrWhite(XLATEOBJ_iXlate(xlate, 0)) &&
                       IsBlackOrWhite(XLATEOBJ_iXlate(xlate, 1))
                   ? 1
                   : 0;
    }
    // The rows are read through the one reader that checks the surface first.
    RowsOwner owner;
    // A failed conversion gives the same answer as a source with other colours.
    if (!Gfx_ConvertBitmapRows(source, xlate, origin, size, false, false, &owner.rows)) return 0;
    return AllBlackOrWhite(owner.rows, xlate) ? 1 : 0;
}

int Gfx_SendMonoRopImage(Pdev* pdev, SURFOBJ* source, SIZEL size, POINTL origin,
                         const RECTL* destination, XLATEOBJ* xlate, CLIPOBJ* clip) {
    if (!pdev || !source || !destination) return 0;
    RECTL d{};
    Gfx_NormaliseRect(&d, destination->left, destination->top, destination->right,
                      destination->bottom);
    const bool mirror = destination->right < destination->left;
    const bool flip = destination->bottom < destination->top;
    if (pdev->imageQueue && pdev->imageQueue->count > 0 && Gfx_FlushImages(pdev, 0) != 0) return 0;
    RowsOwner owner;
    ConvertedRows& rows = owner.rows;
    if (!Gfx_ConvertBitmapRows(source, xlate, origin, size, flip, mirror, &rows)) return 0;
    BYTE palette[6] = {};  // red, green, blue a entry
    std::vector<BYTE> bitRows;
    const DWORD rowBytes = (rows.width + 7) / 8;
    BYTE* pixels = rows.pixels;
    // 1-bit rows go out unchanged and the palette says which index is white, so a source with
    // white at index 0 needs no inverted bits.
    if (rows.bitsPerPixel == 1) {
        for (ULONG i = 0; i < 2; ++i)
            std::memset(palette + i * 3, XLATEOBJ_iXlate(xlate, i) == kWhite ? 0xFF : 0, 3);
    } else {
        // The bits built below use 1 for white, so entry 0 stays black and entry 1 becomes white.
        std::memset(palette + 3, 0xFF, 3);
        bitRows.assign(static_cast<size_t>(rowBytes) * rows.height, 0);
        for (DWORD y = 0; y < rows.height; ++y) {
            const BYTE* row = rows.pixels + static_cast<size_t>(y) * rows.rowBytes;
            for (DWORD x = 0; x < rows.width; ++x)
                if (PixelColour(rows, row, x, xlate) == kWhite)
                    bitRows[y * rowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
        pixels = bitRows.data();
    }
    const PageColourState page = Rdr_PageColourOf(pdev);
    if (Clr_CheckImageColour(pdev->pageColourCheck, &pdev->pageColours, &page, pixels, rows.width,
                             rows.height, palette, 2, kImageIndexed, 1) != 0)
        return 0;
    if (Gfx_ApplyClip(pdev, clip, &d) != 1) return 0;
    // Black and white read the same in either byte order, so this palette needs no exchange of red
    // and blue.
    return WriteImage(pdev, POINTL{d.left, d.top}, kXlColorSpaceRgb, kMappingIndexed, 1, rows.width,
                      rows.height, static_cast<DWORD>(d.right - d.left),
                      static_cast<DWORD>(d.bottom - d.top), pixels, rowBytes, palette,
                      sizeof(palette),
                      SpoolMode(pdev) == kSpoolDeltaRow ? kBandRunLength : kBandNone,
                      PaletteOrder::kBeforeCursor);
}
