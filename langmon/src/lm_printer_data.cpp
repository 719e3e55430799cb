// Printer-data queries. Device control goes to the underlying monitor only for the codes the
// package itself uses; a cancel writes the job's trailer instead. Value queries answer the
// polling controls and the "LM_" values in the sizes the driver's reader takes them.
#include "lm_printer_data.h"

#include <algorithm>
#include <cstring>

#include "lm_job.h"
#include "lm_job_status.h"
#include "lm_job_wrap.h"
#include "lm_model.h"
#include "lm_poll.h"
#include "lm_port_io.h"
#include "lm_refresh.h"
#include "lm_status_connection.h"
#include "lm_text.h"

namespace lm {
namespace {

// Answers GetPrinterDataFromPort by splitting on the control code: a non-zero code goes through
// DeviceControl to Lm_PassThroughControl, and code 0 goes to Lm_ValueQuery. The control path holds
// the port mutex, records a cancel in the context's state and starts the port if needed before the
// request is passed down. The query path returns FALSE even when it has an answer, so callers read
// the last error and the output buffer. Both paths share the port context with the polling thread
// and the job entries, which is why flags and table rows are mostly handled under the port lock.
constexpr DWORD kStalledClearMs = 60000;
constexpr DWORD kUsbRetryPauseMs = 4000;
constexpr DWORD kCancelSettleMs = 1000;
constexpr BYTE kEndOfTransmission = 0x04;
constexpr DWORD kNoAnswerValue = 0xFFFFFFFF;
constexpr char16_t kRefreshPrefix[] = u"Refresh:";
// Must stay equal to the length of kRefreshPrefix without its terminator, since the printer name
// is taken from this offset.
constexpr size_t kRefreshPrefixChars = 8;
constexpr const char16_t* kLmPrefixes[] = {u"LM_InputTray",         u"LM_SysName",
                                           u"LM_MemorySizeInKByte", u"LM_MemorySizeInMByte",
                                           u"LM_RamDisk",           u"LM_DuplexModule"};

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

bool Is(LPCWSTR name, const char16_t* text) {
    return lstrcmpW(name, text) == 0;
}

// The length is tested first, so memcmp does not read past the end of a name shorter than the
// prefix.
bool Begins(LPCWSTR name, const char16_t* prefix) {
    size_t n = std::char_traits<char16_t>::length(prefix);
    return static_cast<size_t>(lstrlenW(name)) >= n && memcmp(name, prefix, n * sizeof(WCHAR)) == 0;
}

bool Answers(const LmPortContext* c) {
    return !(c->state & LMSTATE_NO_ANSWER);
}

bool InJob(const LmPortContext* c) {
    return (c->state & LMSTATE_IN_JOB) || c->inJobCall;
}

// Writes a control name's answer: 122 without room for it.
BOOL AnswerNumber(LONG value, BYTE* out, DWORD outSize, DWORD* returned) {
    // The needed size is reported before the room check, so a caller that gets 122 learns that 4
    // bytes are wanted.
    if (returned) *returned = sizeof(DWORD);
    if (!out || outSize < sizeof(DWORD)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    memcpy(out, &value, sizeof value);
    // This is the success path: the value is already in the buffer, and error 87 with FALSE is how
    // an answer is signalled.
    return Fail(ERROR_INVALID_PARAMETER);
}

// Only casts the byte buffers to the text pointers of the monitor's signature; the caller must
// have checked that the function pointer is set.
BOOL Underlying(LmPortContext* c, DWORD code, LPCWSTR name, const BYTE* in, DWORD inSize, BYTE* out,
                DWORD outSize, DWORD* returned) {
    return c->underlying.pfnGetPrinterDataFromPort(
        c->underlyingPort, code, const_cast<LPWSTR>(name),
        reinterpret_cast<LPWSTR>(const_cast<BYTE*>(in)), inSize, reinterpret_cast<LPWSTR>(out),
        outSize, returned);
}

bool PackageCode(DWORD code) {
    switch (code) {
        case kCodeCancel:
        case kCodeParallelReset:
        case kCodeDeviceId:
        case kCodeQueryModes:
        case kCodeNegotiate:
        case kCodeUsbDeviceId:
            return true;
        default:
            return false;
    }
}

// A PostScript job that is cancelled still gets its trailer: the printer ends the job it began.
void WriteCancelTrailer(LmPortContext* c) {
    // Sized for the end-of-transmission byte, the UEL and one header block, so what
    // Lm_BuildJobTrailer writes must fit in kHeaderSize.
    BYTE trailer[1 + kUelSize + kHeaderSize];
    trailer[0] = kEndOfTransmission;
    memcpy(trailer + 1, kUel, kUelSize);
    LmHeaderOptions options{};
    options.jobLine = 1;
    if (c->kind & LMPORT_TWO_WAY) {
        options.name = 1;
        memcpy(options.nameText, c->jobControlId, kJobControlIdSize);
        Lm_SetJobRecordText(c->jobControlId, 2, c);
    }
    DWORD length = 1 + kUelSize + Lm_BuildJobTrailer(trailer + 1 + kUelSize, options, c);
    DWORD written = 0;
    Lm_WriteBuffered(c, trailer, length, &written, true, false);
}

BOOL DeviceControl(LmPortContext* c, DWORD code, LPCWSTR name, const BYTE* in, DWORD inSize,
                   BYTE* out, DWORD outSize, DWORD* returned) {
    // Other codes are refused before the mutex is taken or the port started, so they have no side
    // effects.
    if (!PackageCode(code)) return Fail(ERROR_NOT_SUPPORTED);
    LmPortMutex mutex(c);
    if (!c->underlying.pfnGetPrinterDataFromPort) return FALSE;
    const bool cancel = code == kCodeCancel || code == kCodeParallelReset;
    if (cancel) {
        if ((c->state & LMSTATE_IN_JOB) && !(c->state & kStateJobMissing))
            Lm_UpdateJobStatus(c, kJobStatusCancelled, true);
        // Set even when no job is in progress, and it stays set if starting the port fails below.
        c->state |= LMSTATE_JOB_CANCELLED;
    }
    if (!(c->state & LMSTATE_PORT_STARTED)) {
        if (!Lm_StartStatusPort(c)) return FALSE;
        c->state |= LMSTATE_PORT_STARTED;
    }
    if (code == kCodeCancel && Lm_IsUsbPort(c->portName)) {
        const DWORD began = GetTickCount();
        bool stallCleared = false;
        // A cancel on a USB port first tries to get the stuck look-ahead data out. The loop ends
        // when a write succeeds, the write was itself cancelled, the printer stops answering or
        // kBoundedWaitMs has passed. The unsigned tick difference stays right when GetTickCount
        // wraps.
        while (c->writeFailed && c->lastWriteError != ERROR_CANCELLED && Answers(c) &&
               GetTickCount() - began < kBoundedWaitMs) {
            // After a minute of stalling the job's status is updated once; stallCleared keeps
            // later rounds from repeating it.
            if (!stallCleared && GetTickCount() - began >= kStalledClearMs) {
                Lm_UpdateJobStatus(c, kJobStatusCancelled, false);
                stallCleared = true;
            }
            // The mutex is given up for the pause so that other threads can use the port. The
            // state may have changed meanwhile, hence the second Answers test before writing.
            mutex.Release();
            Sleep(kUsbRetryPauseMs);
            mutex.Take();
            if (!Answers(c)) break;
            DWORD written = 0;
            Lm_WritePort(c, reinterpret_cast<const BYTE*>(c->lookAhead), c->lookAheadLength,
                         &written);
        }
    }
    BOOL ok = Lm_PassThroughControl(c, code, name, in, inSize, out, outSize, returned);
    if (code == kCodeCancel && (c->state & LMSTATE_IN_JOB)) Sleep(kCancelSettleMs);
    return ok;
}

// The "LM_" value of a row in the form the driver's reader takes: texts as UTF-16 in 512 bytes.
DWORD AnswerOf(const LmValueRow& row, BYTE* answer) {
    if (row.data == nullptr) return 0;
    if (lstrcmpW(row.name, u"LM_SysName") == 0) {
        // The whole 512 bytes are returned whatever the text's length, so the tail is zeroed
        // first.
        memset(answer, 0, kLmTextAnswerSize);
        // One byte longer than sysName and zeroed, so a name that fills its field is still
        // terminated for the conversion.
        char text[sizeof(LmDataBlock::sysName) + 1] = {};
        memcpy(text, row.data, std::min<size_t>(row.size, sizeof text - 1));
        auto* wide = reinterpret_cast<WCHAR*>(answer);
        int n = MultiByteToWideChar(CP_ACP, 0, text, -1, wide,
                                    static_cast<int>(kLmTextAnswerSize / sizeof(WCHAR)));
        if (n <= 0) wide[0] = 0;
        return kLmTextAnswerSize;
    }
    memcpy(answer, row.data, row.size);
    return row.size;
}

}  // namespace

// The time row's data field holds a tick count, not a pointer, and a size of 0xFFFFFFFF makes it
// stale at once. With a reading at tick 10000, tick 10999 is still fresh and 11000 is stale. A
// tick count that has wrapped below the reading also counts as stale.
BOOL Lm_IsLmDataStale(LmPortContext* c) {
    const LmValueRow& time = c->valueTable[LMVALUE_GET_TIME];
    if (time.size == 0xFFFFFFFF) return TRUE;
    const DWORD read = static_cast<DWORD>(reinterpret_cast<uintptr_t>(time.data));
    const DWORD now = GetTickCount();
    return now < read || now - read >= kLmDataStaleMs;
}

int Lm_LookupLmValue(LmPortContext* c, LPCWSTR name, BYTE* out, DWORD outSize, DWORD* returned) {
    // Starts at the system name row, past the time row whose data is not a pointer, and relies on
    // a row with a null name to end the table.
    for (const LmValueRow* row = c->valueTable + LMVALUE_SYS_NAME; row->name; ++row) {
        if (lstrcmpW(row->name, name) != 0) continue;
        BYTE answer[std::max<size_t>(kLmTextAnswerSize, sizeof(LmInputTrayTable))] = {};
        const DWORD size = AnswerOf(*row, answer);
        // A size-only question: a row without data is still found, with size 0.
        if (outSize == 0) {
            if (returned) *returned = size;
            return 1;
        }
        if (!out || !row->data) return 0;
        // A short buffer gets the leading bytes rather than an error: 100 bytes of room for
        // LM_SysName receive 100 of the 512, and *returned is 100.
        const DWORD copied = std::min(outSize, size);
        memcpy(out, answer, copied);
        if (returned) *returned = copied;
        return 1;
    }
    return 0;
}

BOOL Lm_PassThroughControl(LmPortContext* c, DWORD code, LPCWSTR name, const BYTE* in, DWORD inSize,
                           BYTE* out, DWORD outSize, DWORD* returned) {
    if (code == kCodeDeviceId && (c->portMode & kPortModeFlowControlled) && c->writingMark) {
        // While the port writes in flow-controlled mode the device ID is not asked.
        if (returned) *returned = 1;
        return TRUE;
    }
    LmPortLock lock(c);
    if (!c->underlying.pfnGetPrinterDataFromPort) return FALSE;
    BOOL ok = FALSE;
    // For a supported model the request does not reach the underlying monitor. The trailer is
    // written under the port lock, the lock is released before the jobs are finished, and the
    // result is FALSE.
    if ((code == kCodeCancel || code == kCodeParallelReset) &&
        Lm_ModelMaskIntersects(c->modelMask, Lm_Model().supportedModelMask)) {
        if (c->isPostScriptJob) WriteCancelTrailer(c);
        lock.Unlock();
        Lm_FinishJobs(c, true);
        return FALSE;
    }
    if (code == kCodeDeviceId && Lm_IsUsbPort(c->portName) && Begins(c->portName, u"QTUSB")) {
        // This port driver answers the device ID under its own code, with a length in front.
        const DWORD askSize = outSize + 2;
        auto* answer = static_cast<BYTE*>(Lm_Alloc(askSize));
        DWORD got = 0;
        // At least 3 bytes are needed: the 2-byte length and one character. With outSize 1024 the
        // driver is asked for 1026, and a reply of 302 bytes gives the caller 300.
        ok = answer && Underlying(c, kCodeUsbDeviceId, name, in, inSize, answer, askSize, &got) &&
             got >= 3;
        if (ok) {
            DWORD size = std::min(got - 2, outSize);
            if (out) memcpy(out, answer + 2, size);
            if (returned) *returned = got - 2;
        }
        Lm_FreeBlock(answer);
    } else {
        ok = Underlying(c, code, name, in, inSize, out, outSize, returned);
    }
    // Saved here and restored before returning, so that unlocking cannot replace the underlying
    // monitor's error.
    DWORD error = GetLastError();
    lock.Unlock();
    if (code == kCodeParallelReset && (c->kind & LMPORT_LOCAL) && in && inSize >= 1 && in[0] == 1)
        c->resetReadPending = 1;
    SetLastError(error);
    return ok;
}

BOOL Lm_ValueQuery(LmPortContext* c, LPCWSTR name, BYTE* out, DWORD outSize, DWORD* returned) {
    if (!name) return Fail(ERROR_INVALID_PARAMETER);
    if (Is(name, u"IsWakeup")) {
        if (out && outSize >= sizeof(DWORD)) {
            memcpy(out, &kIsWakeupAnswer, sizeof kIsWakeupAnswer);
            if (returned) *returned = sizeof(DWORD);
        }
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (Begins(name, kRefreshPrefix)) {
        c->state &= ~LMSTATE_MANAGER_ENDED;
        if (returned) *returned = sizeof(DWORD);
        if (!out || outSize < sizeof(DWORD)) return Fail(ERROR_INSUFFICIENT_BUFFER);
        // The buffer holds a defined answer while the refresh, which may take a while, is running.
        LONG answer = kQueryNothing;
        memcpy(out, &answer, sizeof answer);
        // During a job the printer is not asked. Otherwise the rest of the name is the printer:
        // "Refresh:Lab" refreshes "Lab".
        answer = InJob(c) ? kQueryBusy : Lm_RefreshPrinter(name + kRefreshPrefixChars, c);
        return AnswerNumber(answer, out, outSize, returned);
    }
    if (Is(name, u"Wake Up")) {
        c->state &= ~LMSTATE_MANAGER_ENDED;
        if (returned) *returned = sizeof(DWORD);
        if (!out || outSize < sizeof(DWORD)) return Fail(ERROR_INSUFFICIENT_BUFFER);
        // A poll thread found running may be ending: the flag, the count and the running bit
        // are taken together under the port lock, under which the ending thread decides whether
        // to poll on for this Wake Up.
        LmPortLock lock(c);
        // The exchange tests and sets in one step: a second Wake Up while the flag is set neither
        // raises the count nor starts another thread.
        if (c->pollingFlag.exchange(1)) return AnswerNumber(kQueryNothing, out, outSize, returned);
        ++c->wakeUps;
        if (!(c->state & LMSTATE_POLL_RUNNING)) Lm_StartPollThread(c);
        lock.Unlock();
        // This kind of port is refreshed at once on the caller's thread, and the flag is cleared
        // so that the next Wake Up is accepted.
        if (c->kind & LMPORT_OTHER) {
            Lm_RefreshConnections(c);
            c->pollingFlag = 0;
        }
        return AnswerNumber(0, out, outSize, returned);
    }
    if (Is(name, u"Stop Polling")) {
        if (returned) *returned = sizeof(DWORD);
        if (!out || outSize < sizeof(DWORD)) return Fail(ERROR_INSUFFICIENT_BUFFER);
        LmPortLock lock(c);
        // Marks the Wake Ups counted so far as stopped. If the count is 3, both become 3, and a
        // later Wake Up makes it 4, which sets it apart from those stopped.
        c->wakeUpsStopped = c->wakeUps.load();
        return AnswerNumber(c->pollingFlag.exchange(0) ? 0 : kQueryNothing, out, outSize, returned);
    }
    if (Is(name, u"Suspend")) {
        if (returned) *returned = sizeof(DWORD);
        if (!out || outSize < sizeof(DWORD)) return Fail(ERROR_INSUFFICIENT_BUFFER);
        if (c->state & LMSTATE_IN_JOB) return AnswerNumber(kQueryNothing, out, outSize, returned);
        if (c->state & LMSTATE_POLL_RUNNING) {
            LmPortLock lock(c);
            c->wakeUpsStopped = c->wakeUps.load();
            c->suspendFlag = 1;
            // Released before the wait because the ending thread needs this lock. The wait is
            // limited to 4 seconds, and the answer is 0 even if it runs out.
            lock.Unlock();
            SetEvent(c->pollEvent);
            WaitForSingleObject(c->pollExitEvent, kSuspendWaitMs);
        }
        return AnswerNumber(0, out, outSize, returned);
    }
    for (const char16_t* prefix : kLmPrefixes) {
        // The prefix only decides whether to refresh; the lookup below still wants the exact name.
        if (!Begins(name, prefix)) continue;
        if (Lm_IsLmDataStale(c)) {
            c->state &= ~LMSTATE_MANAGER_ENDED;
            Lm_RefreshConnections(c);
            // Taken after the connections are refreshed, and held only for the status refresh,
            // until this block ends.
            LmPortMutex mutex(c);
            Lm_RefreshStatus(c);
        }
        // A silent printer yields all ones instead of the last values held in the table.
        if (!Answers(c)) {
            if (out && outSize >= sizeof(DWORD)) {
                memcpy(out, &kNoAnswerValue, sizeof kNoAnswerValue);
                if (returned) *returned = sizeof(DWORD);
            }
            return Fail(ERROR_INVALID_PARAMETER);
        }
        LmPortLock lock(c);
        int found = Lm_LookupLmValue(c, name, out, outSize, returned);
        lock.Unlock();
        // Only a size-only question gives 122. A name not found gives 87 like an answer does, but
        // leaves the buffer and *returned untouched.
        return Fail(found && outSize == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    }
    return Fail(ERROR_INVALID_PARAMETER);
}

BOOL Lm_GetPrinterDataFromPort(HANDLE port, DWORD code, LPCWSTR name, const BYTE* in, DWORD inSize,
                               BYTE* out, DWORD outSize, DWORD* returned) {
    auto* c = static_cast<LmPortContext*>(port);
    if (!c) return Fail(ERROR_INVALID_PARAMETER);
    if (code != 0) return DeviceControl(c, code, name, in, inSize, out, outSize, returned);
    return Lm_ValueQuery(c, name, out, outSize, returned);
}

}  // namespace lm
