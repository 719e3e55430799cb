// Windows and their messages: classes, creation, the procedure chain, the per-thread queues,
// window longs, properties, timers, geometry in dialog units and painting. Without a display,
// a window's client area is its whole rectangle: no window has a frame or a caption bar.
#pragma once

#include <cstddef>

#include "win/types.h"

// Carries messages to window procedures. RegisterClassW ties a class name to a WNDPROC, and
// CreateWindowExW then makes windows of that class. SendMessageW calls the procedure and waits for
// its answer, while PostMessageW leaves the message in the queue of the window's thread. That
// thread's loop takes it with GetMessageW and passes it to TranslateMessage and DispatchMessageW.
// Procedures hand what they do not treat to DefWindowProcW, and PostQuitMessage makes the loop
// end.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Receives the window, WM_TIMER, the timer's id and the tick count. DispatchMessageW makes the
// call, so a timer stands still while its thread does not run a message loop.
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    // Extra bytes kept for each window and reached by the non-negative indexes of the window-long
    // calls; cbClsExtra is shared by the whole class instead.
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW, *LPWNDCLASSW;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef struct tagCREATESTRUCTW {
    // The last argument of CreateWindowExW, handed to the procedure in WM_NCCREATE and WM_CREATE,
    // whose lParam points to this struct.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // The size and position run in the reverse order of CreateWindowExW's arguments, so fill them
    // by name and not by position.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

// Filled by BeginPaint and handed back unchanged to EndPaint, which releases the hdc; only rcPaint
// needs to be redrawn.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagWINDOWPLACEMENT {
    // The caller sets this to sizeof(WINDOWPLACEMENT), 44, before passing the struct.
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
} WINDOWPLACEMENT;

// Stands first in the larger struct of each notification. The lParam of WM_NOTIFY points to it:
// read hwndFrom and code before casting to the larger type.
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;

typedef struct tagHELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
} HELPINFO, *LPHELPINFO;

typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    // The owner answers WM_MEASUREITEM by filling in the width and height; the other fields tell
    // it which item is meant.
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

// On 64-bit, 4 bytes of padding after style align the procedure: 8 + 8 + 8 for the two counts + 6
// pointers of 8 make 72. On 32-bit the ten 4-byte fields make 40.
static_assert(sizeof(WNDCLASSW) == (sizeof(void*) == 8 ? 72 : 40));
static_assert(sizeof(MSG) == (sizeof(void*) == 8 ? 48 : 28));
// Holds on both builds because message is padded to the width of a pointer before wParam.
static_assert(offsetof(MSG, time) == 4 * sizeof(void*));
static_assert(sizeof(CREATESTRUCTW) == (sizeof(void*) == 8 ? 80 : 48));
static_assert(offsetof(CREATESTRUCTW, cy) == 4 * sizeof(void*));
static_assert(offsetof(CREATESTRUCTW, dwExStyle) == (sizeof(void*) == 8 ? 72 : 44));
static_assert(sizeof(PAINTSTRUCT) == (sizeof(void*) == 8 ? 72 : 64));
static_assert(sizeof(WINDOWPLACEMENT) == 44);
static_assert(sizeof(NMHDR) == 3 * sizeof(void*));
static_assert(offsetof(NMHDR, code) == 2 * sizeof(void*));
static_assert(sizeof(HELPINFO) == (sizeof(void*) == 8 ? 40 : 28));
static_assert(sizeof(MEASUREITEMSTRUCT) == (sizeof(void*) == 8 ? 32 : 24));
static_assert(sizeof(DRAWITEMSTRUCT) == (sizeof(void*) == 8 ? 64 : 48));
static_assert(offsetof(DRAWITEMSTRUCT, rcItem) == (sizeof(void*) == 8 ? 40 : 28));

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Belongs to no window: GetMessageW answers 0 on taking it, which ends the loop, so no window
// procedure sees it.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_COMPAREITEM 0x0039
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_NCCREATE 0x0081
// The last message a window receives. Data attached to the window can be freed here, but not at
// WM_DESTROY, after which more messages still arrive.
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
// An answer of TRUE lets the dialog manager set the focus to the control in wParam; a procedure
// that sets the focus itself answers FALSE.
#define WM_INITDIALOG 0x0110
// LOWORD(wParam) is the control's id, HIWORD(wParam) its notification code and lParam its window;
// a menu choice has a null lParam.
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_NCPAINT 0x0085
// The WM_CTLCOLOR messages carry the HDC in wParam and the control in lParam, and expect a brush
// as the answer. A dialog procedure returns that brush directly, not through DWLP_MSGRESULT.
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_LBUTTONDBLCLK 0x0203
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311
// Numbers from here to below WM_APP belong to each window class, so the same number means
// different things to different classes; DM_GETDEFID is this very value for a dialog.
#define WM_USER 0x0400
#define WM_APP 0x8000

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// WS_BORDER and WS_DLGFRAME together, so a test for a caption must compare both bits: a window
// with only a border also gives a nonzero mask result.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// WS_GROUP and WS_TABSTOP share their bits with WS_MINIMIZEBOX and WS_MAXIMIZEBOX; controls read
// them the first way and top-level windows the second.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_LAYOUTRTL 0x00400000L
#define WS_EX_NOINHERITLAYOUT 0x00100000L

