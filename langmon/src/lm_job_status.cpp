// The job's status variables. They are stored and published through the port's variable
// table, which is not part of the monitor yet: until then these record nothing.
#include "lm_job_status.h"

namespace lm {

BOOL Lm_UpdateJobStatus(LmPortContext*, uint32_t, bool) {
    return FALSE;
}

void Lm_FillSendingJobInfo(LmPortContext*, bool) {}

void Lm_SetPrintingFlag(LmPortContext*, bool) {}

void Lm_SetPrinterQueue(LmPortContext*, uint32_t) {}

void Lm_CheckJobPaused(LmPortContext*) {}

}  // namespace lm
