// The spooler's monitor side: what a print monitor exchanges with the spooler (MONITORINIT with
// its registry callbacks, the MONITOR2 table of entries, the port time-outs) and the spooler
// calls a monitor makes about ports (EnumPortsW, SetPortW, XcvDataW through a ",XcvPort" handle).
#pragma once

#include "win/types.h"

// Sets out the binary contract between the spooler and a print monitor. The spooler passes a
// MONITORINIT in, and the monitor answers with a MONITOR2 whose entries the spooler then calls. A
// monitor handle leads to the entries that list, open and manage ports; opening a port yields a
// port handle, which the document, read and write entries take until the port is closed. The Xcv
// entries form a second path with a handle of their own. Both sides are built separately, so field
// order and size are part of the contract and the assertions below pin them.
typedef HANDLE HKEYMONITOR;

// Times are in milliseconds. The limit for one transfer is multiplier times bytes plus constant:
// with a multiplier of 2 and a constant of 500, a write of 100 bytes may take 700 ms. Multiplier
// and constant both zero mean no total limit.
typedef struct _COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;

// The registry of a monitor goes through the spooler, which roots it at the monitor's key.
typedef struct _MONITORREG {
    DWORD cbSize;
    // These callbacks return an error code, not a BOOL, so zero is success. Each takes the spooler
    // handle as its last argument, which is the hSpooler of MONITORINIT.
    LONG(WINAPI* fpCreateKey)
    (HANDLE hcKey, LPCWSTR pszSubKey, DWORD dwOptions, REGSAM samDesired,
     struct _SECURITY_ATTRIBUTES* pSecurityAttributes, PHANDLE phckResult, PDWORD pdwDisposition,
     HANDLE hSpooler);
    LONG(WINAPI* fpOpenKey)
    (HANDLE hcKey, LPCWSTR pszSubKey, REGSAM samDesired, PHANDLE phkResult, HANDLE hSpooler);
    LONG(WINAPI* fpCloseKey)(HANDLE hcKey, HANDLE hSpooler);
    LONG(WINAPI* fpDeleteKey)(HANDLE hcKey, LPCWSTR pszSubKey, HANDLE hSpooler);
    LONG(WINAPI* fpEnumKey)
    (HANDLE hcKey, DWORD dwIndex, LPWSTR pszName, PDWORD pcchName, PFILETIME pftLastWriteTime,
     HANDLE hSpooler);
    LONG(WINAPI* fpQueryInfoKey)
    (HANDLE hcKey, PDWORD pcSubKeys, PDWORD pcbKey, PDWORD pcValues, PDWORD pcbValue,
     PDWORD pcbData, PDWORD pcbSecurityDescriptor, PFILETIME pftLastWriteTime, HANDLE hSpooler);
    LONG(WINAPI* fpSetValue)
    (HANDLE hcKey, LPCWSTR pszValue, DWORD dwType, const BYTE* pData, DWORD cbData,
     HANDLE hSpooler);
    LONG(WINAPI* fpDeleteValue)(HANDLE hcKey, LPCWSTR pszValue, HANDLE hSpooler);
    LONG(WINAPI* fpEnumValue)
    (HANDLE hcKey, DWORD dwIndex, LPWSTR pszValue, PDWORD pcbValue, PDWORD pType, PBYTE pData,
     PDWORD pcbData, HANDLE hSpooler);
    LONG(WINAPI* fpQueryValue)
    (HANDLE hcKey, LPCWSTR pszValue, PDWORD pType, PBYTE pData, PDWORD pcbData, HANDLE hSpooler);
} MONITORREG, *PMONITORREG;

// The registry callbacks need three of these fields together: the function from pMonitorReg,
// hckRegistryRoot as the first key to open under, and hSpooler as the last argument.
typedef struct _MONITORINIT {
    DWORD cbSize;
    HANDLE hSpooler;
    HKEYMONITOR hckRegistryRoot;
    PMONITORREG pMonitorReg;
    BOOL bLocal;
    LPCWSTR pszServerName;
} MONITORINIT, *PMONITORINIT;

