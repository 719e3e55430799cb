// Decoration state over the job state and options of a Pdev. A watermark mode counts only for a
// job that has a watermark, in front of or behind the page.
#include "render/device/decoration_state.h"

#include "render/device/job_options.h"
#include "render/device/job_state.h"
#include "render/device/pdev.h"

namespace {

bool SheetOpen(const Pdev* pdev) {
    constexpr DWORD kOpen = kJobDocumentOpen | kJobOutputBegun | kJobSheetOpen;
    return (pdev->jobState.jobFlags & kOpen) == kOpen;
}

}  // namespace

int Rdr_SetDecorationDrawing(Pdev* pdev, LONG watermarkMode, LONG annotation) {
    if (!pdev || !SheetOpen(pdev)) return -1;
    pdev->jobState.watermarkMode = watermarkMode;
    pdev->jobState.annotation = annotation;
    const JobOptions& o = pdev->jobOptions;
    if (watermarkMode && !o.watermarkInFront && !o.watermarkBehind) return -1;
    return 0;
}

int Rdr_IsClipBypassed(Pdev* pdev) {
    if (!pdev) return 0;
    if (!pdev->jobState.watermarkMode) return pdev->jobState.annotation ? 1 : 0;
    const JobOptions& o = pdev->jobOptions;
    if (!o.watermarkInFront && !o.watermarkBehind) return 0;
    if (pdev->jobState.annotation) return 1;
    return o.watermarkInFront ? 1 : 0;
}

int Rdr_WatermarkSecondPass(Pdev* pdev) {
    if (!pdev || !pdev->jobState.watermarkMode) return 0;
    const JobOptions& o = pdev->jobOptions;
    if (!o.watermarkInFront && !o.watermarkBehind) return 0;
    return o.watermarkSecondPass ? 1 : 0;
}
