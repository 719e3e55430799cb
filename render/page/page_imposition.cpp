// The imposition geometry over a Pdev. The geometry takes plain records so it can be checked
// against hand-worked matrices; this file is the one place the Pdev's records are mapped to them.
#include "render/page/page_imposition.h"

#include "core/settings/settings_access.h"
#include "render/device/pdev.h"

namespace {

// The values go in by position, so their order here has to match the field order of
// ImpositionPaper; two swapped lengths would still compile and shift the geometry.
ImpositionPaper PaperOf(const PaperBlock& block) {
    return {block.paperCode,       block.width,      block.length,      block.printableWidth,
            block.printableLength, block.leftOffset, block.topOffset,   block.marginLeft,
            block.marginRight,     block.marginTop,  block.marginBottom};
}

}  // namespace

// The record starts zeroed, so a setting the geometry newly needs has to be copied here too. The
// result is a snapshot: the functions below build it anew on each call, and so follow later
// changes to the page setup.
ImpositionSetup Imp_SetupOf(const PageSetup& s) {
    ImpositionSetup out{};
    out.document = PaperOf(s.documentPaper);
    out.landscape = s.landscape;
    out.output = PaperOf(s.outputPaper);
    out.rotate180Mode = s.rotate180Mode;
    out.duplexBinding = s.duplexBinding;
    out.bindingPosition = s.bindingPosition;
    out.bindingMargins[0] = s.bindingMargins[0];
    out.bindingMargins[1] = s.bindingMargins[1];
    out.zoomOn = s.zoomOn;
    out.zoomPercent = s.zoomPercent;
    out.fitOption = s.fitOption1283;
    out.nupOrder = s.nupOrder;
    out.nupCount = s.nupCount;
    out.turnedCells = s.turnedCells;
    out.columns = s.columns;
    out.rows = s.rows;
    out.nupLandscape = s.nupLandscape;
    out.cellsTurnedOnSheet = s.cellsTurnedOnSheet;
    out.resolutionX = s.resolutionX;
    out.resolutionY = s.resolutionY;
    out.startCorner = s.nupStartCorner;
    out.imageShiftMode = s.imageShiftMode;
    out.imageShiftX = s.imageShiftX;
    out.imageShiftY = s.imageShiftY;
    return out;
}

int Imp_PageCtmCurrentCell(Pdev* pdev, Matrix2x3* out) {
    if (!pdev || !out) return -1;
    const ImpositionSetup setup = Imp_SetupOf(pdev->pageSetup);
    // Only the parity of the side index counts: sides 0, 2 and 4 pass 0, while side 3 passes 1.
    return Imp_PageCtmForCell(out, &setup, pdev->jobState.cellIndex, pdev->jobState.sideIndex & 1);
}

// Rdr_DrawCellBorders reads such a rectangle as left, top, right, bottom, and takes off the plain
// transform's origin before drawing.
int Imp_CellRectCurrentSide(Pdev* pdev, LONG out[4]) {
    if (!pdev || !out) return -1;
    const ImpositionSetup setup = Imp_SetupOf(pdev->pageSetup);
    return Imp_CellRect(out, &setup, pdev->jobState.cellIndex, pdev->jobState.sideIndex & 1);
}

int Rdr_CheckImageRotation(Pdev* pdev) {
    // The result is a flag, so a null Pdev gives 0, not turned; the -1 of the functions above
    // would read as set.
    if (!pdev) return 0;
    const ImpositionSetup setup = Imp_SetupOf(pdev->pageSetup);
    RotationCheckJob job{};
    job.orientationCodes[0] = pdev->jobOptions.feedOrientation[0];
    job.orientationCodes[1] = pdev->jobOptions.feedOrientation[1];
    job.booklet = pdev->jobOptions.booklet;
    // The answer holds for the tray in use at the time of the call.
    job.tray = pdev->trayInUse;
    job.option438 = static_cast<BYTE>(
        Ddm_GetTypedValue(pdev->settings, pdev->printerData, setting::kFeedDefault, kDdmByte));
    job.model = pdev->modelFile;
    job.base = pdev->baseFile;
    return Imp_CheckImageRotation(&setup, &job);
}