// New entries can go only at the end, since callers find each one by its offset. On Windows some
// entries are optional and may be null, so a caller tests the pointer before using it.
typedef struct _MONITOR2 {
    DWORD cbSize;
    // Follows the usual two-call pattern: a short buffer fails with pcbNeeded set, and the caller
    // repeats the call with that many bytes. The strings the records point to lie in the same
    // buffer, so pcbNeeded exceeds the records alone.
    BOOL(WINAPI* pfnEnumPorts)
    (HANDLE hMonitor, LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
     LPDWORD pcReturned);
    BOOL(WINAPI* pfnOpenPort)(HANDLE hMonitor, LPWSTR pName, PHANDLE pHandle);
    // For a monitor stacked on another: pMonitor2 is the table of the port monitor underneath,
    // through which the upper one passes its reads and writes on.
    BOOL(WINAPI* pfnOpenPortEx)
    (HANDLE hMonitor, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName, PHANDLE pHandle,
     struct _MONITOR2* pMonitor2);
    // Level tells which DOC_INFO layout pDocInfo points to, so it must be checked before the cast.
    BOOL(WINAPI* pfnStartDocPort)
    (HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
    // Success does not mean that the whole buffer went out: pcbWritten may be less than cbBuf, and
    // the caller sends the rest again.
    BOOL(WINAPI* pfnWritePort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten);
    BOOL(WINAPI* pfnReadPort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead);
    BOOL(WINAPI* pfnEndDocPort)(HANDLE hPort);
    BOOL(WINAPI* pfnClosePort)(HANDLE hPort);
    BOOL(WINAPI* pfnAddPort)(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pMonitorName);
    BOOL(WINAPI* pfnAddPortEx)
    (HANDLE hMonitor, LPWSTR pName, DWORD Level, LPBYTE lpBuffer, LPWSTR lpMonitorName);
    BOOL(WINAPI* pfnConfigurePort)(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pPortName);
    BOOL(WINAPI* pfnDeletePort)(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pPortName);
    // The cb sizes count bytes although the buffers are typed as wide strings: with two-byte
    // characters, ten of them and the terminator take 22.
    BOOL(WINAPI* pfnGetPrinterDataFromPort)
    (HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer, DWORD cbInBuffer,
     LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned);
    BOOL(WINAPI* pfnSetPortTimeOuts)(HANDLE hPort, LPCOMMTIMEOUTS lpCTO, DWORD reserved);
    BOOL(WINAPI* pfnXcvOpenPort)
    (HANDLE hMonitor, LPCWSTR pszObject, ACCESS_MASK GrantedAccess, PHANDLE phXcv);
    // Returns the error code itself, unlike the BOOL entries around it, so zero means success
    // here.
    DWORD(WINAPI* pfnXcvDataPort)
    (HANDLE hXcv, LPCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
     DWORD cbOutputData, PDWORD pcbOutputNeeded);
    BOOL(WINAPI* pfnXcvClosePort)(HANDLE hXcv);
    void(WINAPI* pfnShutdown)(HANDLE hMonitor);
    // ppResData is a double pointer because the callee supplies the response block and hands its
    // address back.
    DWORD(WINAPI* pfnSendRecvBidiDataFromPort)
    (HANDLE hPort, DWORD dwAccessBit, LPCWSTR pAction, void* pReqData, void** ppResData);
} MONITOR2, *PMONITOR2, *LPMONITOR2;

typedef struct _DOC_INFO_2W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;
    LPWSTR pDatatype;
    DWORD dwMode;
    DWORD JobId;
} DOC_INFO_2W, *PDOC_INFO_2W;

// Matches DOC_INFO_2W up to offset 24, where dwFlags takes the place of dwMode. There is no JobId:
// the last four bytes are padding, so equal sizes do not make the two interchangeable.
typedef struct _DOC_INFO_3W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;
    LPWSTR pDatatype;
    DWORD dwFlags;
} DOC_INFO_3W, *PDOC_INFO_3W;

// fPortType of PORT_INFO_2W.
#define PORT_TYPE_WRITE 0x0001
// The port types are bits and combine: a port that both writes and reads has 0x0003.
#define PORT_TYPE_READ 0x0002
#define PORT_TYPE_REDIRECTED 0x0004
#define PORT_TYPE_NET_ATTACHED 0x0008

typedef struct _PORT_INFO_2W {
    LPWSTR pPortName;
    LPWSTR pMonitorName;
    LPWSTR pDescription;
    DWORD fPortType;
    DWORD Reserved;
} PORT_INFO_2W, *PPORT_INFO_2W;

