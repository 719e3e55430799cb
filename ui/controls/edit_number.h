// The number and text handling of an edit field that needs no window: typed numbers with a
// fixed count of decimals read into the setting's integer form, and texts copied into a field's
// bounded buffers.
#pragma once

#include <windows.h>

// Edit-field flags read by the number parser.
inline constexpr WORD kEditCutDecimals = 0x0200;  // extra decimals are cut, not refused
inline constexpr WORD kEditHalves = 0x1000;       // the first decimal becomes 0 or 5

// 1 with the value of a decimal text with at most one "." and `decimals` places (12.3 with 2
// decimals is 1230), 0 refused. The text is changed in place (the point becomes a terminator).
// The value lies within the signed 32-bit range.
int Ctl_ParseFixedPoint(char* text, DWORD* value, int decimals, WORD flags);
// 1 with the value of a whole decimal number within the signed 32-bit range, 0 refused.
int Ctl_ParseWholeNumber(const char* text, LONG* value);
// Copies at most `maximum` characters of the text into `out` (room for maximum + 1), never
// splitting a surrogate pair, and terminates it. The count of characters copied; -1 for a
// null argument or a negative maximum.
int Ctl_CopyBounded(WCHAR* out, int maximum, const WCHAR* text);