// The smallest int, which no sensible coordinate equals.
#define CW_USEDEFAULT ((int)0x80000000)
// This is null, so a null insertAfter in SetWindowPos means the top of the order; SWP_NOZORDER is
// what leaves the order alone.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// Given as the parent, it makes a window that only receives messages and is never shown.
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)

// Window longs beyond those of user.h.
#define GWLP_WNDPROC (-4)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

// ShowWindow.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWNA 8
#define SW_RESTORE 9

// SetWindowPos.
#define SWP_NOSIZE 0x0001
// Most of these flags switch an action off: with flags 0, SetWindowPos moves, sizes, reorders and
// activates the window.
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

// GetWindow.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

// ChildWindowFromPointEx.
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002

// PeekMessageW.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// RedrawWindow.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// The system's cursors (LoadCursorW with a null instance), and the hit-test code of a client
// area that WM_SETCURSOR carries.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
// The name is a number in a pointer, not text, so it must not be read as a string.
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define HTCLIENT 1

// GetDCEx.
#define DCX_WINDOW 0x00000001L
#define DCX_CACHE 0x00000002L
#define DCX_CLIPCHILDREN 0x00000008L
#define DCX_CLIPSIBLINGS 0x00000010L
#define DCX_PARENTCLIP 0x00000020L
#define DCX_EXCLUDERGN 0x00000040L
#define DCX_INTERSECTRGN 0x00000080L
#define DCX_LOCKWINDOWUPDATE 0x00000400L
#define DCX_VALIDATE 0x00200000L

// The buttons WM_LBUTTONDOWN says are down.
#define MK_LBUTTON 0x0001

// Virtual keys a headless user presses.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_APPS 0x5D
#define VK_F1 0x70
#define VK_F4 0x73

// The step through DWORD stops sign extension on 64-bit: MAKELPARAM(0, 0x8000) is 0x80000000,
// where a direct cast of the negative LONG would give 0xFFFFFFFF80000000.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
// Lets the atom from RegisterClassW stand where a class name is expected.
#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

extern "C" {
ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass);
BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW windowClass);
int WINAPI GetClassNameW(HWND window, LPWSTR buffer, int bufferMax);

// For a WS_CHILD window the menu argument is the control's id cast to HMENU, the one GetDlgItem
// looks for. The result is null when the procedure refuses the window, by 0 to WM_NCCREATE or -1
// to WM_CREATE.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND window);
LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A procedure that replaces another uses this to pass messages on to the old one, which
// SetWindowLongPtrW answered when GWLP_WNDPROC was set.
LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam);

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Returns before the message is treated, so whatever its parameters point to must outlive the
// call; a local buffer is fit only for SendMessageW.
BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostThreadMessageW(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
// The BOOL has three outcomes: nonzero for a message, 0 for WM_QUIT and -1 for an error, so a loop
// should test for an answer above 0. With first and last both 0 nothing is filtered out.
BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT first, UINT last);
BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
// Posts WM_CHAR for a key press, so it must come before DispatchMessageW; without it, edit
// controls receive keys but no characters.
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageW(const MSG* msg);
DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD process);
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName);

// Only 32 bits wide: fit for GWL_STYLE and GWL_EXSTYLE, but a procedure, a handle or a pointer
// needs the LongPtr calls on 64-bit.
LONG WINAPI GetWindowLongW(HWND window, int index);
LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);

// bufferMax counts the terminator while GetWindowTextLengthW does not: a text of length 5 needs a
// buffer of 6.
int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int bufferMax);
int WINAPI GetWindowTextLengthW(HWND window);
BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);

