// Property sheets and wizards (PropertySheetW and its pages), and the common property-sheet host
// through which the spooler opens a printer driver's sheets (CommonPropertySheetUIW).
#pragma once

#include <cstddef>

#include "win/types.h"
#include "win/user_dialogs.h"

// Gives the records, flags and messages for showing property sheets in two ways. Directly, a
// caller describes pages, inline or as handles, in a header for PropertySheetW; the frame then
// sends the pages PSN_ notifications and the pages answer or steer it with PSM_ messages. Through
// the common host, CommonPropertySheetUIW calls a PFNPROPSHEETUI function with one reason after
// another, and that function adds its pages through the pfnComPropSheet it is given. In both, flag
// bits decide which union member is valid, so flags and fields must be set together.
struct _PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND, UINT, struct _PROPSHEETPAGEW*);
typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);

typedef struct _PROPSHEETPAGEW {
    // The size tells the reader which form of the record it has; fields beyond it must not be
    // read.
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    // PSP_DLGINDIRECT selects pResource, a template in memory; without it pszTemplate names a
    // resource of hInstance.
    union {
        LPCWSTR pszTemplate;
        LPCDLGTEMPLATEW pResource;
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    // Used only with PSP_USETITLE; otherwise the title comes from the dialog template.
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    // The page's dialog procedure receives the address of a page record with WM_INITDIALOG and
    // reaches this value through it, not directly as the message's lParam.
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
    HANDLE hActCtx;
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
// The first form's size: pages up to pcRefParent.
#define PROPSHEETPAGEW_V1_SIZE (offsetof(PROPSHEETPAGEW, pcRefParent) + sizeof(UINT*))

typedef struct _PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;
    UINT nPages;
    // PSH_USEPSTARTPAGE selects the page name; without it the zero-based index counts.
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;
    };
    // PSH_PROPSHEETPAGE selects ppsp, an array of nPages records; without it phpage is an array of
    // nPages handles. A wrong flag makes the records be read as handles.
    union {
        LPCPROPSHEETPAGEW ppsp;
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
    union {
        HBITMAP hbmWatermark;
        LPCWSTR pszbmWatermark;
    };
    HPALETTE hplWatermark;
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
} PROPSHEETHEADERW, *LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;
// The first form ends after pfnCallback: 64 + 8 = 72 bytes in the 64-bit build, against 96 for the
// full record. The watermark and header bitmaps lie beyond it.
#define PROPSHEETHEADERW_V1_SIZE (offsetof(PROPSHEETHEADERW, pfnCallback) + sizeof(void*))

// Reaches a page with WM_NOTIFY. hdr.code holds the PSN_ value; for PSN_APPLY a nonzero lParam
// means OK was pressed, zero that the sheet stays open after Apply.
typedef struct _PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

static_assert(sizeof(PROPSHEETPAGEW) == (sizeof(void*) == 8 ? 104 : 56));
static_assert(PROPSHEETPAGEW_V1_SIZE == (sizeof(void*) == 8 ? 72 : 40));
static_assert(offsetof(PROPSHEETPAGEW, lParam) == (sizeof(void*) == 8 ? 48 : 28));
static_assert(sizeof(PROPSHEETHEADERW) == (sizeof(void*) == 8 ? 96 : 52));
static_assert(offsetof(PROPSHEETHEADERW, nPages) == (sizeof(void*) == 8 ? 40 : 24));
static_assert(offsetof(PROPSHEETHEADERW, ppsp) == (sizeof(void*) == 8 ? 56 : 32));
static_assert(sizeof(PSHNOTIFY) == 4 * sizeof(void*));

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
// Creates the page together with the sheet instead of when it is first shown.
#define PSP_PREMATURE 0x00000400
#define PSP_HIDEHEADER 0x00000800
#define PSP_USEHEADERTITLE 0x00001000
#define PSP_USEHEADERSUBTITLE 0x00002000
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
// The page callback's return value counts for this message: zero keeps the page from being
// created.
#define PSPCB_CREATE 2

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARDHASFINISH 0x00000010
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
// Changes what PropertySheetW returns: the sheet's window handle at once, while the caller runs
// the message loop.
#define PSH_MODELESS 0x00000400
#define PSH_NOCONTEXTHELP 0x02000000
#define PSCB_INITIALIZED 1
// Comes before the window exists, so the callback gets a null window and the dialog template in
// lParam.
#define PSCB_PRECREATE 2

// The codes count down from an unsigned wraparound: PSN_FIRST is 4294967096 and PSN_APPLY
// 4294967094, or -202 when read as signed. Compare them as UINT, like the code field of NMHDR.
#define PSN_FIRST (0u - 200u)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
// A page gives these answers through DWLP_MSGRESULT and returns TRUE from its dialog procedure;
// the plain return value does not carry them.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_SETTITLEW (WM_USER + 120)
#define PSM_HWNDTOINDEX (WM_USER + 129)
#define PSM_INDEXTOHWND (WM_USER + 130)
// PSWIZB_ values are bits to combine, so Back with Next is 3, while the PSBTN_ values below are
// plain numbers naming one button.
#define PSWIZB_BACK 0x00000001
#define PSWIZB_NEXT 0x00000002
#define PSWIZB_FINISH 0x00000004
#define PSWIZB_DISABLEDFINISH 0x00000008
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6
// The sheet frame's own buttons, by the ids Windows gives them.
#define IDC_PS_APPLYNOW 0x3021
#define IDC_PS_BACK 0x3023
#define IDC_PS_NEXT 0x3024
#define IDC_PS_FINISH 0x3025
#define IDC_PS_TABCONTROL 0x3020

extern "C" {
// A page handle given to a sheet is destroyed by that sheet. DestroyPropertySheetPage is for
// handles that never reached one.
HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);
INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header);
}

