// The service control manager as a client sees it: the database of installed services, opened
// by name, and a service's status with the process that runs it.
#pragma once

#include "win/types.h"

// Lets a client find one installed service and read its state. The handle from OpenSCManagerW is
// the manager argument of OpenServiceW, and the handle that call answers goes to the query calls.
// Both share the type SC_HANDLE, so the compiler cannot catch a manager passed where a service is
// meant. Each handle is closed on its own with CloseServiceHandle.
VQ_DECLARE_HANDLE(SC_HANDLE);

#define SC_MANAGER_CONNECT 0x0001u
#define SC_MANAGER_ENUMERATE_SERVICE 0x0004u
#define SC_MANAGER_QUERY_LOCK_STATUS 0x0010u
#define SC_MANAGER_ALL_ACCESS 0x000F003Fu
#define SERVICE_QUERY_STATUS 0x0004u
#define SERVICE_ALL_ACCESS 0x000F01FFu
#define SERVICES_ACTIVE_DATABASEW u"ServicesActive"

#define ERROR_SERVICE_DOES_NOT_EXIST 1060

#define SERVICE_WIN32_OWN_PROCESS 0x00000010u
#define SERVICE_STOPPED 0x00000001u
#define SERVICE_RUNNING 0x00000004u

typedef struct _SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
} SERVICE_STATUS, *LPSERVICE_STATUS;

typedef struct _SERVICE_STATUS_PROCESS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
    DWORD dwProcessId;
    DWORD dwServiceFlags;
} SERVICE_STATUS_PROCESS, *LPSERVICE_STATUS_PROCESS;

// Seven DWORDs make 28 bytes, and the two appended ones make 36; the longer struct therefore
// starts with the same fields at the same offsets.
static_assert(sizeof(SERVICE_STATUS) == 28);
static_assert(sizeof(SERVICE_STATUS_PROCESS) == 36);

typedef enum _SC_STATUS_TYPE { SC_STATUS_PROCESS_INFO = 0 } SC_STATUS_TYPE;

extern "C" {
SC_HANDLE WINAPI OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD access);
SC_HANDLE WINAPI OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD access);
BOOL WINAPI QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
// The result is written as raw bytes: for SC_STATUS_PROCESS_INFO the caller passes a
// SERVICE_STATUS_PROCESS cast to LPBYTE, with its size.
BOOL WINAPI QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE level, LPBYTE buffer, DWORD size,
                                 LPDWORD needed);
BOOL WINAPI CloseServiceHandle(SC_HANDLE handle);
}
