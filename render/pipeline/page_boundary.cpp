// Page boundaries. A stored page keeps its BeginPage as a record, so that the replay can send it
// with the colour decided later and the tray chosen then; a PushGS after the record and a PopGS
// before the EndPage record keep the page's drawing state apart from the replayed transforms.
#include "render/pipeline/page_boundary.h"

#include "core/settings/settings_access.h"
#include "render/pipeline/dma_binding.h"
#include "render/pipeline/job_information.h"
#include "render/pipeline/job_seams.h"
#include "render/pipeline/output_channel.h"
#include "render/pipeline/page_group.h"
#include "render/pipeline/pdev.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_page.h"

namespace {

// Writes the start, end and transforms of a page either as operators straight to the printer
// stream or as records in the page store. StoreKindHas makes that choice anew in each function,
// from the open group, the page being stored and one bit for the kind of record.
// Rdr_WritePageBegin, Rdr_WritePageEnd and Rdr_WritePageClose follow each other for a page, with
// Rdr_SetPageCtm in between. Rdr_EmitBeginPage is the direct form of the page start.
constexpr WORD kOrientationUpright = 0;
constexpr WORD kCustomUnitsMillimetre = 1;
constexpr BYTE kMeasureInch = 0;
constexpr BYTE kErrorReportOn = 3;
constexpr BYTE kSourceDefault = 0;
constexpr BYTE kDataOrgLittleEndian = 1;
constexpr BYTE kColourCodeMask = 0x0F;
constexpr BYTE kColourCodeMonochrome = 1;
constexpr BYTE kColourCodeColour = 2;
constexpr DWORD kPcMonochrome = 1;
constexpr DWORD kPcColour = 3;

bool StoreKindHas(const Pdev* pdev, WORD bit) {
    // All three bits must be set: a record kind that is switched on has no effect while no group
    // is open or no page is being stored.
    const WORD want = static_cast<WORD>(kGroupOpen | kGroupStoringPage | bit);
    return (pdev->jobState.storeFlags & want) == want;
}

bool OutputBegun(const Pdev* pdev) {
    return (pdev->jobState.jobFlags & kJobOutputBegun) != 0;
}

}  // namespace

