// How windows look: the painter the window half calls (the stock controls' looks from their
// state, with the parent's WM_CTLCOLOR* colours, the window's WM_SETFONT font and owner
// drawing through WM_DRAWITEM; background fills; a top-level window's frame), and a window's
// picture, made by sending WM_NCPAINT and WM_PAINT to it and its children onto a surface of
// its own, as the screen would show it.
#include "gdi_dc_internal.h"
#include "plat/gdi_dc_paint.h"
#include "plat/machine.h"
#include "plat/windows_view.h"
#include "win/kernel.h"
#include "win/user.h"
#include "win/user_controls.h"
#include "win/user_windows.h"

namespace plat {
namespace {

RECT Relative(const RECT& r, const RECT& origin) {
    return {r.left - origin.left, r.top - origin.top, r.right - origin.left, r.bottom - origin.top};
}

void TakeState(const WindowView& view, ControlPicture* c) {
    // An edit that hides its text shows as many of its character.
    c->text = view.passwordChar ? std::u16string(view.text.size(), view.passwordChar) : view.text;
    c->enabled = view.enabled;
    c->focused = view.focused;
    c->check = view.check;
    for (const ListEntryView& entry : view.entries)
        c->items.push_back(entry.text);
    c->selected = view.selection;
    c->top = view.topIndex;
    // A list's tab stops are dialog units of the dialog's base width; without any, one every
    // 32 units.
    const int baseX = LOWORD(GetDialogBaseUnits());
    const std::vector<int> units = view.tabStops.empty() ? std::vector<int>{32} : view.tabStops;
    for (int unit : units)
        c->tabStops.push_back(unit * baseX / 4);
    if (view.rangeMax > view.rangeMin || view.position != 0) {
        c->minimum = view.rangeMin;
        c->maximum = view.rangeMax;
        c->position = view.position;
        c->page = view.pageSize;
    }
    // A tree's shown rows (every parent above expanded) from its first visible one.
    std::vector<TreeRow> shown;
    std::vector<bool> open;  // by depth: the rows below are shown
    for (size_t i = 0; i < view.treeItems.size(); ++i) {
        const TreeItemView& item = view.treeItems[i];
        open.resize(static_cast<size_t>(item.depth) + 1);
        bool visible = true;
        for (int d = 0; d < item.depth; ++d)
            visible = visible && open[static_cast<size_t>(d)];
        open[static_cast<size_t>(item.depth)] = item.expanded;
        if (!visible) continue;
        const bool parent =
            i + 1 < view.treeItems.size() && view.treeItems[i + 1].depth > item.depth;
        shown.push_back({item.text, item.depth, parent, item.expanded, item.selected});
    }
    if (!view.treeItems.empty() && view.topIndex > 0 &&
        static_cast<size_t>(view.topIndex) < shown.size())
        shown.erase(shown.begin(), shown.begin() + view.topIndex);
    c->rows = std::move(shown);
    if (view.imageType == IMAGE_ICON) c->icon = static_cast<HICON>(view.image);
    if (view.imageType == IMAGE_BITMAP) c->bitmap = static_cast<HBITMAP>(view.image);
}

constexpr DWORD kButtonType = 0x0F;
constexpr DWORD kStaticType = 0x1F;

bool IsClass(const WindowView& view, std::u16string_view name) {
    return CompareNoCase(view.className, name) == 0;
}

// The font a control draws with: its own (WM_SETFONT), else the stand-in of the dialog font
// that every control of a dialog is given.
class ControlFont {
  public:
    explicit ControlFont(HWND window)
        : font_(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0))) {
        if (!font_) {
            const LOGFONTW plain{};
            font_ = made_ = CreateFontIndirectW(&plain);
        }
    }
    ControlFont(const ControlFont&) = delete;
    ControlFont& operator=(const ControlFont&) = delete;
    ~ControlFont() {
        if (made_) DeleteObject(made_);
    }
    HFONT Handle() const { return font_; }

  private:
    HFONT font_ = nullptr;
    HFONT made_ = nullptr;
};

