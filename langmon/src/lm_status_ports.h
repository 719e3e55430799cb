// What the status interpretation and the reply parser ask of the monitor's job and publication
// topics: publication of the status variables and of the port status, the job list's changes
// and the status defaults. Those topics answer by filling this record at load; an unset entry is
// skipped, as a port without those topics has nothing to publish or finish.
#pragma once

#include <windows.h>

#include <cstdint>

namespace lm {

struct LmPortContext;

struct LmStatusPorts {
    int (*publishStatusVariables)(LmPortContext* context);
    void (*publishPortStatus)(LmPortContext* context);
    // Sets or clears bits of JobStatus; TRUE when the value changed.
    BOOL (*updateJobStatus)(LmPortContext* context, uint32_t bits, BOOL set);
    // Tells the spooler the port's jobs are finished (with deletion when asked).
    void (*finishJobs)(LmPortContext* context, int deleteJobs);
    void (*releaseAllJobs)(LmPortContext* context);
    // The job id of the first listed job whose identifier (mode 1) or trailer identifier
    // (mode 2) is name; 0 when none. Mode 1 clears the matched identifier, so it matches once.
    DWORD (*findJobByName)(const char* name, uint32_t mode, LmPortContext* context);
    void (*resetStatusDefaults)(LmPortContext* context, int publish);
};

LmStatusPorts& Lm_StatusPorts();

// The calls through the ports, each doing nothing while its entry is unset.
namespace status_ports {
int PublishStatusVariables(LmPortContext* context);
void PublishPortStatus(LmPortContext* context);
BOOL UpdateJobStatus(LmPortContext* context, uint32_t bits, BOOL set);
void FinishJobs(LmPortContext* context, int deleteJobs);
void ReleaseAllJobs(LmPortContext* context);
DWORD FindJobByName(const char* name, uint32_t mode, LmPortContext* context);
void ResetStatusDefaults(LmPortContext* context, int publish);
}  // namespace status_ports

}  // namespace lm
