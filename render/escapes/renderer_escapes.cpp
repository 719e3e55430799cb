// DrvEscape: the standard printer escapes, the application escapes and the private link through
// which the interface library reads and writes the renderer's job state. Every record comes
// from another process's caller: each length, offset and count is checked against the sizes
// received, in 64-bit arithmetic, before a byte is read or written.
#include "render/escapes/renderer_escapes.h"

#include <cstring>
#include <iterator>

#include "core/model/model_defaults.h"
#include "core/model/model_queries.h"
#include "core/services/capability_bits.h"
#include "core/services/config_file.h"
#include "core/services/sys_locale.h"
#include "core/settings/settings_access.h"
#include "core/storage/printer_record.h"
#include "render/base/ansi_text.h"
#include "render/base/core_answers.h"
#include "render/base/memory_blocks.h"
#include "render/colour/image_flush.h"
#include "render/device/decoration_state.h"
#include "render/device/dma_binding.h"
#include "render/device/fax_data.h"
#include "render/device/page_colour.h"
#include "render/device/page_geometry.h"
#include "render/device/pdev.h"
#include "render/document/job_lifecycle.h"
#include "render/draw/draw_port.h"
#include "render/escapes/app_escape_records.h"
#include "render/escapes/app_escapes.h"
#include "render/job/escape_port.h"
#include "render/page/page_boundary.h"
#include "render/xl/ctm_state.h"
#include "setting_ids.h"

