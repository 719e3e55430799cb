// Dialogs: templates in their DIALOGEX form, modeless and modal creation, the dialog manager's
// procedure and the dialog-item calls. The dialog class is "#32770".
#pragma once

#include <cstddef>

#include "win/types.h"
#include "win/user_windows.h"

// Describes a dialog, runs it and reaches its controls. The template comes from a module by name
// or, in the Indirect calls, from memory, and the creation parameter reaches the DLGPROC as the
// lParam of WM_INITDIALOG. The DialogBox calls return only once the procedure calls EndDialog, and
// answer its result. The Create calls return the window at once: their caller runs the message
// loop, offers each message to IsDialogMessageW before dispatching it, and ends the dialog with
// DestroyWindow.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
// Two bits, 0x48 together: a nonzero mask result may mean DS_SETFONT alone, so compare the masked
// style with the whole value.
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// 0x8002 is 32770 in decimal, the number in the class name "#32770".
#define WC_DIALOG (MAKEINTATOM(0x8002))

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define IDHELP 9

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Stands in the high word of the DM_GETDEFID answer, with the button's id in the low word; an
// answer of 0 means no default button.
#define DC_HASDEFID 0x534B

// The fixed part of a DIALOGEX template; the menu, class, title and (with DS_SETFONT) the font
// follow as variable-length fields, then each item, aligned to a DWORD.
#pragma pack(push, 2)
typedef struct {
    WORD dlgVer;     // 1
    // Tells the two template forms apart: read as the style that opens a DLGTEMPLATE, dlgVer and
    // this word would give 0xFFFF0001.
    WORD signature;  // 0xFFFF
    DWORD helpID;
    DWORD exStyle;
    DWORD style;
    WORD cDlgItems;
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATEEX_HEAD;
typedef struct {
    DWORD helpID;
    DWORD exStyle;
    DWORD style;
    short x;
    short y;
    short cx;
    short cy;
    DWORD id;
} DLGITEMTEMPLATEEX_HEAD;
// The classic form, which CreateDialogIndirectParamW also takes.
typedef struct {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATE, *LPDLGTEMPLATEW;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
#pragma pack(pop)
// The 2-byte packing keeps this at 26; with DWORD alignment it would round up to 28, and the menu
// field that follows would be read two bytes late. DLGTEMPLATE likewise stays at 18 instead of 20.
static_assert(sizeof(DLGTEMPLATEEX_HEAD) == 26);
static_assert(offsetof(DLGTEMPLATEEX_HEAD, style) == 12);
static_assert(offsetof(DLGTEMPLATEEX_HEAD, cDlgItems) == 16);
static_assert(sizeof(DLGITEMTEMPLATEEX_HEAD) == 24);
static_assert(offsetof(DLGITEMTEMPLATEEX_HEAD, id) == 20);
static_assert(sizeof(DLGTEMPLATE) == 18);

extern "C" {
HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                               LPARAM param);
HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate,
                                       HWND owner, DLGPROC proc, LPARAM param);
INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                               LPARAM param);
INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate,
                                       HWND owner, DLGPROC proc, LPARAM param);
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg);

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int bufferMax);
BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
// An answer of 0 may be a real zero or a text that is no number; only translated tells them apart,
// so pass it where that matters.
UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check);
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
}
