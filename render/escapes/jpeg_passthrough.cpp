// The JPEG pass-through: an application hands the JPEG file of a picture in pieces and the
// printer decompresses it. The record is self-relative; every offset it names is honoured only
// inside both its own size and the bytes DrvEscape received.
#include <cstring>

#include "render/colour/colour_set.h"
#include "render/colour/image_flush.h"
#include "render/device/page_colour.h"
#include "render/device/pdev.h"
#include "render/document/job_lifecycle.h"
#include "render/draw/draw_port.h"
#include "render/draw/paths.h"
#include "render/escapes/app_escapes.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_page.h"
#include "render/xl/xl_raster.h"

namespace {

using u64 = unsigned long long;

constexpr DWORD kSrcCopy = 0xCC0020;
constexpr DWORD kJpegFormat = 4;
constexpr WORD kLastTransferId = 0x3FFF;
// The largest embedded-data block one write announces; longer pieces go in several.
constexpr DWORD kImageChunk = 0xFF00;
constexpr BYTE kDirectPixel = 0;
constexpr BYTE kEightBit = 2;
constexpr BYTE kJpegCompression = 2;
constexpr BYTE kPadMultiple3 = 3;

// Ends the running transfer after a piece that cannot go out, and answers `answer`. When the
// transfer's image is already open in the stream it can never receive the data its ReadImage
// announced, and the printer would refuse the rest of the job: the job fails. So it does for
// -1, the driver's own failure; -4 and -5 for a piece whose image had not begun only tell the
// application about its record.
LONG DropTransfer(Pdev* pdev, AppEscapeState* s, bool imageOpen, LONG answer) {
    s->currentTransferId = 0;
    s->transferTotal = s->transferReceived = 0;
    if (imageOpen || answer == -1) pdev->jobStepFailed = 1;
    return answer;
}

// The bytes [offset, offset + size) of the record, or null when they lie outside it.
const BYTE* Within(const BYTE* record, u64 limit, u64 offset, u64 size) {
    if (offset > limit || size > limit - offset) return nullptr;
    return record + offset;
}

bool IsFrameMarker(BYTE m) {
    return (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) ||
           (m >= 0xCD && m <= 0xCF);
}

}  // namespace

int Rdr_ScanJpeg(const BYTE* data, DWORD size) {
    if (!data || size < 2 || data[0] != 0xFF || data[1] != 0xD8) return -1;
    u64 at = 2;
    while (at < size) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        if (at + 1 >= size) return -1;
        const BYTE marker = data[at + 1];
        if (marker == 0x00 || marker == 0xFF) {
            // A stuffed zero, or fill bytes before a marker.
            at += marker == 0x00 ? 2 : 1;
            continue;
        }
        if (marker == 0xD9) return -1;
        if (marker >= 0xD0 && marker <= 0xD7) {
            at += 2;
            continue;
        }
        if (IsFrameMarker(marker)) {
            // Length (2), precision (1), height (2), width (2), then the component count.
            if (at + 2 + 7 >= size) return -1;
            return data[at + 2 + 7];
        }
        if (at + 3 >= size) return -1;
        const DWORD length = static_cast<DWORD>(data[at + 2]) << 8 | data[at + 3];
        if (length < 2) return -1;
        at += 2 + static_cast<u64>(length);
    }
    return -1;
}

WORD Rdr_CollectJpegPiece(Pdev* pdev, const JpegTransferRecord* record) {
    AppEscapeState* s = pdev ? pdev->appEscapes : nullptr;
    if (!s || !record) return 0;
    if (s->currentTransferId == 0) {
        if (record->pieceOffset != 0 || record->transferId != 0) return 0;
        s->lastTransferId = s->lastTransferId >= kLastTransferId ? 1 : s->lastTransferId + 1;
        s->currentTransferId = s->lastTransferId;
        s->transferTotal = record->total;
        s->transferReceived = 0;
    } else if (record->transferId != s->currentTransferId) {
        s->currentTransferId = 0;
        s->transferTotal = s->transferReceived = 0;
        return 0;
    }
    if (record->pieceOffset != s->transferReceived) return 0;
    const u64 received = static_cast<u64>(s->transferReceived) + record->pieceSize;
    if (received > s->transferTotal) return 0;
    const WORD id = s->currentTransferId;
    s->transferReceived = static_cast<DWORD>(received);
    if (received == s->transferTotal) {
        s->currentTransferId = 0;
        s->transferTotal = s->transferReceived = 0;
    }
    return id;
}