HWND WINAPI GetWindow(HWND window, UINT command);
HWND WINAPI SetParent(HWND child, HWND newParent);
BOOL WINAPI IsChild(HWND parent, HWND window);
HWND WINAPI GetDlgItem(HWND dialog, int id);
int WINAPI GetDlgCtrlID(HWND window);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);
// Visits children of children as well, and stops as soon as the callback answers FALSE.
BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);

BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND window);
// Answers whether the window was visible before, not whether the call succeeded.
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI IsWindowVisible(HWND window);
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus(void);
HWND WINAPI GetCapture(void);

// Answers screen coordinates, whereas MoveWindow places a child relative to its parent's client
// area; convert with MapWindowPoints in between.
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL WINAPI GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL WINAPI SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
// A RECT can be passed as two points with count 2. A null window stands for the screen.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point);
HWND WINAPI WindowFromPoint(POINT point);
// Turns dialog units into pixels in place: a horizontal unit is a quarter and a vertical one an
// eighth of the font's base size. With a base of 6 by 13, the point (4, 8) becomes (6, 13).
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
LONG WINAPI GetDialogBaseUnits(void);

BOOL WINAPI SetPropW(HWND window, LPCWSTR name, HANDLE data);
HANDLE WINAPI GetPropW(HWND window, LPCWSTR name);
// Answers the stored handle without freeing it, so the caller frees what it points to; do this
// before the window is gone.
HANDLE WINAPI RemovePropW(HWND window, LPCWSTR name);

// An id already running on the window is replaced. With a null window the id is chosen by the
// call, and KillTimer needs the one answered here.
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL WINAPI KillTimer(HWND window, UINT_PTR id);

// Painting. A window's update region collects what is invalidated (with its children's part
// where it lacks WS_CLIPCHILDREN); the thread's queue hands out WM_PAINT for it when nothing
// else waits, once, until the window is invalidated again or the queue has been idle.
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL WINAPI InvalidateRgn(HWND window, HRGN region, BOOL erase);
BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
BOOL WINAPI ValidateRgn(HWND window, HRGN region);
// Sends WM_PAINT straight to the procedure, ahead of the queue, and does nothing when the update
// region is empty.
BOOL WINAPI UpdateWindow(HWND window);
BOOL WINAPI RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
int WINAPI GetUpdateRgn(HWND window, HRGN region, BOOL erase);
// Validates the update region and clips drawing to it. Pair each call with EndPaint, and use it
// only while treating WM_PAINT; GetDC serves elsewhere.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
// Contexts on the screen: a window's client area, its whole rectangle with its frame, or the
// screen itself for a null window. ReleaseDC answers 1 for a context of the window, else 0.
HDC WINAPI GetDC(HWND window);
HDC WINAPI GetWindowDC(HWND window);
HDC WINAPI GetDCEx(HWND window, HRGN clip, DWORD flags);
int WINAPI ReleaseDC(HWND window, HDC dc);

// Cursors and the pointer. The system's cursors are shared handles; the pointer starts at (0, 0)
// and moves only by SetCursorPos, which sends WM_SETCURSOR to the shown window under it (the
// default procedure asks the parent first, then shows the class cursor in the client area) and
// posts it WM_MOUSEMOVE.
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Answers the cursor shown before, so that a caller can put it back after a wait cursor.
HCURSOR WINAPI SetCursor(HCURSOR cursor);
HCURSOR WINAPI GetCursor(void);
BOOL WINAPI GetCursorPos(LPPOINT point);
BOOL WINAPI SetCursorPos(int x, int y);

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL WINAPI SetRectEmpty(LPRECT rect);
BOOL WINAPI IsRectEmpty(const RECT* rect);
BOOL WINAPI EqualRect(const RECT* a, const RECT* b);
// The left and top edges are inside, the right and bottom ones outside: a rectangle from 0 to 10
// holds (9, 9) but not (10, 10).
BOOL WINAPI PtInRect(const RECT* rect, POINT point);
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
// Answers FALSE and empties out when the two do not overlap; rectangles that only share an edge do
// not.
BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b);
// An empty input is left out of the union, whatever its position, so a loop can start from an
// empty rectangle.
BOOL WINAPI UnionRect(LPRECT out, const RECT* a, const RECT* b);
BOOL WINAPI CopyRect(LPRECT out, const RECT* in);
}
