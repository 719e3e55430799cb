// The USER services the driver uses outside its dialogs: message boxes, debug output and the
// window table (parents, owners, instance and user data of windows); the windows themselves
// and their messages are in user_windows.h.
#pragma once

#include <cstddef>

#include "win/devmode.h"
#include "win/types.h"
#include "win/user_windows.h"

// MessageBoxW: buttons (low four bits), icon, default button and modality.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_HELP 0x00004000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFMASK 0x00000F00u

// MessageBeep: a sound type (MB_OK, an MB_ICON* value) or 0xFFFFFFFF for the simple beep.
#define MB_SIMPLEBEEP 0xFFFFFFFFu

// SystemParametersInfoW.
#define SPI_GETNONCLIENTMETRICS 0x0029

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// The fonts and sizes of window frames; cbSize is either size, with or without the padded border.
typedef struct tagNONCLIENTMETRICSW {
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    LOGFONTW lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    LOGFONTW lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    LOGFONTW lfMenuFont;
    LOGFONTW lfStatusFont;
    LOGFONTW lfMessageFont;
    int iPaddedBorderWidth;
} NONCLIENTMETRICSW, *PNONCLIENTMETRICSW, *LPNONCLIENTMETRICSW;
static_assert(sizeof(NONCLIENTMETRICSW) == 504 && offsetof(NONCLIENTMETRICSW, lfCaptionFont) == 24);
static_assert(offsetof(NONCLIENTMETRICSW, lfSmCaptionFont) == 124);
static_assert(offsetof(NONCLIENTMETRICSW, lfMenuFont) == 224);
static_assert(offsetof(NONCLIENTMETRICSW, lfStatusFont) == 316);
static_assert(offsetof(NONCLIENTMETRICSW, lfMessageFont) == 408);
static_assert(offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth) == 500);

// Window data indexes. Non-negative indexes address the window's extra bytes; a dialog's
// extra bytes hold its message result, its procedure and the user's value.
#define GWLP_HINSTANCE (-6)
#define GWLP_USERDATA (-21)
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 48

#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

extern "C" {
// 0 the keyboard type, 1 its OEM subtype, 2 the number of function keys.
int WINAPI GetKeyboardType(int typeFlag);
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
BOOL WINAPI MessageBeep(UINT type);
void WINAPI OutputDebugStringW(LPCWSTR text);
void WINAPI OutputDebugStringA(LPCSTR text);

// Only SPI_GETNONCLIENTMETRICS (param = cbSize, value = NONCLIENTMETRICSW*): fixed metrics of a
// 96 dpi screen, the message font "Segoe UI" at 9 points.
BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, PVOID value, UINT winIni);

BOOL WINAPI IsWindow(HWND window);
HWND WINAPI GetParent(HWND window);
HWND WINAPI GetAncestor(HWND window, UINT flags);
HWND WINAPI GetDesktopWindow(void);
LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);

// The active window of the calling thread, which owns the boxes the driver shows while it works
// on that thread: null when the thread has none.
HWND WINAPI GetActiveWindow(void);
HWND WINAPI SetActiveWindow(HWND window);
}
