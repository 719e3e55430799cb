// The job's status variables, stored in the port's table and published at once: JobStatus as
// the status manager holds it, SendingJobInfo with the spooler's document and user names, the
// printing bit of PrinterStatus and PrinterQueue.
#include "lm_job_status.h"

#include <cstring>

#include "lm_job_wrap.h"
#include "lm_port_status.h"
#include "lm_status_connection.h"
#include "lm_status_publish.h"
#include "lm_status_vars.h"
#include "lm_text.h"

namespace lm {
namespace {

// SendingJobInfo: the document name, the user name (ANSI, terminated) and the job id.
constexpr uint32_t kSendingDocumentSize = 256;
constexpr uint32_t kSendingUserSize = 32;
constexpr uint32_t kSendingJobInfoSize = kSendingDocumentSize + kSendingUserSize + 4;
static_assert(kSendingJobInfoSize == 292);
static_assert(kSendingDocumentSize + kSendingUserSize == kJobInfoJobId);
constexpr uint32_t kPrintingBit = 0x8;
constexpr DWORD kSizeQueryRetryMs = 120;
constexpr DWORD kPrinterOpenedWaitMs = 30000;

void CopyAnsi(char* to, size_t size, LPCWSTR text) {
    memset(to, 0, size);
    if (!text) return;
    char* ansi = Lm_WideToAnsi(text);
    if (!ansi) return;
    strncpy(to, ansi, size - 1);
    Lm_FreeBlock(ansi);
}

// The spooler's level-1 record of the job (caller frees), asking for the size a second time
// after a short pause as the job may be just being added.
JOB_INFO_1W* ReadJob(HANDLE printer, DWORD jobId) {
    DWORD needed = 0;
    if (!GetJobW(printer, jobId, 1, nullptr, 0, &needed) && needed == 0) {
        Sleep(kSizeQueryRetryMs);
        GetJobW(printer, jobId, 1, nullptr, 0, &needed);
    }
    if (needed < sizeof(JOB_INFO_1W)) return nullptr;
    auto* info = static_cast<JOB_INFO_1W*>(Lm_Alloc(needed));
    if (info && GetJobW(printer, jobId, 1, reinterpret_cast<BYTE*>(info), needed, &needed))
        return info;
    Lm_FreeBlock(info);
    return nullptr;
}

}  // namespace

BOOL Lm_UpdateJobStatus(LmPortContext* c, uint32_t bits, bool set) {
    // A refresh may end the job's connection on another thread; it does so under this lock.
    LmPortLock lock(c);
    LmStatusConnection* n = c->jobConnection;
    LmStatusVariable* r = Lm_GetStatusVariable("JobStatus", c->statusVariables, c, true);
    if (!r) return FALSE;
    uint32_t current = 0;
    memcpy(&current, r->data, sizeof current);
    DWORD needed = 0;
    if (Lm_HasStatusManager(n) && n->entries.getPrinterStatusA)
        n->entries.getPrinterStatusA(n->manager, "JobStatus", &current, sizeof current, &needed);
    uint32_t value = set ? current | bits : current & ~bits;
    BOOL changed = value != current;
    if (changed) {
        Lm_StoreIfChanged(r, &value, true);
        Lm_MarkChanged(c, r);
        Lm_PublishStatusVariables(c);
    }
    return changed;
}

void Lm_FillSendingJobInfo(LmPortContext* c, bool fill) {
    BYTE value[kSendingJobInfoSize] = {};
    auto* document = reinterpret_cast<char*>(value);
    auto* user = document + kSendingDocumentSize;
    DWORD jobId = c->jobId;
    memcpy(value + kJobInfoJobId, &jobId, sizeof jobId);
    if (fill) {
        LmStatusConnection* n = c->jobConnection;
        if (n && n->printerOpenedEvent)
            WaitForSingleObject(n->printerOpenedEvent, kPrinterOpenedWaitMs);
        HANDLE printer = n ? n->printer : nullptr;
        HANDLE opened = nullptr;
        if (!printer && c->printerName && OpenPrinterW(c->printerName, &opened, nullptr))
            printer = opened;
        JOB_INFO_1W* info = printer ? ReadJob(printer, jobId) : nullptr;
        if (info) {
            CopyAnsi(document, kSendingDocumentSize, info->pDocument);
            CopyAnsi(user, kSendingUserSize, info->pUserName);
        } else {
            c->state |= kStateJobMissing;
        }
        Lm_FreeBlock(info);
        if (opened) ClosePrinter(opened);
    }
    LmPortLock lock(c);
    LmStatusVariable* r = Lm_GetStatusVariable("SendingJobInfo", c->statusVariables, c, true);
    if (r) {
        Lm_StoreIfChanged(r, value, true);
        r->flags = fill ? LMVAR_KEEP_DATA : LMVAR_JOB_ENDED;
        Lm_MarkChanged(c, r);
        Lm_PublishStatusVariables(c);
    }
}

void Lm_SetPrintingFlag(LmPortContext* c, bool on) {
    LmPortLock lock(c);
    LmStatusVariable* r = Lm_GetStatusVariable("PrinterStatus", c->statusVariables, c, true);
    if (r) {
        uint32_t words[3];
        memcpy(words, r->data, sizeof words);
        words[2] = on ? words[2] | kPrintingBit : words[2] & ~kPrintingBit;
        if (Lm_StoreIfChanged(r, words, false)) {
            Lm_MarkChanged(c, r);
            Lm_PublishStatusVariables(c);
            Lm_PublishPortStatus(c);
        }
    }
}

void Lm_SetPrinterQueue(LmPortContext* c, uint32_t value) {
    LmPortLock lock(c);
    LmStatusVariable* r = Lm_GetStatusVariable("PrinterQueue", c->statusVariables, c, true);
    if (r) {
        Lm_StoreIfChanged(r, &value, true);
        Lm_MarkChanged(c, r);
    }
    lock.Unlock();
    Lm_PublishStatusVariables(c);
}

void Lm_CheckJobPaused(LmPortContext* c) {
    DWORD status = 0;
    bool paused = (c->state & LMSTATE_IN_JOB) && Lm_ReadJobStatus(c, nullptr, &status) &&
                  (status & JOB_STATUS_PAUSED);
    Lm_UpdateJobStatus(c, kJobStatusPaused, paused);
}

}  // namespace lm
