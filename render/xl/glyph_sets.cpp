// The shared glyph set and its critical section. The section exists from the driver's enable to
// its disable; a second enable keeps what the first built, so neither the set nor the section
// is ever made twice.
#include "render/xl/glyph_sets.h"

#include <cstdio>
#include <cstdlib>

#include "plat/machine.h"

namespace {

constexpr DWORD kSpinCount = 4000;
constexpr INT kAnsiCodePage = 0;
constexpr INT kSingleByteCodes = 256;

CRITICAL_SECTION g_section;
bool g_sectionCreated = false;
FD_GLYPHSET* g_shared = nullptr;

// A fresh process has neither; the platform's reset has already freed every block.
void ResetGlyphSets() {
    if (g_sectionCreated) DeleteCriticalSection(&g_section);
    g_sectionCreated = false;
    g_shared = nullptr;
}
struct ResetRegistrar {
    ResetRegistrar() { plat::RegisterReset(&ResetGlyphSets); }
    ~ResetRegistrar() { plat::UnregisterReset(&ResetGlyphSets); }
} g_resetRegistrar;

// The sets are shared between threads only inside the section: a use before the driver's
// enable or after its disable is a programming error, which checked builds stop at.
bool SectionUsable() {
#if defined(VQ_CHECKS)
    if (!g_sectionCreated) {
        std::fprintf(stderr, "glyph-set section used while the driver is not enabled\n");
        std::abort();
    }
#endif
    return g_sectionCreated;
}

}  // namespace

int Fnt_InitGlyphSet() {
    if (!g_sectionCreated) {
        if (!InitializeCriticalSectionAndSpinCount(&g_section, kSpinCount)) return 0;
        g_sectionCreated = true;
    }
    Fnt_EnterGlyphSets();
    if (!g_shared) g_shared = EngComputeGlyphSet(kAnsiCodePage, 0, kSingleByteCodes);
    const int built = g_shared ? 1 : 0;
    Fnt_LeaveGlyphSets();
    return built;
}

void Fnt_FreeGlyphSet() {
    if (!g_sectionCreated) return;
    EnterCriticalSection(&g_section);
    if (g_shared) GlobalFree(g_shared);
    g_shared = nullptr;
    LeaveCriticalSection(&g_section);
    DeleteCriticalSection(&g_section);
    g_sectionCreated = false;
}

FD_GLYPHSET* Fnt_SharedGlyphSet() {
    return g_shared;
}

void Fnt_EnterGlyphSets() {
    if (SectionUsable()) EnterCriticalSection(&g_section);
}

void Fnt_LeaveGlyphSets() {
    if (SectionUsable()) LeaveCriticalSection(&g_section);
}
