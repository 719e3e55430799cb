// Heaps: the process heap (which also serves GlobalAlloc and LocalAlloc, as on Windows) and
// private heaps from HeapCreate. Every heap keeps a registry of its live blocks, so a size or
// free of a pointer that does not start a live block is answered with an error instead of
// corrupting memory, and HeapDestroy can free what is still in the heap.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "plat/heaps.h"
#include "plat/machine.h"
#include "win/kernel.h"

namespace plat {
namespace {

// Larger requests are refused: on this layer they can only come from a miscomputed size, and
// the host allocator (or a sanitizer) would otherwise abort instead of answering NULL.
constexpr SIZE_T kMaxBlock = 0x7FFFFFFF;

struct Heap {
    std::mutex mutex;
    std::unordered_map<void*, SIZE_T> blocks;

    ~Heap() { FreeAll(); }
    void FreeAll() {
        std::lock_guard lock(mutex);
        for (auto& [block, size] : blocks)
            std::free(block);
        blocks.clear();
    }
};

// Never destroyed: blocks may be freed by static destructors of other modules.
Heap& ProcessHeapObject() {
    static auto* heap = new Heap;
    return *heap;
}

std::mutex g_heapsMutex;
std::unordered_map<HANDLE, std::shared_ptr<Heap>> g_privateHeaps;
// Failures a test asked for, under g_heapsMutex.
bool g_failHeapCreate = false;
int g_privateAllocationsAllowed = -1;
int g_globalAllocationsAllowed = -1;

// True when this private-heap allocation is the one a test wants to fail.
bool PrivateAllocationFails() {
    std::lock_guard lock(g_heapsMutex);
    if (g_privateAllocationsAllowed < 0) return false;
    if (g_privateAllocationsAllowed-- > 0) return false;
    g_privateAllocationsAllowed = -1;
    return true;
}

// True when this global or local allocation is the one a test wants to fail.
bool GlobalAllocationFails() {
    std::lock_guard lock(g_heapsMutex);
    if (g_globalAllocationsAllowed < 0) return false;
    if (g_globalAllocationsAllowed-- > 0) return false;
    g_globalAllocationsAllowed = -1;
    return true;
}

std::shared_ptr<Heap> FindHeap(HANDLE handle) {
    if (handle == static_cast<HANDLE>(&ProcessHeapObject()))
        return std::shared_ptr<Heap>(&ProcessHeapObject(), [](Heap*) {});
    std::lock_guard lock(g_heapsMutex);
    auto it = g_privateHeaps.find(handle);
    if (it == g_privateHeaps.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

void* Allocate(Heap& heap, SIZE_T bytes, bool zero) {
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A request for 0 bytes still gets a distinct block, as on Windows.
    void* block = zero ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lock(heap.mutex);
    heap.blocks.emplace(block, bytes);
    return block;
}

void* Reallocate(Heap& heap, void* block, SIZE_T bytes, bool zero, bool mayMove) {
    std::lock_guard lock(heap.mutex);
    auto it = heap.blocks.find(block);
    if (it == heap.blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const SIZE_T old = it->second;
    if (bytes > kMaxBlock || (!mayMove && bytes > old)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* moved = block;
    // Where most of the grown block is new, a zeroed block is taken and the old bytes copied in:
    // a large one comes from the system already zero, where zeroing what realloc added writes
    // all of it once more (a 100 MiB bitmap's block, grown from its header, was zeroed whole
    // just before its rows were read over it).
    const bool fresh = mayMove && zero && bytes > old && old <= bytes / 2;
    if (mayMove) {
        moved = fresh ? std::calloc(bytes, 1) : std::realloc(block, bytes ? bytes : 1);
        if (!moved) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;  // the old block stays valid
        }
        if (fresh) {
            std::memcpy(moved, block, old);
            std::free(block);
        }
        heap.blocks.erase(it);
        it = heap.blocks.emplace(moved, bytes).first;
    }
    if (zero && bytes > old && !fresh) std::memset(static_cast<BYTE*>(moved) + old, 0, bytes - old);
    it->second = bytes;
    return moved;
}

bool Free(Heap& heap, void* block) {
    std::lock_guard lock(heap.mutex);
    auto it = heap.blocks.find(block);
    if (it == heap.blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::free(block);
    heap.blocks.erase(it);
    return true;
}

bool SizeOf(Heap& heap, const void* block, SIZE_T* size) {
    std::lock_guard lock(heap.mutex);
    auto it = heap.blocks.find(const_cast<void*>(block));
    if (it == heap.blocks.end()) return false;
    *size = it->second;
    return true;
}

// Global and local blocks are fixed process-heap blocks; the movable kind (with its
// GlobalLock protocol) is not offered, and asking for it fails rather than returning a
// pointer the caller would treat as a handle.
void* GlobalLocalAlloc(UINT flags, SIZE_T bytes) {
    if (flags & ~static_cast<UINT>(GMEM_ZEROINIT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (GlobalAllocationFails()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return Allocate(ProcessHeapObject(), bytes, flags & GMEM_ZEROINIT);
}

void* GlobalLocalFree(void* block) {
    if (!block) return nullptr;
    if (!Free(ProcessHeapObject(), block)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return block;
    }
    return nullptr;
}

void ResetHeaps() {
    std::unordered_map<HANDLE, std::shared_ptr<Heap>> heaps;
    {
        std::lock_guard lock(g_heapsMutex);
        heaps.swap(g_privateHeaps);
        g_failHeapCreate = false;
        g_privateAllocationsAllowed = -1;
        g_globalAllocationsAllowed = -1;
    }
    ProcessHeapObject().FreeAll();
}

struct Registrar {
    Registrar() { RegisterReset(&ResetHeaps); }
} g_registrar;

}  // namespace

bool HeapBlockSize(const void* block, size_t* size) {
    SIZE_T found = 0;
    if (SizeOf(ProcessHeapObject(), block, &found)) {
        *size = found;
        return true;
    }
    std::vector<std::shared_ptr<Heap>> heaps;
    {
        std::lock_guard lock(g_heapsMutex);
        for (const auto& [handle, heap] : g_privateHeaps)
            heaps.push_back(heap);
    }
    for (const auto& heap : heaps)
        if (SizeOf(*heap, block, &found)) {
            *size = found;
            return true;
        }
    return false;
}

size_t LivePrivateHeaps() {
    std::lock_guard lock(g_heapsMutex);
    return g_privateHeaps.size();
}

size_t LiveHeapBlocks(HANDLE heap) {
    std::shared_ptr<Heap> found = FindHeap(heap);
    if (!found) return 0;
    std::lock_guard lock(found->mutex);
    return found->blocks.size();
}

void SetHeapCreateFailure(bool fails) {
    std::lock_guard lock(g_heapsMutex);
    g_failHeapCreate = fails;
}

void FailPrivateHeapAllocationAfter(int allowed) {
    std::lock_guard lock(g_heapsMutex);
    g_privateAllocationsAllowed = allowed < 0 ? -1 : allowed;
}

void FailGlobalAllocationAfter(int allowed) {
    std::lock_guard lock(g_heapsMutex);
    g_globalAllocationsAllowed = allowed < 0 ? -1 : allowed;
}

}  // namespace plat

using namespace plat;

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    return GlobalLocalAlloc(flags, bytes);
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) {
    if (flags & ~static_cast<UINT>(GMEM_ZEROINIT | GMEM_MOVEABLE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Without GMEM_MOVEABLE a fixed block may only shrink or keep its size in place.
    HGLOBAL moved =
        Reallocate(ProcessHeapObject(), block, bytes, flags & GMEM_ZEROINIT, flags & GMEM_MOVEABLE);
    if (!moved && GetLastError() == ERROR_INVALID_PARAMETER) SetLastError(ERROR_INVALID_HANDLE);
    return moved;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL block) {
    return GlobalLocalFree(block);
}

SIZE_T WINAPI GlobalSize(HGLOBAL block) {
    SIZE_T size = 0;
    if (!SizeOf(ProcessHeapObject(), block, &size)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return size;
}

BOOL WINAPI IsBadWritePtr(LPVOID pointer, UINT_PTR bytes) {
    if (bytes == 0) return FALSE;
    if (!pointer) return TRUE;
    SIZE_T size = 0;
    if (SizeOf(ProcessHeapObject(), pointer, &size) && size < bytes) return TRUE;
    return FALSE;
}

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
    return GlobalLocalAlloc(flags, bytes);
}

HLOCAL WINAPI LocalFree(HLOCAL block) {
    return GlobalLocalFree(block);
}

// Sizes and serialisation options are accepted and not enforced: every heap grows and is
// always serialised.
HANDLE WINAPI HeapCreate(DWORD, SIZE_T, SIZE_T) {
    auto heap = std::make_shared<Heap>();
    HANDLE handle = heap.get();
    std::lock_guard lock(g_heapsMutex);
    if (g_failHeapCreate) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    g_privateHeaps.emplace(handle, std::move(heap));
    return handle;
}

BOOL WINAPI HeapDestroy(HANDLE heap) {
    std::shared_ptr<Heap> doomed;
    {
        std::lock_guard lock(g_heapsMutex);
        auto it = g_privateHeaps.find(heap);
        if (it == g_privateHeaps.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        doomed = std::move(it->second);
        g_privateHeaps.erase(it);
    }
    return TRUE;  // the heap frees its remaining blocks when the last user lets go
}

HANDLE WINAPI GetProcessHeap(void) {
    return &ProcessHeapObject();
}

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    auto h = FindHeap(heap);
    if (h && heap != static_cast<HANDLE>(&ProcessHeapObject()) && PrivateAllocationFails()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return h ? Allocate(*h, bytes, flags & HEAP_ZERO_MEMORY) : nullptr;
}

LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes) {
    auto h = FindHeap(heap);
    return h ? Reallocate(*h, block, bytes, flags & HEAP_ZERO_MEMORY,
                          !(flags & HEAP_REALLOC_IN_PLACE_ONLY))
             : nullptr;
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD, LPVOID block) {
    auto h = FindHeap(heap);
    if (!h) return FALSE;
    return !block || Free(*h, block);
}

SIZE_T WINAPI HeapSize(HANDLE heap, DWORD, LPCVOID block) {
    auto h = FindHeap(heap);
    SIZE_T size = 0;
    if (!h) return static_cast<SIZE_T>(-1);
    if (!SizeOf(*h, block, &size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<SIZE_T>(-1);
    }
    return size;
}

}  // extern "C"
