// The job-management service link. The service's list lives in a named mapping it writes under
// a named mutex; the monitor only reads it, and never past the view it was given. A job the
// service has not seen waits for the service's answer on two events the monitor creates itself,
// open only to the rights the service needs to signal them. Messages go only to a window of the
// process the service control manager says runs the service.
#include "lm_job_manager.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lm_event_texts.h"
#include "lm_log.h"
#include "lm_model.h"
#include "lm_text.h"

namespace lm {
namespace {

constexpr char16_t kMappingName[] = u"QT_JOBPROCESS_FILEMAPPING";
constexpr char16_t kMappingMutexName[] = u"QT_FILEMAPPING_MUTEX";
constexpr char16_t kWindowClass[] = u"RiZADAzoruzu";
// The trace line for a missing service window, in the code page of the other log texts.
inline constexpr char kServiceWindowMissing[] = {
    86,   69,   86,   65,   82,   73,   114,  105,  118,  117,  122,  105,  -126, -52,  -125,
    69,   -125, 66,   -125, -109, -125, 104,  -125, 69,   -126, -86,  -116, -87,  -126, -62,
    -126, -87,  -126, -25,  -126, -56,  -126, -94,  -126, -52,  -126, -59,  -127, 65,   -125,
    -127, -125, 98,   -125, 90,   -127, 91,   -125, 87,   -126, -16,  -111, -105, -112, 77,
    -126, -73,  -126, -23,  -126, -79,  -126, -58,  -126, -86,  -126, -59,  -126, -85,  -126,
    -36,  -126, -71,  -126, -15,  -126, -59,  -126, -75,  -126, -67,  -127, 66,   0,
};
constexpr DWORD kMaxEventName = 64;
// How long the service may hold its list, and take to prepare a job it had not seen. Only the
// port mutex is held meanwhile, whose other waiters give up after their own 30 seconds; no
// port lock is.
constexpr DWORD kMappingMutexWaitMs = 600000;
constexpr DWORD kAdmissionAnswerWaitMs = 60000000;
// What the service may do with the admission events: wait on them and set them.
constexpr DWORD kAdmissionEventRights = SYNCHRONIZE | EVENT_MODIFY_STATE;

// Steps out of the client's identity for the service control manager, and back.
struct AsSpooler {
    HANDLE token = RevertToPrinterSelf();
    ~AsSpooler() {
        if (token) ImpersonatePrinterClient(token);
    }
};

// Opens the service for status queries only; the manager handle is closed by the caller.
SC_HANDLE OpenService(SC_HANDLE* manager) {
    {
        AsSpooler self;
        *manager = OpenSCManagerW(nullptr, SERVICES_ACTIVE_DATABASEW, SC_MANAGER_CONNECT);
    }
    if (!*manager) return nullptr;
    return OpenServiceW(*manager, kJobManagerService, SERVICE_QUERY_STATUS);
}

// The process that runs the service, 0 when it is not installed or not running.
DWORD ServiceProcessId() {
    SC_HANDLE manager = nullptr;
    SC_HANDLE service = OpenService(&manager);
    DWORD pid = 0;
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (service &&
        QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                             sizeof status, &needed) &&
        status.dwCurrentState == SERVICE_RUNNING)
        pid = status.dwProcessId;
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
    return pid;
}

// The service's window: a top-level window of its class in the service's own process.
HWND ServiceWindow() {
    HWND window = FindWindowW(kWindowClass, nullptr);
    if (!window) return nullptr;
    DWORD windowProcess = 0;
    if (!GetWindowThreadProcessId(window, &windowProcess)) return nullptr;
    DWORD servicePid = ServiceProcessId();
    return servicePid && servicePid == windowProcess ? window : nullptr;
}

// True when the list is valid, fits the view it is read from, and names the job.
bool Listed(const BYTE* view, SIZE_T viewSize, DWORD jobId) {
    JobProcessMapHeader header;
    if (viewSize < sizeof header) return false;
    memcpy(&header, view, sizeof header);
    if (!header.valid) return false;
    if (header.count > (viewSize - sizeof header) / sizeof(JobProcessMapEntry)) return false;
    for (uint32_t i = 0; i < header.count; ++i) {
        JobProcessMapEntry entry;
        memcpy(&entry, view + sizeof header + i * sizeof entry, sizeof entry);
        if (entry.jobId == jobId) return true;
    }
    return false;
}

// An admission event of this job, new and open only to what the service needs; null when the
// name is taken already, as then another program would hold the answer.
HANDLE CreateAdmissionEvent(const char* prefix, DWORD jobId) {
    char name[kMaxEventName];
    snprintf(name, sizeof name, "%s%u", prefix, jobId);
    LPWSTR wide = Lm_Utf8ToWide(name);
    if (!wide) return nullptr;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID system = nullptr, admins = nullptr;
    HANDLE event = nullptr;
    if (AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system) &&
        AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                 0, 0, 0, 0, &admins)) {
        alignas(4) BYTE aclBytes[128] = {};
        auto* acl = reinterpret_cast<PACL>(aclBytes);
        SECURITY_DESCRIPTOR descriptor{};
        SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
        if (InitializeAcl(acl, sizeof aclBytes, ACL_REVISION) &&
            AddAccessAllowedAce(acl, ACL_REVISION, kAdmissionEventRights, system) &&
            AddAccessAllowedAce(acl, ACL_REVISION, kAdmissionEventRights, admins) &&
            InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
            SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE)) {
            event = CreateEventW(&attributes, FALSE, FALSE, wide);
            if (event && GetLastError() == ERROR_ALREADY_EXISTS) {
                CloseHandle(event);
                event = nullptr;
            }
        }
    }
    if (system) FreeSid(system);
    if (admins) FreeSid(admins);
    Lm_FreeBlock(wide);
    return event;
}

