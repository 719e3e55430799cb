/*
 * Looks up a scroll code's effect for the growth direction, applies it to the value and clamps the
 * result.
 */
#include "ui/controls/scroll_codes.h"

#include <cstdint>

int Ctl_ScrollValue(int code, WORD thumb, LONG value, int page, LONG minimum, LONG maximum,
                    DWORD growsDown, LONG* out) {
    if (!out) return 0;
    const int f = growsDown ? 1 : 0;
    int effect = -1;
    for (int k = 0; k < 8; ++k) {
        // Code 3 matches k = 4 (+page) when the value grows down, but k = 5 (-page) when it grows
        // up.
        if (kScrollCodes[2 * k + f] == code) {
            effect = k;
            break;
        }
    }
    // Wide arithmetic: a page step at the ends of the 32-bit range must not wrap.
    std::int64_t v = value;
    switch (effect) {
        case 0:
            v = maximum;
            break;
        case 1:
            v = minimum;
            break;
        case 2:
            v += 1;
            break;
        case 3:
            v -= 1;
            break;
        case 4:
            v += page;
            break;
        case 5:
            v -= page;
            break;
        case 6:
        case 7:
            // With minimum -50, thumb 70 gives 20; a minimum of 0 or more adds no offset.
            v = static_cast<std::int64_t>(thumb) + (minimum < 0 ? minimum : 0);
            break;
        default:
            // SB_ENDSCROLL (8) ends here, with *out left unwritten.
            return 0;
    }
    if (v > maximum)
        v = maximum;
    else if (v < minimum)
        v = minimum;
    *out = static_cast<LONG>(v);
    return 1;
}