LRESULT DrawItem(HWND window, DRAWITEMSTRUCT* item) {
    HWND parent = GetParent(window);
    if (!parent || !item || !item->hDC) return FALSE;
    const ControlFont font(window);
    const HGDIOBJ old = SelectObject(item->hDC, font.Handle());
    const LRESULT drawn =
        SendMessageW(parent, WM_DRAWITEM, item->CtlID, reinterpret_cast<LPARAM>(item));
    SelectObject(item->hDC, old);
    return drawn;
}

// WM_DRAWITEM to the parent for an owner-drawn button or static.
void DrawOwnerItem(const WindowView& view, HDC dc, UINT type) {
    DRAWITEMSTRUCT item{};
    item.CtlType = type;
    item.CtlID = static_cast<UINT>(view.id);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (view.focused ? ODS_FOCUS : 0u) | (view.enabled ? 0u : ODS_DISABLED) |
                     (view.check == BST_CHECKED ? ODS_SELECTED : 0u);
    item.hwndItem = view.handle;
    item.hDC = dc;
    item.rcItem = {0, 0, view.rect.right - view.rect.left, view.rect.bottom - view.rect.top};
    DrawItem(view.handle, &item);
}

constexpr DWORD kComboType = 0x03;
constexpr DWORD kComboOwnerDrawn = CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE;

