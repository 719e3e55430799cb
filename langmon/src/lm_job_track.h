// Job tracking: spooler jobs released once the printer is done with them, a network printer's
// job table walked over SNMP into the same start and end records that PJL replies give, and the
// printers that share a port and this monitor.
#pragma once

#include "lm_monitor.h"

namespace lm {

struct LmJobRecord;

// A printer of the port: its PRINTER_INFO_2W block (in the monitor's heap) and the block's size.
struct LmPortPrinter {
    PRINTER_INFO_2W* info;
    uint32_t size;
    uint32_t reserved;
    LmPortPrinter* next;
};
#if defined(__LP64__)
static_assert(sizeof(LmPortPrinter) == 24 && offsetof(LmPortPrinter, next) == 16);
#endif

// A job-table name text shorter than this matches no job.
constexpr size_t kMinJobTextMatch = 10;
constexpr int32_t kJobStateFinished = 14;
constexpr int32_t kJobStateAborted = 17;
// The job table's column of the job's state.
constexpr uint32_t kJobStateColumn = 9;
// A walk follows at most this many rows, whatever the printer's table holds.
constexpr int kMaxJobTableRows = 1024;

int Lm_ReleaseJob(HANDLE printer, DWORD jobId, DWORD level, LPBYTE info, LmJobRecord* record);
int Lm_ReleaseAllJobs(LmPortContext* c);
int Lm_TrackNetworkJobs(LmPortContext* c);
// 1 with the list (possibly empty), 0 when the printers cannot be enumerated.
int Lm_ListPortPrinters(LmPortContext* c, LmPortPrinter** list);
void Lm_FreePortPrinters(LmPortPrinter* list);
LmJobRecord* Lm_FindJobByText(const char* text, LmPortContext* c);

}  // namespace lm
