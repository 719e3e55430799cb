// Fixed answers of the renderer for core services that only make sense in the interface
// library.
#include "render/base/core_answers.h"

#include "core/services/sys_locale.h"

int Rdr_ProbeComClassStub(const WCHAR* modelDataFile, int* present) {
    if (!modelDataFile || !present) return 0;
    *present = 0;
    return 1;
}

int Rdr_SetPaperGroup(int group) {
    return Sys_SetCountryPaperGroup(group) ? 1 : 0;
}