// An owner-drawn combo box: the stock combo's sunken field and drop button, its selection
// field drawn by the parent within the field, left of the button.
void PaintOwnerCombo(const WindowView& view, HDC dc) {
    RECT r{0, 0, view.rect.right - view.rect.left, view.rect.bottom - view.rect.top};
    FillRect(dc, &r, GetSysColorBrush(view.enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    RECT button{r.right, r.top, r.right, r.bottom};
    if ((view.style & kComboType) != CBS_SIMPLE) {
        button.left = r.right - GetSystemMetrics(SM_CXVSCROLL);
        DrawFrameControl(dc, &button, DFC_SCROLL,
                         DFCS_SCROLLCOMBOBOX | (view.enabled ? 0u : DFCS_INACTIVE));
    }
    const bool chosen =
        view.selection >= 0 && static_cast<size_t>(view.selection) < view.entries.size();
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = static_cast<UINT>(view.id);
    item.itemID = chosen ? static_cast<UINT>(view.selection) : static_cast<UINT>(-1);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = ODS_COMBOBOXEDIT | (view.focused ? ODS_FOCUS | ODS_SELECTED : 0u) |
                     (view.enabled ? 0u : ODS_DISABLED);
    item.hwndItem = view.handle;
    item.hDC = dc;
    item.rcItem = {r.left + 1, r.top + 1, button.left - 1, r.bottom - 1};
    item.itemData = chosen ? view.entries[static_cast<size_t>(view.selection)].data : 0;
    DrawItem(view.handle, &item);
}

constexpr DWORD kListOwnerDrawn = LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE;

// An owner-drawn list box: over the rows its parent drew, the stock list's sunken edge (with
// WS_BORDER) and its scroll bar (with WS_VSCROLL, while the rows overflow the page).
void PaintOwnerListFrame(const WindowView& view, HDC dc) {
    RECT r{0, 0, view.rect.right - view.rect.left, view.rect.bottom - view.rect.top};
    if (view.style & WS_BORDER) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (!(view.style & WS_VSCROLL) || view.rangeMax - view.rangeMin + 1 <= view.pageSize) return;
    ControlPicture bar;
    bar.kind = ControlKind::ScrollBar;
    bar.vertical = true;
    bar.enabled = view.enabled;
    bar.minimum = view.rangeMin;
    bar.maximum = view.rangeMax;
    bar.page = view.pageSize;
    bar.position = view.position;
    bar.rect = {r.right - GetSystemMetrics(SM_CXVSCROLL), r.top, r.right, r.bottom};
    PaintControl(dc, bar);
}

// The WM_CTLCOLOR* message a control sends its parent before it paints, and the system
// colours it paints with when the parent chooses none.
struct ColourAsk {
    UINT message;
    int text;
    int background;
};
ColourAsk ColourAskOf(const ControlPicture& c) {
    switch (c.kind) {
        case ControlKind::PushButton:
            return {WM_CTLCOLORBTN, COLOR_BTNTEXT, COLOR_BTNFACE};
        case ControlKind::Edit:
        case ControlKind::ComboBox:
            // A read-only or disabled edit asks as a static does.
            if (c.readOnly || !c.enabled)
                return {WM_CTLCOLORSTATIC, COLOR_WINDOWTEXT, COLOR_BTNFACE};
            return {WM_CTLCOLOREDIT, COLOR_WINDOWTEXT, COLOR_WINDOW};
        case ControlKind::ListBox:
            return {WM_CTLCOLORLISTBOX, COLOR_WINDOWTEXT, COLOR_WINDOW};
        case ControlKind::ScrollBar:
            return {WM_CTLCOLORSCROLLBAR, COLOR_WINDOWTEXT, COLOR_SCROLLBAR};
        default:
            return {WM_CTLCOLORSTATIC, COLOR_BTNTEXT, COLOR_BTNFACE};
    }
}

void PaintStockControl(HWND window, HDC dc) {
    const std::optional<WindowView> view = ViewWindow(window);
    if (!view || !dc) return;
    if (IsClass(*view, u"Button") && (view->style & kButtonType) == BS_OWNERDRAW)
        return DrawOwnerItem(*view, dc, ODT_BUTTON);
    if (IsClass(*view, u"Static") && (view->style & kStaticType) == SS_OWNERDRAW)
        return DrawOwnerItem(*view, dc, ODT_STATIC);
    if (IsClass(*view, u"ComboBox") && (view->style & kComboOwnerDrawn))
        return PaintOwnerCombo(*view, dc);
    if (IsClass(*view, u"ListBox") && (view->style & kListOwnerDrawn))
        return PaintOwnerListFrame(*view, dc);
    ControlPicture c;
    if (!DescribeControl(view->className, view->style, &c)) return;
    TakeState(*view, &c);
    c.rect = {0, 0, view->rect.right - view->rect.left, view->rect.bottom - view->rect.top};
    const ControlFont font(window);
    const HGDIOBJ oldFont = SelectObject(dc, font.Handle());
    const ColourAsk ask = ColourAskOf(c);
    SetTextColor(dc, GetSysColor(ask.text));
    SetBkColor(dc, GetSysColor(ask.background));
    // A tip is a window of its own, not a control of its owner: it asks nobody for colours.
    if (HWND parent = c.kind == ControlKind::Tooltip ? nullptr : GetParent(window)) {
        auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
            parent, ask.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
        if (brush) {
            c.background = brush;
            c.textColour = GetTextColor(dc);
        }
    }
    PaintControl(dc, c);
    SelectObject(dc, oldFont);
}

BOOL FillBackground(HWND window, HDC dc, HBRUSH brush) {
    // A class brush may be a system colour's index + 1.
    const auto value = reinterpret_cast<uintptr_t>(brush);
    if (value > 0 && value <= COLOR_MENUBAR + 1)
        brush = GetSysColorBrush(static_cast<int>(value) - 1);
    RECT client{};
    if (!GetClientRect(window, &client)) return FALSE;
    return FillRect(dc, &client, brush) ? TRUE : FALSE;
}

// A child's sunken edge: two pixels for WS_EX_CLIENTEDGE, one for WS_EX_STATICEDGE.
void PaintChildEdge(HWND window) {
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    const UINT edge = (exStyle & WS_EX_CLIENTEDGE)   ? EDGE_SUNKEN
                      : (exStyle & WS_EX_STATICEDGE) ? BDR_SUNKENOUTER
                                                     : 0;
    RECT r{};
    if (!edge || !GetClientRect(window, &r)) return;
    HDC dc = GetDC(window);
    if (!dc) return;
    DrawEdge(dc, &r, edge, BF_RECT);
    ReleaseDC(window, dc);
}

// The frame and caption of a top-level window that has them, around its client area; a child's
// edge.
void PaintFrame(HWND window) {
    if (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) return PaintChildEdge(window);
    const dc::FrameMargins m = dc::FrameOf(window);
    if (!m.top) return;
    RECT client{};
    if (!GetClientRect(window, &client)) return;
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    const int width = client.right + m.left + m.right, height = client.bottom + m.top + m.bottom;
    const RECT strips[] = {{0, 0, width, m.top},
                           {0, height - m.bottom, width, height},
                           {0, m.top, m.left, height - m.bottom},
                           {width - m.right, m.top, width, height - m.bottom}};
    for (const RECT& strip : strips)
        FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
    const RECT outline{0, 0, width, height};
    FrameRect(dc, &outline, GetSysColorBrush(COLOR_WINDOWFRAME));
    RECT bar{1, 1, width - 1, m.top};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
    bar.left += 6;
    const LOGFONTW plain{};
    HFONT font = CreateFontIndirectW(&plain);
    const HGDIOBJ old = SelectObject(dc, font);
    const std::u16string caption = ViewWindow(window) ? ViewWindow(window)->text : u"";
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &bar,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(window, dc);
}

SIZE MeasureText(HWND window, const std::u16string& text, int maxWidth) {
    HDC dc = CreateCompatibleDC(nullptr);
    const ControlFont font(window);
    const HGDIOBJ old = SelectObject(dc, font.Handle());
    RECT r{0, 0, maxWidth >= 0 ? maxWidth : 0x7FFF, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_NOPREFIX | (maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    DeleteDC(dc);
    return {r.right - r.left, r.bottom - r.top};
}

HFONT CreateDialogFont(int pointSize, int weight, bool italic, const std::u16string& face) {
    LOGFONTW font{};
    font.lfHeight = -MulDiv(pointSize, ScreenDpi(), 72);
    font.lfWeight = weight;
    font.lfItalic = italic ? 1 : 0;
    font.lfCharSet = DEFAULT_CHARSET;
    face.copy(reinterpret_cast<char16_t*>(font.lfFaceName), LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

constexpr WindowPainter kPainter{dc::WindowContext, dc::ReleaseWindowContext,
                                 PaintStockControl, FillBackground,
                                 PaintFrame,        MeasureText,
                                 DrawItem,          CreateDialogFont};

struct Registrar {
    Registrar() { SetWindowPainter(&kPainter); }
    ~Registrar() { SetWindowPainter(nullptr); }
} g_registrar;

}  // namespace

HDC PaintWindow(HWND window) {
    RECT client{};
    if (!IsWindow(window) || !GetClientRect(window, &client)) return nullptr;
    const dc::FrameMargins m = dc::FrameOf(window);
    const int width = client.right + m.left + m.right, height = client.bottom + m.top + m.bottom;
    HDC picture = CreateScreenDC(width, height);
    if (!picture) return nullptr;
    // The picture's pixels are painted where they lie and handed back, never copied: nothing
    // draws on the new context until it is returned.
    auto surface = std::make_shared<gdi::BitmapPixels>();
    {
        std::lock_guard lock(dc::Lock());
        *surface = std::move(dc::FindContext(picture)->own);
    }
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    origin.x = dc::ClientLeft(window);  // where its contexts draw, mirrored or not
    {
        dc::ScreenRedirect redirect(surface, {origin.x - m.left, origin.y - m.top});
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        SendMessageW(window, WM_NCPAINT, 1, 0);
        UpdateWindow(window);
    }
    std::lock_guard lock(dc::Lock());
    if (dc::Context* context = dc::FindContext(picture)) context->own = std::move(*surface);
    return picture;
}

DialogPicture PictureOfWindow(HWND window) {
    DialogPicture picture;
    const std::vector<WindowView> tree = ViewWindowTree(window);
    if (tree.empty()) return picture;
    const WindowView& root = tree.front();
    picture.caption = root.text;
    picture.width = root.screenRect.right - root.screenRect.left;
    picture.height = root.screenRect.bottom - root.screenRect.top;
    for (size_t i = 1; i < tree.size(); ++i) {
        const WindowView& view = tree[i];
        ControlPicture control;
        if (!view.visible || !DescribeControl(view.className, view.style, &control)) continue;
        control.rect = Relative(view.screenRect, root.screenRect);
        TakeState(view, &control);
        picture.controls.push_back(std::move(control));
    }
    return picture;
}

bool WriteWindowPng(HWND window, const std::string& path) {
    HDC dc = PaintWindow(window);
    if (!dc) return false;
    Picture picture;
    const bool written = ReadPicture(dc, &picture) && WritePng(picture, path);
    DeleteDC(dc);
    return written;
}

}  // namespace plat
