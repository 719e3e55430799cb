// The job entries: StartDocPort, WritePort and EndDocPort. On two-way ports whose printer has a
// status manager, a job gets a record and a job-control identifier, a PJL header before its
// first data and a trailer after its last, and the spooler is told the job is finished once
// the printer can no longer report it; elsewhere the job's bytes pass unwrapped.
#include "lm_job.h"

#include <algorithm>
#include <cstring>

#include "lm_job_id.h"
#include "lm_job_manager.h"
#include "lm_job_status.h"
#include "lm_job_wrap.h"
#include "lm_log.h"
#include "lm_poll.h"
#include "lm_port_io.h"
#include "lm_refresh.h"
#include "lm_status_connection.h"
#include "lm_status_publish.h"
#include "lm_status_vars.h"
#include "lm_text.h"

namespace lm {
namespace {

// Largest piece offered to a flow-controlled port whose printer has no status manager.
// Lm_WritePortEntry cuts the spooler's buffer to this size, so a 10000-byte offer writes at most
// 4096 bytes and the spooler offers the rest again.
constexpr DWORD kChunk = 4096;
constexpr DWORD kNoAnswerPauseMs = 4000;
constexpr DWORD kNoAnswerRetryMs = 10000;
constexpr DWORD kStartRetryMs = 4000;
constexpr DWORD kFirstAnswerPauseMs = 2000;
// How long after the last one-byte write the status refresh before a half-sent header is left out.
constexpr DWORD kOneByteWriteQuietMs = 20000;
constexpr DWORD kRetryPauseMs = 1000;
constexpr DWORD kJobWatchStopWaitMs = 4000;
constexpr DWORD kResetSettleMs = 1000;
constexpr DWORD kJobEndStepMs = 4000;
constexpr DWORD kPendingStepMs = 1000;
constexpr DWORD kPendingDropMs = 60000;
// Added to jobEndCount to carry a second meaning in the same field: Lm_EndDocPort passes 2 instead
// of 1 to Lm_TellJobFinished when the count has reached this value. Ordinary increments on top do
// not disturb the test.
constexpr int32_t kJobEndCountTwice = 255;
constexpr DWORD kPrinterQueuePauseMs = 200;
constexpr uint16_t kEcpWriteMask = 0x100;
// Both bits are set together when a deleted job ends, and cleared together at the next start and
// at the end of Lm_EndDocPort.
constexpr uint32_t kCancelledBits = LMSTATE_JOB_CANCELLED | LMSTATE_JOB_CANCELLED_BY_SPOOLER;

LmPortContext* Context(HANDLE port) {
    return static_cast<LmPortContext*>(port);
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

bool Answers(const LmPortContext* c) {
    return !(c->state & LMSTATE_NO_ANSWER);
}

bool FlowControlled(const LmPortContext* c) {
    return (c->portMode & kPortModeFlowControlled) != 0;
}

// The length is compared first, so a buffer shorter than the prefix, including a null one of
// length 0, is not read.
bool Begins(const BYTE* data, DWORD length, const BYTE* with, DWORD n) {
    return length >= n && memcmp(data, with, n) == 0;
}

void TakeOverPrinterName(LmPortContext* c, LPCWSTR printerName) {
    if (!printerName || !*printerName) return;
    LmPortLock lock(c);
    if (!c->printerName || lstrcmpW(c->printerName, printerName) != 0) {
        // The copy is made before the old name is freed, so when memory runs out the port keeps
        // the name it had.
        if (LPWSTR copy = Lm_DupWideText(printerName)) {
            Lm_FreeBlock(c->printerName);
            c->printerName = copy;
        }
    }
}

// Sends a control code through the underlying monitor's GetPrinterDataFromPort. Its parameters are
// typed as wide strings but carry raw bytes here, hence the casts, and both sizes count bytes.
// Without that entry the call fails and leaves the returned count as the caller set it.
BOOL Control(LmPortContext* c, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
             DWORD* returned) {
    if (!c->underlying.pfnGetPrinterDataFromPort) return FALSE;
    LmPortLock lock(c);
    BOOL ok = c->underlying.pfnGetPrinterDataFromPort(
        c->underlyingPort, code, nullptr, static_cast<LPWSTR>(const_cast<void*>(in)), inSize,
        static_cast<LPWSTR>(out), outSize, returned);
    return ok;
}

// The parallel port's transfer mode: flow control where the port writes in ECP mode.
void NegotiateTransferMode(LmPortContext* c, bool atStart) {
    // The flag is worked out anew on each call. Clearing it first means that every early return
    // below leaves the port in plain mode.
    c->portMode &= ~kPortModeFlowControlled;
    uint16_t modes[2] = {};
    DWORD got = 0;
    if (!Control(c, kCodeQueryModes, nullptr, 0, modes, sizeof modes, &got) || got < sizeof modes)
        return;
    // A port found writing in ECP at the job's start is used as it is. At header time atStart is
    // false, so the same port goes through the capability query and the negotiation again.
    if (modes[1] == kEcpWriteMask && atStart) {
        c->portMode |= kPortModeFlowControlled;
        return;
    }
    uint16_t capabilities = 0;
    if (!Control(c, kCodeQueryCapabilities, nullptr, 0, &capabilities, sizeof capabilities, &got) ||
        !(capabilities & kEcpWriteMask))
        return;
    // Only the second word, the write mode, is asked to change; the first is passed back as read.
    // With modes {4, 1} the request is {4, 0x100}.
    uint16_t ask[2] = {modes[0], kEcpWriteMask};
    uint16_t answer[2] = {};
    Control(c, kCodeNegotiate, ask, sizeof ask, answer, sizeof answer, &got);
    c->portMode |= kPortModeFlowControlled;
    // The answer array starts as zeros, so a failed call that leaves it alone counts as a refusal
    // too. The modes read at the beginning are then asked for again and the flag is taken back.
    // The outcome of that second request is not looked at.
    if (answer[1] != kEcpWriteMask) {
        uint16_t back[2] = {modes[0], modes[1]};
        Control(c, kCodeNegotiate, back, sizeof back, answer, sizeof answer, &got);
        c->portMode &= ~kPortModeFlowControlled;
    }
}

// PrintingPriority of the monitor's own key, when it holds one.
bool ReadPrintingPriority(int* priority) {
    // The block or the record it points to may be null; the result is then false, the caller's
    // priority stays untouched and the thread keeps its own.
    MONITORINIT** block = Globals().handleBlock;
    MONITORINIT* init = block ? *block : nullptr;
    if (!init || !init->pMonitorReg || !init->pMonitorReg->fpOpenKey) return false;
    HANDLE key = nullptr;
    if (init->pMonitorReg->fpOpenKey(init->hckRegistryRoot, u"", KEY_READ, &key, init->hSpooler) !=
        ERROR_SUCCESS)
        return false;
    DWORD value = 0, size = sizeof value, type = 0;
    LONG read = init->pMonitorReg->fpQueryValue(
        key, u"PrintingPriority", &type, reinterpret_cast<BYTE*>(&value), &size, init->hSpooler);
    // The key is closed before the result is judged, so a missing or wrongly sized value does not
    // leave it open.
    init->pMonitorReg->fpCloseKey(key, init->hSpooler);
    if (read != ERROR_SUCCESS || size != sizeof value) return false;
    *priority = static_cast<int>(value);
    return true;
}

// Undoes the priority set in Lm_StartDocPort. A thread identifier of 0 means nothing was raised,
// which makes repeated calls harmless. The saved priority belongs to the recorded thread, so a
// call from another thread changes nothing.
void RestorePriority(LmPortContext* c) {
    if (!c->raisedThreadId || c->raisedThreadId != GetCurrentThreadId()) return;
    SetThreadPriority(GetCurrentThread(), c->savedPriority);
    c->raisedThreadId = 0;
}

// Every record but the tail is finished in the spooler; the tail's job is finished by the
// job-end count, as the job the port is ending.
void EmptyJobList(LmPortContext* c) {
    LmPortLock lock(c);
    // Stops when head and tail are the same record, which leaves the last job in place, and does
    // nothing on an empty list.
    while (c->jobListHead && c->jobListHead != c->jobListTail) {
        Lm_TellJobFinished(c, nullptr, c->jobListHead->jobId, 2);
        c->jobListHead->flags |= kJobToldFinished;
        Lm_RemoveFirstJob(c);
    }
    // Called for a job that was offered no data. Lm_EndDocPort has usually counted 1 by then, so
    // the sum is 256, which is at least 255, and the spooler is told with 2.
    if (c->jobListTail) c->jobEndCount += kJobEndCountTwice;
    Lm_FreeJobList(c);
}

// Writes the header (or the rest of a header a port took only part of). False when the call
// must answer the spooler with 0 bytes: the header is not out yet.
bool WriteHeader(LmPortContext* c, bool* headerSent) {
    LmHeaderOptions options{};
    // Options are chosen only for a fresh header. Once some bytes have gone out or are pending
    // they stay zero, and the call serves to finish what was begun.
    if (!(c->state & LMSTATE_DATA_SENT) && c->pendingCount == 0) {
        bool tcp = (c->kind & (LMPORT_STD_TCP | LMPORT_DPU_TCP)) != 0;
        bool ownJob = c->streamScan == kScanPostScript || c->streamScan == kScanApplicationJob;
        if (tcp && ownJob) {
            // A network job that brings its own job commands gets no status requests and no name,
            // and a job line only when the identifier did not come from the stream itself.
            options.jobLine = !c->idFromStream;
        } else {
            options.statusRequests = 1;
            options.jobLine = 1;
            options.name = 1;
        }
        memcpy(options.nameText, c->jobControlId, kJobControlIdSize);
    }
    BYTE header[kHeaderSize];
    DWORD length = Lm_BuildJobHeader(header, options, c);
    // Nothing to build and nothing pending means the job goes without a header. headerSent stays
    // false, so the caller does not swallow the application's leading UEL.
    if (length == 0 && c->pendingCount == 0) {
        c->state &= ~LMSTATE_HEADER_PENDING;
        return true;
    }
    if (Lm_IsLptPort(c->portName)) NegotiateTransferMode(c, false);
    DWORD written = 0;
    // On failure the pending flag is still set, so the spooler's next offer brings the header
    // round again.
    if (!Lm_WriteBuffered(c, header, length, &written, true, false)) return false;
    if (FlowControlled(c) && (c->state & LMSTATE_IN_JOB)) c->writingMark = 1;
    c->state &= ~kStateJobsFinished;
    c->state |= LMSTATE_DATA_SENT;
    // The port took only part. LMSTATE_DATA_SENT is already set, so the next call skips the
    // options above and goes on with the remainder, and no job data is written before that is
    // done.
    if (c->pendingCount) return false;
    c->state &= ~LMSTATE_HEADER_PENDING;
    *headerSent = true;
    return true;
}

BOOL WriteJobData(LmPortContext* c, const BYTE* data, DWORD length, DWORD* written) {
    // Bytes of a job being deleted are reported as fully written without reaching the port, so the
    // spooler runs through the rest of the job instead of offering it again.
    if (c->state & LMSTATE_JOB_DELETING) {
        c->lastWriteError = 0;
        c->writeFailed = 0;
        *written = length;
        return TRUE;
    }
    // The order matters: a parallel port that writes in ECP mode would also match the next test,
    // but must take the chunked path.
    if (FlowControlled(c)) return Lm_WriteChunkedLookAhead(c, data, length, written);
    if (Lm_IsLptPort(c->portName) || Lm_IsUsbPort(c->portName) || (c->kind & LMPORT_STD_TCP))
        return Lm_WriteWholeLookAhead(c, data, length, written);
    return Lm_WriteHoldBack(c, data, length, written);
}

// What the job's stream still owes the port before its end: the held-back bytes, and the
// trailer that closes the header's job.
void WriteTrailer(LmPortContext* c) {
    bool cancelled = (c->state & LMSTATE_JOB_CANCELLED) != 0;
    if (cancelled) {
        c->lookAheadLength = 0;
        c->holdingBack = 0;
    } else {
        Lm_FlushHoldBack(c);
    }
    bool scanned = c->streamScan != kScanNotYet;
    bool wanted = !cancelled && ((c->state & LMSTATE_DATA_SENT && Answers(c)) || scanned);
    if (!wanted) return;
    // For network ports only the job's record is marked here; no trailer is written by this
    // function.
    if (c->kind & (LMPORT_STD_TCP | LMPORT_DPU_TCP)) {
        Lm_SetJobRecordText(c->jobControlId, 2, c);
        return;
    }
    DWORD written = 0;
    // No data of this job was ever scanned, so there is no job to close, but the rest of a
    // half-written header still has to go out.
    if (!scanned) {
        if (c->pendingCount) Lm_WriteBuffered(c, nullptr, 0, &written, true, false);
        return;
    }
    LmHeaderOptions options{};
    options.jobLine = 1;
    options.name = 1;
    // The printer reports the job's end under the name of this line, and the end is looked up by
    // the record's trailer identifier: the job keeps the one identifier its header gave it. A new
    // one is made only for a job that never had one.
    if (!c->streamId[0] && !c->jobControlId[0]) Lm_MakeHostJobControlId(c->jobControlId);
    // An identifier found in the application's stream wins over the monitor's own.
    memcpy(options.nameText, c->streamId[0] ? c->streamId : c->jobControlId, kJobControlIdSize);
    Lm_SetJobRecordText(c->jobControlId, 2, c);
    BYTE trailer[kHeaderSize];
    DWORD length = Lm_BuildJobTrailer(trailer, options, c);
    Lm_WriteBuffered(c, trailer, length, &written, true, false);
}

// Whether the printer itself will report the end of this job.
bool JobEndFromPrinter(LmPortContext* c) {
    // A watch thread may retire the first connection meanwhile; its list changes under the lock.
    LmPortLock lock(c);
    const LmStatusConnection* first = c->connections;
    const bool watched = first && first->library;
    lock.Unlock();
    return watched && (c->kind & LMPORT_TWO_WAY) && !(c->kind & LMPORT_SHARE) &&
           (c->state & LMSTATE_POLL_RUNNING) && c->dataOffered && (c->state & LMSTATE_DATA_SENT) &&
           (c->state & LMSTATE_PRINTER_KNOWN);
}

}  // namespace

// Ends the jobs of the port's list and publishes that nothing is printing. With deleteCurrent, a
// job that is in progress and has sent data is also deleted in the spooler and marked cancelled.
BOOL Lm_FinishJobs(LmPortContext* c, bool deleteCurrent) {
    LmPortLock lock(c);
    bool inJob = (c->state & LMSTATE_IN_JOB) != 0;
    // Becomes true only for a job in progress that has sent data and has a list record. A job
    // still without data keeps its record below.
    bool sendingCleared = false;
    if (inJob && (c->state & LMSTATE_DATA_SENT) && c->jobListHead) {
        if (deleteCurrent) {
            c->state |= LMSTATE_JOB_DELETING | kStateJobsFinished;
            Lm_DeleteSpoolerJob(c, nullptr, c->jobId);
            Lm_UpdateJobStatus(c, kJobStatusCancelled, true);
        }
        Lm_FillSendingJobInfo(c, false);
        sendingCleared = true;
    }
    Lm_ClearJobInfoQueue(c);
    if (LmStatusVariable* info =
            Lm_GetStatusVariable("PrintingJobInfo2", c->statusVariables, c, true)) {
        // The block is zeroed and then given the identifier of the first job. This must come
        // before the list is shortened below, or the identifier would be that of a later job.
        memset(info->data, 0, kJobInfoSize);
        DWORD head = c->jobListHead ? c->jobListHead->jobId : 0;
        memcpy(static_cast<BYTE*>(info->data) + kJobInfoJobId, &head, sizeof head);
        info->flags = LMVAR_JOB_ENDED;
        Lm_MarkChanged(c, info);
        Lm_PublishStatusVariables(c);
    }
    c->state |= kStateJobsFinished;
    Lm_SetStatusNumber(c, "PrinterQueue", 0);
    Sleep(kPrinterQueuePauseMs);
    Lm_PublishStatusVariables(c);
    while (c->jobListHead && c->jobListHead != c->jobListTail)
        Lm_RemoveFirstJob(c);
    // The last record goes when no job is in progress or when the current job's sending
    // information was cleared. In the first case the spooler is told here, unless the record says
    // it already was. In the second the end is only counted, and Lm_EndDocPort tells the spooler
    // once.
    if ((!inJob || sendingCleared) && c->jobListTail) {
        if (inJob) {
            ++c->jobEndCount;
        } else if (!(c->jobListTail->flags & kJobToldFinished)) {
            Lm_TellJobFinished(c, nullptr, c->jobListTail->jobId, 1);
        }
        Lm_FreeJobList(c);
    }
    if (!c->jobListHead) Lm_SetPrintingFlag(c, false);
    if (FlowControlled(c)) c->writingMark = 0;
    return TRUE;
}

// Starts a job: refuses a second one, opens the underlying port, finds the printer's connection
// and, if that has a status manager, prepares the header, the job record and the identifier. The
// per-job fields are reset last.
BOOL Lm_StartDocPort(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo) {
    LmPortContext* c = Context(port);
    if (!c) return Fail(ERROR_INVALID_PARAMETER);
    // The port's state changes under the port mutex, which its readers hold too.
    if (level != 1 && (!docInfo || !reinterpret_cast<DOC_INFO_1W*>(docInfo)->pDocName)) {
        LmPortMutex mutex(c);
        // A start without a document name is no print job. The flag makes Lm_EndDocPort return at
        // once, without touching the underlying port.
        c->state |= LMSTATE_NO_JOB;
        TakeOverPrinterName(c, printerName);
        return TRUE;
    }
    LmPortMutex mutex(c);
    // A local port's job waits its turn however long the port is busy.
    while (!mutex.Taken() && (c->kind & LMPORT_LOCAL) && !(c->kind & LMPORT_SHARE))
        mutex.Take();
    c->state &= ~LMSTATE_MANAGER_ENDED;
    // Marks that a job entry is at work on the port. Every return after this point has to clear
    // it.
    c->inJobCall = 1;
    TakeOverPrinterName(c, printerName);
    if (c->state & LMSTATE_IN_JOB) {
        mutex.Release();
        c->inJobCall = 0;
        return Fail(ERROR_BUSY);
    }
    if (Lm_CheckJobManagerService(c)) {
        HANDLE printer = nullptr;
        OpenPrinterW(c->printerName, &printer, nullptr);
        // A refused job is deleted from the spooler as well. The mutex is given up before the
        // printer handle is closed.
        if (!Lm_AdmitJobWithJobManager(printer, jobId, c->portName)) {
            if (printer) SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_DELETE);
            mutex.Release();
            if (printer) ClosePrinter(printer);
            c->inJobCall = 0;
            return Fail(ERROR_INVALID_PARAMETER);
        }
        if (printer) ClosePrinter(printer);
    }
    c->state |= LMSTATE_IN_JOB;
    // Only a two-way port sets this again below. Otherwise the previous job's connection would
    // decide how this job is written.
    c->jobConnection = nullptr;
    Lm_ReadPortMode(c);
    if ((c->state & LMSTATE_POLL_RUNNING) && c->jobWatch) {
        // The poll thread takes the port mutex for its own work, so waiting for it to stop while
        // holding the mutex could use up the whole wait.
        mutex.Release();
        Lm_SignalPollStop(c, kJobWatchStopWaitMs, nullptr);
        mutex.Take();
    }
    bool usb = Lm_IsUsbPort(c->portName);
    if (Lm_StartUnderlyingPort(c, printerName, jobId, level, docInfo)) {
        if (Lm_IsLptPort(c->portName)) NegotiateTransferMode(c, true);
        if (!usb) Lm_SetPortTimeouts(c);
        c->state |= LMSTATE_PORT_STARTED;
        c->startedForStatus = 0;
    } else if (!usb) {
        // The error is saved first, since the calls that follow may change it. A USB port does not
        // come here: its job is accepted, and Lm_WritePortEntry tries to start the port again
        // because LMSTATE_PORT_STARTED is still clear.
        DWORD error = GetLastError();
        c->state &= ~LMSTATE_IN_JOB;
        mutex.Release();
        c->inJobCall = 0;
        return Fail(error);
    }
    c->state &= ~(LMSTATE_DATA_SENT | kCancelledBits | LMSTATE_JOB_DELETING);
    c->jobId = jobId;
    c->dataOffered = 0;
    if (c->kind & LMPORT_TWO_WAY) {
        LmPortLock lock(c);
        LmStatusConnection* n = Lm_FindConnection(printerName, c);
        if (!n) n = Lm_AddStatusManagerConnection(printerName, c, true);
        c->jobConnection = n;
        if (n && !Lm_HasStatusManager(n)) {
            if (FlowControlled(c)) Lm_RefreshStatus(c);
        } else if (n) {
            Lm_RefreshStatus(c);
            // From here the first data offered to Lm_WritePortEntry waits until the header is out
            // or found not to be needed.
            c->state |= LMSTATE_HEADER_PENDING;
            if (!c->jobListHead && !(c->kind & LMPORT_STD_TCP)) Lm_DrainReplies(false, c);
            c->hadJob = 1;
            if (!(c->state & LMSTATE_POLL_RUNNING)) Lm_StartPollThread(c);
            Lm_FreeDocInfo(c);
            // The spooler's structure is only good during this call, while a later start of the
            // underlying port from the write or end entry needs the document information again.
            c->docInfo = Lm_CopyDocInfo(level, docInfo);
            if (c->docInfo) c->docInfoLevel = level;
            // Must run before the record is added, because an empty list is what shows that
            // printing begins with this job.
            if (!c->jobListHead) Lm_SetPrintingFlag(c, true);
            if (LmJobRecord* r = Lm_AddJobRecord(jobId, c)) r->connection = n;
            if (c->kind & (LMPORT_STD_TCP | LMPORT_DPU_TCP)) {
                if (!Lm_MakeGuidJobControlId(c->jobControlId))
                    Lm_MakeHostJobControlId(c->jobControlId);
            } else {
                Lm_MakeHostJobControlId(c->jobControlId);
            }
            Lm_FillSendingJobInfo(c, true);
            Lm_UpdateJobStatus(c, kJobStatusStarted, true);
            int priority = 0;
            if (ReadPrintingPriority(&priority)) {
                c->savedPriority = GetThreadPriority(GetCurrentThread());
                c->raisedThreadId = GetCurrentThreadId();
                SetThreadPriority(GetCurrentThread(), priority);
            }
        }
    }
    mutex.Release();
    // Lm_EndDocPort leaves this at 1 and writes a trailer only while it is 0, so without this
    // reset the new job would end without one.
    c->releasePending = 0;
    c->jobEndCount = 0;
    c->jobEndSeen = 0;
    c->lookAheadLength = 0;
    c->lookAheadValid = 0;
    c->holdingBack = 0;
    c->streamScan = kScanNotYet;
    c->streamId[0] = 0;
    c->uelSeen = c->enterSeen = c->isPostScriptJob = c->idFromStream = c->leadingUel = 0;
    c->partialWrite = 0;
    c->partialRemaining = 0;
    c->inJobCall = 0;
    return TRUE;
}

// Writes the spooler's data, with the header first where one is due. Success with 0 bytes written
// means try again later, so each such return must leave the state ready for the same data to be
// offered once more.
BOOL Lm_WritePortEntry(HANDLE port, LPBYTE buffer, DWORD length, LPDWORD written) {
    LmPortContext* c = Context(port);
    if (!c || !written || (!buffer && length)) return Fail(ERROR_INVALID_PARAMETER);
    *written = 0;
    // The connection may be dropped by its watch thread at any time: it is looked at only under
    // the port lock, which its removal takes.
    LmPortLock lock(c);
    const bool connected = c->jobConnection != nullptr;
    const bool managed = connected && Lm_HasStatusManager(c->jobConnection);
    lock.Unlock();
    if (!connected) return Lm_WritePort(c, buffer, length, written);
    if (!(c->kind & LMPORT_TWO_WAY) || !managed) {
        if (!(c->state & LMSTATE_PORT_STARTED)) {
            if (!Lm_StartUnderlyingPort(c, c->printerName, c->jobId, c->docInfoLevel, c->docInfo))
                return FALSE;
            c->state |= LMSTATE_PORT_STARTED;
        }
        if (!FlowControlled(c)) return Lm_WritePort(c, buffer, length, written);
        if (c->state & LMSTATE_IN_JOB) c->writingMark = 1;
        return Lm_WritePort(c, buffer, std::min(length, kChunk), written);
    }
    LmPortMutex mutex(c);
    // Someone else holds the port: the spooler is answered with 0 bytes instead of an error. A
    // shared port goes on without the mutex.
    if (!(c->kind & LMPORT_SHARE) && !mutex.Taken()) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    c->dataOffered = 1;
    bool usb = Lm_IsUsbPort(c->portName);
    if (usb && Lm_IsOsXpOrLater() && c->partialWrite) {
        // The last call left bytes unwritten, so the spooler should come back with at least that
        // many. A shorter offer, for example 100 bytes when 5904 were left, hints at a deleted
        // job, and the job's status in the spooler has to confirm it.
        DWORD status = 0;
        if (length < c->partialRemaining && Lm_ReadJobStatus(c, nullptr, &status) &&
            (status & JOB_STATUS_DELETING))
            c->state |= LMSTATE_JOB_DELETING;
        c->partialWrite = 0;
        c->partialRemaining = 0;
    }
    // Every early answer of 0 bytes makes the spooler offer the data again.
    auto later = [&](DWORD pauseMs) {
        // The mutex is released before the pause, so other threads can use the port meanwhile.
        mutex.Release();
        if (pauseMs) Sleep(pauseMs);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    };
    if (usb && (c->state & LMSTATE_NO_ANSWER) && !(c->state & LMSTATE_JOB_DELETING)) {
        // This pause is made with the mutex held and the next one without it, so the spooler gets
        // its answer after about 14 seconds.
        Sleep(kNoAnswerPauseMs);
        Lm_RefreshStatus(c);
        return later(kNoAnswerRetryMs);
    }
    if (usb && !(c->state & LMSTATE_PORT_STARTED)) {
        if (!Lm_StartUnderlyingPort(c, c->printerName, c->jobId, c->docInfoLevel, c->docInfo))
            return later(kStartRetryMs);
        c->state |= LMSTATE_PORT_STARTED;
    }
    if (c->streamScan == kScanNotYet) {
        // Runs on the job's data until the scan reaches a verdict. The verdict picks the header's
        // options, so it has to come before the header.
        Lm_ScanJobStream(c, buffer, length);
        c->leadingUel = Begins(buffer, length, kUel, kUelSize);
        Lm_SetJobRecordText(c->streamScan == kScanApplicationJob ? c->streamId : c->jobControlId, 1,
                            c);
    }
    if (c->state & LMSTATE_HEADER_PENDING) {
        bool answeredBefore = Answers(c);
        // The unsigned difference stays right when the tick count wraps. 0xFFFFFFFF is taken as no
        // write recorded.
        bool quiet = (c->state & LMSTATE_DATA_SENT) && c->lastOneByteWriteTick != 0xFFFFFFFF &&
                     GetTickCount() - c->lastOneByteWriteTick < kOneByteWriteQuietMs;
        if (!quiet) Lm_RefreshStatus(c);
        // A printer that has only just begun to answer gets 2 seconds before the header is sent.
        if (!answeredBefore && Answers(c)) return later(kFirstAnswerPauseMs);
        bool headerSent = false;
        if (c->state & LMSTATE_PRINTER_KNOWN) {
            if (!WriteHeader(c, &headerSent)) return later(0);
        } else if (Answers(c)) {
            // The printer answers but is not known: the header is given up and the data goes out
            // unwrapped.
            c->state &= ~LMSTATE_HEADER_PENDING;
        } else {
            return later(0);
        }
        // The header began with a UEL of its own: the application's is not sent again. Only a
        // header that went out stands in for it.
        if (headerSent && c->leadingUel && Begins(buffer, length, kUel, kUelSize)) {
            *written = kUelSize;
            return later(0);
        }
    }
    BOOL ok = WriteJobData(c, buffer, length, written);
    // Taken at once, because the unlock and the pauses below may change the last error; it is put
    // back before returning.
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (*written) c->state |= LMSTATE_DATA_SENT;
    c->inJobCall = 1;
    bool flowWriting = FlowControlled(c) && c->writingMark;
    mutex.Release();
    if (c->lastWriteError == ERROR_TIMEOUT && (usb || flowWriting)) Sleep(kRetryPauseMs);
    if (FlowControlled(c) && (c->writeFailed || !ok)) Sleep(kRetryPauseMs);
    if (usb && *written < length && !(c->state & LMSTATE_JOB_DELETING)) {
        c->partialWrite = 1;
        // In range, because fewer than length bytes were written. With 4096 of 10000 written, the
        // remainder kept is 5904.
        c->partialNextByte = buffer[*written];
        c->partialRemaining = length - *written;
    }
    c->inJobCall = 0;
    SetLastError(error);
    return ok;
}

// Ends the job in order: the cancel or end count, the trailer, the underlying port, the status and
// list, the bytes still pending, and last the word to the spooler.
BOOL Lm_EndDocPort(HANDLE port) {
    LmPortContext* c = Context(port);
    if (!c) return Fail(ERROR_INVALID_PARAMETER);
    // A reader of the port changes its state under the port mutex; so does the job's end.
    LmPortMutex mutex(c);
    if (c->state & LMSTATE_NO_JOB) {
        c->state &= ~LMSTATE_NO_JOB;
        return TRUE;
    }
    if (c->jobManager) {
        Lm_Trace("Enter KVEndDoc(%d)", c->jobId);
        Lm_PostJobManagerMessage(kPjmMsgEndDoc, 0, static_cast<LPARAM>(c->jobId));
    }
    // Another thread may drop the job's connection meanwhile: what the end needs of it is read
    // under the lock, and its printer handle is not borrowed.
    LmPortLock lock(c);
    const bool connected = c->jobConnection != nullptr;
    const bool managed = Lm_HasStatusManager(c->jobConnection);
    lock.Unlock();
    if (!connected) {
        HANDLE printer = nullptr;
        if (c->printerName) OpenPrinterW(c->printerName, &printer, nullptr);
        if (c->state & LMSTATE_PORT_STARTED) {
            Lm_EndUnderlyingPort(c);
            c->state &= ~LMSTATE_PORT_STARTED;
        } else if (printer) {
            SetJobW(printer, c->jobId, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
        }
        c->state &= ~LMSTATE_IN_JOB;
        if (printer) {
            SetJobW(printer, c->jobId, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
            ClosePrinter(printer);
        }
        RestorePriority(c);
        return TRUE;
    }
    bool restartFailed = false;
    if (!(c->state & LMSTATE_PORT_STARTED)) {
        if (Lm_StartUnderlyingPort(c, c->printerName, c->jobId, c->docInfoLevel, c->docInfo))
            c->state |= LMSTATE_PORT_STARTED;
        else
            restartFailed = true;
    }
    // Without a status manager no printer report will follow, so the spooler is told now, with 2
    // if the port could not be started again.
    if (!(c->kind & LMPORT_TWO_WAY) || !managed) {
        if ((c->state & LMSTATE_PORT_STARTED) && Lm_EndUnderlyingPort(c))
            c->state &= ~LMSTATE_PORT_STARTED;
        c->state &= ~LMSTATE_IN_JOB;
        c->portMode &= ~kPortModeFlowControlled;
        Lm_TellJobFinished(c, nullptr, c->jobId, restartFailed ? 2 : 1);
        RestorePriority(c);
        return TRUE;
    }
    c->state &= ~kStateJobMissing;
    if (!(c->state & LMSTATE_PORT_STARTED)) Lm_StartStatusPort(c);
    DWORD status = 0;
    if (Lm_ReadJobStatus(c, nullptr, &status) && (status & JOB_STATUS_DELETING)) {
        Lm_UpdateJobStatus(c, kJobStatusCancelled, true);
        BYTE reset = 1;
        DWORD returned = 0;
        Control(c, kCodeParallelReset, &reset, 1, nullptr, 0, &returned);
        Sleep(kResetSettleMs);
        c->state |= kCancelledBits;
        // Cleared before the wait, so that only an end seen after the reset can finish it.
        c->jobEndSeen = 0;
        DWORD began = GetTickCount();
        do {
            // The mutex is open during each step so that other threads can handle the printer's
            // answers. The time is checked after a step, so the wait may pass its limit by up to
            // one step.
            mutex.Release();
            Sleep(kJobEndStepMs);
            mutex.Take();
        } while (!c->jobEndSeen && Answers(c) && (c->state & LMSTATE_POLL_ENABLED) &&
                 GetTickCount() - began < kBoundedWaitMs);
    } else if (!JobEndFromPrinter(c)) {
        ++c->jobEndCount;
    }
    // Still 0 for a job started since the last end; at 1 the trailer is not written again.
    if (!c->releasePending) {
        if (FlowControlled(c)) Lm_RefreshStatus(c);
        WriteTrailer(c);
    }
    if (!(c->kind & LMPORT_STD_TCP) && (c->state & LMSTATE_PORT_STARTED) && Lm_EndUnderlyingPort(c))
        c->state &= ~LMSTATE_PORT_STARTED;
    Lm_FreeDocInfo(c);
    if (!(c->state & kStateJobsFinished)) Lm_FillSendingJobInfo(c, false);
    Lm_UpdateJobStatus(c, kJobStatusEndClears, false);
    bool dataSent = (c->state & LMSTATE_DATA_SENT) != 0;
    if (!dataSent || !c->dataOffered) {
        if (!(c->kind & LMPORT_STD_TCP)) Lm_SetPrinterQueue(c, 0);
        if (!c->dataOffered) {
            EmptyJobList(c);
            Lm_SetPrintingFlag(c, false);
        }
    }
    if ((c->state & kStateJobsFinished) || !dataSent) {
        if (!(c->kind & LMPORT_STD_TCP)) {
            if (!(c->state & kStateJobsFinished)) Lm_FinishJobs(c, false);
            Lm_SetPrintingFlag(c, false);
        }
        c->state &= ~kStateJobsFinished;
    }
    if (!dataSent && !(c->kind & LMPORT_STD_TCP)) {
        LmPortLock listLock(c);
        Lm_FreeJobList(c);
    }
    c->lastEndDocTick = GetTickCount();
    c->state &= ~LMSTATE_IN_JOB;
    if (Lm_CountWaitingJobs(c) == 0) c->writingMark = 0;
    mutex.Release();
    c->inJobCall = 0;
    DWORD written = 0;
    // With no poll thread to carry on, the pending bytes are tried here for up to 60 seconds and
    // then dropped.
    if (!(c->state & LMSTATE_POLL_RUNNING)) {
        DWORD began = GetTickCount();
        while (c->pendingCount && GetTickCount() - began < kPendingDropMs)
            Lm_WriteBuffered(c, nullptr, 0, &written, true, false);
        Lm_DropPending(c);
    }
    if (c->kind & LMPORT_STD_TCP) {
        // The poll thread writes and drops the pending bytes under the port mutex as well, when
        // the printer stays silent; the mutex is given up only while this waits.
        mutex.Take();
        DWORD began = GetTickCount();
        while (c->pendingCount && !(c->state & LMSTATE_JOB_CANCELLED) &&
               !(c->state & kStateJobsFinished) && GetTickCount() - began < kBoundedWaitMs) {
            mutex.Release();
            Sleep(kPendingStepMs);
            mutex.Take();
            Lm_WriteBuffered(c, nullptr, 0, &written, true, false);
        }
        // LMSTATE_IN_JOB is already clear, so Lm_FinishJobs takes its path for an idle port and
        // itself tells the spooler about the last record, unless that was done.
        if (c->state & LMSTATE_JOB_CANCELLED) {
            Lm_DropPending(c);
            Lm_SetPrinterQueue(c, 0);
            Lm_FinishJobs(c, true);
        } else if (c->state & kStateJobsFinished) {
            Lm_FinishJobs(c, true);
        }
        mutex.Release();
        if ((c->state & LMSTATE_PORT_STARTED) && Lm_EndUnderlyingPort(c))
            c->state &= ~LMSTATE_PORT_STARTED;
        Lm_UpdateJobStatus(c, kJobStatusEndClears, false);
    }
    // A count of 0 means the spooler is not told here. The flag set on the last record keeps
    // Lm_FinishJobs from telling it a second time.
    if (c->jobEndCount) {
        Lm_TellJobFinished(c, nullptr, c->jobId, c->jobEndCount >= kJobEndCountTwice ? 2 : 1);
        // A poll thread may empty the job list meanwhile; it does so under the port lock.
        LmPortLock listLock(c);
        if (c->jobListTail) c->jobListTail->flags |= kJobToldFinished;
    }
    c->state &= ~kCancelledBits;
    c->portMode &= ~kPortModeFlowControlled;
    c->releaseToggle = 1;
    c->releasePending = 1;
    c->inJobCall = 0;
    RestorePriority(c);
    return TRUE;
}

}  // namespace lm
