// The service control manager: a table of installed services, each run by a process, opened
// through manager and service handles that keep the access they were opened with. A status
// query needs SERVICE_QUERY_STATUS on the service handle.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "plat/machine.h"
#include "plat/services.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/services.h"

namespace plat {
namespace {

// Keeps an in-memory set of services and answers the service manager calls from it. InstallService
// and RemoveService edit the table, OpenSCManagerW yields a manager handle, OpenServiceW uses that
// to yield a service handle, and the status queries look the service up again by name. Names are
// folded before they are stored or looked up, so both sides must go through FoldedText. One lock
// guards the services and the call log together.
struct Table {
    std::mutex lock;
    std::map<std::u16string, DWORD> services;  // folded name -> process
    std::vector<std::string> calls;
};

Table& T() {
    // Created on first use and deliberately not deleted, so it is usable during static
    // initialization and still there during shutdown.
    static auto* table = new Table;
    return *table;
}

// Handles already open are not closed; a query through one then finds no service and reports it
// stopped.
void Reset() {
    std::lock_guard guard(T().lock);
    T().services.clear();
    T().calls.clear();
}

const struct Registrar {
    Registrar() { RegisterReset(Reset); }
} g_registrar;

struct ManagerHandle : KernelObject {
    DWORD access = 0;
};

// Holds the folded name rather than the process, and no link to the manager handle it was opened
// through.
struct ServiceHandle : KernelObject {
    std::u16string name;
    DWORD access = 0;
};

std::string Hex(DWORD value) {
    char text[16];
    snprintf(text, sizeof text, "%x", value);
    return text;
}

}  // namespace

void InstallService(const std::u16string& name, DWORD processId) {
    std::lock_guard guard(T().lock);
    // Installing a name that already exists replaces its process.
    T().services[FoldedText(name)] = processId;
}

void RemoveService(const std::u16string& name) {
    std::lock_guard guard(T().lock);
    T().services.erase(FoldedText(name));
}

std::vector<std::string> ServiceCalls() {
    std::lock_guard guard(T().lock);
    return T().calls;
}

}  // namespace plat

using namespace plat;

extern "C" {

SC_HANDLE WINAPI OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD access) {
    const std::u16string database = databaseName ? databaseName : SERVICES_ACTIVE_DATABASEW;
    {
        // Logged before the arguments are checked, so refused calls appear too. Asking for the
        // default database with SC_MANAGER_CONNECT logs "OpenSCManagerW ServicesActive 1".
        std::lock_guard guard(T().lock);
        T().calls.push_back("OpenSCManagerW " + ToUtf8(database) + " " + Hex(access));
    }
    // Only the local machine, given as null or an empty string, and the active database are
    // accepted.
    if ((machineName && *machineName) ||
        FoldedText(database) != FoldedText(SERVICES_ACTIVE_DATABASEW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto handle = std::make_shared<ManagerHandle>();
    handle->access = access;
    return static_cast<SC_HANDLE>(InsertHandle(std::move(handle)));
}

SC_HANDLE WINAPI OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD access) {
    auto owner = LookupHandleAs<ManagerHandle>(manager);
    if (!owner || !serviceName) {
        SetLastError(owner ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A bad manager handle or null name has returned by now and is not logged; calls refused for
    // access or for an unknown service are. The lock is held to the end, so the lookup and the log
    // entry agree.
    std::lock_guard guard(T().lock);
    T().calls.push_back("OpenServiceW " + ToUtf8(serviceName) + " " + Hex(access));
    if (!(owner->access & SC_MANAGER_CONNECT)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!T().services.count(FoldedText(serviceName))) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    auto handle = std::make_shared<ServiceHandle>();
    handle->name = FoldedText(serviceName);
    handle->access = access;
    return static_cast<SC_HANDLE>(InsertHandle(std::move(handle)));
}

BOOL WINAPI QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE level, LPBYTE buffer, DWORD size,
                                 LPDWORD needed) {
    auto handle = LookupHandleAs<ServiceHandle>(service);
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (level != SC_STATUS_PROCESS_INFO) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // The size is reported before the access and buffer checks, so it is set even when those fail.
    if (needed) *needed = sizeof(SERVICE_STATUS_PROCESS);
    if (!(handle->access & SERVICE_QUERY_STATUS)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buffer || size < sizeof(SERVICE_STATUS_PROCESS)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    SERVICE_STATUS_PROCESS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    {
        std::lock_guard guard(T().lock);
        // The state is read at query time: a service removed after it was opened shows as stopped
        // with process 0, and one installed again shows its new process.
        auto it = T().services.find(handle->name);
        status.dwCurrentState = it == T().services.end() ? SERVICE_STOPPED : SERVICE_RUNNING;
        status.dwProcessId = it == T().services.end() ? 0 : it->second;
    }
    memcpy(buffer, &status, sizeof status);
    return TRUE;
}

BOOL WINAPI QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
    SERVICE_STATUS_PROCESS full{};
    DWORD needed = 0;
    if (!status) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&full),
                              sizeof full, &needed))
        return FALSE;
    // SERVICE_STATUS_PROCESS begins with the same fields as SERVICE_STATUS, so copying the shorter
    // size drops just the process id and flags.
    memcpy(status, &full, sizeof *status);
    return TRUE;
}

BOOL WINAPI CloseServiceHandle(SC_HANDLE handle) {
    // Other kinds of kernel handle are refused here, although CloseHandle does the actual closing.
    if (!LookupHandleAs<ManagerHandle>(handle) && !LookupHandleAs<ServiceHandle>(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(handle);
}
}
