// Job wrapping: the job records of a port, the PJL header written in front of a job and the
// trailer after it, and the scan of a job's first data for what the application already put
// there. The job entries (StartDocPort, WritePort, EndDocPort) drive them.
#pragma once

#include "lm_monitor.h"

namespace lm {

constexpr size_t kHeaderSize = 1024;
constexpr size_t kHeaderNameSize = 84;
inline constexpr BYTE kUel[] = {0x1B, '%', '-', '1', '2', '3', '4', '5', 'X'};
constexpr DWORD kUelSize = sizeof kUel;

enum : uint32_t {
    kJobInfoPublished = 0x1,
    kJobSeenInTable = 0x8,
    kJobToldFinished = 0x10,
};

struct LmJobRecord {
    DWORD jobId;
    char id[kJobControlIdSize];
    char trailerId[kJobControlIdSize];
    LmStatusConnection* connection;
    uint32_t flags;
    LmJobRecord* next;
};

static_assert(kHeaderNameSize >= kJobControlIdSize);

struct LmHeaderOptions {
    int32_t statusRequests;
    int32_t jobLine;
    int32_t name;
    char nameText[kHeaderNameSize];
};

// Both write at most kHeaderSize bytes into out and answer the length.
DWORD Lm_BuildJobHeader(BYTE* out, const LmHeaderOptions& options, const LmPortContext* c);
DWORD Lm_BuildJobTrailer(BYTE* out, const LmHeaderOptions& options, const LmPortContext* c);

// Sets the stream-scan state from the job's first data; only when not yet scanned.
void Lm_ScanJobStream(LmPortContext* c, const BYTE* data, DWORD length);

LmJobRecord* Lm_AddJobRecord(DWORD jobId, LmPortContext* c);
// Tells the spooler the head job is finished (unless it was told) and frees the record.
void Lm_RemoveFirstJob(LmPortContext* c);
// mode bit 0x1: the identifier; 0x2: the trailer identifier.
LmJobRecord* Lm_FindJobByName(const char* name, uint32_t mode, LmPortContext* c);
// which bit 1: the tail record's identifier; bit 2: its trailer identifier.
void Lm_SetJobRecordText(const char* text, uint32_t which, LmPortContext* c);
void Lm_FreeJobList(LmPortContext* c);

// Owned copies of document information of level 1 or 2; null for other levels.
BYTE* Lm_CopyDocInfo(DWORD level, const BYTE* docInfo);
void Lm_FreeDocInfo(LmPortContext* c);

void Lm_ReadPortMode(LmPortContext* c);

// SetJobW JOB_CONTROL_LAST_PAGE_EJECTED for the job, `times` times, on the given printer
// handle or on one opened for the call.
void Lm_TellJobFinished(LmPortContext* c, HANDLE printer, DWORD jobId, int times);
// SetJobW JOB_CONTROL_DELETE for the port's current job.
void Lm_DeleteSpoolerJob(LmPortContext* c, HANDLE printer, DWORD jobId);
// The spooler's status bits of the port's current job; false when it has no such job.
bool Lm_ReadJobStatus(LmPortContext* c, HANDLE printer, DWORD* status);
BOOL Lm_JobExists(LmPortContext* c);
BOOL Lm_FinishJobs(LmPortContext* c, bool deleteCurrent);

}  // namespace lm
