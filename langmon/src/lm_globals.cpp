// The monitor-wide state of one loaded monitor: its private heap, from which every block of
// the monitor comes zero-filled, and the monitor-wide lock over the port list.
#include "lm_monitor.h"

namespace lm {
namespace {

constexpr SIZE_T kInitialHeapSize = 0x8000;

}  // namespace

LmMonitorGlobals& Globals() {
    static LmMonitorGlobals globals{};
    return globals;
}

BOOL Lm_ProcessAttach() {
    LmMonitorGlobals& g = Globals();
    g.heap = HeapCreate(0, kInitialHeapSize, 0);
    InitializeCriticalSection(&g.lock);
    g.lockReady = true;
    g.portStatusLock = CreateMutexW(nullptr, FALSE, nullptr);
    return TRUE;
}

void Lm_ProcessDetach() {
    LmMonitorGlobals& g = Globals();
    if (g.traceLockReady) DeleteCriticalSection(&g.traceLock);
    if (g.lockReady) DeleteCriticalSection(&g.lock);
    if (g.portStatusLock) CloseHandle(g.portStatusLock);
    if (g.heap) HeapDestroy(g.heap);
    g = LmMonitorGlobals{};
}

void* Lm_Alloc(size_t bytes) {
    HANDLE heap = Globals().heap;
    return heap ? HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes) : nullptr;
}

BOOL Lm_FreeBlock(void* block) {
    if (!block || !Globals().heap) return FALSE;
    return HeapFree(Globals().heap, 0, block);
}

bool Lm_IsOsXpOrLater() {
    const LmMonitorGlobals& g = Globals();
    return g.osMajor > 5 || (g.osMajor == 5 && g.osMinor >= 1);
}

bool Lm_IsOsVistaOrLater() {
    return Globals().osMajor >= 6;
}

}  // namespace lm
