// Page replay. Every page transform of a replayed page is sent even when it equals the last one
// sent, since the page's own stream may have changed the printer's transform meanwhile. A record
// of another type or length, a failed read or a damaged chain ends the replay with a failure;
// the bytes written so far stay in the output.
#include "render/page/page_replay.h"

#include "render/device/job_state.h"
#include "render/device/pdev.h"
#include "render/layout/imposition.h"
#include "render/output/output_channel.h"
#include "render/output/page_group.h"
#include "render/page/page_boundary.h"
#include "render/page/page_counters.h"
#include "render/page/page_form.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_page.h"

namespace {

// Sends a stored page to the output by walking its chain of raw bytes and records.
// Rdr_ReplayStoredPage first settles the colour code through Rdr_PairColourCode, then ReplayLoop
// alternates between copying raw bytes and handling one record until the page end. Begin and
// transform records become operators only when the caller's flags ask for them; otherwise they are
// read and dropped. Rdr_ReplaySinglePage uses the same path for a page whose group holds nothing
// else, and closes that group afterwards.
constexpr DWORD kCopyPiece = 16384;
constexpr WORD kBeginRecordLength = sizeof(BeginPageRecord);
constexpr WORD kCtmRecordLength = sizeof(Matrix2x3);

bool IsPage(LONG index) {
    return index >= 0;
}

// These two modes fix the colour for the whole job, so the state of the single page does not
// choose the code.
bool FixedColour(LONG mode) {
    return mode == kColourMonochrome || mode == kColourColour;
}

// The side's form is defined before the BeginPage and executed after it, so its content lands on
// the page just begun. During form creation the BeginPage is left out, but the Pdev fields are
// still restored and the form still runs.
int ReplayBeginRecord(Pdev* pdev, const BeginPageRecord& record, DWORD flags, BYTE code,
                      LONG tray) {
    if (!(flags & kReplayBeginPage)) return 0;
    if (Rdr_DefineBookletSideForm(pdev) != 0) return -1;
    // These three values were saved when the page was drawn; the Pdev may by now hold those of a
    // later page, so they are put back before the BeginPage goes out.
    pdev->pageSetup.outputPaper = record.outputPaper;
    pdev->beginPageTray = record.beginPageTray;
    pdev->pageColourReport = record.colourReportMode;
    if (!pdev->jobOptions.formCreation) {
        // With kNoTrayOverride (-1) the page keeps the media source it was stored with; another
        // value is cut to a byte and replaces it.
        const BYTE source = tray == kNoTrayOverride ? record.mediaSource : static_cast<BYTE>(tray);
        if (Rdr_EmitBeginPage(pdev, code, source, record.mediaSize, record.customSize) != 0)
            return -1;
    }
    return Rdr_ExecuteBookletSideForm(pdev);
}

int ReplayCtmRecord(Pdev* pdev, const Matrix2x3& stored, DWORD flags, const Matrix2x3* placement) {
    if (!(flags & kReplayPlacement) || !placement) return 0;
    Matrix2x3 product{};
    // The stored transform is the left operand and the placement the right; matrix products do not
    // commute, so swapping them would put the page elsewhere.
    if (Imp_MatrixMultiply(&product, &stored, placement) != 0) return -1;
    return Gfx_ApplyPageCtm(pdev->xl.ctmState, product) == 0 ? 0 : -1;
}

// Raw bytes up to the next record, copied in pieces of sixteen kilobytes read behind room for
// the channel's buffered bytes, so that each leaves with them in one delivery: a page held for
// its colour is mostly raw bytes, and a read of a kilobyte and a spool write for every two cost
// more than the copy. A full piece continues the copy.
int CopyRawBytes(Pdev* pdev) {
    BYTE block[kOutBufferSize + kCopyPiece];
    BYTE* const piece = block + kOutBufferSize;
    LONG got = 0;
    // 40000 raw bytes are read as 16384, 16384 and 7232, and the short piece ends the loop.
    // Exactly 32768 bytes need a third read, which returns 0 and writes nothing.
    do {
        got = Out_ReadReplayData(pdev->xl.output, kCopyPiece, piece);
        if (got < 0) return -1;
        if (got > 0 && Out_WriteAfterRoom(pdev->xl.output, static_cast<DWORD>(got), piece,
                                          kOutBufferSize) != got)
            return -1;
    } while (got == static_cast<LONG>(kCopyPiece));
    return 0;
}

int ReplayLoop(Pdev* pdev, LONG page, DWORD flags, const Matrix2x3* placement, BYTE code,
               LONG tray) {
    if (Out_BeginReplayPage(pdev->xl.output, static_cast<DWORD>(page)) != 0) return -1;
    for (;;) {
        // Raw bytes come first in each round, because drawing data may stand before, between and
        // after the records and must keep its place in the stream.
        if (CopyRawBytes(pdev) != 0) return -1;
        StoreRecordHeader header{};
        const int next = Out_ReadReplayRecord(pdev->xl.output, &header);
        if (next == kReplayPageEnd) return 0;
        if (next != 0) return -1;
        switch (header.type) {
            case kStoreBeginPage: {
                BeginPageRecord record{};
                // The length is compared before the read, so a record of another size is refused
                // without being read into the structure.
                if (header.length != kBeginRecordLength ||
                    Out_ReadReplayBytes(pdev->xl.output, sizeof record, &record) != header.length ||
                    ReplayBeginRecord(pdev, record, flags, code, tray) != 0)
                    return -1;
                break;
            }
            case kStoreEndPage:
                if (header.length != 0) return -1;
                // The EndPage goes out only on request; a caller that leaves the flag out gets the
                // page's content without its end.
                if ((flags & kReplayEndPage) && Xl_EndPage(&pdev->xl, 0) != 0) return -1;
                break;
            case kStoreEnd:
                if (header.length != 0) return -1;
                break;
            case kStoreCtm: {
                Matrix2x3 stored{};
                if (header.length != kCtmRecordLength ||
                    Out_ReadReplayBytes(pdev->xl.output, sizeof stored, &stored) != header.length ||
                    ReplayCtmRecord(pdev, stored, flags, placement) != 0)
                    return -1;
                break;
            }
            default:
                return -1;
        }
    }
}

}  // namespace

