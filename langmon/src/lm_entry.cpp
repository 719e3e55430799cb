// The monitor's entry: InitializePrintMonitor2 and the MONITOR2 entries the spooler drives each
// port through, opening and closing ports, and the job calls that pass the port traffic to the
// underlying monitor. Windows Sockets is started with the first open port and cleaned up with
// the last.
#include "lm_entry.h"

#include <cstring>

#include "lm_event_texts.h"
#include "lm_job.h"
#include "lm_job_status.h"
#include "lm_job_track.h"
#include "lm_job_wrap.h"
#include "lm_log.h"
#include "lm_model.h"
#include "lm_port_io.h"
#include "lm_port_status.h"
#include "lm_printer_data.h"
#include "lm_refresh.h"
#include "lm_status_connection.h"
#include "lm_status_ports.h"
#include "lm_status_publish.h"
#include "lm_text.h"

namespace lm {
namespace {

// The two masks differ in bit 0x1000 alone, which is set only from Windows XP on.
constexpr uint32_t kWaitingJobMaskXp = 0x1195;
constexpr uint32_t kWaitingJobMaskOlder = 0x195;
constexpr char16_t kRefusedPortName[] = u"NExx:";
// ClosePort waits up to two minutes for the job list to empty, looking once a second, and pauses
// 300 ms between closing the port and freeing its context.
constexpr DWORD kCloseWaitForJobsMs = 120000;
constexpr DWORD kCloseJobPollMs = 1000;
constexpr DWORD kCloseSettleMs = 300;

void ReadOsVersion() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    static_assert(sizeof(OSVERSIONINFOW) == 276);
    // When the call fails, the version numbers in the globals stay as they were.
    if (GetVersionExW(&info)) {
        Globals().osMajor = info.dwMajorVersion;
        Globals().osMinor = info.dwMinorVersion;
    }
}

LmPortContext* Context(HANDLE port) {
    return static_cast<LmPortContext*>(port);
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Walks the shared port list, so the caller must hold the monitor lock, the one taken with a null
// context.
size_t CountPorts() {
    size_t n = 0;
    for (LmPortContext* c = Globals().ports; c; c = c->next)
        ++n;
    return n;
}

BOOL WINAPI OpenPortEx(HANDLE, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName,
                       PHANDLE pHandle, MONITOR2* pMonitor2) {
    if (!pPortName || !pHandle || !pMonitor2) return Fail(ERROR_INVALID_PARAMETER);
    if (lstrcmpW(pPortName, kRefusedPortName) == 0) return Fail(ERROR_INVALID_PRINT_MONITOR);
    // Held from the search to the end of the opening, so two calls for the same name cannot both
    // find it free. The failure paths unlock before setting the error code, so that unlocking
    // cannot overwrite it.
    LmPortLock lock(nullptr);
    if (Lm_FindPortContext(Globals().ports, pPortName)) {
        lock.Unlock();
        return Fail(ERROR_BUSY);
    }
    LmPortContext* c = Lm_CreatePortContext(pPortName, pPrinterName);
    if (!c) {
        lock.Unlock();
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (!pMonitor2->pfnOpenPort(hMonitorPort, pPortName, &c->underlyingPort)) {
        // Read before the context is freed, since the cleanup may change the thread's last error.
        DWORD error = GetLastError();
        Lm_FreePortContext(c);
        lock.Unlock();
        return Fail(error);
    }
    *pHandle = c;
    if (CountPorts() == 1) {
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
    }
    // The port keeps its own copy of the underlying monitor's entries, and ClosePort later calls
    // through it.
    memcpy(&c->underlying, pMonitor2, sizeof(MONITOR2));
    Lm_ClassifyPort(c);
    return TRUE;
}

BOOL WINAPI ClosePort(HANDLE hPort) {
    LmPortContext* c = Context(hPort);
    if (!c) return Fail(ERROR_INVALID_PARAMETER);
    // The lock covers only the lookup. Holding it through the wait for jobs would block the
    // opening and closing of all other ports for up to two minutes.
    LmPortLock monitorLock(nullptr);
    bool listed = Lm_IsListed(c);
    monitorLock.Unlock();
    // A handle that is no longer listed counts as closed already, and its context is not touched.
    if (!listed) return TRUE;
    c->state |= LMSTATE_CLOSING;
    DWORD began = GetTickCount();
    // The port's threads change the job list under the port lock.
    auto jobsListed = [c] {
        LmPortLock lock(c);
        bool listed = c->jobListHead != nullptr;
        return listed;
    };
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it
    // gives 512 ms. The port lock is free during each sleep, so the port's threads can take jobs
    // off the list. After the limit, closing goes on even with jobs listed.
    while (jobsListed() && GetTickCount() - began < kCloseWaitForJobsMs)
        Sleep(kCloseJobPollMs);
    // The order matters: the poll thread is stopped and the close event set before the underlying
    // port is closed, and the context is freed last because all the steps before it use it.
    Lm_StopPollThread(c);
    SetEvent(c->closeEvent);
    LmPortLock portLock(c);
    c->underlying.pfnClosePort(c->underlyingPort);
    portLock.Unlock();
    c->kind &= ~LMPORT_OPEN;
    Sleep(kCloseSettleMs);
    monitorLock.Lock();
    Lm_FreePortContext(c);
    // Read under the monitor lock, while no other port can be added. The cleanup balances the
    // WSAStartup of the first open port.
    bool last = Globals().ports == nullptr;
    monitorLock.Unlock();
    if (last) WSACleanup();
    return TRUE;
}

BOOL WINAPI StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level,
                         LPBYTE pDocInfo) {
    return Lm_StartDocPort(hPort, pPrinterName, JobId, Level, pDocInfo);
}

BOOL WINAPI WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
    return Lm_WritePortEntry(hPort, pBuffer, cbBuf, pcbWritten);
}

BOOL WINAPI ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
    LmPortContext* c = Context(hPort);
    if (!c || !pcbRead) return Fail(ERROR_INVALID_PARAMETER);
    LmPortMutex mutex(c);
    // A port a job has started is read as it is: starting and ending it here would end the
    // job's document at the underlying monitor in the middle of its data.
    bool startHere = !(c->state & LMSTATE_PORT_STARTED);
    // A read outside a job opens a short document of its own around the read, with 0xFFFFFFFF in
    // the place of a job ID.
    DOC_INFO_3W doc{};
    doc.pDocName = const_cast<LPWSTR>(u"VUDORU Doc");
    if (startHere &&
        !Lm_StartUnderlyingPort(c, c->printerName, 0xFFFFFFFF, 3, reinterpret_cast<LPBYTE>(&doc)))
        return Fail(ERROR_BUSY);
    c->state |= LMSTATE_PORT_STARTED;
    BOOL ok = Lm_ReadUnderlyingPort(c, pBuffer, cbBuffer, pcbRead);
    // Ending the document may change the last error, so the read's own code is kept and set again
    // for the caller.
    DWORD error = GetLastError();
    // Only a document started here is ended here. The flag is cleared only when the ending
    // succeeds.
    if (startHere && Lm_EndUnderlyingPort(c)) c->state &= ~LMSTATE_PORT_STARTED;
    SetLastError(error);
    return ok;
}

