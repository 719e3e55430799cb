// The renderer's answers where the shared core asks for something only the interface library
// provides.
#pragma once

#include <windows.h>

// The renderer never probes for the outside COM component: it is not there. 1, or 0 without
// a place for the answer.
int Rdr_ProbeComClassStub(const WCHAR* modelDataFile, int* present);
// 1 after taking a paper group of 1 or 2; 0, and no change, for other values.
int Rdr_SetPaperGroup(int group);
