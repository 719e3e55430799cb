// The face lists the Watermark tab offers to its dialogs while it is the active tab.
#pragma once

#include <windows.h>

inline constexpr WORD kWatermarkFaceSetting = 305;
inline constexpr WORD kAnnotationFaceSetting = 358;

// Builds the sheet's array of the system's TrueType faces (no "@" face) and the option lists of
// 305 and 358 from those faces and the model's fonts: 1, or 0 with neither list nor array.
int Wmk_BuildFontLists(HWND page);
// Gives up the lists and the array the last build made; nothing when none is held.
void Wmk_ReleaseFontLists(HWND page);
