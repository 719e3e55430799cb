// A read-only look at the window table, for tests and for the drawing of dialogs: each window's
// class, style, place, text and state, with what its control class keeps (check state, list
// entries and selection, ranges and positions, images, tooltips, tree items, tabs). Read it on
// the thread that owns the windows: controls change their state on that thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "win/types.h"
#include "win/user_windows.h"

namespace plat {

struct ListEntryView {
    std::u16string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

// A tool of a tooltip control.
struct ToolView {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT flags = 0;
    RECT rect{};
    std::u16string text;
};

// A tree view's item, in display order (each parent before its children).
struct TreeItemView {
    UINT_PTR item = 0;
    int depth = 0;
    std::u16string text;
    LPARAM param = 0;
    bool expanded = false;
    bool selected = false;
};

struct WindowView {
    HWND handle = nullptr;
    HWND parent = nullptr;  // null for a top-level window
    HWND owner = nullptr;
    int depth = 0;             // 0 for the window the walk started at
    std::u16string className;  // as the class was registered ("Button", "#32770", …)
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    RECT rect{};        // in the parent's client coordinates; on the screen for a top-level one
    RECT screenRect{};  // the same rectangle on the screen
    std::u16string text;
    HFONT font = nullptr;
    bool enabled = false;  // its own state; a window under a disabled parent stays enabled
    bool visible = false;  // WS_VISIBLE of the window and of every parent
    bool focused = false;

    // Controls. Fields a class does not use keep their defaults.
    int check = 0;  // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE of a button
    std::vector<ListEntryView> entries;  // list box, combo box's list, tab control's tabs
    int selection = -1;                  // the selected or current entry, tab or -1
    int topIndex = 0;
    std::vector<int> tabStops;  // a list box's LB_SETTABSTOPS, in dialog units
    bool dropped = false;       // a combo box's list is down
    DWORD selStart = 0;         // an edit's selection, in characters
    DWORD selEnd = 0;
    WCHAR passwordChar = 0;
    int textLimit = 0;
    int rangeMin = 0;  // scroll bar, trackbar, up-down
    int rangeMax = 0;
    int position = 0;
    int pageSize = 0;
    HWND buddy = nullptr;
    HANDLE image = nullptr;  // a static control's icon or bitmap, a button's image
    UINT imageType = 0;      // IMAGE_BITMAP or IMAGE_ICON
    std::vector<ToolView> tools;
    int maxTipWidth = -1;
    std::vector<TreeItemView> treeItems;
};

// The window, or nothing when the handle is not a window.
std::optional<WindowView> ViewWindow(HWND window);

// The window and all its children's trees, each parent before its children and children in
// their z-order from the top (for a dialog, the order of its template). Empty for a handle that
// is not a window.
std::vector<WindowView> ViewWindowTree(HWND root);

// The window classes a dialog template's controls name, in its order (the predefined ones by
// their names); nothing for bytes that are no whole template within `size`.
std::optional<std::vector<std::u16string>> DialogTemplateClasses(const void* bytes, size_t size);

// Every top-level window of the table (not the desktop), in order of creation.
std::vector<HWND> TopLevelWindows();

class Region;

// Device contexts of windows and the stock controls' looks belong to the drawing half of the
// layer (vqplatform_dc), which names here what the window half calls; without a painter
// GetDC and BeginPaint hand out no context and controls paint nothing.
struct WindowPainter {
    // A context on the screen for the window's client area (DCX_WINDOW: with its frame), or
    // the whole screen for no window, clipped to `clip` (client coordinates) when given.
    HDC (*getDc)(HWND window, DWORD flags, const Region* clip);
    // 1 when `dc` was the window's and is now released, else 0.
    int (*releaseDc)(HWND window, HDC dc);
    // A stock control's look, from its state, into the context BeginPaint gave.
    void (*paintControl)(HWND window, HDC dc);
    // Fills the client area with a brush (a handle, or a system colour index + 1).
    BOOL (*fillBackground)(HWND window, HDC dc, HBRUSH brush);
    // Draws the window's frame and caption where it has them.
    void (*paintFrame)(HWND window);
    // The size `text` takes in the window's font, its lines broken within `maxWidth` pixels
    // (no limit for a negative one).
    SIZE (*measureText)(HWND window, const std::u16string& text, int maxWidth);
    // WM_DRAWITEM for one of the window's owner-drawn items, sent to its parent with the
    // window's font selected into `item->hDC`, as the control's own paint would.
    LRESULT (*drawItem)(HWND window, DRAWITEMSTRUCT* item);
    // The font of a dialog template's FONT line, its point size taken at the screen's
    // resolution; the caller deletes it.
    HFONT (*createDialogFont)(int pointSize, int weight, bool italic, const std::u16string& face);
};
void SetWindowPainter(const WindowPainter* painter);

}  // namespace plat
