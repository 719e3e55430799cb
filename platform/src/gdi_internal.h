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

// Answers of fontconfig's matching kept in the machine root for the next process, as the
// listing is: reading fontconfig's configuration for a match costs a new process more than its
// first page. `file` names the file in the root's system folder, `kind` its first line; each
// answer is one line of the caller's own (no line ends in it).
// The answers kept by a process before, when the variables and every file and folder that
// steered them are as they were; false (and none) otherwise.
bool ReadKeptAnswers(const std::string& file, const std::string& kind,
                     std::vector<std::string>* answers);
// Keeps `answers` for the next process, with the state of `steering`; nothing is kept when a
// steering file changed after `loaded`, when the configuration was read, or shortly before.
void KeepAnswers(const std::string& file, const std::string& kind,
                 const std::vector<std::string>& steering, const timespec& loaded,
                 const std::vector<std::string>& answers);

}  // namespace plat::gdi
