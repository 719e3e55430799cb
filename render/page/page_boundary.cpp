// Page boundaries. A stored page keeps its BeginPage as a record, so that the replay can send it
// with the colour decided later and the tray chosen then; a PushGS after the record and a PopGS
// before the EndPage record keep the page's drawing state apart from the replayed transforms.
#include "render/page/page_boundary.h"
#include "render/page/page_form.h"

#include "core/settings/settings_access.h"
#include "render/device/dma_binding.h"
#include "render/device/pdev.h"
#include "render/draw/draw_port.h"
#include "render/job/job_information.h"
#include "render/output/output_channel.h"
#include "render/output/page_group.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_page.h"

namespace {

// Opens, transforms and closes a physical page by one of two routes. Rdr_WritePageBegin,
// Rdr_WritePageEnd, Rdr_WritePageClose and Rdr_SetPageCtm ask StoreKindHas whether the page being
// stored wants a record of that step; if so it goes to the store in pdev->xl.output, otherwise the
// step goes straight out or, for the close, is not needed. The begin record also copies the tray
// and colour report that the attribute lookups left in the Pdev, so those lookups must run first.
constexpr WORD kOrientationUpright = 0;
constexpr WORD kCustomUnitsMillimetre = 1;
constexpr BYTE kColourCodeMask = 0x0F;
constexpr BYTE kColourCodeMonochrome = 1;
constexpr BYTE kColourCodeColour = 2;
constexpr DWORD kPcMonochrome = 1;
constexpr DWORD kPcColour = 3;

bool StoreKindHas(const Pdev* pdev, WORD bit) {
    // All three bits must be set, so a record bit without an open group and a page in storage does
    // not divert the step.
    const WORD want = static_cast<WORD>(kGroupOpen | kGroupStoringPage | bit);
    return (pdev->jobState.storeFlags & want) == want;
}

bool OutputBegun(const Pdev* pdev) {
    return (pdev->jobState.jobFlags & kJobOutputBegun) != 0;
}

}  // namespace

int Rdr_EmitBeginPage(Pdev* pdev, BYTE colourCode, BYTE mediaSource, BYTE mediaSize,
                      const FLOAT customSize[2]) {
    const BYTE colour = colourCode & kColourCodeMask;
    // The Comment goes out ahead of BeginPage. Codes other than 1 and 2, such as the fixed code 3
    // of a blank page, send none.
    if (colour == kColourCodeMonochrome && Xl_CommentPc(&pdev->xl, kPcMonochrome) != 0) return -1;
    if (colour == kColourCodeColour && Xl_CommentPc(&pdev->xl, kPcColour) != 0) return -1;
    const bool custom = mediaSize == kMediaSizeCustom;
    // A custom size omits the size code and gives its dimensions in millimetres; any other size
    // sends its code with zero dimensions.
    if (Xl_BeginPage(&pdev->xl, kOrientationUpright, mediaSource, custom ? kXlOmit : mediaSize,
                     custom ? customSize[0] : 0, custom ? customSize[1] : 0, kCustomUnitsMillimetre,
                     nullptr, kXlOmit, kXlOmit, kXlOmit, kXlOmit) != 0)
        return -1;
    // A page the job information could not record still prints.
    Rdr_JobInfoAddPage(pdev, custom);
    return 0;
}

int Rdr_WritePageBegin(Pdev* pdev, BYTE colourCode, BYTE mediaSource, BYTE mediaSize,
                       const FLOAT customSize[2]) {
    if (!pdev || !OutputBegun(pdev)) return -1;
    const bool form = pdev->jobOptions.formCreation != 0;
    int result = 0;
    if (StoreKindHas(pdev, kStoreBeginRecord)) {
        if (!form) {
            // The tray and colour report are copied because the lookups for the next page
            // overwrite them in the Pdev.
            BeginPageRecord record{};
            record.colourCode = colourCode;
            record.mediaSource = mediaSource;
            record.mediaSize = mediaSize;
            record.customSize[0] = customSize[0];
            record.customSize[1] = customSize[1];
            record.outputPaper = pdev->pageSetup.outputPaper;
            record.beginPageTray = pdev->beginPageTray;
            record.colourReportMode = pdev->pageColourReport;
            result = Out_WriteStoreRecord(pdev->xl.output, kStoreBeginPage, sizeof record, &record);
        }
        if (result == 0) result = Xl_PushGS(&pdev->xl);
    } else if (!form) {
        result = Rdr_EmitBeginPage(pdev, colourCode, mediaSource, mediaSize, customSize);
    }
    if (result != 0) return -1;
    // Runs on both routes once the page is open, so on a stored page the overlay comes after the
    // PushGS.
    return Rdr_ExecuteFormOverlay(pdev);
}

int Rdr_WritePageEnd(Pdev* pdev) {
    if (!pdev || !OutputBegun(pdev)) return -1;
    if (StoreKindHas(pdev, kStoreEndRecord)) {
        // Balances the PushGS of Rdr_WritePageBegin; if it fails, no EndPage record is written.
        if (Xl_PopGS(&pdev->xl) != 0) return -1;
        return Out_WriteStoreRecord(pdev->xl.output, kStoreEndPage, 0, nullptr) == 0 ? 0 : -1;
    }
    return Xl_EndPage(&pdev->xl, 0);
}

int Rdr_WritePageClose(Pdev* pdev) {
    if (!pdev) return -1;
    if (!StoreKindHas(pdev, kStoreCloseRecord)) return 0;
    return Out_WriteStoreRecord(pdev->xl.output, kStoreEnd, 0, nullptr) == 0 ? 0 : -1;
}

int Rdr_SetPageCtm(Pdev* pdev, const Matrix2x3& matrix) {
    if (!pdev) return -1;
    constexpr DWORD kOpen = kJobDocumentOpen | kJobOutputBegun | kJobSheetOpen;
    // All three flags are needed: a transform set outside an open sheet is dropped and still
    // reported as success. Rdr_InsertBlankPage raises the sheet flag, without which its identity
    // transform would be lost here.
    if ((pdev->jobState.jobFlags & kOpen) != kOpen) return 0;
    if (StoreKindHas(pdev, kStoreCtmRecords)) {
        if (Out_WriteStoreRecord(pdev->xl.output, kStoreCtm, sizeof matrix, &matrix) != 0)
            return -1;
        // The CTM state takes the matrix after the record is written, so a failed write does not
        // leave it ahead of the stored bytes.
        return Gfx_RecordPageCtm(pdev->xl.ctmState, matrix) == 0 ? 0 : -1;
    }
    return Gfx_ApplyPageCtm(pdev->xl.ctmState, matrix) == 0 ? 0 : -1;
}

int Rdr_SendPageCtm(Pdev* pdev, const Matrix2x3& matrix) {
    // Neither the job flags nor the store flags are tested here, so the caller must know that a
    // transform may go out now.
    if (!pdev) return -1;
    return Gfx_ApplyPageCtm(pdev->xl.ctmState, matrix) == 0 ? 0 : -1;
}