BOOL WINAPI EndDocPort(HANDLE hPort) {
    return Lm_EndDocPort(hPort);
}

BOOL WINAPI GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName,
                                   LPWSTR lpInBuffer, DWORD cbInBuffer, LPWSTR lpOutBuffer,
                                   DWORD cbOutBuffer, LPDWORD lpcbReturned) {
    return Lm_GetPrinterDataFromPort(
        hPort, ControlID, pValueName, reinterpret_cast<const BYTE*>(lpInBuffer), cbInBuffer,
        reinterpret_cast<BYTE*>(lpOutBuffer), cbOutBuffer, lpcbReturned);
}

void WINAPI Shutdown(HANDLE hMonitor) {
    LmMonitorGlobals& g = Globals();
    // Frees only the block handed out by Lm_InitializePrintMonitor2. Clearing the pointer makes a
    // second call with the same handle do nothing.
    if (hMonitor && hMonitor == g.handleBlock) {
        Lm_FreeBlock(g.handleBlock);
        g.handleBlock = nullptr;
    }
}

MONITOR2 MakeTable() {
    // Entries not assigned below stay null, which tells the spooler that the monitor does not
    // provide them.
    MONITOR2 table{};
    table.cbSize = sizeof(MONITOR2);
    table.pfnOpenPortEx = OpenPortEx;
    table.pfnStartDocPort = StartDocPort;
    table.pfnWritePort = WritePort;
    table.pfnReadPort = ReadPort;
    table.pfnEndDocPort = EndDocPort;
    table.pfnClosePort = ClosePort;
    table.pfnGetPrinterDataFromPort = GetPrinterDataFromPort;
    table.pfnShutdown = Shutdown;
    return table;
}

