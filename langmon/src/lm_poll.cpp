// The port's poll thread. One thread of either form runs per port at a time; it takes the port
// mutex around every use of the port and waits for the mutex and its poll event together, so a
// stopper can always wake it. The poll event lives as long as the port; the thread tells that it
// has let go by the poll-exit event, and its handle is kept to join it: a poll thread is never
// freed under a running thread.
#include "lm_poll.h"

#include <cstring>

#include "lm_job.h"
#include "lm_job_status.h"
#include "lm_job_track.h"
#include "lm_job_wrap.h"
#include "lm_port_io.h"
#include "lm_port_status.h"
#include "lm_refresh.h"
#include "lm_reply_parser.h"
#include "lm_status_connection.h"
#include "lm_status_ports.h"
#include "lm_status_publish.h"
#include "lm_status_vars.h"
#include "lm_text.h"

namespace lm {
namespace {

constexpr uint32_t kKeptAfterPoll = 0xF4401D4E;
constexpr DWORD kOneByteWriteQuietMs = 20000;
constexpr int32_t kConnectionRefreshEvery = 3;
constexpr int kRefreshReads = 5;
constexpr DWORD kRefreshReadPauseMs = 300;
constexpr int kWaitingJobAttempts = 3;

bool Share(const LmPortContext* c) {
    return (c->kind & LMPORT_SHARE) != 0;
}

bool FlowControlled(const LmPortContext* c) {
    return (c->portMode & kPortModeFlowControlled) != 0;
}

bool Enabled(const LmPortContext* c) {
    return (c->state & LMSTATE_POLL_ENABLED) != 0;
}

// Without the side effects of the idle test: nothing asks for polling.
bool NothingToWatch(const LmPortContext* c) {
    return !c->pollingFlag && !c->hadJob;
}

bool HasConnections(LmPortContext* c) {
    LmPortLock lock(c);
    bool any = c->connections != nullptr;
    return any;
}

bool JobsListed(LmPortContext* c) {
    LmPortLock lock(c);
    bool any = c->jobListHead != nullptr;
    return any;
}

// The port mutex or the poll event, whichever comes first; shares take no mutex.
enum class Woken { kMutex, kOther };
Woken WaitMutexOrPollEvent(LmPortContext* c, LmPortMutex& mutex) {
    if (Share(c)) return Woken::kMutex;
    const HANDLE waits[2] = {c->portMutex, c->pollEvent};
    DWORD got = WaitForMultipleObjects(2, waits, FALSE, kPortMutexWaitMs);
    if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED_0) {
        mutex.Adopt();
        return Woken::kMutex;
    }
    return Woken::kOther;
}

void TakeMutexUnlessClosing(LmPortContext* c, LmPortMutex& mutex) {
    if (!(c->state & LMSTATE_CLOSING)) mutex.Take();
}

PrinterStatusValue ReadPrinterStatus(LmPortContext* c, bool* present) {
    PrinterStatusValue v{};
    LmPortLock lock(c);
    LmStatusVariable* r = Lm_FindStatusVariable("PrinterStatus", c->statusVariables, c);
    *present = r && r->data;
    if (*present) memcpy(&v, r->data, sizeof v);
    return v;
}

void EndStatusPort(LmPortContext* c) {
    if (!c->startedForStatus) return;
    if (Lm_EndUnderlyingPort(c)) c->state &= ~LMSTATE_PORT_STARTED;
    c->startedForStatus = 0;
}

void RefreshWithPollingBit(LmPortContext* c, bool on) {
    if (!c->statusVariables) return;
    Lm_RefreshConnections(c);
    Lm_SetExtStatusBits(c, LMEXT_POLLING, on);
}

using ThreadRoutine = DWORD(WINAPI*)(LPVOID);

BOOL StartThread(LmPortContext* c, ThreadRoutine routine, bool jobWatch) {
    LmPortLock lock(c);
    // A closing port starts none: its close joins the thread it finds under this lock, and a
    // thread started after that (a watch thread's job event comes late) would outlive the port.
    if (c->state & (LMSTATE_POLL_RUNNING | LMSTATE_CLOSING)) return FALSE;
    // The last thread has cleared its running bit as its last step: it is ending, not waiting.
    if (c->pollThread) {
        WaitForSingleObject(c->pollThread, INFINITE);
        CloseHandle(c->pollThread);
        c->pollThread = nullptr;
    }
    c->state |= LMSTATE_POLL_ENABLED;
    ResetEvent(c->pollEvent);
    ResetEvent(c->pollExitEvent);
    c->jobWatch = jobWatch ? 1 : 0;
    c->state |= LMSTATE_POLL_RUNNING;
    HANDLE thread = CreateThread(nullptr, kLmThreadStackSize, routine, c, 0, nullptr);
    if (!thread) {
        c->state &= ~(LMSTATE_POLL_ENABLED | LMSTATE_POLL_RUNNING);
        c->jobWatch = 0;
        SetEvent(c->pollExitEvent);
    }
    c->pollThread = thread;
    lock.Unlock();
    return thread != nullptr;
}

void SetOwnPriority(LmPortContext* c) {
    SetThreadPriority(GetCurrentThread(), FlowControlled(c) ? -1 : -2);
}

// The poll thread's end, with the mutex held if it could be taken; true when it polls on
// instead. The running bit goes before the mutex: a StartDocPort that takes the mutex next must
// see the thread gone and start its own, or its job would have no one to read the printer's
// report of the job's end. The record outlives the release, as the next start or the close
// joins this thread by its handle first. A Wake Up after `wakeUps` (what the thread saw when it
// decided to end) found the thread still running and started none: unless the thread was
// stopped, or a Stop Polling or a Suspend came after that Wake Up, it polls on for it, which
// would otherwise be answered and lost.
bool FinishPoll(LmPortContext* c, LmPortMutex& mutex, uint32_t wakeUps) {
    Lm_EndPolling(c);
    if (!HasConnections(c) && Enabled(c)) status_ports::ResetStatusDefaults(c, 0);
    Lm_ResetAfterPoll(c);
    LmPortLock lock(c);
    const uint32_t asked = c->wakeUps;
    const bool again = asked != wakeUps && asked != c->wakeUpsStopped && Enabled(c) &&
                       !(c->state & LMSTATE_CLOSING);
    c->pollingFlag = again ? 1 : 0;
    if (!again) c->state &= ~(LMSTATE_POLL_ENABLED | LMSTATE_POLL_RUNNING);
    lock.Unlock();
    if (!again) SetEvent(c->pollExitEvent);
    mutex.Release();
    return again;
}

// One spell of polling, from the thread's start or a Wake Up that came as it was ending, to
// its end; true when the thread polls on.
bool PollUntilIdle(LmPortContext* c) {
    uint32_t wakeUps = c->wakeUps;
    c->connectionRefreshCount = 0;
    RefreshWithPollingBit(c, true);
    if (Lm_IsPollIdle(c)) {
        LmPortMutex mutex(c);
        return FinishPoll(c, mutex, wakeUps);
    }
    LmPortMutex mutex(c, LmPortMutex::kNotYet);
    for (;;) {
        wakeUps = c->wakeUps;
        bool refreshed = false;
        bool idle = false;
        if (Enabled(c)) {
            idle = Lm_IsPollIdle(c);
            if (!idle) {
                if (c->connectionRefreshCount == 0) {
                    Lm_RefreshConnections(c);
                    refreshed = true;
                }
                c->connectionRefreshCount =
                    (c->connectionRefreshCount + 1) % kConnectionRefreshEvery;
            }
        }
        if (idle || !Enabled(c) || !HasConnections(c)) {
            TakeMutexUnlessClosing(c, mutex);
            if (Enabled(c) && Lm_IsPollIdle(c)) break;
            if (refreshed) Lm_RefreshConnections(c);
            if (!HasConnections(c) || !Enabled(c)) break;
            mutex.Release();
        }
        if (WaitMutexOrPollEvent(c, mutex) != Woken::kMutex) continue;
        Lm_ReconnectStatusManagers(c);
        const bool inJob = (c->state & LMSTATE_IN_JOB) != 0;
        if (inJob) {
            Lm_CheckJobPaused(c);
        } else if (!JobsListed(c) && c->hadJob) {
            c->hadJob = 0;
            c->writingMark = 0;
        }
        if (Enabled(c) && Lm_IsPollIdle(c)) {
            mutex.Release();
            continue;
        }
        if (HasConnections(c) || JobsListed(c)) Lm_PollStep(c);
        if ((c->state & LMSTATE_NO_ANSWER) && JobsListed(c) && !Lm_JobExists(c))
            Lm_FinishJobs(c, false);
        if (!(c->state & LMSTATE_IN_JOB) && !JobsListed(c) && c->hadJob) {
            if (c->kind & LMPORT_TWO_WAY) c->sendStatusOff = 1;
            c->hadJob = 0;
            c->writingMark = 0;
        }
        mutex.Release();
        const DWORD released = GetTickCount();
        if (!Enabled(c) || NothingToWatch(c) || !HasConnections(c)) continue;
        DWORD period = kPollPeriodIdleMs;
        if (c->state & LMSTATE_IN_JOB) {
            DWORD spent = GetTickCount() - released;
            period = spent >= kPollPeriodInJobMs ? 0 : kPollPeriodInJobMs - spent;
        } else if (JobsListed(c)) {
            period = kPollPeriodJobsListedMs;
        }
        WaitForSingleObject(c->pollEvent, period);
    }
    return FinishPoll(c, mutex, wakeUps);
}

DWORD WINAPI PollThreadEntry(LPVOID parameter) {
    auto* c = static_cast<LmPortContext*>(parameter);
    SetOwnPriority(c);
    while (PollUntilIdle(c)) {
    }
    return 0;
}

// A waiting job of one of the port's printers, opening a printer handle where one is missing.
bool AnyWaitingJob(LmPortContext* c) {
    LmPortLock lock(c);
    bool waiting = false;
    for (LmStatusConnection* n = c->connections; n && !waiting; n = n->next) {
        if (!n->printer) Lm_OpenConnectionPrinter(n);
        if (!n->printer) continue;
        DWORD needed = 0, count = 0;
        EnumJobsW(n->printer, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &count);
        if (!needed) continue;
        auto* jobs = static_cast<JOB_INFO_1W*>(Lm_Alloc(needed));
        if (jobs && EnumJobsW(n->printer, 0, 0xFFFFFFFF, 1, reinterpret_cast<BYTE*>(jobs), needed,
                              &needed, &count))
            for (DWORD i = 0; i < count && !waiting; ++i)
                waiting = (jobs[i].Status & Globals().waitingJobMask) == 0;
        Lm_FreeBlock(jobs);
    }
    return waiting;
}

// At the watch's end, under the port lock: whether the thread polls on for a Wake Up that came
// while it watched; not when a Stop Polling or a Suspend took that Wake Up back, nor when the
// thread was stopped or the port closes. Nor in a job: its StartDocPort, about to stop this
// thread, starts the job's poll thread, which polls for the Wake Up; a thread polling on here
// would be stopped instead, and its end would reset the port's job state under the job. A Suspend
// asked this thread to end, and its watch ends either way: left set, it would end the next poll
// thread at its first look, losing the Wake Up that started it. A Wake Up the Suspend took back
// goes too, as at a poll thread's end, or its flag would be left set and every later Wake Up
// refused.
bool PollOnAfterWatch(LmPortContext* c) {
    c->suspendFlag = 0;
    const uint32_t asked = c->wakeUps;
    const bool again = c->pollingFlag && asked != c->wakeUpsStopped && Enabled(c) &&
                       !(c->state & (LMSTATE_CLOSING | LMSTATE_IN_JOB));
    if (!again && asked == c->wakeUpsStopped) c->pollingFlag = 0;
    return again;
}

DWORD WINAPI JobWatchThreadEntry(LPVOID parameter) {
    auto* c = static_cast<LmPortContext*>(parameter);
    SetOwnPriority(c);
    RefreshWithPollingBit(c, true);
    for (;;) {
        WaitForSingleObject(c->pollEvent, kJobWatchPeriodMs);
        if (c->state & LMSTATE_IN_JOB) {
            if (c->suspendFlag) {
                c->suspendFlag = 0;
                c->sendStatusOff = 0;
            }
            break;
        }
        if (!Enabled(c) || c->inJobCall || !AnyWaitingJob(c)) break;
        LmPortMutex mutex(c, LmPortMutex::kNotYet);
        if (WaitMutexOrPollEvent(c, mutex) != Woken::kMutex) continue;
        if (!Enabled(c) || (c->state & LMSTATE_IN_JOB)) break;
        Lm_ReconnectStatusManagers(c);
        Lm_RefreshStatus(c);
    }
    // A Wake Up that came while this thread watched found a thread running and started none:
    // the thread polls on for it, or the Wake Up is answered and lost, and with its flag left
    // set every later one too. The decision and the running bit's end are taken under the port
    // lock, under which a Wake Up looks at both; the polling bit's refresh takes that lock
    // itself and comes before the running bit goes, as a StartThread joins this thread holding
    // the lock.
    LmPortMutex mutex(c);
    LmPortLock lock(c);
    bool again = PollOnAfterWatch(c);
    lock.Unlock();
    if (!again) {
        RefreshWithPollingBit(c, false);
        lock.Lock();
        again = PollOnAfterWatch(c);
        if (!again) {
            c->jobWatch = 0;
            c->state &= ~(LMSTATE_POLL_ENABLED | LMSTATE_POLL_RUNNING);
            lock.Unlock();
            SetEvent(c->pollExitEvent);
            return 0;
        }
        lock.Unlock();
    }
    c->jobWatch = 0;
    mutex.Release();
    while (PollUntilIdle(c)) {
    }
    return 0;
}

// Writes a PJL command between two UELs, as the printer's own status commands go; whether all
// of it was taken.
template <size_t N>
bool WriteBetweenUels(LmPortContext* c, const char (&pjl)[N]) {
    constexpr DWORD kText = N - 1;
    BYTE command[2 * kUelSize + kText];
    memcpy(command, kUel, kUelSize);
    memcpy(command + kUelSize, pjl, kText);
    memcpy(command + kUelSize + kText, kUel, kUelSize);
    DWORD written = 0;
    Lm_WriteBuffered(c, command, sizeof command, &written, false, false);
    return written == sizeof command;
}

}  // namespace