LONG Rdr_AppJpegPassThrough(Pdev* pdev, ULONG inSize, const void* in, int query) {
    AppEscapeState* s = Rdr_AppEscapeState(pdev);
    if (query) return s && s->enabled ? 1 : 0;
    if (!s || !in || inSize < sizeof(JpegTransferRecord)) return 0;
    const BYTE* base = static_cast<const BYTE*>(in);
    JpegTransferRecord record;
    std::memcpy(&record, base, sizeof record);
    const u64 limit = record.size && record.size < inSize ? record.size : inSize;
    const BYTE* at = Within(base, limit, record.descriptorOffset, sizeof(JpegImageDescriptor));
    if (!at) return -5;
    JpegImageDescriptor d;
    std::memcpy(&d, at, sizeof d);
    if (d.rop != kSrcCopy || !s->enabled ||
        Rdr_CheckAppFeature(pdev, kAppFeatureJpeg, nullptr) != 0)
        return 0;
    if (Rdr_EnsurePageStarted(pdev) == -1) return -1;

    const BYTE* headerAt = Within(base, limit, d.headerOffset, sizeof(JpegHeaderInfo));
    const BYTE* data = Within(base, limit, d.dataOffset, record.pieceSize);
    JpegHeaderInfo header{};
    if (headerAt) std::memcpy(&header, headerAt, sizeof header);
    const bool consistent = headerAt && data && d.zero[0] == 0 && d.zero[1] == 0 &&
                            header.width == d.sourceWidth && header.height == d.sourceHeight;
    const bool firstPiece = record.pieceOffset == 0;
    const WORD r = record.rotation;
    const bool rotationKnown = r == 0 || r == 90 || r == 180 || r == 270;
    const int components = data && firstPiece ? Rdr_ScanJpeg(data, record.pieceSize) : -1;

    // A running transfer has its image open in the stream from its first piece on.
    const bool wasRunning = s->currentTransferId != 0;
    const WORD id = Rdr_CollectJpegPiece(pdev, &record);
    if (id == 0) {
        // A piece of another transfer dropped the running one.
        if (wasRunning && s->currentTransferId == 0) DropTransfer(pdev, s, true, -4);
        return -4;
    }
    const bool open = !firstPiece;
    if (Clr_FlushImages(pdev->colourEngine, pdev->imageQueue, 0) != 0)
        return DropTransfer(pdev, s, open, -1);
    PageColourState page = Rdr_PageColourOf(pdev);
    if (!Rdr_IsPageColourSettled(&page) && consistent && header.format == kJpegFormat &&
        firstPiece && rotationKnown && components > 1)
        Rdr_MarkPageColour(&page);
    // Everything is decided before the first byte goes out: a first piece whose frame header
    // lies beyond it (large header segments) leaves the colour space unknown, and an image
    // begun without its data would stop the printer.
    if (!consistent) return DropTransfer(pdev, s, open, -5);
    if (header.format != kJpegFormat) return DropTransfer(pdev, s, open, -1);
    if (firstPiece && !rotationKnown) return DropTransfer(pdev, s, open, -5);
    if (firstPiece && components < 1) return DropTransfer(pdev, s, open, -1);

    int result = 0;
    if (firstPiece) {
        const BYTE* clipAt = record.clipOffset
                                 ? Within(base, limit, record.clipOffset, sizeof(JpegClipRect))
                                 : nullptr;
        // The clip goes through the clip cache, which then knows what the printer clips to.
        CLIPOBJ clip{};
        clip.iDComplexity = DC_TRIVIAL;
        if (clipAt) {
            JpegClipRect c;
            std::memcpy(&c, clipAt, sizeof c);
            clip.iDComplexity = DC_RECT;
            clip.rclBounds = RECTL{c.left, c.top, c.right, c.bottom};
        }
        if (!Gfx_ApplyClip(pdev, &clip, nullptr)) return DropTransfer(pdev, s, false, -1);
        result |= Xl_SetFillMode(&pdev->xl, 1);
        result |= Xl_SetPaintTxMode(&pdev->xl, 0);
        result |= Xl_SetSourceTxMode(&pdev->xl, 0);
        result |= Xl_SetRop(&pdev->xl, static_cast<LONG>(d.rop >> 16));
        result |=
            Xl_SetColorSpace(&pdev->xl, components == 1 ? kXlColorSpaceGray : kXlColorSpaceSrgb);
        if (r != 0) result |= Xl_SetPageRotation(&pdev->xl, static_cast<SHORT>(360 - r));
        s->jpegRotation = r;
        const LONG x = d.x, y = d.y, w = d.width, h = d.height;
        POINTL cursor{x, y};
        if (r == 90) cursor = {y, -x - h};
        if (r == 180) cursor = {-x - w, -y - h};
        if (r == 270) cursor = {-y - w, x};
        result |= Xl_SetCursor(&pdev->xl, cursor);
        result |= Xl_BeginImage(&pdev->xl, kDirectPixel, kEightBit, d.sourceWidth, d.sourceHeight,
                                static_cast<WORD>(d.width), static_cast<WORD>(d.height));
        result |= Xl_ReadImage(&pdev->xl, 0, d.sourceHeight, kJpegCompression, kPadMultiple3,
                               record.total);
        if (result != 0) return DropTransfer(pdev, s, true, -1);
    }
    for (DWORD done = 0; done < record.pieceSize;) {
        const DWORD n =
            record.pieceSize - done < kImageChunk ? record.pieceSize - done : kImageChunk;
        if (Xl_WriteImageData(&pdev->xl, n, data + done) != 0)
            return DropTransfer(pdev, s, true, -1);
        done += n;
    }
    if (s->currentTransferId == 0) {
        result |= Xl_EndImage(&pdev->xl);
        if (s->jpegRotation != 0)
            result |= Xl_SetPageRotation(&pdev->xl, static_cast<SHORT>(s->jpegRotation));
        s->jpegRotation = 0;
        if (result != 0) {
            pdev->jobStepFailed = 1;
            return -1;
        }
    }
    page = Rdr_PageColourOf(pdev);
    if (!Rdr_IsPageColourSettled(&page)) Rdr_MarkPageColour(&page);
    Rdr_ColourSetStop(&pdev->pageColours);
    return id;
}
