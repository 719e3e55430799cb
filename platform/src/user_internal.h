// What the window table shares with the message queues, the dialog manager and the controls:
// the system classes, a control's own state behind its window, and the notifications a control
// sends its parent.
#pragma once

#include <memory>
#include <string>

#include "plat/windows_view.h"
#include "win/types.h"
#include "win/user_windows.h"

namespace plat::user {

// A control class's state, kept with its window and freed with it. Touched only on the window's
// thread, by the control's procedure and the view; Describe runs under the table's lock with the
// window's own fields of the view filled, so it calls nothing of the table.
struct ControlState {
    virtual ~ControlState() = default;
    virtual void Describe(WindowView* view) const = 0;
};

// The classes every process has (Button, Edit, the dialog class, the common controls). They are
// registered once at load and survive the reset of the table.
void RegisterSystemClass(const char16_t* name, WNDPROC proc, int extraBytes);

void SetState(HWND window, std::unique_ptr<ControlState> state);
ControlState* StateOf(HWND window);
template <class T>
T* State(HWND window) {
    return dynamic_cast<T*>(StateOf(window));
}

DWORD StyleOf(HWND window);
int IdOf(HWND window);
bool IsDialogWindow(HWND window);  // of the dialog class
std::u16string TextOf(HWND window);
void StoreText(HWND window, std::u16string text);  // what DefWindowProcW's WM_SETTEXT does
std::u16string ClassOf(HWND window);

// WM_COMMAND with the control's id and `code` to its parent.
LRESULT NotifyCommand(HWND control, WORD code);
// WM_NOTIFY to the control's parent with the header filled from the control.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code);

// Sends on the calling thread (the owner's), whichever thread it is.
LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The fixed dialog base units: every dialog maps its units with these.
inline constexpr int kBaseUnitX = 6;
inline constexpr int kBaseUnitY = 13;
// Dialog units to pixels: value * base / divisor, rounded half up as MapDialogRect rounds.
inline int MulDivRound(int value, int base, int divisor) {
    int64_t product = static_cast<int64_t>(value) * base;
    int64_t half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

// The drawing half's painter, or null while none is loaded.
const WindowPainter* Painter();

// Painting (user_paint.cpp). WM_PAINT sent now, counted so that the window's own updates inside
// it send no other; a paint that leaves the window invalid holds back the queue's next one.
LRESULT SendPaint(HWND window);
// A stock control's WM_PAINT: BeginPaint, its look from its state, EndPaint.
LRESULT PaintStock(HWND window);
// WM_ERASEBKGND's fill: 1 when the brush (or the class's) filled the context, else 0.
LRESULT EraseWithBrush(HWND window, HDC dc, HBRUSH brush);
LRESULT EraseWithClassBrush(HWND window, HDC dc);

// DefWindowProcW's WM_SETCURSOR (user_cursor.cpp): the parent first, then the class cursor.
LRESULT DefaultSetCursor(HWND window, WPARAM wParam, LPARAM lParam);

// Text copying of WM_GETTEXT: at most max-1 characters and a terminator; answers the count.
LRESULT CopyText(const std::u16string& text, WPARAM max, LPARAM buffer);

}  // namespace plat::user