namespace {

using u64 = unsigned long long;

// The copy handlers move these fixed byte counts straight over the renderer's own buffers, so a
// size that drifted on one side would overrun or leave a tail untouched. The build stops here
// instead.
static_assert(kEscSettingsBytes == kSettingsContainerSize);
static_assert(kEscPrinterSettingsBytes == kPrinterDataRecordSize);
static_assert(kEscDocumentNameChars == kDocumentNameChars);

constexpr WORD kAttrCopyLimit = 4;
constexpr DWORD kCapPrinterTexts = 0x2000000;
constexpr ULONG kRefused = kEscRefused;

// Backs the default answer of QuerySupport. It searches the same code list that CoversEveryCode
// holds the handler table to, so a code reported as supported has a handler in RendererEscape.
bool IsRendererCode(ULONG code) {
    for (ULONG c : kRendererEscapeCodes)
        if (c == code) return true;
    return false;
}

// The two blocks of one DrvEscape call, as the caller handed them.
struct EscapeCall {
    // Sizes are in bytes. Both blocks belong to the caller and either pointer may be null; the
    // rule in kRendererEscapes decides what a handler may take for granted about them.
    ULONG inSize;
    const void* in;
    ULONG outSize;
    void* out;
};

// DrvEscape returns ULONG while several handlers answer LONG; -1 becomes 0xFFFFFFFF and keeps its
// bits for a caller that reads it as signed.
ULONG Signed(LONG value) {
    return static_cast<ULONG>(value);
}

// All three flags must be set together: a document that is open but has no sheet begun does not
// count.
bool SheetOpen(const Pdev* pdev) {
    constexpr DWORD kOpen = kJobDocumentOpen | kJobOutputBegun | kJobSheetOpen;
    return (pdev->jobState.jobFlags & kOpen) == kOpen;
}

bool Locked(const Pdev* pdev) {
    return (pdev->jobOptions.jobData & kJobDataLock) != 0;
}

// Pushed settings are taken only inside the interface library's job-data bracket.
bool PushRefused(const Pdev* pdev) {
    // Both conditions matter: an open bracket still refuses when the lock was set at its start,
    // and an unlocked job refuses when no bracket is open. SetSettings and SetPrinterSettings then
    // answer 1 without copying.
    return Locked(pdev) || !(pdev->jobOptions.jobData & kJobDataPushOpen);
}

// The administrator's enforced values hold whatever a push wrote.
void EnforceConfiguration(Pdev* pdev) {
    // Must run after the copy, never before it, because a push overwrites the whole container.
    // JobDataBracket runs it once more when an unlocked bracket closes. Without special settings
    // in the model nothing is changed.
    if (pdev->model && pdev->model->specialSettings)
        Cfg_ApplySpecialSettings(static_cast<const SpecialSettings*>(pdev->model->specialSettings),
                                 pdev->settings, pdev->printerData, kCfgModeEnforced);
}

// Copies instead of dereferencing, since the caller's block need not be aligned for a DWORD. The
// size is not tested here; the caller must already know that four bytes are there.
DWORD ReadU32(const void* in) {
    DWORD v = 0;
    std::memcpy(&v, in, sizeof v);
    return v;
}

WORD ReadU16(const void* in) {
    WORD v = 0;
    std::memcpy(&v, in, sizeof v);
    return v;
}

EscapeBlock* CopyBlock(const void* bytes, DWORD size) {
    // GPTR zeroes the memory, so the one extra byte leaves a zero after the data. The stored size
    // does not count that byte. The result is null when memory is short, and otherwise the caller
    // owns it.
    auto* block =
        static_cast<EscapeBlock*>(GlobalAlloc(GPTR, offsetof(EscapeBlock, bytes) + size + 1));
    if (!block) return nullptr;
    block->size = size;
    std::memcpy(block->bytes, bytes, size);
    return block;
}

int CopyCountLimitQuery(Pdev* pdev) {
    // Answers 0 under the same setting that makes SetCopyCount refuse, so the query and the escape
    // agree.
    return Rdr_GetSettingInt(pdev, setting::kEmfSpooling) != 0 ? 0 : 999;
}

// Works without a Pdev, since Rdr_Escape asks it before insisting on one. The input holds the
// escape code being asked about, and a missing or short input answers -1.
LONG QuerySupport(Pdev* pdev, ULONG inSize, const void* in) {
    if (!in || inSize < sizeof(WORD)) return -1;
    const WORD code = ReadU16(in);
    switch (code) {
        case kEscSetCopyCount:
            return pdev ? CopyCountLimitQuery(pdev) : 999;
        case kEscGetTechnology:
            return APPESC_CONTROL;
        case APPESC_CONTROL:
            return 1;
        case APPESC_JPEG_PASSTHROUGH:
        case APPESC_COLOR_MODE:
        case APPESC_LAYOUT:
        case APPESC_SET_APP_BLOB:
            // Looks at the state directly and does not go through Rdr_AppEscapeState, so merely
            // asking never creates it. Until something has made and enabled the state the answer
            // is 0.
            return pdev && pdev->appEscapes && pdev->appEscapes->enabled ? 1 : 0;
        default:
            return IsRendererCode(code) ? 1 : 0;
    }
}

ULONG SetCopyCount(Pdev* pdev, ULONG inSize, const void* in, ULONG outSize, void* out) {
    if (!in || inSize < sizeof(DWORD)) return kRefused;
    if (Rdr_GetSettingInt(pdev, setting::kEmfSpooling) != 0) return kRefused;
    const LONG asked = static_cast<LONG>(ReadU32(in));
    const LONG limit =
        static_cast<LONG>(Ddd_GetAttributeNumber(pdev->modelFile, kAttrCopyLimit, 2, 0));
    // A limit of 0 leaves the present count alone; otherwise the request is cut to the limit, and
    // the next line lifts anything below 1. With a limit of 99, asking for 150 gives 99 and asking
    // for 0 or -5 gives 1.
    if (limit != 0) pdev->copyCount = asked < limit ? asked : limit;
    if (pdev->copyCount < 1) pdev->copyCount = 1;
    // Reporting back is optional: a missing or short output block does not fail the call. What
    // goes out is the count after clamping, not the one asked for.
    if (out && outSize >= sizeof(DWORD)) {
        const DWORD copies = static_cast<DWORD>(pdev->copyCount);
        std::memcpy(out, &copies, sizeof copies);
    }
    Rdr_SetSettingShort(pdev, setting::kCopies, static_cast<SHORT>(pdev->copyCount));
    return 1;
}

LONG TenthsToUnits(LONG tenths) {
    // There are 254 tenths of a millimetre in an inch, so 254 gives exactly kPaperUnitsPerInch and
    // 127 gives half of it. The product is formed in 64 bits so that a large margin cannot
    // overflow, and the division truncates toward zero.
    return static_cast<LONG>(static_cast<long long>(tenths) * kPaperUnitsPerInch / 254);
}

FLOAT Pixels(LONG units, LONG dpi) {
    return static_cast<FLOAT>(Rdr_UnitsToPixels(units, dpi));
}

// Tells the caller which decorations the coming page needs and where they go. It is not a pure
// query: with a sheet open and no document-end flag, each call advances totalLogicalPages, so it
// must be made once per page. With no sheet open the caller gets a zeroed record and the answer 1.
ULONG PageDecoration(Pdev* pdev, const EscapeCall& c) {
    PageDecorationInfo info{};
    if (SheetOpen(pdev)) {
        const JobOptions& o = pdev->jobOptions;
        const DWORD n = o.nupCount;
        // The count is the divisor of the sheet test below, so 0 has to be turned away first.
        if (n == 0) return kRefused;
        const bool atDocumentEnd = c.in && c.inSize >= sizeof(DWORD) && ReadU32(c.in) != 0;
        DWORD k = pdev->jobState.totalLogicalPages;
        DWORD s = pdev->jobState.logicalPages;
        const bool pageOpen = (pdev->jobState.jobFlags & kJobLogicalPageOpen) != 0;
        bool due = false;
        // A sheet is full when the running page count is a multiple of n. With n = 4 and seven
        // pages counted, this call makes k = 8 and s one higher, and the sheet decoration is due
        // unless blank pages are skipped and no page is open. The raised s stays local; only the
        // total is stored.
        if (!atDocumentEnd) {
            ++k;
            pdev->jobState.totalLogicalPages = static_cast<WORD>(k);
            if (k % n == 0) {
                ++s;
                due = !o.skipBlankPages || pageOpen;
            }
        } else {
            // At the end of the document the test is turned round to find a sheet still owed its
            // decoration. With n = 4 and k = 6 the sheet is part filled, so s goes up and due ends
            // as true. With k = 8 it ends as true only when blank pages are skipped and no page is
            // open.
            if (k % n == 0)
                due = !o.skipBlankPages || pageOpen;
            else
                ++s;
            due = !due;
        }
        info.pageWatermarkDue = atDocumentEnd ? 0 : 1;
        info.sheetWatermarkDue = due ? 1 : 0;
        // The watermark behind the page is decided per logical page and tested against k, while
        // the one in front is decided per sheet and tested against s. First-page-only therefore
        // means the first logical page here and the first sheet below.
        if (!o.watermarkBehind || (o.watermarkFirstPageOnly && k != 1)) info.pageWatermarkDue = 0;
        info.annotationKind = info.sheetWatermarkDue;
        // The annotation follows the sheet, not the watermark: it is still reported when the front
        // watermark is switched off or limited to the first sheet. When the sheet is not due, both
        // stay 0.
        if (info.sheetWatermarkDue) {
            if (!o.watermarkInFront || (o.watermarkFirstPageOnly && s != 1))
                info.sheetWatermarkDue = 0;
            info.annotationKind = static_cast<DWORD>(o.annotationOverridesPresent);
        }
        const LONG dpi = Rdr_GetSettingShort(pdev, setting::kPrintQuality);
        LONG dl = 0, dr = 0, dt = 0, db = 0;
        if (info.pageWatermarkDue) {
            const PaperBlock& p = pdev->pageSetup.documentPaper;
            // The margins are stored for the upright sheet. On a landscape page the left inset
            // comes from the bottom margin, the right from the top, the bottom from the right and
            // the top from the left. The offsets change places along with them.
            if (!pdev->pageSetup.landscape) {
                dl = p.marginLeft - p.leftOffset;
                dr = p.marginRight - p.leftOffset;
                db = p.marginBottom - p.topOffset;
                dt = p.marginTop - p.topOffset;
            } else {
                dl = p.marginBottom - p.topOffset;
                dr = p.marginTop - p.topOffset;
                db = p.marginRight - p.leftOffset;
                dt = p.marginLeft - p.leftOffset;
            }
        }
        // The insets stay 0 unless the page watermark is due, so otherwise the decoration box is
        // the full document paper converted to pixels.
        const PaperForm& d = pdev->documentPaper;
        info.decoration[0] = Pixels(d.left + TenthsToUnits(dl), dpi);
        info.decoration[1] = Pixels(d.top + TenthsToUnits(dt), dpi);
        info.decoration[2] = Pixels(d.right - TenthsToUnits(dr), dpi);
        info.decoration[3] = Pixels(d.bottom - TenthsToUnits(db), dpi);
        const PaperForm& p = pdev->outputPaper;
        info.printable[0] = Pixels(p.left, dpi);
        info.printable[1] = Pixels(p.top, dpi);
        info.printable[2] = Pixels(p.right, dpi);
        info.printable[3] = Pixels(p.bottom, dpi);
        // When the cells are turned on the sheet, x and y change places: left swaps with top and
        // right with bottom.
        if (pdev->pageSetup.cellsTurnedOnSheet) {
            std::swap(info.printable[0], info.printable[1]);
            std::swap(info.printable[2], info.printable[3]);
        }
    }
    std::memcpy(c.out, &info, sizeof info);
    return 1;
}

// Serves both brackets. Input and output are each optional and count only at exactly four bytes,
// so a call with output alone is a plain query and answers 1.
ULONG DecorationBracket(Pdev* pdev, bool watermark, const EscapeCall& c) {
    if (c.out && c.outSize == sizeof(DWORD)) {
        // Read before the switch below, so the caller receives the earlier state and can put it
        // back afterwards.
        const DWORD before = watermark ? static_cast<DWORD>(Rdr_InDecorationDrawing(pdev))
                                       : static_cast<DWORD>(pdev->jobState.annotation);
        std::memcpy(c.out, &before, sizeof before);
    }
    if (!c.in || c.inSize != sizeof(DWORD)) return 1;
    const bool begin = ReadU32(c.in) == kDecorationBegin;
    // The second argument is the watermark state and the third the annotation state. The kind not
    // being bracketed is always passed as 0, and any input other than kDecorationBegin ends the
    // bracket.
    return Rdr_SetDecorationDrawing(pdev, watermark ? (begin ? 1 : 0) : 0,
                                    watermark ? 0 : (begin ? 1 : 0)) == 0
               ? 1
               : kRefused;
}

// Moves the page origin for decoration drawing. The table has already checked that the input is
// exactly two LONGs, so they are copied without a test.
ULONG DecorationOrigin(Pdev* pdev, const EscapeCall& c) {
    LONG xy[2];
    std::memcpy(xy, c.in, sizeof xy);
    // A matrix needs an open logical page, so one is started when none is open; failing that,
    // nothing has been changed yet.
    if (!(pdev->jobState.jobFlags & kJobLogicalPageOpen) && Rdr_JobStartPage(pdev) != 0)
        return kRefused;
    // Queued images go out first, while the old matrix still holds; flushed later they would land
    // at the new origin.
    int result = Clr_FlushImages(pdev->colourEngine, pdev->imageQueue, 0);
    if (result == 0) {
        Matrix2x3 m{1, 0, 0, 1, static_cast<FLOAT>(xy[0]), static_cast<FLOAT>(xy[1])};
        // The quarter turn of the current page orientation is built into the first four elements,
        // while the caller's offset is used unturned in every case. An orientation outside the
        // three cases keeps the identity.
        switch (pdev->xl.orientation) {
            case kXlTurned90:
                m = {0, 1, -1, 0, static_cast<FLOAT>(xy[0]), static_cast<FLOAT>(xy[1])};
                break;
            case kXlTurned180:
                m = {-1, 0, 0, -1, static_cast<FLOAT>(xy[0]), static_cast<FLOAT>(xy[1])};
                break;
            case kXlTurned270:
                m = {0, -1, 1, 0, static_cast<FLOAT>(xy[0]), static_cast<FLOAT>(xy[1])};
                break;
            default:
                break;
        }
        result |= Rdr_SetPageCtm(pdev, m);
        // The clip is cleared after the matrix is set, and only once a ctmState exists. Both
        // results are merged, so either failure refuses the call.
        if (pdev->xl.ctmState) result |= Gfx_ClearPageClip(pdev->xl.ctmState);
    }
    return result == 0 ? 1 : kRefused;
}

void CopyField(WCHAR* to, const WCHAR* from, int chars) {
    Rdr_CopyWideBounded(to, from, chars);
}

ULONG GetAnnotation(Pdev* pdev, const EscapeCall& c) {
    AnnotationBlock block{};
    const AnnotationRecord* kept = pdev->annotation;
    // With no record kept, the caller still receives a zeroed block holding the page number, even
    // though the answer is a refusal.
    if (!kept) {
        block.pageNumber = pdev->jobState.logicalPages;
        std::memcpy(c.out, &block, sizeof block);
        return kRefused;
    }
    const JobOptions& o = pdev->jobOptions;
    block.present = static_cast<DWORD>(o.annotationOverridesPresent);
    for (int i = 0; i < kAnnotationOverrideCount; ++i)
        block.layout[i] = o.annotationOverrides[i];
    // Each item's text goes out only when its layout value places it.
    if (o.annotationOverrides[0] != kNoAnnotationOverride)
        CopyField(block.user, kept->user, kAnnotationUserChars);
    if (o.annotationOverrides[1] != kNoAnnotationOverride)
        CopyField(block.userComputer, kept->userComputer, kAnnotationUserComputerChars);
    if (o.annotationOverrides[2] != kNoAnnotationOverride)
        CopyField(block.documentName, o.documentName, kAnnotationDocumentChars);
    // Item 3 is the page number, which has no text of its own here.
    if (o.annotationOverrides[4] != kNoAnnotationOverride)
        CopyField(block.date, kept->date, kAnnotationDateChars);
    if (o.annotationOverrides[5] != kNoAnnotationOverride)
        CopyField(block.time, kept->time, kAnnotationTimeChars);
    block.pageNumber = static_cast<WORD>(pdev->jobState.logicalPages + 1);
    std::memcpy(c.out, &block, sizeof block);
    return 1;
}

// The printer-level text that stands for the user and computer, or null.
const WCHAR* PrinterUserText(Pdev* pdev) {
    // Reads a setting as it takes effect from the job settings and the printer data together. The
    // choice below rests entirely on these values.
    const auto eff = [&](WORD id) {
        return Ddm_GetEffectiveInt(pdev->settings, pdev->printerData, id);
    };
    DWORD caps[2] = {pdev->capabilities[0], pdev->capabilities[1]};
    // Two zero words count as not loaded yet, and the bits are then read from the model file into
    // the local copy only; pdev->capabilities stays as it was.
    if (!caps[0] && !caps[1]) Ddd_GetCapabilityBits(pdev->modelFile, caps);
    WORD chosen = 0;
    const bool second = eff(5163) != 0;
    // With the capability, a non-zero 5163 selects the second group of settings, where 5165 = 1
    // picks text 5174 before 5178 = 7 can pick 5150. Without it, 5174 is never chosen and 5163
    // must be exactly 0 or 1: a value of 2 tests 5178 but ends with no text.
    if (Ddd_TestCapabilityBit(caps, kCapPrinterTexts)) {
        if (second)
            chosen = eff(5165) == 1 ? 5174 : eff(5178) == 7 ? 5150 : 0;
        else
            chosen = eff(5164) == 1 ? 5174 : eff(5127) == 7 ? 5121 : 0;
    } else if ((second ? eff(5178) : eff(5127)) == 7) {
        const LONG which = eff(5163);
        chosen = which == 0 ? 5121 : which == 1 ? 5150 : 0;
    }
    // Neither an unchosen nor an empty text replaces anything; SetAnnotation then falls back to
    // the text the caller sent.
    if (!chosen) return nullptr;
    const WCHAR* text = Rdr_GetSettingText(pdev, chosen);
    return text && text[0] ? text : nullptr;
}

ULONG SetAnnotation(Pdev* pdev, const EscapeCall& c) {
    // A locked job answers 1 with nothing stored, so the caller carries on as if its push had been
    // taken.
    if (Locked(pdev)) return 1;
    AnnotationBlock block;
    std::memcpy(&block, c.in, sizeof block);
    if (!pdev->annotation) {
        pdev->annotation =
            static_cast<AnnotationRecord*>(GlobalAlloc(GPTR, sizeof(AnnotationRecord)));
        if (!pdev->annotation) return kRefused;
    }
    AnnotationRecord* r = pdev->annotation;
    // An empty field means "leave as it is", so a caller can update one text without clearing the
    // others. A printer-level text outranks the caller's user and computer text and is applied
    // even when the caller sent none.
    if (block.user[0]) CopyField(r->user, block.user, kAnnotationUserChars);
    const WCHAR* replaced = PrinterUserText(pdev);
    if (replaced)
        CopyField(r->userComputer, replaced, kAnnotationUserComputerChars);
    else if (block.userComputer[0])
        CopyField(r->userComputer, block.userComputer, kAnnotationUserComputerChars);
    if (block.documentName[0])
        CopyField(r->documentName, block.documentName, kAnnotationDocumentChars);
    if (block.date[0]) CopyField(r->date, block.date, kAnnotationDateChars);
    if (block.time[0]) CopyField(r->time, block.time, kAnnotationTimeChars);
    return 1;
}

ULONG SetPageMargins(Pdev* pdev, const EscapeCall& c) {
    PageMarginBlock block;
    std::memcpy(&block, c.in, sizeof block);
    PageSetup& setup = pdev->pageSetup;
    const MarginRecord& job = pdev->jobMargins;
    // When the caller names the paper the job's own margin table is for, the job's margins win and
    // those in the block are ignored. The paper code is stored beside the margins to tell which
    // paper they belong to.
    if (block.paperCode == job.marginTableCode) {
        std::memcpy(setup.marginOverride, job.margins, sizeof setup.marginOverride);
        setup.marginOverridePaperCode = job.marginTableCode;
    } else {
        std::memcpy(setup.marginOverride, block.margins, sizeof setup.marginOverride);
        setup.marginOverridePaperCode = block.paperCode;
    }
    return 1;
}

ULONG JobDataBracket(Pdev* pdev, const EscapeCall& c) {
    WORD& word = pdev->jobOptions.jobData;
    const WORD step = ReadU16(c.in);
    const DWORD flags = pdev->jobState.jobFlags;
    if (step == kJobDataBegin) {
        // The lock falls when no document is open or output has already begun, because settings
        // can then no longer change the job. The bracket opens all the same, so the pushes inside
        // it go through their handlers and are quietly dropped.
        if (!(flags & kJobDocumentOpen) || (flags & kJobOutputBegun)) word |= kJobDataLock;
        word |= kJobDataPushOpen;
    } else if (step == kJobDataEnd) {
        // Worked out before the next line clears both bits. An end without a begin, or one that
        // closes a locked bracket, marks the data as received but does not enforce the
        // configuration again.
        const bool pushed = (word & kJobDataPushOpen) && !(word & kJobDataLock);
        word = static_cast<WORD>((word & ~(kJobDataLock | kJobDataPushOpen)) | kJobDataReceived);
        if (pushed) EnforceConfiguration(pdev);
    }
    return 1;
}

ULONG SetDocumentName(Pdev* pdev, const EscapeCall& c) {
    if (Locked(pdev)) return 1;
    WCHAR* name = pdev->jobOptions.documentName;
    // A trailing odd byte is dropped: 7 bytes give 3 characters, and a single byte gives none and
    // so clears the name. At most kDocumentNameChars - 1 characters are copied into the zeroed
    // buffer, which keeps the terminator.
    const ULONG chars = c.inSize / sizeof(WCHAR);
    const ULONG n = chars < kDocumentNameChars - 1 ? chars : kDocumentNameChars - 1;
    std::memset(name, 0, kDocumentNameChars * sizeof(WCHAR));
    std::memcpy(name, c.in, n * sizeof(WCHAR));
    return 1;
}

// The input is a head, then count entries of stride bytes, then count DWORD placeholder positions.
// Each entry begins with its own DWORD length. Nothing in the Pdev changes until every entry has
// been checked and the copy is complete.
ULONG SetJobHeaders(Pdev* pdev, const EscapeCall& c) {
    if (Locked(pdev)) return 1;
    JobHeaderTableHead head;
    std::memcpy(&head, c.in, sizeof head);
    // Divided, not multiplied: a count times a stride near 2^32 each wraps even in 64 bits.
    const u64 slot = static_cast<u64>(head.stride) + 4;
    // The table guarantees at least a whole head, so the subtraction cannot wrap. With count 3 and
    // stride 100 a slot is 104 bytes, and 312 must follow the head; 311 divides to 2 and is
    // refused.
    if (head.count > (c.inSize - sizeof head) / slot) return kRefused;
    const u64 body = head.count * slot;
    // A stride below 4 has no room for the length DWORD and would wrap the stride - 4 in the loop.
    // An empty table may carry any stride.
    if (head.count && head.stride < 4) return kRefused;
    const BYTE* entries = static_cast<const BYTE*>(c.in) + sizeof head;
    const BYTE* positions = entries + static_cast<size_t>(head.count) * head.stride;
    // Each entry's length fits its slot, and its placeholder lies inside the header.
    for (DWORD i = 0; i < head.count; ++i) {
        const DWORD length = ReadU32(entries + static_cast<size_t>(i) * head.stride);
        const DWORD at = ReadU32(positions + static_cast<size_t>(i) * 4);
        if (static_cast<u64>(length) > static_cast<u64>(head.stride) - 4) return kRefused;
        // Position 0 means the header has no placeholder. Otherwise the position must lie below
        // the length: with a length of 50, position 49 passes and 50 is refused.
        if (at != 0 && static_cast<u64>(at) + 1 > length) return kRefused;
    }
    // Head, entries and positions share one allocation, so a single free releases the table. The
    // entries follow the struct directly and the positions follow the entries.
    auto* table = static_cast<JobHeaderTable*>(
        GlobalAlloc(GPTR, sizeof(JobHeaderTable) + static_cast<size_t>(body)));
    if (!table) return kRefused;
    table->count = head.count;
    table->stride = head.stride;
    table->entries = reinterpret_cast<BYTE*>(table + 1);
    table->placeholders =
        reinterpret_cast<DWORD*>(table->entries + static_cast<size_t>(head.count) * head.stride);
    // One copy moves both parts, because body is count * stride + count * 4 and the input has the
    // same layout.
    std::memcpy(table->entries, entries, static_cast<size_t>(body));
    Rdr_FreeIfSet(pdev->headerTable);
    pdev->headerTable = table;
    return 1;
}

ULONG QueryDocState(Pdev* pdev, const EscapeCall& c) {
    const bool open = (pdev->ddiFlags & kPdevDocumentStarted) != 0;
    DWORD value = 0;
    ULONG answer = 1;
    // Once AttachUi has run, the value is inverted and the call always succeeds: 1 means no
    // document has started. Before that, 1 means one has started, and a closed document is also
    // refused. The value is written in either case.
    if (pdev->uiAttached) {
        value = open ? 0 : 1;
    } else {
        value = open ? 1 : 0;
        if (!open) answer = kRefused;
    }
    std::memcpy(c.out, &value, sizeof value);
    return answer;
}

ULONG GetAppBlob(Pdev* pdev, const EscapeCall& c) {
    const auto* blob = static_cast<const EscapeBlock*>(pdev->escapeBlobs[0]);
    if (!blob) return kRefused;
    const WORD selector = ReadU16(c.in);
    // Reading the blob takes two calls: selector 0 gives its size as a DWORD, and selector 1 gives
    // the bytes into a block of exactly that size. A larger buffer is refused too, as is any other
    // selector.
    if (selector == 0) {
        if (c.outSize != sizeof(DWORD)) return kRefused;
        std::memcpy(c.out, &blob->size, sizeof blob->size);
        return 1;
    }
    if (selector == 1) {
        if (c.outSize != blob->size) return kRefused;
        std::memcpy(c.out, blob->bytes, blob->size);
        return 1;
    }
    return kRefused;
}

ULONG SetDestinationOwners(Pdev* pdev, const EscapeCall& c) {
    if (Locked(pdev)) return kRefused;
    AppEscapeState* s = Rdr_AppEscapeState(pdev);
    if (!s) return kRefused;
    // Whole records only; a partial one at the end is ignored. Input shorter than one record gives
    // a count of 0 and replaces the list with an empty one. The old list is freed only after the
    // new one exists, so a failed allocation keeps it.
    const DWORD count = c.inSize / sizeof(DestinationOwnerRecord);
    auto* owners = static_cast<DestinationOwnerRecord*>(
        GlobalAlloc(GPTR, (count ? count : 1) * sizeof(DestinationOwnerRecord)));
    if (!owners) return kRefused;
    std::memcpy(owners, c.in, count * sizeof(DestinationOwnerRecord));
    Rdr_FreeIfSet(s->owners);
    s->owners = owners;
    s->ownerCount = count;
    return 1;
}

ULONG ReplaceBlock(Pdev* pdev, int slot, const EscapeCall& c) {
    if (Locked(pdev)) return kRefused;
    // Slot 0 is the application blob and goes through the shared Rdr_ReplaceAppBlob. Other slots
    // are copied here, and the old block is freed only once the copy has succeeded.
    if (slot == 0) return Rdr_ReplaceAppBlob(pdev, c.in, c.inSize) == 0 ? 1 : kRefused;
    EscapeBlock* block = CopyBlock(c.in, c.inSize);
    if (!block) return kRefused;
    Rdr_FreeIfSet(pdev->escapeBlobs[slot]);
    pdev->escapeBlobs[slot] = block;
    return 1;
}

// A substitute output paper is the model's default, which depends on the paper group: it follows
// the group the interface library reports.
ULONG SetPaperRegion(Pdev* pdev, const EscapeCall& c) {
    constexpr DWORD kMaskCountryPapers = 0x400000;
    DWORD words[2] = {};
    Ddd_GetCapabilityBits(pdev->modelFile, words);
    const int enabled = Ddd_TestCapabilityBit(words, kMaskCountryPapers);
    // Taken before Rdr_SetPaperGroup, since the same call is made again afterwards to see whether
    // the effective group moved.
    const int before = Sys_GetCountryPaperGroup(enabled);
    // Only the low byte counts, so 0x0102 means group 2. Values other than 1 and 2 leave the group
    // alone.
    const int group = ReadU16(c.in) & 0xFF;
    if (group == 1 || group == 2) Rdr_SetPaperGroup(group);
    // The paper is looked up again only when it is a substitute and the group really changed; a
    // paper that was chosen outright stays.
    if (pdev->outputPaper.substitute && Sys_GetCountryPaperGroup(enabled) != before &&
        Rdr_RefreshSubstitutePaper(pdev) != 0)
        return kRefused;
    return 1;
}

ULONG GetSettings(Pdev* pdev, const EscapeCall& c) {
    std::memcpy(c.out, pdev->settings, kEscSettingsBytes);
    return 1;
}

ULONG SetSettings(Pdev* pdev, const EscapeCall& c) {
    // A refused push answers 1, not an error. The size was settled by the table, so the copy
    // covers the whole container, and the enforced values go back on top at once.
    if (PushRefused(pdev)) return 1;
    std::memcpy(pdev->settings, c.in, kEscSettingsBytes);
    EnforceConfiguration(pdev);
    return 1;
}

ULONG WatermarkBracket(Pdev* pdev, const EscapeCall& c) {
    return DecorationBracket(pdev, true, c);
}

ULONG AnnotationBracket(Pdev* pdev, const EscapeCall& c) {
    return DecorationBracket(pdev, false, c);
}

ULONG QueryFaxModel(Pdev* pdev, const EscapeCall& c) {
    const DWORD fax = pdev->directFax ? 1 : 0;
    std::memcpy(c.out, &fax, sizeof fax);
    return 1;
}

ULONG GetPageIndex(Pdev* pdev, const EscapeCall& c) {
    const DWORD index = pdev->jobState.logicalPages;
    std::memcpy(c.out, &index, sizeof index);
    return 1;
}

ULONG SetPrinterSettings(Pdev* pdev, const EscapeCall& c) {
    if (!pdev->printerData) return kRefused;
    if (PushRefused(pdev)) return 1;
    std::memcpy(pdev->printerData, c.in, kEscPrinterSettingsBytes);
    EnforceConfiguration(pdev);
    return 1;
}

ULONG AttachUi(Pdev* pdev, const EscapeCall&) {
    // Lasting for this Pdev as far as the handlers go, and it reverses the meaning of
    // QueryDocState's value.
    pdev->uiAttached = 1;
    return 1;
}

ULONG SetFaxDestinations(Pdev* pdev, const EscapeCall& c) {
    if (Locked(pdev)) return 1;
    return Rdr_TakeFaxDestinations(pdev, c.inSize, c.in) == 0 ? 1 : kRefused;
}

ULONG GetAppState(Pdev* pdev, const EscapeCall& c) {
    AppEscapeState* s = Rdr_AppEscapeState(pdev);
    if (!s) return kRefused;
    // The state is made on first use, so a fresh Pdev reports its initial values here. The last
    // member of the snapshot goes out zeroed.
    AppEscapeSnapshot snap{s->enabled, s->colourSwitch, s->colourMode, {}};
    std::memcpy(c.out, &snap, sizeof snap);
    return 1;
}

ULONG SetAppState(Pdev* pdev, const EscapeCall& c) {
    AppEscapeState* s = Rdr_AppEscapeState(pdev);
    if (!s) return kRefused;
    AppEscapeSnapshot snap;
    std::memcpy(&snap, c.in, sizeof snap);
    s->enabled = snap.enabled;
    s->colourSwitch = snap.colourSwitch;
    s->colourMode = snap.colourMode;
    return 1;
}

ULONG SetJobConfirmed(Pdev* pdev, const EscapeCall& c) {
    pdev->jobOptions.jobConfirmed = ReadU32(c.in);
    return 1;
}

ULONG SetJobOrigin(Pdev* pdev, const EscapeCall& c) {
    // Allocated once and overwritten by later calls. Rdr_FreeDocumentEscapeObjects does not
    // release it, so it outlives the document.
    if (!pdev->jobOrigin) {
        pdev->jobOrigin = static_cast<JobOriginInfo*>(GlobalAlloc(GPTR, sizeof(JobOriginInfo)));
        if (!pdev->jobOrigin) return kRefused;
    }
    std::memcpy(pdev->jobOrigin, c.in, sizeof(JobOriginInfo));
    return 1;
}

ULONG SetFaxSendList(Pdev* pdev, const EscapeCall& c) {
    return ReplaceBlock(pdev, 1, c);
}

ULONG SetDestinationInfo(Pdev* pdev, const EscapeCall& c) {
    AppEscapeState* s = Rdr_AppEscapeState(pdev);
    if (!s) return kRefused;
    std::memcpy(s->destinationInfo, c.in, sizeof s->destinationInfo);
    return 1;
}

ULONG SetAppBlob(Pdev* pdev, const EscapeCall& c) {
    return ReplaceBlock(pdev, 0, c);
}

// The sizes a RendererEscape takes of one of its two blocks: a checked block must be there,
// inside the bounds, before the handler runs; an unchecked one is read, if at all, only after
// the handler's own test of it.
struct BlockRule {
    // An unchecked rule ignores both bounds, which are inclusive and in bytes.
    bool checked;
    ULONG least;
    ULONG most;
};
constexpr BlockRule kUnchecked{false, 0, 0};
constexpr BlockRule Exactly(ULONG bytes) {
    return {true, bytes, bytes};
}
// AtLeast(0) is not the same as kUnchecked: any size passes, but the pointer must not be null.
constexpr BlockRule AtLeast(ULONG bytes) {
    return {true, bytes, 0xFFFFFFFF};
}

bool Fits(const BlockRule& rule, const void* block, ULONG size) {
    return !rule.checked || (block && size >= rule.least && size <= rule.most);
}

// What a RendererEscape answers when a block does not fit its rule.
enum class Misfit {
    kRefused,  // -1
    kIgnored,  // 1: nothing done
    kFailed,   // 0
    kInvalid,  // 0 with ERROR_INVALID_PARAMETER
};

// One row per code. Both rules must hold before handle is called; otherwise misfit alone decides
// the answer.
struct RendererEscapeEntry {
    ULONG code;
    BlockRule in;
    BlockRule out;
    Misfit misfit;
    ULONG (*handle)(Pdev* pdev, const EscapeCall& call);
};

// Handlers copy from a checked block without testing it again, so loosening a rule here removes
// the only bounds check they have. Handlers given kUnchecked must test the block themselves, as
// DecorationBracket does.
constexpr RendererEscapeEntry kRendererEscapes[] = {
    {RDRESC_GET_PAGE_DECORATION, kUnchecked, Exactly(sizeof(PageDecorationInfo)), Misfit::kRefused,
     PageDecoration},
    {RDRESC_GET_SETTINGS, kUnchecked, Exactly(kEscSettingsBytes), Misfit::kRefused, GetSettings},
    {RDRESC_WATERMARK_BRACKET, kUnchecked, kUnchecked, Misfit::kRefused, WatermarkBracket},
    {RDRESC_SET_DECORATION_ORIGIN, Exactly(2 * sizeof(LONG)), kUnchecked, Misfit::kIgnored,
     DecorationOrigin},
    {RDRESC_SET_SETTINGS, Exactly(kEscSettingsBytes), kUnchecked, Misfit::kRefused, SetSettings},
    {RDRESC_GET_ANNOTATION, kUnchecked, Exactly(sizeof(AnnotationBlock)), Misfit::kRefused,
     GetAnnotation},
    {RDRESC_SET_ANNOTATION, Exactly(sizeof(AnnotationBlock)), kUnchecked, Misfit::kRefused,
     SetAnnotation},
    {RDRESC_ANNOTATION_BRACKET, kUnchecked, kUnchecked, Misfit::kRefused, AnnotationBracket},
    {RDRESC_QUERY_FAX_MODEL, kUnchecked, AtLeast(sizeof(DWORD)), Misfit::kInvalid, QueryFaxModel},
    {RDRESC_GET_PAGE_INDEX, kUnchecked, Exactly(sizeof(DWORD)), Misfit::kRefused, GetPageIndex},
    {RDRESC_SET_PRINTER_SETTINGS, Exactly(kEscPrinterSettingsBytes), kUnchecked, Misfit::kRefused,
     SetPrinterSettings},
    {RDRESC_SET_PAGE_MARGINS, Exactly(sizeof(PageMarginBlock)), kUnchecked, Misfit::kRefused,
     SetPageMargins},
    {RDRESC_ATTACH_UI, kUnchecked, kUnchecked, Misfit::kRefused, AttachUi},
    {RDRESC_JOB_DATA_BRACKET, AtLeast(sizeof(WORD)), kUnchecked, Misfit::kIgnored, JobDataBracket},
    {RDRESC_SET_DOCUMENT_NAME, AtLeast(1), kUnchecked, Misfit::kRefused, SetDocumentName},
    {RDRESC_SET_FAX_DESTINATIONS, AtLeast(1), kUnchecked, Misfit::kFailed, SetFaxDestinations},
    {RDRESC_SET_JOB_HEADERS, AtLeast(sizeof(JobHeaderTableHead)), kUnchecked, Misfit::kRefused,
     SetJobHeaders},
    {RDRESC_GET_APP_STATE, kUnchecked, Exactly(sizeof(AppEscapeSnapshot)), Misfit::kRefused,
     GetAppState},
    {RDRESC_SET_APP_STATE, Exactly(sizeof(AppEscapeSnapshot)), kUnchecked, Misfit::kRefused,
     SetAppState},
    {RDRESC_QUERY_DOC_STATE, kUnchecked, Exactly(sizeof(DWORD)), Misfit::kRefused, QueryDocState},
    {RDRESC_SET_JOB_CONFIRMED, Exactly(sizeof(DWORD)), kUnchecked, Misfit::kRefused,
     SetJobConfirmed},
    {RDRESC_SET_JOB_ORIGIN, Exactly(sizeof(JobOriginInfo)), kUnchecked, Misfit::kRefused,
     SetJobOrigin},
    {RDRESC_SET_FAX_SEND_LIST, AtLeast(0), kUnchecked, Misfit::kRefused, SetFaxSendList},
    {RDRESC_GET_APP_BLOB, Exactly(sizeof(WORD)), AtLeast(0), Misfit::kRefused, GetAppBlob},
    {RDRESC_SET_DESTINATION_OWNERS, AtLeast(1), kUnchecked, Misfit::kRefused, SetDestinationOwners},
    {RDRESC_SET_DESTINATION_INFO, Exactly(2 * sizeof(DWORD)), kUnchecked, Misfit::kRefused,
     SetDestinationInfo},
    {RDRESC_SET_APP_BLOB, AtLeast(0), kUnchecked, Misfit::kRefused, SetAppBlob},
    {RDRESC_SET_PAPER_REGION, AtLeast(sizeof(WORD)), kUnchecked, Misfit::kIgnored, SetPaperRegion},
};

// The table answers exactly the codes the link defines.
constexpr bool CoversEveryCode() {
    // Equal sizes plus exactly one match per code rule out a missing, doubled or stray row, as
    // long as the code list repeats none. A new code therefore needs its row before the build
    // passes.
    if (std::size(kRendererEscapes) != std::size(kRendererEscapeCodes)) return false;
    for (ULONG code : kRendererEscapeCodes) {
        int found = 0;
        for (const RendererEscapeEntry& e : kRendererEscapes)
            found += e.code == code ? 1 : 0;
        if (found != 1) return false;
    }
    return true;
}
static_assert(CoversEveryCode());

const RendererEscapeEntry* FindRendererEscape(ULONG code) {
    for (const RendererEscapeEntry& e : kRendererEscapes)
        if (e.code == code) return &e;
    return nullptr;
}

ULONG RendererEscape(Pdev* pdev, ULONG code, const EscapeCall& call) {
    const RendererEscapeEntry* entry = FindRendererEscape(code);
    // An unknown code answers 0, which differs from the -1 of a known code that was refused.
    if (!entry) return 0;
    if (Fits(entry->in, call.in, call.inSize) && Fits(entry->out, call.out, call.outSize))
        return entry->handle(pdev, call);
    switch (entry->misfit) {
        case Misfit::kRefused:
            return kRefused;
        case Misfit::kIgnored:
            return 1;
        case Misfit::kInvalid:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        case Misfit::kFailed:
            break;
    }
    return 0;
}

}  // namespace

