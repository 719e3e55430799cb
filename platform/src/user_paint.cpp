// The paint model: each window's update region, what invalidates and validates it, WM_PAINT
// sent now (UpdateWindow, RedrawWindow) or handed out by the queue, BeginPaint's context
// clipped to the region with WM_ERASEBKGND first, and the contexts GetDC hands out. What is
// drawn belongs to the drawing half (vqplatform_dc), reached through its painter.
#include "plat/regions.h"
#include "user_table.h"
#include "win/errors.h"
#include "win/gdi_regions.h"
#include "win/kernel_base.h"
#include "win/user.h"

namespace plat::user {
namespace {

RECT ClientOf(const Window& w) {
    return {0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
}

bool TakesChildren(const Window& w, UINT flags) {
    if (flags & RDW_ALLCHILDREN) return true;
    return !(flags & RDW_NOCHILDREN) && !(w.style & WS_CLIPCHILDREN);
}

// Adds `area` (client coordinates; the whole client area when null) to the window's update
// region or takes it out, and the parts over its shown children to theirs where the window
// lets its children share its painting.
void ChangeLocked(uintptr_t key, const Region* area, bool invalidate, UINT flags) {
    Window* w = FindAny(key);
    if (!w) return;
    const RECT client = ClientOf(*w);
    Region part = area ? *area : Region(client);
    part.Intersect(client);
    if (invalidate) {
        if (part.Empty()) return;
        w->update.Add(part);
        w->paintHeld = false;
        ++w->invalidations;
        if ((flags & RDW_ERASE) && !(flags & RDW_NOERASE)) w->erase = true;
    } else {
        w->update.Subtract(part);
        if (w->update.Empty()) w->erase = false;
    }
    if (!TakesChildren(*w, flags)) return;
    const std::vector<uintptr_t> children = w->children;
    for (uintptr_t key2 : children) {
        Window* child = FindAny(key2);
        if (!child || !(child->style & WS_VISIBLE)) continue;
        Region inChild = part;
        inChild.Intersect(child->rect);
        if (inChild.Empty()) continue;
        inChild.Offset(-child->rect.left, -child->rect.top);
        ChangeLocked(key2, &inChild, invalidate, flags);
    }
}

// The window or, for none, every top-level window.
std::vector<HWND> Targets(HWND window) {
    return window ? std::vector<HWND>{window} : plat::TopLevelWindows();
}

bool Change(HWND window, const Region* area, bool invalidate, UINT flags) {
    auto lock = Lock();
    if (window && !Find(window)) return false;
    for (HWND target : Targets(window))
        ChangeLocked(reinterpret_cast<uintptr_t>(target), window ? area : nullptr, invalidate,
                     window ? flags : flags | RDW_ALLCHILDREN);
    return true;
}

// The part of the window a context may draw on, in its client coordinates (with `whole`, its
// window coordinates, which are the same here): inside every parent's client area, less the
// shown children where the window clips them and the shown siblings above it where it clips
// those.
Region VisibleRegion(HWND window, bool clipChildren) {
    auto lock = Lock();
    Region visible;
    Window* w = Find(window);
    if (!w) return visible;
    visible = Region(ClientOf(*w));
    if (clipChildren || (w->style & WS_CLIPCHILDREN))
        for (uintptr_t key : w->children)
            if (const Window* child = FindAny(key); child && (child->style & WS_VISIBLE))
                visible.Subtract(child->rect);
    // Up the chain: each level's rectangle in the coordinates of the window we started at.
    int dx = 0, dy = 0;
    uintptr_t key = reinterpret_cast<uintptr_t>(window);
    for (const Window* at = w; at && at->parent != reinterpret_cast<uintptr_t>(Desktop());) {
        dx -= at->rect.left;
        dy -= at->rect.top;
        const uintptr_t parentKey = at->parent;
        const Window* parent = FindAny(parentKey);
        if (!parent) break;
        if (at->style & WS_CLIPSIBLINGS) {
            for (uintptr_t sibling : parent->children) {
                if (sibling == key) break;  // the ones before it lie above it
                if (const Window* s = FindAny(sibling); s && (s->style & WS_VISIBLE)) {
                    RECT r = s->rect;
                    OffsetRect(&r, dx, dy);
                    visible.Subtract(r);
                }
            }
        }
        RECT parentClient = ClientOf(*parent);
        OffsetRect(&parentClient, dx, dy);
        visible.Intersect(parentClient);
        key = parentKey;
        at = parent;
    }
    return visible;
}

HDC GetContext(HWND window, DWORD flags, const Region* extra, bool exclude) {
    const WindowPainter* painter = Painter();
    if (!painter) return nullptr;
    if (!window) return painter->getDc(nullptr, flags, extra);
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    Region clip = VisibleRegion(window, (flags & DCX_CLIPCHILDREN) != 0);
    if (extra) {
        if (exclude)
            clip.Subtract(*extra);
        else
            clip.Intersect(*extra);
    }
    return painter->getDc(window, flags, &clip);
}

// WM_ERASEBKGND with a context clipped to the update region; true when the window erased.
bool EraseNow(HWND window, const Region& update) {
    const WindowPainter* painter = Painter();
    Region clip = VisibleRegion(window, false);
    clip.Intersect(update);
    HDC dc = painter ? painter->getDc(window, 0, &clip) : nullptr;
    const bool erased = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
    if (dc) painter->releaseDc(window, dc);
    return erased;
}

void UpdateNow(HWND window, bool children) {
    bool due = false;
    {
        auto lock = Lock();
        const Window* w = Find(window);
        if (!w) return;
        // A window asking for its own update inside its WM_PAINT gets none: that paint is the
        // update, and another would never end.
        due = !w->update.Empty() && w->painting == 0;
    }
    if (due) SendPaint(window);
    if (!children) return;
    std::vector<HWND> below = Children(window);
    // The bottom one first, so that those above are drawn over it.
    for (auto it = below.rbegin(); it != below.rend(); ++it)
        if (IsWindow(*it) && (StyleOf(*it) & WS_VISIBLE)) UpdateNow(*it, true);
}

}  // namespace

LRESULT SendPaint(HWND window) {
    unsigned invalidations = 0;
    {
        auto lock = Lock();
        Window* w = Find(window);
        if (!w) return 0;
        ++w->painting;
        invalidations = w->invalidations;
    }
    const LRESULT result = SendMessageW(window, WM_PAINT, 0, 0);
    // A child's edge lies inside the area its paint covers here, where Windows keeps it in a
    // non-client ring: it is drawn over the paint, so that the paint cannot hide it.
    if ((StyleOf(window) & WS_CHILD) &&
        (GetWindowLongPtrW(window, GWL_EXSTYLE) & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)))
        SendMessageW(window, WM_NCPAINT, 1, 0);
    auto lock = Lock();
    if (Window* w = Find(window)) {
        --w->painting;
        // Left invalid by its own paint, not by a later invalidation: hold it back until the
        // queue has been idle, so a procedure that never validates does not spin the pump.
        if (!w->update.Empty() && w->invalidations == invalidations) w->paintHeld = true;
    }
    return result;
}

LRESULT PaintStock(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc)
        if (const WindowPainter* painter = Painter()) painter->paintControl(window, dc);
    EndPaint(window, &paint);
    return 0;
}

