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