void Lm_SetExtStatusBits(LmPortContext* c, uint32_t bits, bool on) {
    LmPortLock lock(c);
    LmStatusVariable* r = Lm_GetStatusVariable("PrinterExtStatus", c->statusVariables, c, true);
    if (r) {
        uint32_t value = 0;
        memcpy(&value, r->data, sizeof value);
        value = on ? value | bits : value & ~bits;
        if (Lm_StoreIfChanged(r, &value, false)) Lm_MarkChanged(c, r);
    }
    lock.Unlock();
    Lm_PublishStatusVariables(c);
}

BOOL Lm_StartPollThread(LmPortContext* c) {
    const uint32_t kinds =
        LMPORT_LOCAL | LMPORT_COM | LMPORT_DPU_TCP | LMPORT_STD_TCP | LMPORT_ASKED_FOR_STATUS;
    if (!c || !(c->kind & kinds)) return FALSE;
    return StartThread(c, PollThreadEntry, false);
}

BOOL Lm_StartJobWatchThread(LmPortContext* c) {
    if (!c || !(c->kind & (LMPORT_LOCAL | LMPORT_COM | LMPORT_STD_TCP))) return FALSE;
    return StartThread(c, JobWatchThreadEntry, true);
}

BOOL Lm_SignalPollStop(LmPortContext* c, DWORD ms, HANDLE alsoStop) {
    if (!(c->state & LMSTATE_POLL_RUNNING)) return TRUE;
    c->state &= ~LMSTATE_POLL_ENABLED;
    SetEvent(c->pollEvent);
    const HANDLE waits[2] = {c->pollExitEvent, alsoStop};
    DWORD got = WaitForMultipleObjects(alsoStop ? 2 : 1, waits, FALSE, ms);
    return got == WAIT_OBJECT_0;
}