// The event-log formats take the port name as wide text; the line is written in ANSI.
std::string AnsiFormat(const char* format) {
    std::string out = format;
    if (size_t at = out.find("%S"); at != std::string::npos) out[at + 1] = 's';
    return out;
}

BOOL Refuse(HANDLE printer, DWORD jobId, LPCWSTR portName) {
    SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_DELETE);
    char* port = Lm_WideToAnsi(portName);
    char line[256];
    snprintf(line, sizeof line, AnsiFormat(kJobCancelledFormat).c_str(), port ? port : "", jobId,
             0);
    Lm_FreeBlock(port);
    Lm_Trace("%s\n", line);
    Lm_WriteEventLog(line, kEventSource, kEventWarning);
    return FALSE;
}

BOOL Fallback(HANDLE mutex, bool owned) {
    DWORD runStatus = 0;
    bool read =
        Lm_ReadJobManagerValue("RunStatus", reinterpret_cast<BYTE*>(&runStatus), sizeof runStatus);
    if (!read) Lm_Trace("Fail to query PS run status");
    if (owned) ReleaseMutex(mutex);
    if (mutex) CloseHandle(mutex);
    if (read && runStatus == 0) return TRUE;
    char line[256];
    snprintf(line, sizeof line, kMappingUnusableFormat, 0);
    Lm_WriteEventLog(line, kEventSource, kEventError);
    return FALSE;
}

}  // namespace

BOOL Lm_CheckJobManagerService(LmPortContext* c) {
    c->jobManager = 0;
    SC_HANDLE manager = nullptr;
    SC_HANDLE service = OpenService(&manager);
    if (service) c->jobManager = 1;
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
    return c->jobManager ? TRUE : FALSE;
}

BOOL Lm_PostJobManagerMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = ServiceWindow();
    if (!window) {
        Lm_Trace(kServiceWindowMissing);
        return FALSE;
    }
    PostMessageW(window, message, wParam, lParam);
    Lm_Trace("Send message to RiZADAzoruzu(Message=%x  wParam=%x lParam=%x", message,
             static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
    return TRUE;
}

