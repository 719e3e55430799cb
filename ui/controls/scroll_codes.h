// What a scroll bar's codes do to its value: the table of the eight codes by effect and
// direction, and the new value of a code.
#pragma once

#include <windows.h>

// Entry 2k + f: the code of effect k (to the maximum, to the minimum, +1, -1, +page, -page,
// thumb, thumb) when the value grows towards the bottom end (f = 1) or the top end (f = 0).
inline constexpr int kScrollCodes[16] = {6, 7, 7, 6, 0, 1, 1, 0, 2, 3, 3, 2, 4, 4, 5, 5};

// 1 with the new value, clamped to minimum..maximum, for a code of the table; 0 for any other
// code. `thumb` is the scroll position of the thumb codes (0 is the minimum when it is below 0).
int Ctl_ScrollValue(int code, WORD thumb, LONG value, int page, LONG minimum, LONG maximum,
                    DWORD growsDown, LONG* out);
