// What the Watermark tab checks on its own, outside its controls.
#pragma once

#include <windows.h>

// The forms folder's text (at most 260 characters) ends in a name of at most 8 characters:
// after the last backslash 1 to 8, without one the whole text at most 8 (empty passes).
bool Wmk_FormsFolderNameFits(const WCHAR* text);
