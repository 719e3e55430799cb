// The job's status variables that job wrapping writes: JobStatus, SendingJobInfo, the printing
// bit of PrinterStatus and PrinterQueue. Until the per-port variable table is there they change
// nothing; the job entries call them at the steps where the job's status moves.
#pragma once

#include "lm_monitor.h"
#include "lm_vocabulary.h"

namespace lm {

BOOL Lm_UpdateJobStatus(LmPortContext* c, uint32_t bits, bool set);
void Lm_FillSendingJobInfo(LmPortContext* c, bool fill);
void Lm_SetPrintingFlag(LmPortContext* c, bool on);
void Lm_SetPrinterQueue(LmPortContext* c, uint32_t value);
void Lm_CheckJobPaused(LmPortContext* c);

}  // namespace lm