void Lm_StopPollThread(LmPortContext* c) {
    c->state &= ~LMSTATE_POLL_ENABLED;
    if (c->pollEvent) SetEvent(c->pollEvent);
    LmPortLock lock(c);
    HANDLE thread = c->pollThread;
    c->pollThread = nullptr;
    lock.Unlock();
    if (!thread) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

bool Lm_IsPollIdle(LmPortContext* c) {
    if (!c) return true;
    if (c->suspendFlag) {
        if (c->state & LMSTATE_IN_JOB) {
            c->suspendFlag = 0;
            c->sendStatusOff = 0;
            return false;
        }
        if (JobsListed(c) && (c->kind & LMPORT_TWO_WAY)) c->sendStatusOff = 1;
        c->pollingFlag = 0;
        c->hadJob = 0;
        return true;
    }
    return NothingToWatch(c);
}

void Lm_PollStep(LmPortContext* c) {
    c->startedForStatus = 0;
    c->deviceIdRead = 0;
    const bool recentOneByte = c->lastOneByteWriteTick != 0xFFFFFFFF &&
                               GetTickCount() - c->lastOneByteWriteTick < kOneByteWriteQuietMs;
    if (!recentOneByte) {
        c->lastOneByteWriteTick = 0xFFFFFFFF;
        if (c->kind & LMPORT_STD_TCP) {
            // Network ports follow their jobs through the printer's job table, not PJL replies;
            // a job whose header is still to go is not in the table yet.
            Lm_RefreshStatus(c);
            if (!(c->state & LMSTATE_HEADER_PENDING)) Lm_TrackNetworkJobs(c);
            return;
        }
        if (c->kind & LMPORT_TWO_WAY) {
            Lm_StartStatusPort(c);
            Lm_RefreshStatus(c);
            c->deviceIdRead = 1;
        }
    }
    if (c->pendingCount && !(c->state & LMSTATE_IN_JOB) && !(c->state & LMSTATE_JOB_CANCELLED)) {
        const bool temporary = (c->kind & LMPORT_LOCAL) && !FlowControlled(c);
        if (temporary) {
            c->portMode |= kPortModeFlowControlled;
            c->writingMark = 1;
        }
        if (Lm_StartStatusPort(c)) {
            DWORD written = 0;
            Lm_WriteBuffered(c, nullptr, 0, &written, true, false);
        }
        if (temporary) {
            c->portMode &= ~kPortModeFlowControlled;
            c->writingMark = 0;
        }
    }
    if (JobsListed(c) || (c->state & LMSTATE_IN_JOB)) {
        if (c->kind & LMPORT_TWO_WAY) Lm_StartStatusPort(c);
        Lm_ReadReplies(c);
        if (c->freeBufferBlocks > 0) --c->freeBufferBlocks;
    }
    EndStatusPort(c);
}

void Lm_EndPolling(LmPortContext* c) {
    if (c->suspendFlag && JobsListed(c)) status_ports::ReleaseAllJobs(c);
    if (c->sendStatusOff && !(c->kind & LMPORT_STD_TCP)) {
        if (!(c->state & LMSTATE_CLOSING)) Lm_SendUStatusOff(c);
        c->sendStatusOff = 0;
    }
    RefreshWithPollingBit(c, false);
    c->suspendFlag = 0;
    c->pollingFlag = 0;
    c->hadJob = 0;
    c->sendStatusOff = 0;
}

BOOL Lm_SendUStatusOff(LmPortContext* c) {
    bool present = false;
    PrinterStatusValue status = ReadPrinterStatus(c, &present);
    if ((status.word[1] & LMPS1_NOT_ANSWERING) || !(c->state & LMSTATE_PRINTER_KNOWN) ||
        (status.word[2] & kPrinterBusyBits))
        return FALSE;
    Lm_StartStatusPort(c);
    WriteBetweenUels(c, kUStatusOff);
    EndStatusPort(c);
    Lm_DropPending(c);
    return TRUE;
}

void Lm_ResetAfterPoll(LmPortContext* c) {
    c->state &= kKeptAfterPoll;
    c->connectionRefreshCount = 0;
    status_ports::ResetStatusDefaults(c, 1);
    Lm_SetStatusNumber(c, "JobStatus", 0);
    Lm_PublishStatusVariables(c);
    Lm_DropPending(c);
    LmPortLock lock(c);
    Lm_ResetReplyState(c, c->replyState, true);
    Lm_FreeJobList(c);
    Lm_ClearJobInfoQueue(c);
    if (!c->inRefresh)
        for (LmStatusConnection* n = c->connections; n; n = n->next)
            Lm_SetPortStatus(c, n, nullptr);
    lock.Unlock();
    c->inJobCall = 0;
}

DWORD Lm_CountQueuedJobs(HANDLE printer) {
    if (!printer) return 0;
    DWORD needed = 0, count = 0;
    EnumJobsW(printer, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &count);
    if (!needed) return 0;
    auto* jobs = static_cast<BYTE*>(Lm_Alloc(needed));
    if (!jobs || !EnumJobsW(printer, 0, 0xFFFFFFFF, 1, jobs, needed, &needed, &count)) count = 0;
    Lm_FreeBlock(jobs);
    return count;
}

DWORD Lm_CountWaitingJobs(LmPortContext* c) {
    HANDLE printer = nullptr;
    bool opened = false;
    LmPortLock lock(c);
    if (c->jobConnection) printer = c->jobConnection->printer;
    lock.Unlock();
    if (!printer) {
        if (!c->printerName || !OpenPrinterW(c->printerName, &printer, nullptr)) return 0;
        opened = true;
    }
    DWORD waiting = 0;
    for (int attempt = 0; attempt < kWaitingJobAttempts; ++attempt) {
        DWORD needed = 0, count = 0;
        if (EnumJobsW(printer, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &count) && count == 0) break;
        if (!needed) continue;
        auto* jobs = static_cast<JOB_INFO_1W*>(Lm_Alloc(needed));
        bool listed = jobs && EnumJobsW(printer, 0, 0xFFFFFFFF, 1, reinterpret_cast<BYTE*>(jobs),
                                        needed, &needed, &count);
        if (listed)
            for (DWORD i = 0; i < count; ++i)
                waiting += (jobs[i].Status & Globals().waitingJobMask) == 0;
        Lm_FreeBlock(jobs);
        if (listed) break;
    }
    if (opened) ClosePrinter(printer);
    return waiting;
}

LONG Lm_RefreshPrinter(LPCWSTR printerName, LmPortContext* c) {
    c->inRefresh = 0;
    if (!printerName || !c->statusVariables) return kQueryNothing;
    Lm_RefreshConnections(c);
    Lm_ReconnectStatusManagers(c);
    if (!(c->kind & LMPORT_TWO_WAY)) return kQueryNothing;
    LmPortLock lock(c);
    LmStatusConnection* n = Lm_FindConnection(printerName, c);
    uint32_t request = 0;
    bool read = false;
    if (n && n->manager && n->entries.getPrinterStatusA) {
        DWORD needed = 0;
        LONG sized = n->entries.getPrinterStatusA(n->manager, "RefreshStatus", nullptr, 0, &needed);
        if (sized == kStatusBufferTooSmall || sized == kStatusBufferTooSmall2 || needed) {
            auto* text = static_cast<char*>(Lm_Alloc(needed + 1));
            if (text && n->entries.getPrinterStatusA(n->manager, "RefreshStatus", text, needed,
                                                     &needed) == 0) {
                read = true;
                request = Lm_ApplyRefreshStatus(text, n, c);
            }
            Lm_FreeBlock(text);
        }
    }
    const uint64_t connectionModel = n ? n->modelMask : 0;
    lock.Unlock();
    if (!read || request == 0) return kQueryNothing;
    if (request == LMREFRESH_EXT_STATUS) {
        lock.Lock();
        if (LmStatusVariable* r = Lm_FindStatusVariable("PrinterExtStatus", c->statusVariables, c))
            Lm_MarkChanged(c, r);
        lock.Unlock();
        Lm_PublishStatusVariables(c);
        return 0;
    }
    const bool wantsReading =
        (request & (LMREFRESH_STATUS | LMREFRESH_CONFIG)) && !(request & LMREFRESH_PANEL);
    if ((wantsReading && (c->state & LMSTATE_POLL_RUNNING)) || JobsListed(c) ||
        (c->state & LMSTATE_IN_JOB) || c->inJobCall)
        return kQueryNothing;
    LmPortMutex mutex(c);
    if (!Share(c) && !mutex.Taken()) return kQueryBusy;
    if (JobsListed(c) || (c->state & LMSTATE_IN_JOB)) return kQueryNothing;
    Lm_RefreshStatus(c);
    if (c->kind & LMPORT_STD_TCP) return 0;
    LONG answer = 0;
    bool present = false;
    PrinterStatusValue status = ReadPrinterStatus(c, &present);
    if (request & LMREFRESH_DISPLAY) {
        if (!present) {
            answer = kQueryNothing;
        } else if (status.word[1] & LMPS1_NOT_ANSWERING) {
            answer = kRefreshNotAnswering;
        } else if (!Lm_ModelMaskIntersects(c->modelMask, connectionModel)) {
            answer = kRefreshOtherModel;
        } else if (status.word[2] & (kPrinterBusyBits | LMPS2_STANDBY)) {
            answer = kQueryBusy;
        } else if (!Lm_StartStatusPort(c)) {
            answer = kQueryNothing;
        } else {
            Lm_DrainReplies(false, c);
            const bool sent = WriteBetweenUels(c, kInfoStatus);
            c->inRefresh = 1;
            if (sent) {
                for (int i = 0; i < kRefreshReads; ++i) {
                    if (i) Sleep(kRefreshReadPauseMs);
                    Lm_ReadReplies(c);
                }
                answer = 0;
            } else {
                answer = kQueryBusy;
            }
            EndStatusPort(c);
        }
    } else if ((request & LMREFRESH_CONFIG) && (status.word[1] & LMPS1_NOT_ANSWERING)) {
        answer = kRefreshNotAnswering;
    }
    if (!(c->state & LMSTATE_POLL_RUNNING)) Lm_ResetAfterPoll(c);
    return answer;
}

}  // namespace lm