// Hands out the header SetJobHeaders stored for one destination. It answers 0 and leaves the
// outputs alone when there is no table or the index is past its end.
int Rdr_PreparedJobHeader(Pdev* pdev, WORD destination, BYTE** bytes, DWORD* length,
                          DWORD* placeholder) {
    JobHeaderTable* table = pdev ? pdev->headerTable : nullptr;
    if (!table || !bytes || !length || !placeholder || destination >= table->count) return 0;
    // The pointer given back leads into the table itself, past the length DWORD. The caller must
    // not free it, and it dies when the table is replaced or the document's objects are freed.
    BYTE* entry = table->entries + static_cast<size_t>(destination) * table->stride;
    std::memcpy(length, entry, sizeof *length);
    // Copied bytewise because the positions start after count * stride bytes, which need not be a
    // multiple of 4.
    std::memcpy(placeholder, table->placeholders + destination, sizeof *placeholder);
    *bytes = entry + sizeof(DWORD);
    return 1;
}

// Releases what belongs to one document. The application blob in slot 0 and the rest of the
// application state stay for the next one. Each pointer is cleared after its free, so a second
// call does nothing and the getters see the objects as absent.
void Rdr_FreeDocumentEscapeObjects(Pdev* pdev) {
    if (!pdev) return;
    Rdr_FreeIfSet(pdev->annotation);
    pdev->annotation = nullptr;
    Rdr_FreeIfSet(pdev->headerTable);
    pdev->headerTable = nullptr;
    Rdr_FreeIfSet(pdev->escapeBlobs[1]);
    pdev->escapeBlobs[1] = nullptr;
    if (pdev->appEscapes) {
        Rdr_FreeIfSet(pdev->appEscapes->owners);
        pdev->appEscapes->owners = nullptr;
        pdev->appEscapes->ownerCount = 0;
        pdev->appEscapes->destinationInfo[0] = pdev->appEscapes->destinationInfo[1] = 0;
    }
}