BOOL Lm_AdmitJobWithJobManager(HANDLE printer, DWORD jobId, LPCWSTR portName) {
    Lm_Trace("Enter KVStartDoc(%d)\n", jobId);
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kMappingMutexName);
    if (!mutex) {
        Lm_Trace("JobID: %d Can not open file mapping mutex\n", jobId);
        return Fallback(nullptr, false);
    }
    DWORD waited = WaitForSingleObject(mutex, kMappingMutexWaitMs);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        Lm_Trace("JobID: %d Can not own file mapping mutex\n", jobId);
        return Fallback(mutex, false);
    }
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, kMappingName);
    if (!mapping) {
        Lm_Trace("JobID: %d Can not open file mapping; error=%d\n", jobId, GetLastError());
        return Fallback(mutex, true);
    }
    const auto* view = static_cast<const BYTE*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    MEMORY_BASIC_INFORMATION info{};
    if (!view || VirtualQuery(view, &info, sizeof info) != sizeof info) {
        if (view) UnmapViewOfFile(view);
        CloseHandle(mapping);
        Lm_Trace("JobID: %d Can not access file mapping\n", jobId);
        return Fallback(mutex, true);
    }
    bool listed = Listed(view, info.RegionSize, jobId);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    if (listed) {
        Lm_Trace("JobID: %d normally print out\n", jobId);
        return TRUE;
    }
    Lm_Trace("JobID(%d):Error in StartDocPort(Not pre-processed by RiZADAzoruzu)\n", jobId);

    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    auto* info2 = needed ? static_cast<PRINTER_INFO_2W*>(Lm_Alloc(needed)) : nullptr;
    if (!info2) {
        Lm_Trace("JobID(%d):restart error in StartDocPort(allocate memory)\n", jobId);
        return Refuse(printer, jobId, portName);
    }
    if (!GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info2), needed, &needed) ||
        !info2->pPrinterName) {
        Lm_FreeBlock(info2);
        Lm_Trace("JobID(%d):restart error in StartDocPort(Get printer name)\n", jobId);
        return Refuse(printer, jobId, portName);
    }
    ATOM atom = GlobalAddAtomW(info2->pPrinterName);
    Lm_FreeBlock(info2);
    if (!atom) {
        Lm_Trace("JobID(%d):restart error in StartDocPort(GlobalAddAtom)\n", jobId);
        return Refuse(printer, jobId, portName);
    }
    HANDLE over = CreateAdmissionEvent("KvLM_OVER", jobId);
    if (!over) {
        GlobalDeleteAtom(atom);
        Lm_Trace("JobID(%d):restart error in StartDocPort(Create over event)\n", jobId);
        return Refuse(printer, jobId, portName);
    }
    HANDLE allow = CreateAdmissionEvent("KvLM_ALLOW", jobId);
    if (!allow) {
        CloseHandle(over);
        GlobalDeleteAtom(atom);
        Lm_Trace("JobID(%d):restart error in StartDocPort(Create allow event)\n", jobId);
        return Refuse(printer, jobId, portName);
    }
    auto closeAll = [&] {
        CloseHandle(allow);
        CloseHandle(over);
        GlobalDeleteAtom(atom);
    };
    if (!Lm_PostJobManagerMessage(kPjmMsgRestartJob, atom, static_cast<LPARAM>(jobId))) {
        Lm_Trace(
            "JobID(%d):restart error in StartDocPort(Fail to send restart message to "
            "RiZADAzoruzu)\n",
            jobId);
        closeAll();
        return Fallback(nullptr, false);
    }
    const HANDLE answers[2] = {allow, over};
    DWORD answer = WaitForMultipleObjects(2, answers, FALSE, kAdmissionAnswerWaitMs);
    closeAll();
    if (answer == WAIT_OBJECT_0) return TRUE;
    return Refuse(printer, jobId, portName);
}

}  // namespace lm
