// What the processor offers the wide roads of the setting reads and writes (64-bit x86 only),
// asked of it once for each load of the library. The compiler's own reader asks it a dozen
// questions at every load, and the library is loaded for every job; in a virtual machine each
// question traps to the host (some 7 µs), so this one asks three.
#pragma once

#if defined(__x86_64__)

struct DdmProcessor {
    bool avx2;        // AVX2 and BMI, the system saving the 256-bit registers
    bool avx512;      // AVX-512's BW and VL as well, the system saving their registers
    bool clockDrops;  // a first AVX-512 generation, which slows the core after a 512-bit step
};

// Hidden and kept out of the sanitizers: an export's resolver calls it while the library is
// being bound, before its constructors and relocations are done.
__attribute__((visibility("hidden"), no_sanitize("address", "undefined"))) DdmProcessor
Ddm_AskProcessor() noexcept;

#endif
