// The renderer's driver folder and the paths of the outside files the model data names in it
// (the colour engine library and its data file).
#pragma once

#include <windows.h>

// Entries of the model strings that name files in the driver folder.
inline constexpr int kModelStringColourData = 1;
inline constexpr int kModelStringColourEngine = 4;

// New global blocks, freed by the caller; null when there is none or memory is short.
WCHAR* Rdr_GetDriverDirectory(HANDLE printer);
WCHAR* Rdr_BuildDriverFilePath(HANDLE printer, int entry);
