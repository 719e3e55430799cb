// What the colour engine needs of the layer above it: the driver folder and the paths of the
// outside engine's files that the model names in it. The rendering pipeline answers
// (render/device/driver_files.cpp), so the engine reads no model and no Pdev itself.
#pragma once

#include <windows.h>

namespace clrp {

// New global blocks, freed by the caller; null when there is none or memory is short.
WCHAR* DriverFolder(HANDLE printer);
WCHAR* EngineLibraryPath(HANDLE printer);
WCHAR* EngineDataPath(HANDLE printer);

}  // namespace clrp
