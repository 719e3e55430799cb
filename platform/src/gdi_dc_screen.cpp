// The screen the windows paint on: one surface of the screen's size that every window context
// (GetDC, GetWindowDC, BeginPaint) and the desktop's context draw onto, each where its window
// stands and only inside the part of it that shows. While a window's picture is made, its
// contexts draw onto the picture's own surface instead, placed as the window is on the screen.
#include <mutex>

#include "gdi_dc_internal.h"
#include "plat/machine.h"
#include "win/kernel.h"
#include "win/user.h"
#include "win/user_windows.h"

namespace plat::dc {
namespace {

std::mutex g_mutex;
std::shared_ptr<gdi::BitmapPixels> g_screen;
std::shared_ptr<gdi::BitmapPixels> g_redirect;
POINT g_redirectOrigin{0, 0};

void Reset() {
    std::lock_guard lock(g_mutex);
    g_screen.reset();
    g_redirect.reset();
}

struct Registrar {
    Registrar() { RegisterReset(Reset); }
    ~Registrar() { UnregisterReset(Reset); }
} g_registrar;

std::shared_ptr<gdi::BitmapPixels> NewSurface(int width, int height) {
    auto surface = std::make_shared<gdi::BitmapPixels>();
    surface->width = width;
    surface->height = height;
    surface->bitsPixel = 32;
    surface->bits.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    return surface;
}

constexpr DWORD kCaption = 0x00C00000;  // WS_CAPTION

bool RightToLeft(HWND window) {
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
}

}  // namespace

// The window table keeps a child's place as its parent's client coordinates count; a parent
// of right-to-left layout counts them from its right edge, so the child stands mirrored
// within it.
LONG ClientLeft(HWND window) {
    POINT client{0, 0};
    ClientToScreen(window, &client);
    const HWND parent =
        (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr;
    if (!parent) return client.x;
    POINT parentClient{0, 0};
    ClientToScreen(parent, &parentClient);
    RECT size{}, parentSize{};
    GetClientRect(window, &size);
    GetClientRect(parent, &parentSize);
    const LONG left = client.x - parentClient.x;  // in the parent's own count
    return ClientLeft(parent) + (RightToLeft(parent) ? parentSize.right - left - size.right : left);
}

std::shared_ptr<gdi::BitmapPixels> ScreenSurface(POINT* origin) {
    std::lock_guard lock(g_mutex);
    if (g_redirect) {
        *origin = g_redirectOrigin;
        return g_redirect;
    }
    // The screen is made at its first use: a process that never paints holds none.
    if (!g_screen)
        g_screen = NewSurface(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    *origin = {0, 0};
    return g_screen;
}

ScreenRedirect::ScreenRedirect(std::shared_ptr<gdi::BitmapPixels> surface, POINT origin) {
    std::lock_guard lock(g_mutex);
    surface_ = g_redirect;
    origin_ = g_redirectOrigin;
    g_redirect = std::move(surface);
    g_redirectOrigin = origin;
}

ScreenRedirect::~ScreenRedirect() {
    std::lock_guard lock(g_mutex);
    g_redirect = std::move(surface_);
    g_redirectOrigin = origin_;
}

FrameMargins FrameOf(HWND window) {
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    if ((style & WS_CHILD) || (style & kCaption) != kCaption) return {};
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    return {frame, frame + GetSystemMetrics(SM_CYCAPTION), frame, frame};
}

HDC WindowContext(HWND window, DWORD flags, const Region* clip) {
    auto part = std::make_shared<ScreenPart>();
    POINT origin{0, 0};
    part->surface = ScreenSurface(&origin);
    part->thread = GetCurrentThreadId();
    if (!window) {
        part->offset = {-origin.x, -origin.y};
        part->extent = {part->surface->width, part->surface->height};
        return AddScreenContext(std::move(part));
    }
    POINT client{0, 0};
    RECT size{};
    if (!ClientToScreen(window, &client) || !GetClientRect(window, &size)) return nullptr;
    client.x = ClientLeft(window);
    part->window = window;
    part->offset = {client.x - origin.x, client.y - origin.y};
    part->extent = {size.right, size.bottom};
    part->clipped = clip != nullptr;
    if (clip) part->visible = *clip;
    const FrameMargins frame = FrameOf(window);
    if ((flags & DCX_WINDOW) && (frame.left || frame.top)) {
        // The frame lies around the client area: the context starts at its top left.
        part->offset.x -= frame.left;
        part->offset.y -= frame.top;
        part->extent = {size.right + frame.left + frame.right,
                        size.bottom + frame.top + frame.bottom};
        if (part->clipped) {
            part->visible.Offset(frame.left, frame.top);
            Region border({0, 0, part->extent.cx, part->extent.cy});
            border.Subtract(
                RECT{frame.left, frame.top, frame.left + size.right, frame.top + size.bottom});
            part->visible.Add(border);
        }
    }
    // Mirrored, a context reflects its columns within its own part of the surface.
    part->mirror = 2 * part->offset.x + part->extent.cx - 1;
    const bool mirrored = RightToLeft(window);
    HDC dc = AddScreenContext(std::move(part));
    if (dc && mirrored) SetLayout(dc, LAYOUT_RTL);
    return dc;
}

int ReleaseWindowContext(HWND window, HDC dc) {
    return RemoveScreenContext(dc, window) ? 1 : 0;
}

}  // namespace plat::dc
