// The page colour record over the job state of the Pdev.
#include "render/device/page_colour.h"

#include "render/device/pdev.h"

namespace {

// All three flags must be set at once; a document that is open but has no open sheet does not
// qualify.
bool SheetOfJobOpen(const Pdev* pdev) {
    constexpr DWORD kOpen = kJobDocumentOpen | kJobOutputBegun | kJobSheetOpen;
    return (pdev->jobState.jobFlags & kOpen) == kOpen;
}

}  // namespace

PageColourState Rdr_PageColourOf(Pdev* pdev) {
    PageColourState page{};
    if (!pdev) return page;
    // Otherwise decision stays null from the value initialisation, so readers must test it before
    // marking.
    if (SheetOfJobOpen(pdev)) page.decision = &pdev->jobState.pageColourState;
    page.nearGreyIsGrey = pdev->jobOptions.nearGreyIsGrey;
    page.decorations = Rdr_InDecorationDrawing(pdev);
    return page;
}

int Rdr_InDecorationDrawing(Pdev* pdev) {
    if (!pdev) return 0;
    // Watermark mode outranks the annotation flag: with both watermark options off the answer is 0
    // even if annotation is set.
    if (pdev->jobState.watermarkMode) {
        const JobOptions& options = pdev->jobOptions;
        return options.watermarkInFront || options.watermarkBehind ? 1 : 0;
    }
    return pdev->jobState.annotation ? 1 : 0;
}