ULONG Rdr_Escape(SURFOBJ* surface, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
    Pdev* pdev = surface ? reinterpret_cast<Pdev*>(surface->dhpdev) : nullptr;
    // A handle that fails the test is treated like no surface at all: support queries still get an
    // answer, everything else fails with ERROR_INVALID_PARAMETER.
    if (!Rdr_IsValidPdev(pdev)) pdev = nullptr;
    if (code == kEscQuerySupport) return Signed(QuerySupport(pdev, inSize, in));
    if (!pdev) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    switch (code) {
        case kEscSetCopyCount:
            return SetCopyCount(pdev, inSize, in, outSize, out);
        case kEscGetTechnology:
            if (!in) return 0;
            // The answer is four letters and a terminator, so the output needs at least 5 bytes.
            if (!out || outSize <= 4) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            std::memcpy(out, "PCL6", 5);
            return 1;
        case APPESC_CONTROL:
            // The final 0 marks a real call, not a support query; QuerySupport answers those
            // itself.
            return Signed(Rdr_AppControl(pdev, inSize, in, outSize, out, 0));
        case APPESC_JPEG_PASSTHROUGH:
            return Signed(Rdr_AppJpegPassThrough(pdev, inSize, in, 0));
        case APPESC_COLOR_MODE:
            return Signed(Rdr_AppColourMode(pdev, inSize, in, 0));
        case APPESC_LAYOUT:
            return Signed(Rdr_AppLayout(pdev, inSize, in, outSize, out, 0));
        case APPESC_SET_APP_BLOB:
            return Signed(Rdr_AppSetBlob(pdev, inSize, in, 0));
        default:
            return RendererEscape(pdev, code, EscapeCall{inSize, in, outSize, out});
    }
}