LRESULT EraseWithBrush(HWND window, HDC dc, HBRUSH brush) {
    const WindowPainter* painter = Painter();
    if (!brush || !dc || !painter) return 0;
    return painter->fillBackground(window, dc, brush) ? 1 : 0;
}

LRESULT EraseWithClassBrush(HWND window, HDC dc) {
    HBRUSH brush = nullptr;
    {
        auto lock = Lock();
        if (const Window* w = Find(window)) brush = w->background;
    }
    return EraseWithBrush(window, dc, brush);
}

}  // namespace plat::user

using namespace plat::user;
using plat::Region;

extern "C" {

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    const Region area = rect ? Region(*rect) : Region();
    return Change(window, rect ? &area : nullptr, true, erase ? RDW_ERASE : 0) ? TRUE : FALSE;
}

BOOL WINAPI InvalidateRgn(HWND window, HRGN region, BOOL erase) {
    Region area;
    if (region && !plat::gdi::RegionOf(region, &area)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return Change(window, region ? &area : nullptr, true, erase ? RDW_ERASE : 0) ? TRUE : FALSE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT* rect) {
    const Region area = rect ? Region(*rect) : Region();
    return Change(window, rect ? &area : nullptr, false, 0) ? TRUE : FALSE;
}

BOOL WINAPI ValidateRgn(HWND window, HRGN region) {
    Region area;
    if (region && !plat::gdi::RegionOf(region, &area)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return Change(window, region ? &area : nullptr, false, 0) ? TRUE : FALSE;
}

BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase) {
    Region update;
    bool due = false;
    {
        auto lock = Lock();
        Window* w = Find(window);
        if (!w) return FALSE;
        update = w->update;
        due = erase && w->erase && !update.Empty();
        if (due) w->erase = false;
    }
    if (due) EraseNow(window, update);
    if (rect) *rect = update.Box();
    return update.Empty() ? FALSE : TRUE;
}

int WINAPI GetUpdateRgn(HWND window, HRGN region, BOOL erase) {
    Region update;
    {
        auto lock = Lock();
        Window* w = Find(window);
        if (!w) return ERROR;
        update = w->update;
    }
    if (!plat::gdi::StoreRegion(region, update)) return ERROR;
    if (erase) GetUpdateRect(window, nullptr, TRUE);
    if (update.Empty()) return NULLREGION;
    return update.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL WINAPI UpdateWindow(HWND window) {
    if (!IsWindow(window)) return FALSE;
    UpdateNow(window, true);
    return TRUE;
}

BOOL WINAPI RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags) {
    if (window && !IsWindow(window)) return FALSE;
    Region area;
    const Region* given = nullptr;
    if (region) {
        if (!plat::gdi::RegionOf(region, &area)) return FALSE;
        given = &area;
    } else if (rect) {
        area = Region(*rect);
        given = &area;
    }
    if (flags & RDW_INVALIDATE) Change(window, given, true, flags);
    if (flags & RDW_VALIDATE) Change(window, given, false, flags);
    for (HWND target : Targets(window)) {
        bool children = !window || (flags & RDW_ALLCHILDREN) ||
                        (!(flags & RDW_NOCHILDREN) && !(StyleOf(target) & WS_CLIPCHILDREN));
        if (flags & RDW_UPDATENOW)
            UpdateNow(target, children);
        else if (flags & RDW_ERASENOW)
            GetUpdateRect(target, nullptr, TRUE);
    }
    return TRUE;
}

// Takes the update region and validates it, then sends WM_ERASEBKGND when the region asks
// for erasing; the context draws only inside the region.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    if (!paint) return nullptr;
    *paint = {};
    Region update;
    bool erase;
    {
        auto lock = Lock();
        Window* w = Find(window);
        if (!w) return nullptr;
        update = w->update;
        erase = w->erase;
        w->update.Clear();
        w->erase = false;
        w->paintHeld = false;
    }
    paint->rcPaint = update.Box();
    paint->hdc = GetContext(window, 0, &update, false);
    if (erase)
        paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0)
                            ? FALSE
                            : TRUE;
    return paint->hdc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc)
        if (const plat::WindowPainter* painter = Painter()) painter->releaseDc(window, paint->hdc);
    return TRUE;
}

HDC WINAPI GetDC(HWND window) {
    return GetContext(window, 0, nullptr, false);
}

HDC WINAPI GetWindowDC(HWND window) {
    return GetContext(window, DCX_WINDOW, nullptr, false);
}

HDC WINAPI GetDCEx(HWND window, HRGN clip, DWORD flags) {
    Region area;
    const bool withRegion = (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) && clip;
    if (withRegion && !plat::gdi::RegionOf(clip, &area)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return GetContext(window, flags, withRegion ? &area : nullptr,
                      withRegion && (flags & DCX_EXCLUDERGN));
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
    const plat::WindowPainter* painter = Painter();
    return painter && dc ? painter->releaseDc(window, dc) : 0;
}

}  // extern "C"
