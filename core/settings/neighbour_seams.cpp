// The neighbours' answers the defaults use. Neither the per-model configuration's special
// values nor the stamp store is linked into the core yet, so both answer "none": a default
// stays as the model or its handler gives it, and the stamp font is empty.
#include "core/settings/neighbour_seams.h"

#include <cstring>

int Ddm_ConfiguredDefault(ModelHandle* model, WORD ddmid, void* slot, WORD* type) {
    (void)model;
    (void)ddmid;
    (void)slot;
    (void)type;
    return 0;
}

int Ddm_DefaultStampFont(LOGFONTW* font) {
    if (font) std::memset(font, 0, sizeof *font);
    return 0;
}
