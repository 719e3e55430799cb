// vqddm's entry points over the value access engine. The library keeps no state, so its
// entry routine has nothing to do; the engine's own symbols stay hidden (see CMakeLists.txt).
// The two raw entries answer the common reads and writes in their own body.
#include "ddm/shared/export_guard.h"
#include "value_access.h"
#include "value_access_quick.h"
#include "vqddm.h"

namespace {

WORD GetValuePlain(WORD ddmid, const void* container, const void* printerRecord, WORD* type,
                   LONG* length, void* value, WORD* section) {
    return vq::GuardedExport<WORD>(kDdmFailed, [&] {
        return Ddm_ReadSettingQuick(Ddmid{ddmid}, container, printerRecord, type, length, value,
                                    section);
    });
}

#if defined(VQ_DDM_AVX2)
// The body the loader binds on a processor with AVX2: texts are counted in it, with no test of
// the processor and no further jump at each call.
WORD GetValueAvx2(WORD ddmid, const void* container, const void* printerRecord, WORD* type,
                  LONG* length, void* value, WORD* section) {
    return vq::GuardedExport<WORD>(kDdmFailed, [&] {
        return Ddm_ReadSettingQuickAvx2(Ddmid{ddmid}, container, printerRecord, type, length, value,
                                        section);
    });
}

// Runs while the library is bound, before any constructor: it asks the processor itself.
extern "C" __attribute__((no_sanitize("address", "undefined"))) decltype(&GetValuePlain)
Ddm_ChooseGetValue() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0
               ? GetValueAvx2
               : GetValuePlain;
}
#endif

}  // namespace

#if defined(VQ_DDM_AVX2)
extern "C" WORD WINAPI dma_GetValue(WORD ddmid, const void* container, const void* printerRecord,
                                    WORD* type, LONG* length, void* value, WORD* section)
    __attribute__((ifunc("Ddm_ChooseGetValue")));
#else
extern "C" WORD WINAPI dma_GetValue(WORD ddmid, const void* container, const void* printerRecord,
                                    WORD* type, LONG* length, void* value, WORD* section) {
    return GetValuePlain(ddmid, container, printerRecord, type, length, value, section);
}
#endif

extern "C" WORD WINAPI dma_SetValue(WORD ddmid, void* container, void* printerRecord, WORD type,
                                    LONG size, const void* value) {
    return vq::GuardedExport<WORD>(kDdmFailed, [&] {
        return Ddm_WriteSettingQuick(Ddmid{ddmid}, container, printerRecord, type, size, value);
    });
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return vq::GuardedExport<BOOL>(FALSE, [] { return TRUE; });
}
