// vqddm's entry points over the value access engine. The library keeps no state, so its
// entry routine has nothing to do; the engine's own symbols stay hidden (see CMakeLists.txt).
// The two raw entries answer the common reads and writes in their own body.
#include "ddm/shared/export_guard.h"
#include "value_access.h"
#include "value_access_quick.h"
#include "vqddm.h"

extern "C" WORD WINAPI dma_GetValue(WORD ddmid, const void* container, const void* printerRecord,
                                    WORD* type, LONG* length, void* value, WORD* section) {
    return vq::GuardedExport<WORD>(kDdmFailed, [&] {
        return Ddm_ReadSettingQuick(Ddmid{ddmid}, container, printerRecord, type, length, value,
                                    section);
    });
}

extern "C" WORD WINAPI dma_SetValue(WORD ddmid, void* container, void* printerRecord, WORD type,
                                    LONG size, const void* value) {
    return vq::GuardedExport<WORD>(kDdmFailed, [&] {
        return Ddm_WriteSettingQuick(Ddmid{ddmid}, container, printerRecord, type, size, value);
    });
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return vq::GuardedExport<BOOL>(FALSE, [] { return TRUE; });
}
