// The shared glyph set and its critical section. The section exists from the driver's enable to
// its disable; a second enable keeps what the first built, so neither the set nor the section
// is ever made twice.
#include "render/font/glyph_sets.h"

#include <cstdio>
#include <cstdlib>

#include <cstring>

#include "core/services/sys_locks.h"
#include "plat/machine.h"

namespace {

// Keeps two process-wide glyph sets behind one critical section. Fnt_InitGlyphSet must come first:
// it creates the section and builds the single-byte set, while the Shift-JIS set waits for its
// first request, which converts a resource into a static area. Callers enter the section, fetch a
// set and leave; the getters do not lock by themselves. Fnt_FreeGlyphSet drops both sets and the
// section, after which initialising starts afresh.
constexpr DWORD kSpinCount = 4000;
constexpr INT kAnsiCodePage = 0;
constexpr INT kSingleByteCodes = 256;

CRITICAL_SECTION g_section;
// Tested outside the section, so enabling and disabling must not overlap each other or a use of
// the sets.
bool g_sectionCreated = false;
FD_GLYPHSET* g_shared = nullptr;
FD_GLYPHSET* g_shiftJis = nullptr;
// Aligned because an FD_GLYPHSET with pointers in its runs is laid over these bytes. g_shiftJis
// points in here and is never freed.
alignas(8) BYTE g_shiftJisArea[kShiftJisGlyphSetArea];

constexpr WORD kShiftJisResourceId = 6;
constexpr WORD kGlyphSetResourceType = 260;
constexpr DWORD kResourceHead = 16;
constexpr DWORD kResourceRun = 8;

// A fresh process has neither; the platform's reset has already freed every block.
void ResetGlyphSets() {
    if (g_sectionCreated) DeleteCriticalSection(&g_section);
    g_sectionCreated = false;
    g_shared = nullptr;
    g_shiftJis = nullptr;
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
    // Without VQ_CHECKS a false answer turns entering and leaving into no-ops.
    return g_sectionCreated;
}

}  // namespace

int Fnt_InitGlyphSet() {
    if (!g_sectionCreated) {
        if (!InitializeCriticalSectionAndSpinCount(&g_section, kSpinCount)) return 0;
        g_sectionCreated = true;
    }
    Fnt_EnterGlyphSets();
    // If this fails the section stays, so a later call tries only the set again.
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
    // Only the pointer is dropped, as the set lies in the static area; the next request converts
    // the resource again.
    g_shiftJis = nullptr;
    LeaveCriticalSection(&g_section);
    // The section is left before it is deleted, since deleting one that is still owned is
    // undefined.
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

namespace {

// Copies the bytes, so `at` need not be aligned.
DWORD Read32(const BYTE* at) {
    DWORD v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

WORD Read16(const BYTE* at) {
    WORD v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

}  // namespace

// Checks everything before the first write, so a refused resource leaves `area` as it was. Bytes
// after the last handle are ignored.
FD_GLYPHSET* Fnt_ConvertGlyphSetResource(const BYTE* resource, DWORD size, BYTE* area,
                                         DWORD areaSize) {
    if (!resource || !area || size < kResourceHead) return nullptr;
    const DWORD runs = Read32(resource + 12);
    // Dividing the room left, rather than multiplying the count, keeps a huge count from wrapping
    // round. With 100 bytes at most (100 - 16) / 8 = 10 runs fit.
    if (runs == 0 || runs > (size - kResourceHead) / kResourceRun) return nullptr;
    const DWORD handlesAt = kResourceHead + runs * kResourceRun;
    DWORD handles = 0;
    for (DWORD i = 0; i < runs; ++i)
        handles += Read16(resource + kResourceHead + i * kResourceRun + 2);
    if (handles > (size - handlesAt) / sizeof(DWORD)) return nullptr;
    // Native runs hold a pointer and are larger than the resource's. On a 64-bit build 2 runs and
    // 10 handles need 16 + 2 * 16 + 10 * 4 = 88 bytes.
    const size_t head = offsetof(FD_GLYPHSET, awcrun) + size_t{runs} * sizeof(WCRUN);
    const size_t need = head + size_t{handles} * sizeof(HGLYPH);
    if (need > areaSize) return nullptr;
    std::memset(area, 0, need);
    auto* set = reinterpret_cast<FD_GLYPHSET*>(area);
    set->cjThis = static_cast<ULONG>(need);
    set->flAccel = Read32(resource + 4);
    set->cGlyphsSupported = Read32(resource + 8);
    set->cRuns = runs;
    auto* out = reinterpret_cast<HGLYPH*>(area + head);
    const BYTE* in = resource + handlesAt;
    for (DWORD i = 0; i < runs; ++i) {
        const BYTE* run = resource + kResourceHead + i * kResourceRun;
        WCRUN& w = set->awcrun[i];
        w.wcLow = Read16(run);
        w.cGlyphs = Read16(run + 2);
        // Handles lie back to back in run order, so `in` and `out` carry on from run to run. The
        // counts are those summed above, which keeps both within the checked sizes. An empty run
        // gets the place where the next one starts.
        w.phg = out;
        for (USHORT k = 0; k < w.cGlyphs; ++k, in += sizeof(DWORD))
            *out++ = Read32(in);
    }
    return set;
}

FD_GLYPHSET* Fnt_ShiftJisGlyphSet() {
    // Only success is remembered: after a failure the next call looks for the resource again.
    if (g_shiftJis) return g_shiftJis;
    HMODULE module = Sys_GetResourceModule();
    if (!module) return nullptr;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kShiftJisResourceId),
                                MAKEINTRESOURCEW(kGlyphSetResourceType));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (!bytes) return nullptr;
    // The handles are copied, so the set does not depend on the resource's memory afterwards.
    g_shiftJis = Fnt_ConvertGlyphSetResource(bytes, SizeofResource(module, found), g_shiftJisArea,
                                             kShiftJisGlyphSetArea);
    return g_shiftJis;
}
