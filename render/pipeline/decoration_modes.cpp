// The decoration drawing modes over the job state the decoration escapes set.
#include "render/pipeline/decoration_modes.h"

#include "render/pipeline/pdev.h"

namespace {

// Derives the clip and second-pass behaviour of decoration drawing from the job state's mode flags
// and the watermark options. In watermark mode both answers need a watermark in front or behind,
// and a null Pdev gives 0.
bool HasWatermark(const Pdev* pdev) {
    return pdev->jobOptions.watermarkInFront || pdev->jobOptions.watermarkBehind;
}

}  // namespace

int Rdr_IsClipBypassed(Pdev* pdev) {
    if (!pdev) return 0;
    const JobState& state = pdev->jobState;
    if (!state.watermarkMode) return state.annotation ? 1 : 0;
    if (!HasWatermark(pdev)) return 0;
    if (state.annotation) return 1;
    return pdev->jobOptions.watermarkInFront ? 1 : 0;
}

int Rdr_WatermarkSecondPass(Pdev* pdev) {
    if (!pdev || !pdev->jobState.watermarkMode || !HasWatermark(pdev)) return 0;
    return pdev->jobOptions.watermarkSecondPass;
}