int Rdr_EmitBeginPage(Pdev* pdev, BYTE colourCode, BYTE mediaSource, BYTE mediaSize,
                      const FLOAT customSize[2]) {
    // Only the low four bits select the comment, so 0x12 counts as colour code 2. Codes other than
    // 1 and 2 send no comment.
    const BYTE colour = colourCode & kColourCodeMask;
    if (colour == kColourCodeMonochrome && Xl_CommentPc(pdev, kPcMonochrome) != 0) return -1;
    if (colour == kColourCodeColour && Xl_CommentPc(pdev, kPcColour) != 0) return -1;
    // A custom page omits the media size code and gives its width and height in millimetres; a
    // standard page sends the code and zero sizes.
    const bool custom = mediaSize == kMediaSizeCustom;
    if (Xl_BeginPage(pdev, kOrientationUpright, mediaSource, custom ? kXlOmit : mediaSize,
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
    // The overlay is defined ahead of the page start and executed after it, on the stored and the
    // direct path alike.
    if (Rdr_DefineFormOverlay(pdev) != 0) return -1;
    const bool form = pdev->jobOptions.formCreation != 0;
    int result = 0;
    if (StoreKindHas(pdev, kStoreBeginRecord)) {
        if (!form) {
            BeginPageRecord record{};
            record.colourCode = colourCode;
            record.mediaSource = mediaSource;
            record.mediaSize = mediaSize;
            record.customSize[0] = customSize[0];
            record.customSize[1] = customSize[1];
            // The replay puts these three values back into the Pdev, which may have moved on to
            // another page by then.
            record.outputPaper = pdev->pageSetup.outputPaper;
            record.beginPageTray = pdev->beginPageTray;
            record.colourReportMode = pdev->pageColourReport;
            result = Out_WriteStoreRecord(pdev->output, kStoreBeginPage, sizeof record, &record);
        }
        // Sent during form creation too, though no record is written then, because
        // Rdr_WritePageEnd pops the state without asking about forms. If the record failed,
        // nothing is pushed.
        if (result == 0) result = Xl_PushGS(pdev);
    } else if (!form) {
        result = Rdr_EmitBeginPage(pdev, colourCode, mediaSource, mediaSize, customSize);
    }
    if (result != 0) return -1;
    return Rdr_ExecuteFormOverlay(pdev);
}

int Rdr_WritePageEnd(Pdev* pdev) {
    if (!pdev || !OutputBegun(pdev)) return -1;
    if (StoreKindHas(pdev, kStoreEndRecord)) {
        // This pairs with the push in Rdr_WritePageBegin, so the begin and end record bits have to
        // be set together or the graphics state stack becomes unbalanced.
        if (Xl_PopGS(pdev) != 0) return -1;
        return Out_WriteStoreRecord(pdev->output, kStoreEndPage, 0, nullptr) == 0 ? 0 : -1;
    }
    return Xl_EndPage(pdev, 0);
}

int Rdr_WritePageClose(Pdev* pdev) {
    if (!pdev) return -1;
    if (!StoreKindHas(pdev, kStoreCloseRecord)) return 0;
    return Out_WriteStoreRecord(pdev->output, kStoreEnd, 0, nullptr) == 0 ? 0 : -1;
}

int Rdr_SetPageCtm(Pdev* pdev, const Matrix2x3& matrix) {
    if (!pdev) return -1;
    constexpr DWORD kOpen = kJobDocumentOpen | kJobOutputBegun | kJobSheetOpen;
    // Outside an open sheet the transform is neither sent nor recorded, and the caller still gets
    // 0.
    if ((pdev->jobState.jobFlags & kOpen) != kOpen) return 0;
    if (StoreKindHas(pdev, kStoreCtmRecords)) {
        if (Out_WriteStoreRecord(pdev->output, kStoreCtm, sizeof matrix, &matrix) != 0) return -1;
        // The transform state is told of the matrix although no operator is written here; the
        // record is turned into one at replay.
        return Gfx_RecordPageCtm(pdev->ctmState, matrix) == 0 ? 0 : -1;
    }
    return Gfx_ApplyPageCtm(pdev->ctmState, matrix) == 0 ? 0 : -1;
}

// Goes straight to the transform state, with no test for an open sheet and no record even while a
// page is being stored.
int Rdr_SendPageCtm(Pdev* pdev, const Matrix2x3& matrix) {
    if (!pdev) return -1;
    return Gfx_ApplyPageCtm(pdev->ctmState, matrix) == 0 ? 0 : -1;
}

int Rdr_BeginSessionAndSource(Pdev* pdev) {
    const WORD unitsX = static_cast<WORD>(Rdr_GetSettingShort(pdev, setting::kPrintQuality));
    const WORD unitsY = static_cast<WORD>(Rdr_GetSettingShort(pdev, setting::kYResolution));
    const BYTE report =
        Ddm_GetTypedValue(pdev->settings, pdev->printerData, setting::kErrorReport, kDdmFlag32)
            ? kErrorReportOn
            : 0;
    if (Xl_BeginSession(pdev, unitsX, unitsY, kMeasureInch, report) != 0) return -1;
    return Xl_OpenDataSource(pdev, kSourceDefault, kDataOrgLittleEndian);
}

int Rdr_EndSessionAndSource(Pdev* pdev) {
    if (pdev->jobOptions.formCreation) return 0;
    // The data source was opened inside the session, so it is closed first; if that fails the
    // session end is not sent.
    if (Xl_CloseDataSource(pdev) != 0) return -1;
    return Xl_EndSession(pdev);
}