// dwStatus and dwSeverity of PORT_INFO_3W.
#define PORT_STATUS_TYPE_ERROR 1
#define PORT_STATUS_TYPE_WARNING 2
#define PORT_STATUS_TYPE_INFO 3
// Conditions for dwStatus start here, while the three types above belong in dwSeverity. Both sets
// start at 1, so a swap compiles and goes unnoticed.
#define PORT_STATUS_OFFLINE 1
#define PORT_STATUS_PAPER_JAM 2
#define PORT_STATUS_PAPER_OUT 3
#define PORT_STATUS_PAPER_PROBLEM 5
#define PORT_STATUS_DOOR_OPEN 7
#define PORT_STATUS_USER_INTERVENTION 8
#define PORT_STATUS_OUT_OF_MEMORY 9
#define PORT_STATUS_TONER_LOW 10
#define PORT_STATUS_WARMING_UP 11

typedef struct _PORT_INFO_3W {
    DWORD dwStatus;
    LPWSTR pszStatus;
    DWORD dwSeverity;
} PORT_INFO_3W, *PPORT_INFO_3W;

static_assert(sizeof(COMMTIMEOUTS) == 20 &&
              offsetof(COMMTIMEOUTS, WriteTotalTimeoutConstant) == 16);
#if defined(__LP64__)  // pointer-holding layouts of the 64-bit build
// Four bytes of padding follow cbSize so that the pointers are aligned: the first callback is at 8
// and the second at 16. Ten callbacks give 8 + 10 * 8 = 88.
static_assert(sizeof(MONITORREG) == 88 && offsetof(MONITORREG, fpOpenKey) == 16);
static_assert(offsetof(MONITORREG, fpCloseKey) == 24 && offsetof(MONITORREG, fpQueryValue) == 80);
static_assert(sizeof(MONITORINIT) == 48 && offsetof(MONITORINIT, hSpooler) == 8);
static_assert(offsetof(MONITORINIT, hckRegistryRoot) == 16 &&
              offsetof(MONITORINIT, pMonitorReg) == 24);
static_assert(offsetof(MONITORINIT, bLocal) == 32 && offsetof(MONITORINIT, pszServerName) == 40);
// 8 bytes for cbSize with its padding and 19 entries of 8 make 160; adding or dropping an entry
// breaks this check.
static_assert(sizeof(MONITOR2) == 160 && offsetof(MONITOR2, pfnEnumPorts) == 8);
static_assert(offsetof(MONITOR2, pfnOpenPortEx) == 24 && offsetof(MONITOR2, pfnWritePort) == 40);
static_assert(offsetof(MONITOR2, pfnReadPort) == 48 && offsetof(MONITOR2, pfnClosePort) == 64);
static_assert(offsetof(MONITOR2, pfnGetPrinterDataFromPort) == 104);
static_assert(offsetof(MONITOR2, pfnSetPortTimeOuts) == 112);
static_assert(offsetof(MONITOR2, pfnShutdown) == 144);
static_assert(offsetof(MONITOR2, pfnSendRecvBidiDataFromPort) == 152);
static_assert(sizeof(DOC_INFO_2W) == 32 && offsetof(DOC_INFO_2W, JobId) == 28);
static_assert(sizeof(DOC_INFO_3W) == 32 && offsetof(DOC_INFO_3W, dwFlags) == 24);
static_assert(sizeof(PORT_INFO_2W) == 32 && offsetof(PORT_INFO_2W, fPortType) == 24);
// The DWORDs on either side of the pointer are each padded to 8 bytes, hence 24 and not 16.
static_assert(sizeof(PORT_INFO_3W) == 24 && offsetof(PORT_INFO_3W, dwSeverity) == 16);
#endif

extern "C" {
// The spooler's ports: level 2 only.
BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned);
// The status a monitor gives a port: level 3 only.
BOOL WINAPI SetPortW(LPWSTR pName, LPWSTR pPortName, DWORD dwLevel, LPBYTE pPortInfo);
// A port monitor's data through a handle of OpenPrinterW(",XcvPort <port>").
BOOL WINAPI XcvDataW(HANDLE hXcv, LPCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData,
                     PBYTE pOutputData, DWORD cbOutputData, PDWORD pcbOutputNeeded,
                     PDWORD pdwStatus);
}
