// Driver-level work. The core takes the renderer's record and settings engine at process
// attach, before anything of it runs. The numbered locks live from the first driver enable to
// process detach, the glyph set from driver enable to driver disable. The module-handle slot
// alone is created at process attach, because the handle it guards is stored there.
#include "render/ddi/ddi_driver.h"

#include <cstring>

#include "core/services/flavour.h"
#include "core/services/sys_locks.h"
#include "render/device/dma_binding.h"
#include "render/font/glyph_sets.h"

namespace {

constexpr DWORD kUserModeAnswerSize = sizeof(DWORD);
constexpr DWORD kUserModeDriver = 1;

}  // namespace

void Rdr_StartCore() {
    flavour::Choose(flavour::kRenderer);
    Rdr_UseBoundDictionary();
}

void Rdr_ProcessAttach(HINSTANCE module) {
    Rdr_StartCore();
    Sys_InitLock(flavour::kSlotModule);
    Sys_SetModuleHandle(module);
}

void Rdr_ProcessDetach() {
    Sys_DeleteAllLocks();
}

BOOL Rdr_EnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data, DRVFN* table,
                      ULONG count) {
    if (engineVersion < kRdrDriverVersion || size < sizeof(DRVENABLEDATA) || !data) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    data->iDriverVersion = kRdrDriverVersion;
    data->c = count;
    data->pdrvfn = table;
    Sys_InitAllLocks();  // a failed slot only leaves that slot missing
    return Fnt_InitGlyphSet() ? TRUE : FALSE;
}

void Rdr_DisableDriver() {
    Fnt_FreeGlyphSet();
}

BOOL Rdr_QueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed) {
    if (query != DRVQUERY_USERMODE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (needed) *needed = kUserModeAnswerSize;
    if (!buffer || size < kUserModeAnswerSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, &kUserModeDriver, sizeof kUserModeDriver);
    return TRUE;
}

ULONG Rdr_GetGlyphMode(DHPDEV, FONTOBJ*) {
    return kRdrGlyphMode;
}
