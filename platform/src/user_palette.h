// The palette messages, between GDI's palette calls and the window table (user_palette.cpp).
#pragma once

#include <vector>

#include "win/gdi_bitmaps.h"
#include "win/types.h"

namespace plat::user {

// A top-level window is about to be activated: it hears WM_QUERYNEWPALETTE.
void QueryNewPalette(HWND window);
// A logical palette was realised in a context of `window` (null for no window's context),
// in the foreground unless `background`.
void PaletteRealized(HWND window, const std::vector<PALETTEENTRY>& entries, bool background);

}  // namespace plat::user
