// What the layer's GDI files share: the device contexts behind HDCs and the fonts they see.
#pragma once

#include <time.h>

#include <memory>
#include <string>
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

// A face file fontconfig matched to a family and style (FindFaceFile), kept in the machine root
// for the next process as the listing is: reading fontconfig's configuration for a match costs a
// new process more than its first page.
struct KeptMatch {
    std::u16string family;
    bool bold = false;
    bool italic = false;
    std::string file;
    int member = 0;
    bool aliased = false;
};
// The matches kept by a process before, when the variables and every file and folder that
// steered them are as they were; false (and none) otherwise.
bool ReadKeptMatches(std::vector<KeptMatch>* matches);
// Keeps `matches` for the next process, with the state of `steering`; nothing is kept when a
// steering file changed after `loaded`, when the configuration was read, or shortly before.
void KeepMatches(const std::vector<std::string>& steering, const timespec& loaded,
                 const std::vector<KeptMatch>& matches);

}  // namespace plat::gdi
