// vqddm's entry points over the value access engine. The library keeps no state, so its
// entry routine has nothing to do; the engine's own symbols stay hidden (see CMakeLists.txt).
// The two raw entries answer the common reads and writes in their own body.
#include "ddm/shared/export_guard.h"
#include "processor_features.h"
#include "value_access.h"
#include "value_access_quick.h"
#include "vqddm.h"

namespace {

// Each export's body for processors without AVX2, for those with it and for those with
// AVX-512's word comparisons too (the processor then is not asked at each call); the loader
// binds the export to one of them.
template <DdmAvx2 kAvx2>
[[VQ_DDM_ON_LINE]] WORD GetValueOn(WORD ddmid, const void* container, const void* printerRecord,
                                   WORD* type, LONG* length, void* value, WORD* section) {
    return vq::GuardedExport<WORD>(kDdmFailed, [&] {
        return Ddm_ReadSettingQuick<kAvx2>(Ddmid{ddmid}, container, printerRecord, type, length,
                                           value, section);
    });
}
template <DdmAvx2 kAvx2>
[[VQ_DDM_ON_LINE]] WORD SetValueOn(WORD ddmid, void* container, void* printerRecord, WORD type,
                                   LONG size, const void* value) {
    return vq::GuardedExport<WORD>(kDdmFailed, [&] {
        return Ddm_WriteSettingQuick<kAvx2>(Ddmid{ddmid}, container, printerRecord, type, size,
                                            value);
    });
}

#if defined(VQ_DDM_AVX2)
// Run while the library is bound, before any constructor.
extern "C" __attribute__((no_sanitize("address", "undefined"))) decltype(&GetValueOn<DdmAvx2::kAsk>)
Ddm_ChooseGetValue() {
    const DdmProcessor processor = Ddm_AskProcessor();
    if (!processor.avx2) return GetValueOn<DdmAvx2::kAsk>;
    if (!processor.avx512) return GetValueOn<DdmAvx2::kKnown>;
    // The first processors with AVX-512 lower the core's clock for a while after a 512-bit
    // instruction, every program's work on it slower; they count in 32-byte registers.
    return processor.clockDrops ? GetValueOn<DdmAvx2::kKnownAvx512>
                                : GetValueOn<DdmAvx2::kKnownAvx512Wide>;
}
extern "C" __attribute__((no_sanitize("address", "undefined"))) decltype(&SetValueOn<DdmAvx2::kAsk>)
Ddm_ChooseSetValue() {
    return Ddm_AskProcessor().avx2 ? SetValueOn<DdmAvx2::kKnown> : SetValueOn<DdmAvx2::kAsk>;
}
#endif

}  // namespace

#if defined(VQ_DDM_AVX2)
extern "C" WORD WINAPI dma_GetValue(WORD ddmid, const void* container, const void* printerRecord,
                                    WORD* type, LONG* length, void* value, WORD* section)
    __attribute__((ifunc("Ddm_ChooseGetValue")));
extern "C" WORD WINAPI dma_SetValue(WORD ddmid, void* container, void* printerRecord, WORD type,
                                    LONG size, const void* value)
    __attribute__((ifunc("Ddm_ChooseSetValue")));
#else
extern "C" WORD WINAPI dma_GetValue(WORD ddmid, const void* container, const void* printerRecord,
                                    WORD* type, LONG* length, void* value, WORD* section) {
    return GetValueOn<DdmAvx2::kAsk>(ddmid, container, printerRecord, type, length, value, section);
}
extern "C" WORD WINAPI dma_SetValue(WORD ddmid, void* container, void* printerRecord, WORD type,
                                    LONG size, const void* value) {
    return SetValueOn<DdmAvx2::kAsk>(ddmid, container, printerRecord, type, size, value);
}
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return vq::GuardedExport<BOOL>(FALSE, [] { return TRUE; });
}