// Static, because the spooler keeps using the returned pointer after initialization has ended.
MONITOR2 g_table = MakeTable();

}  // namespace

bool Lm_TakePortMutex(LmPortContext* c) {
    if (c->kind & LMPORT_SHARE) return false;
    DWORD result = WaitForSingleObject(c->portMutex, kPortMutexWaitMs);
    // An abandoned mutex still belongs to the waiting thread, so it counts as taken. A timeout
    // gives false, and so does a shared port, which does not wait at all.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void Lm_ReleasePortMutex(LmPortContext* c, bool taken) {
    // Takes the result of Lm_TakePortMutex, so that a mutex not obtained is not released. A
    // Windows mutex must be released by the thread that took it.
    if (taken) ReleaseMutex(c->portMutex);
}

namespace {

// The status interpretation and the reply parser reach the job and publication topics through
// these ports; without them a printer's report of a job's end would tell the spooler nothing.
void FillStatusPorts() {
    LmStatusPorts& l = Lm_StatusPorts();
    l.publishStatusVariables = [](LmPortContext* c) { return Lm_PublishStatusVariables(c); };
    l.publishPortStatus = [](LmPortContext* c) { Lm_PublishPortStatus(c); };
    l.updateJobStatus = [](LmPortContext* c, uint32_t bits, BOOL set) {
        return Lm_UpdateJobStatus(c, bits, set != FALSE);
    };
    l.finishJobs = [](LmPortContext* c, int deleteJobs) { Lm_FinishJobs(c, deleteJobs != 0); };
    l.releaseAllJobs = [](LmPortContext* c) { Lm_ReleaseAllJobs(c); };
    l.findJobByName = [](const char* name, uint32_t mode, LmPortContext* c) -> DWORD {
        LmJobRecord* r = Lm_FindJobByName(name, mode, c);
        if (!r) return 0;
        // Bit 0 of the mode also wipes the found record's ID. The caller gets the spooler's job
        // ID, with 0 for no match, and not the record itself.
        if (mode & 0x1) memset(r->id, 0, sizeof r->id);
        return r->jobId;
    };
    l.resetStatusDefaults = [](LmPortContext* c, int publish) {
        Lm_ResetStatusDefaults(c, publish != 0);
    };
}

}  // namespace

LPMONITOR2 Lm_InitializePrintMonitor2(PMONITORINIT init, PHANDLE monitorHandle) {
    if (!init || !init->hSpooler || !init->hckRegistryRoot || !init->pMonitorReg ||
        !monitorHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LmMonitorGlobals& g = Globals();
    // The monitor handle is the address of this one-pointer block, which holds the spooler's init
    // structure. It is allocated first, so a failure returns before any global is changed.
    auto* block = static_cast<MONITORINIT**>(Lm_Alloc(sizeof(MONITORINIT*)));
    if (!block) return nullptr;
    ReadOsVersion();
    FillStatusPorts();
    *block = init;
    // Chosen after ReadOsVersion has filled in the version numbers.
    g.waitingJobMask = Lm_IsOsXpOrLater() ? kWaitingJobMaskXp : kWaitingJobMaskOlder;
    char folder[kLogFolderSize] = {};
    Lm_ReadEventLogFolder(folder, sizeof folder);
    Lm_SetLogFolder(folder);
    Lm_ReadRunMode(&g.debug);
    Lm_WriteEventLog(kStartedInDebugMode, kEventSource, kEventMessage);
    // The flag keeps a repeated initialization from setting up the critical section a second time.
    if (!g.traceLockReady) {
        InitializeCriticalSection(&g.traceLock);
        g.traceLockReady = true;
    }
    g.handleBlock = block;
    *monitorHandle = block;
    return &g_table;
}

BOOL Lm_DllEntryPoint(HINSTANCE module, DWORD reason, const LmModel& model) {
    if (reason == DLL_PROCESS_ATTACH) {
        // The model is set before the rest of the process setup, so code run from there on can
        // read it.
        Lm_ChooseModel(model);
        Lm_ProcessAttach();
        WCHAR path[MAX_PATH] = {};
        // A path too long for the buffer is cut and returns MAX_PATH, so it is not used as the
        // module's folder.
        if (GetModuleFileNameW(module, path, MAX_PATH) < MAX_PATH) Lm_SetModuleFolder(path);
        DisableThreadLibraryCalls(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        Lm_ProcessDetach();
    }
    return TRUE;
}

}  // namespace lm
