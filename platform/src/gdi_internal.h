// What the layer's GDI files share: the device contexts behind HDCs and the fonts they see.
#pragma once

#include <memory>
#include <vector>

#include "plat/fonts.h"
#include "win/types.h"

namespace plat::gdi {

// A device context keeps the fonts of the machine as they were when it was created, as an
// enumeration in progress must not see the list change under it; contexts share one list.
struct DeviceContext {
    bool printer = false;
    std::shared_ptr<const std::vector<FontFace>> fonts;
};

std::shared_ptr<const DeviceContext> FindDeviceContext(HDC dc);

// Drops what a deleted context had selected apart from the context itself (its palette).
void ForgetContextSelections(HDC dc);

// The machine's fonts: the root's font table when it has one, else fontconfig's list.
std::shared_ptr<const std::vector<FontFace>> MachineFonts();

}  // namespace plat::gdi