// ---- The common property-sheet host ----

typedef LONG_PTR(CALLBACK* PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT function, LPARAM lParam1,
                                            LPARAM lParam2);
typedef struct _PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    // Kept for the callback between calls: a library usually stores its own state here at INIT and
    // frees it at DESTROY.
    ULONG_PTR UserData;
    ULONG_PTR Result;
} PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;
typedef LONG(CALLBACK* PFNPROPSHEETUI)(PPROPSHEETUI_INFO info, LPARAM lParam);
typedef struct _PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;
    LPWSTR pTitle;
    HWND hWndParent;
    HINSTANCE hInst;
    union {
        HICON hIcon;
        ULONG_PTR IconID;
    };
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;
typedef struct _SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
} SETRESULT_INFO, *PSETRESULT_INFO;
// Four WORDs fill the first 8 bytes exactly, so the five pointer-sized fields follow without
// padding in 32-bit and 64-bit builds alike.
static_assert(sizeof(PROPSHEETUI_INFO) == 8 + 5 * sizeof(void*));
static_assert(offsetof(PROPSHEETUI_INFO, hComPropSheet) == 8);
static_assert(offsetof(PROPSHEETUI_INFO, Result) == 8 + 4 * sizeof(void*));
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 5 * sizeof(void*));
static_assert(sizeof(SETRESULT_INFO) == 3 * sizeof(void*));

#define PROPSHEETUI_INFO_VERSION 0x0100
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4
#define PSUIHDRF_OBSOLETE 0x0001
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008
#define PSUIHDRF_DEFTITLE 0x0010
#define PSUIHDRF_EXACT_PTITLE 0x0020
// The CPSFUNC_ values go in the function argument of pfnComPropSheet, along with the hComPropSheet
// from the same record.
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1
#define CPSFUNC_SET_RESULT 9
#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define CPSUI_RESTARTWINDOWS 2
#define CPSUI_REBOOTSYSTEM 3
#define ERR_CPSUI_GETLASTERROR (-1)

extern "C" {
// The return value and *result share one set of numbers: the return value can also be a negative
// ERR_CPSUI_ code, so test it before relying on *result to tell CPSUI_OK from CPSUI_CANCEL.
LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI propSheetUi, LPARAM lParam,
                                   LPDWORD result);
}
