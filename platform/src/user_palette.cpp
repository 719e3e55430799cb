// The palette messages as Windows sends them. A top-level window about to be activated hears
// WM_QUERYNEWPALETTE (before its focus arrives) and may realise its palette. A palette realised
// in the foreground, in a context of the active window or one of its children, maps the colours
// the system palette lacks; when that changed the system palette, every top-level window hears
// WM_PALETTECHANGED naming the window that realised it, its own included. Background
// realisations and palettes already mapped change nothing and send nothing.
#include "user_palette.h"

#include <algorithm>
#include <mutex>

#include "plat/machine.h"
#include "user_table.h"
#include "win/user.h"
#include "win/user_windows.h"

namespace plat::user {
namespace {

// What the system palette holds beyond its 20 static colours.
constexpr size_t kFreeEntries = 236;

std::mutex g_mutex;
std::vector<DWORD> g_system;  // colours as 0x00BBGGRR
bool g_announcing = false;

void Reset() {
    std::lock_guard lock(g_mutex);
    g_system.clear();
    g_announcing = false;
}

struct Registrar {
    Registrar() { RegisterReset(Reset); }
    ~Registrar() { UnregisterReset(Reset); }
} g_registrar;

DWORD Colour(const PALETTEENTRY& e) {
    return e.peRed | static_cast<DWORD>(e.peGreen) << 8 | static_cast<DWORD>(e.peBlue) << 16;
}

// Maps the palette's colours; true when the system palette changed. A foreground palette
// that does not fit beside what is mapped takes the free entries for itself.
bool Map(const std::vector<PALETTEENTRY>& entries) {
    std::vector<DWORD> missing;
    for (const PALETTEENTRY& e : entries) {
        const DWORD c = Colour(e);
        if (std::find(g_system.begin(), g_system.end(), c) == g_system.end() &&
            std::find(missing.begin(), missing.end(), c) == missing.end())
            missing.push_back(c);
    }
    if (missing.empty()) return false;
    if (g_system.size() + missing.size() > kFreeEntries) g_system.clear();
    for (DWORD c : missing)
        if (g_system.size() < kFreeEntries) g_system.push_back(c);
    return true;
}

}  // namespace

void QueryNewPalette(HWND window) {
    if (window && IsWindow(window)) SendMessageW(window, WM_QUERYNEWPALETTE, 0, 0);
}

void PaletteRealized(HWND window, const std::vector<PALETTEENTRY>& entries, bool background) {
    if (!window || background || !IsWindow(window)) return;
    // Only the active window and its children realise in the foreground.
    const HWND active = GetActiveWindow();
    if (!active || GetAncestor(window, GA_ROOT) != active) return;
    {
        std::lock_guard lock(g_mutex);
        if (!Map(entries)) return;
        // A palette realised while the windows hear of another change is mapped but not
        // announced again: two foreground palettes that together need more than the free
        // entries would otherwise take them from each other for ever.
        if (g_announcing) return;
        g_announcing = true;
    }
    // Every top-level window, hidden and disabled ones too, as a broadcast reaches them.
    for (HWND w : Children(Desktop()))
        if (IsWindow(w)) SendMessageW(w, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(window), 0);
    std::lock_guard lock(g_mutex);
    g_announcing = false;
}

}  // namespace plat::user
