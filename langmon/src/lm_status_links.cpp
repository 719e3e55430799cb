// The links from the status interpretation to the job and publication topics.
#include "lm_status_links.h"

namespace lm {

// Keeps a single table of links, built on the first call and handed out by reference, so an entry
// set through it takes effect at the next call of its wrapper below. Each wrapper reads its entry
// once and calls it only when it is not null.
LmStatusLinks& Lm_StatusLinks() {
    static LmStatusLinks links{};
    return links;
}

namespace links {

int PublishStatusVariables(LmPortContext* context) {
    auto f = Lm_StatusLinks().publishStatusVariables;
    return f ? f(context) : 0;
}

void PublishPortStatus(LmPortContext* context) {
    if (auto f = Lm_StatusLinks().publishPortStatus) f(context);
}

// An unset link answers FALSE, and neither bits nor set is looked at.
BOOL UpdateJobStatus(LmPortContext* context, uint32_t bits, BOOL set) {
    auto f = Lm_StatusLinks().updateJobStatus;
    return f ? f(context, bits, set) : FALSE;
}

void FinishJobs(LmPortContext* context, int deleteJobs) {
    if (auto f = Lm_StatusLinks().finishJobs) f(context, deleteJobs);
}

void ReleaseAllJobs(LmPortContext* context) {
    if (auto f = Lm_StatusLinks().releaseAllJobs) f(context);
}

// With the link unset the answer is 0, without name being read.
DWORD FindJobByName(const char* name, uint32_t mode, LmPortContext* context) {
    auto f = Lm_StatusLinks().findJobByName;
    return f ? f(name, mode, context) : 0;
}

void ResetStatusDefaults(LmPortContext* context, int publish) {
    if (auto f = Lm_StatusLinks().resetStatusDefaults) f(context, publish);
}

}  // namespace links
}  // namespace lm
