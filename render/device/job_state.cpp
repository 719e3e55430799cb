// The job state's clearing at job init, and the mark a DrvResetPDEV leaves on the job it moved:
// the page blocks are recomputed at the next page, since the new DEVMODE may name another
// paper. A reset in mid-page or after an abort cannot be honoured.
#include "render/device/job_state.h"

#include <cstring>

#include "render/device/pdev.h"

int Rdr_ClearJobState(JobState* state) {
    if (!state) return -1;
    std::memset(state, 0, sizeof *state);
    return 0;
}

int Rdr_JobMarkReset(Pdev* newPdev, Pdev* oldPdev) {
    if ((oldPdev->jobState.jobFlags & kJobAborted) || (newPdev->jobState.jobFlags & kJobAborted))
        return -1;
    if ((newPdev->jobState.jobFlags | oldPdev->jobState.jobFlags) & kJobLogicalPageOpen) return -1;
    newPdev->jobState.jobFlags |= kJobResetBetweenPages;
    return 0;
}
