// The records the spooler and applications hand to a printer-interface library's entry points
// (document properties without a sheet, the printability query) and the constants of its
// colour-profile query, in their 64-bit Windows layouts.
#pragma once

#include <cstddef>

#include "win/devmode.h"
#include "win/types.h"

// Further DocumentProperties modes a printer-interface library sees.
#define DM_ADVANCED 0x10
#define DM_NOPERMISSION 0x20
#define DM_USER_DEFAULT 0x40

// DrvQueryColorProfile: what is asked and what the answer is.
#define QCP_DEVICEPROFILE 0x0000
#define QCP_SOURCEPROFILE 0x0001
#define QCP_PROFILEMEMORY 0x00000001
#define QCP_PROFILEDISK 0x00000002

typedef struct _DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    PDEVMODEW pdmIn;
    PDEVMODEW pdmOut;
    DWORD cbOut;
    DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;

// The header of a printer's device property sheets (DrvDevicePropertySheets).
#define DPS_NOPERMISSION 0x0001
typedef struct _DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;
static_assert(sizeof(DEVICEPROPERTYHEADER) == (sizeof(void*) == 8 ? 24 : 12));
static_assert(offsetof(DEVICEPROPERTYHEADER, hPrinter) == (sizeof(void*) == 8 ? 8 : 4));
static_assert(offsetof(DEVICEPROPERTYHEADER, pszPrinterName) == (sizeof(void*) == 8 ? 16 : 8));

// DrvUpgradePrinter's level 1.
typedef struct _DRIVER_UPGRADE_INFO_1 {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1, *PDRIVER_UPGRADE_INFO_1;
static_assert(sizeof(DRIVER_UPGRADE_INFO_1) == 2 * sizeof(void*));
static_assert(offsetof(DRIVER_UPGRADE_INFO_1, pOldDriverDirectory) == sizeof(void*));

// DrvPrinterEvent's events and flag.
#define PRINTER_EVENT_CONFIGURATION_CHANGE 0
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
#define PRINTER_EVENT_CONFIGURATION_UPDATE 8
#define PRINTER_EVENT_ADD_CONNECTION_NO_UI 9
#define PRINTER_EVENT_DELETE_CONNECTION_NO_UI 10
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

typedef struct _DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;

static_assert(sizeof(DOCUMENTPROPERTYHEADER) == (sizeof(void*) == 8 ? 48 : 28));
static_assert(offsetof(DOCUMENTPROPERTYHEADER, hPrinter) == sizeof(void*));
static_assert(offsetof(DOCUMENTPROPERTYHEADER, pdmIn) == 3 * sizeof(void*));
static_assert(offsetof(DOCUMENTPROPERTYHEADER, pdmOut) == 4 * sizeof(void*));
static_assert(offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 5 * sizeof(void*));
static_assert(offsetof(DOCUMENTPROPERTYHEADER, fMode) == 5 * sizeof(void*) + 4);
static_assert(sizeof(DEVQUERYPRINT_INFO) == (sizeof(void*) == 8 ? 40 : 24));
static_assert(offsetof(DEVQUERYPRINT_INFO, pDevMode) == 2 * sizeof(void*));
static_assert(offsetof(DEVQUERYPRINT_INFO, pszErrorStr) == 3 * sizeof(void*));
static_assert(offsetof(DEVQUERYPRINT_INFO, cchErrorStr) == 4 * sizeof(void*));
static_assert(offsetof(DEVQUERYPRINT_INFO, cchNeeded) == 4 * sizeof(void*) + 4);

// DrvDocumentEvent: the events GDI sends a printer-interface library around each step of a
// printer's device context, and its answers.
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTDOCPRE DOCUMENTEVENT_STARTDOC
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE DOCUMENTEVENT_ENDDOC
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13

#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// The input of CREATEDCPRE: what the application handed CreateDC.
typedef struct _DOCEVENT_CREATEDCPRE {
    PWSTR pszDriver;
    PWSTR pszDevice;
    PDEVMODEW pdm;
    BOOL bIC;
} DOCEVENT_CREATEDCPRE, *PDCEVENT_CREATEDCPRE;

static_assert(sizeof(DOCEVENT_CREATEDCPRE) == (sizeof(void*) == 8 ? 32 : 16));
static_assert(offsetof(DOCEVENT_CREATEDCPRE, pdm) == 2 * sizeof(void*));
static_assert(offsetof(DOCEVENT_CREATEDCPRE, bIC) == 3 * sizeof(void*));

// Inputs by event: CREATEDCPRE the record above (output: a PDEVMODEW the library may set);
// CREATEDCPOST and RESETDCPOST a pointer to the PDEVMODEW the PRE event set; RESETDCPRE a
// pointer to the application's PDEVMODEW (output as CREATEDCPRE); STARTDOCPRE a pointer to
// the application's DOCINFOW pointer; STARTDOCPOST a pointer to the spool job's number.
typedef int(WINAPI* PFN_DrvDocumentEvent)(HANDLE printer, HDC dc, int event, ULONG inputSize,
                                          PVOID input, ULONG outputSize, PVOID output);
