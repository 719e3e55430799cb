// The fonts a device context sees. By default they are the machine's real fonts, listed
// through fontconfig; a machine root that holds a font table (<root>/system/fonts.txt) sees
// exactly the faces of that table instead, so that tests do not depend on the host's fonts.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace plat {

enum class FontKind { TrueType, Raster, Device, Vector };

struct FontFace {
    std::u16string family;    // lfFaceName
    std::u16string fullName;  // elfFullName
    std::u16string style;     // elfStyle
    FontKind kind = FontKind::TrueType;
    LONG weight = 400;
    bool italic = false;
    std::vector<BYTE> charSets{0};  // each one enumerated separately; ANSI_CHARSET by default
};

// Writes the machine root's font table; device contexts created from then on see these faces,
// in this order. False when the file cannot be written.
bool SetFontTable(const std::vector<FontFace>& faces);

}  // namespace plat
