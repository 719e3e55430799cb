// Page colour state over the job state of the Pdev.
#include "render/pipeline/page_colour_state.h"

#include "render/device/pdev.h"
#include "render/output/page_group.h"

namespace {

// Answers whether the page's colour is still open and turns undecided into colour. The grey test
// and the marking both ask Rdr_IsPageColourSettled first; it also reports settled for a null Pdev
// or a closed sheet, so neither reads further then.
bool SheetOfJobOpen(const Pdev* pdev) {
    constexpr DWORD kOpen = kJobDocumentOpen | kJobOutputBegun | kJobSheetOpen;
    return (pdev->jobState.jobFlags & kOpen) == kOpen;
}

}  // namespace

int Rdr_IsPageColourSettled(Pdev* pdev) {
    if (!pdev || !SheetOfJobOpen(pdev)) return 1;
    return pdev->jobState.pageColourState == kPageColourUndecided ? 0 : 1;
}

int Rdr_UseExactGreyTest(Pdev* pdev) {
    if (Rdr_IsPageColourSettled(pdev)) return 0;
    return pdev->jobOptions.nearGreyIsGrey ? 0 : 1;
}

int Rdr_MarkPageColour(Pdev* pdev) {
    if (Rdr_IsPageColourSettled(pdev)) return -1;
    pdev->jobState.pageColourState = kPageColour;
    return 0;
}

int Rdr_InDecorationDrawing(Pdev* pdev) {
    if (!pdev) return 0;
    // In watermark mode the annotation flag is ignored and only the watermark options count.
    if (pdev->jobState.watermarkMode) {
        const JobOptions& options = pdev->jobOptions;
        return options.watermarkInFront || options.watermarkBehind ? 1 : 0;
    }
    return pdev->jobState.annotation ? 1 : 0;
}
