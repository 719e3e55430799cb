#include "processor_features.h"

#if defined(__x86_64__)

#include <cpuid.h>

namespace {

// The answer of the first call. Plain zero-filled data: it needs no constructor, so a resolver
// may use it before the library's constructors run. Only the loader's thread asks before the
// answer is set (the resolvers and the constructors).
constinit bool g_asked = false;
constinit DdmProcessor g_answer{};

// The extended state the system saves: bits 1 and 2 the SSE and AVX registers, 5 to 7 AVX-512's.
unsigned SavedState() {
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return low;
}

}  // namespace

DdmProcessor Ddm_AskProcessor() noexcept {
    if (g_asked) return g_answer;
    DdmProcessor answer{};
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    const unsigned highest = eax;
    const bool intel =
        ebx == signature_INTEL_ebx && ecx == signature_INTEL_ecx && edx == signature_INTEL_edx;
    if (highest >= 7) {
        __cpuid(1, eax, ebx, ecx, edx);
        const unsigned signature = eax;
        const unsigned saved = (ecx & bit_OSXSAVE) ? SavedState() : 0;
        const bool ymm = (saved & 0x6) == 0x6;
        const bool zmm = (saved & 0xE6) == 0xE6;
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        answer.avx2 = ymm && (ebx & bit_AVX2) && (ebx & bit_BMI);
        answer.avx512 = answer.avx2 && zmm && (ebx & bit_AVX512BW) && (ebx & bit_AVX512VL);
        // Skylake, Cascade Lake and Cooper Lake servers: family 6, model 0x55.
        const unsigned family = (signature >> 8) & 0xF;
        const unsigned model = ((signature >> 4) & 0xF) | (((signature >> 16) & 0xF) << 4);
        answer.clockDrops = intel && family == 6 && model == 0x55;
    }
    g_answer = answer;
    g_asked = true;
    return answer;
}

#endif