// A page paired with a blank side uses its own stored state and colours. With two pages the colour
// sets are merged and one colour page makes the side colour; otherwise the state becomes
// monochrome, even if one was undecided. With two blank sides the state stays monochrome.
int Rdr_PairColourCode(Pdev* pdev, LONG page, LONG partner, LONG colourMode, BYTE* code) {
    LONG state = kPageMonochrome;
    ColourSet colours{};
    if (IsPage(page) || IsPage(partner)) {
        PageRecord record{};
        const LONG first = IsPage(page) ? page : partner;
        if (Out_GetPageRecord(pdev->xl.output, static_cast<DWORD>(first), sizeof record, &record) !=
            0)
            return -1;
        state = record.colourState;
        colours = record.colours;
        if (IsPage(page) && IsPage(partner)) {
            PageRecord other{};
            if (Out_GetPageRecord(pdev->xl.output, static_cast<DWORD>(partner), sizeof other,
                                  &other) != 0)
                return -1;
            Rdr_ColourSetMerge(&colours, &other.colours);
            state = state == kPageColour || other.colourState == kPageColour ? kPageColour
                                                                             : kPageMonochrome;
        }
    }
    BYTE result = 0;
    // A fixed mode decides only the code; the state and the colour count below are still stored in
    // the Pdev.
    if (FixedColour(colourMode)) {
        result = kColourCodeFixed;
    } else if (state == kPageColourUndecided || state == kPageMonochrome) {
        result = kColourCodeMonochrome;
    } else if (state == kPageColour) {
        result = Rdr_ColourCodeWithCount(&colours, kColourCodeColour, nullptr);
    } else {
        // An unknown state leaves before the Pdev or *code has been changed.
        return -1;
    }
    pdev->jobState.pageColourState = state;
    pdev->pageColourCount = colours.active ? colours.count : 0;
    *code = result;
    return 0;
}

// Without an open group there is nothing to replay, and that counts as success. A blank page index
// writes nothing, but the colour state of the side is still worked out from its partner. The same
// index for both pages is refused.
int Rdr_ReplayStoredPage(Pdev* pdev, LONG page, DWORD flags, const Matrix2x3* placement,
                         LONG partner, LONG colourMode, LONG tray) {
    if (!pdev || !(pdev->jobState.jobFlags & kJobOutputBegun)) return -1;
    if (!(pdev->jobState.storeFlags & kGroupOpen)) return 0;
    if (IsPage(page) && page == partner) return -1;
    BYTE code = 0;
    if (Rdr_PairColourCode(pdev, page, partner, colourMode, &code) != 0) return -1;
    // Marking the transform as unknown makes each one go out during the replay; the earlier mark
    // is put back whether or not the replay succeeded.
    const LONG known = Gfx_SetCtmKnown(pdev->xl.ctmState, 0);
    const int result = IsPage(page) ? ReplayLoop(pdev, page, flags, placement, code, tray) : 0;
    Gfx_SetCtmKnown(pdev->xl.ctmState, known);
    return result;
}

int Rdr_ReplaySinglePage(Pdev* pdev) {
    if (!(pdev->jobState.storeFlags & kGroupStoringPage)) return -1;
    if (pdev->jobState.groupSize != 0) return -1;  // the group already holds a finished page
    // Taken before the sheet is ended, while sidesDone still refers to the page being stored.
    const LONG page = pdev->jobState.sidesDone;
    int result = Rdr_EndStoredSheet(pdev);
    result |= Rdr_ReplayStoredPage(pdev, page, kReplayBeginPage, nullptr, kNoPartnerPage,
                                   kColourPerPage, kNoTrayOverride);
    // Filled after Rdr_EndStoredSheet, so that the group is closed with the flags and size which
    // that call left behind.
    PageGroupState group{static_cast<WORD>(pdev->jobState.storeFlags), pdev->jobState.groupStart,
                         pdev->jobState.groupSize};
    result |= Rdr_CloseStoreGroup(pdev->xl.output, &group);
    // The group owns only the low 16 bits. For example, 0x00050003 with returned group flags of
    // 0x0001 becomes 0x00050001, and the upper half is kept.
    pdev->jobState.storeFlags = (pdev->jobState.storeFlags & ~DWORD{0xFFFF}) | group.flags;
    pdev->jobState.groupSize = 0;
    return result == 0 ? 0 : -1;
}
