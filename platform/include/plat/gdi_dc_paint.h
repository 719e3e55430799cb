// Pictures of dialogs without a window system: the standard controls painted in a plain style
// (flat faces, one- and two-pixel edges in the system colours) from a simple description of
// each, and a dialog's frame, caption and client area around them, at the screen's density.
// The window side describes its live dialogs and sheets with these; tools write them as PNGs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plat/gdi_dc.h"

namespace plat {

enum class ControlKind {
    GroupBox,
    Text,
    PushButton,
    CheckBox,
    RadioButton,
    Edit,
    ListBox,
    ComboBox,
    ScrollBar,
    Trackbar,
    UpDown,
    Picture,
    Tabs,
    Tree,
    Tooltip,
    Progress,
};

// A shown row of a tree view.
struct TreeRow {
    std::u16string text;
    int depth = 0;
    bool parent = false;  // has children: an expand box
    bool expanded = false;
    bool selected = false;
};

struct ControlPicture {
    ControlKind kind = ControlKind::Text;
    RECT rect{};  // pixels of the dialog's client area
    std::u16string text;
    bool enabled = true;
    bool focused = false;
    bool pressed = false;
    bool defaultButton = false;
    int check = 0;           // check boxes and radio buttons: 0 clear, 1 checked, 2 indeterminate
    UINT align = DT_LEFT;    // texts: DT_LEFT, DT_CENTER or DT_RIGHT
    bool vertical = false;   // scroll bars and trackbars
    bool readOnly = false;   // edits
    bool multiLine = false;  // edits of ES_MULTILINE: a CR LF pair ends a line
    std::vector<std::u16string> items;  // list and combo entries, tab captions
    int selected = -1;                  // the selected entry or tab
    int top = 0;                        // a list's first visible entry
    // A list with LBS_USETABSTOPS: its entries' tabs go to these stops (pixels), or every
    // tabStops[0] pixels for one.
    bool tabbed = false;
    std::vector<int> tabStops;
    std::vector<TreeRow> rows;  // a tree's shown rows, from its first visible one
    bool border = false;        // WS_BORDER: a sunken edge around a tree
    int minimum = 0, maximum = 100, position = 0, page = 0;  // scroll bars and trackbars
    HICON icon = nullptr;                                    // pictures
    HBITMAP bitmap = nullptr;                                // pictures
    bool centerImage = false;  // SS_CENTERIMAGE: the picture in the middle of the control
    // What the parent's WM_CTLCOLOR* answer chose: the background brush and the text colour
    // (CLR_INVALID for the system's).
    HBRUSH background = nullptr;
    COLORREF textColour = CLR_INVALID;
};

// The picture of a window of a standard class (compared without regard to case) as its style
// shows it: the kind, a default button, a three-state check box, a vertical bar, a text's
// alignment, a read-only edit. False, leaving `control` as it was, for a class or style the
// painter does not draw (an owner-drawn button, say).
bool DescribeControl(std::u16string_view className, DWORD style, ControlPicture* control);

// Paints one control into `dc` with the font selected there.
void PaintControl(HDC dc, const ControlPicture& control);

struct DialogPicture {
    std::u16string caption;
    int width = 0, height = 0;  // the client area, in pixels
    LOGFONTW font{};            // the dialog's font
    std::vector<ControlPicture> controls;
};

// A screen context holding the whole dialog (frame, caption, client area and its controls in
// order); null for an empty size. The caller deletes it.
HDC PaintDialog(const DialogPicture& dialog);
// PaintDialog written as a PNG file; false when it cannot be painted or written.
bool WriteDialogPng(const DialogPicture& dialog, const std::string& path);

// The picture of an open dialog, page or property sheet as the window table holds it: its
// caption and size, and every visible child the painter draws, placed as on the screen, in
// its current state. Read it on the thread that owns the windows.
DialogPicture PictureOfWindow(HWND window);
// The picture of a window as the screen shows it: its frame and caption (a top-level window
// with a caption) and its client area, made by invalidating it and its children and sending
// WM_NCPAINT and WM_PAINT, each window painted before the children above it, onto a screen
// context of the picture's size (the caller deletes it); null for no window or no size. Run it
// on the thread that owns the windows.
HDC PaintWindow(HWND window);
// PaintWindow written as a PNG file; false for no window or a failed write.
bool WriteWindowPng(HWND window, const std::string& path);

}  // namespace plat
