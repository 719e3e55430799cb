// The link to the outside job-management service: whether it is installed, the admission of a
// job at StartDocPort against the service's list of pre-processed jobs (or its answer to a
// restart request), and the messages posted to its window.
#pragma once

#include "lm_monitor.h"

namespace lm {

inline constexpr char16_t kJobManagerService[] = u"RiZADAzoruzu";
constexpr UINT kPjmMsgEndDoc = 0x8002;
constexpr UINT kPjmMsgRestartJob = 0x8004;

// The service's list of the jobs it has pre-processed, as it lays it out in its mapping.
struct JobProcessMapHeader {
    uint32_t valid;
    uint32_t count;
};
struct JobProcessMapEntry {
    uint32_t jobId;
    uint32_t reserved;
};
static_assert(sizeof(JobProcessMapHeader) == 8 && offsetof(JobProcessMapHeader, count) == 4);
static_assert(sizeof(JobProcessMapEntry) == 8);

BOOL Lm_CheckJobManagerService(LmPortContext* c);
BOOL Lm_AdmitJobWithJobManager(HANDLE printer, DWORD jobId, LPCWSTR portName);
BOOL Lm_PostJobManagerMessage(UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace lm
