// The ports from the status interpretation to the job and publication topics, set from the
// start; tests replace them to see what the interpretation asks.
#include "lm_status_ports.h"

#include <cstring>

#include "lm_job.h"
#include "lm_job_status.h"
#include "lm_job_track.h"
#include "lm_job_wrap.h"
#include "lm_port_status.h"
#include "lm_refresh.h"
#include "lm_status_publish.h"

namespace lm {
namespace {

BOOL UpdateJobStatusOfPort(LmPortContext* context, uint32_t bits, BOOL set) {
    return Lm_UpdateJobStatus(context, bits, set != FALSE);
}

void FinishJobsOfPort(LmPortContext* context, int deleteJobs) {
    Lm_FinishJobs(context, deleteJobs != 0);
}

// A job found by its identifier forgets it, so that a later report of the same name cannot
// stand for the job again.
DWORD JobIdByName(const char* name, uint32_t mode, LmPortContext* context) {
    LmJobRecord* record = Lm_FindJobByName(name, mode, context);
    if (!record) return 0;
    if (mode == 1) memset(record->id, 0, sizeof(record->id));
    return record->jobId;
}

int PublishStatusOfPort(LmPortContext* context) {
    return Lm_PublishStatusVariables(context);
}

void PublishPortStatusOfPort(LmPortContext* context) {
    Lm_PublishPortStatus(context);
}

void ReleaseAllJobsOfPort(LmPortContext* context) {
    Lm_ReleaseAllJobs(context);
}

void ResetStatusDefaultsOfPort(LmPortContext* context, int publish) {
    Lm_ResetStatusDefaults(context, publish != 0);
}

}  // namespace

LmStatusPorts& Lm_StatusPorts() {
    static LmStatusPorts ports{PublishStatusOfPort,      PublishPortStatusOfPort,
                               UpdateJobStatusOfPort,    FinishJobsOfPort,
                               ReleaseAllJobsOfPort,     JobIdByName,
                               ResetStatusDefaultsOfPort};
    return ports;
}

namespace status_ports {

int PublishStatusVariables(LmPortContext* context) {
    auto f = Lm_StatusPorts().publishStatusVariables;
    return f ? f(context) : 0;
}

void PublishPortStatus(LmPortContext* context) {
    if (auto f = Lm_StatusPorts().publishPortStatus) f(context);
}

BOOL UpdateJobStatus(LmPortContext* context, uint32_t bits, BOOL set) {
    auto f = Lm_StatusPorts().updateJobStatus;
    return f ? f(context, bits, set) : FALSE;
}

void FinishJobs(LmPortContext* context, int deleteJobs) {
    if (auto f = Lm_StatusPorts().finishJobs) f(context, deleteJobs);
}

void ReleaseAllJobs(LmPortContext* context) {
    if (auto f = Lm_StatusPorts().releaseAllJobs) f(context);
}

DWORD FindJobByName(const char* name, uint32_t mode, LmPortContext* context) {
    auto f = Lm_StatusPorts().findJobByName;
    return f ? f(name, mode, context) : 0;
}

void ResetStatusDefaults(LmPortContext* context, int publish) {
    if (auto f = Lm_StatusPorts().resetStatusDefaults) f(context, publish);
}

}  // namespace status_ports
}  // namespace lm
