// The COM library over a registry of classes that tests fill (com_internal.h). Initialisation
// is counted per thread like the real library; a blocking class holds CoCreateInstance until the
// test lets it go, so callers' time-outs can be tried, and a reset lets every held call go
// unanswered. A test's GUID source (test_hooks.h) answers CoCreateGuid before random GUIDs.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

#include "com_internal.h"
#include "plat/machine.h"
#include "test_hooks.h"
#include "win/com.h"

// One mutex guards the class map, both counters and the tally of held calls, and one condition
// variable serves both the test waiting for held calls and the held calls themselves.
// CoCreateInstance copies a class entry under the lock, waits there if the entry is blocking, and
// runs the factory only after unlocking. Initialisation state is per thread and needs no lock.
extern "C" const IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const {
        // The map needs only a consistent order, so comparing raw bytes will do; GUID has no
        // padding to upset it.
        return __builtin_memcmp(&a, &b, sizeof(GUID)) < 0;
    }
};

std::mutex g_mutex;
std::condition_variable g_changed;
std::map<GUID, plat::com::ClassEntry, GuidLess> g_classes;
uint64_t g_releases = 0;  // bumped by ReleaseBlockedComCreations
uint64_t g_resets = 0;    // bumped by ResetAll
size_t g_blocked = 0;

struct ThreadState {
    unsigned count = 0;
    DWORD model = 0;
};
thread_local ThreadState t_com;

std::atomic<plat::hooks::GuidSource> g_guidSource{nullptr};

void Reset() {
    std::lock_guard lock(g_mutex);
    g_classes.clear();
    ++g_resets;
    g_changed.notify_all();
}

struct Registrar {
    Registrar() { plat::RegisterReset(Reset); }
} g_registrar;

HRESULT Initialize(LPVOID reserved, DWORD model) {
    if (reserved) return E_INVALIDARG;
    // A refused call leaves the count alone, so it needs no matching CoUninitialize.
    if (t_com.count > 0 && t_com.model != model) return RPC_E_CHANGED_MODE;
    t_com.model = model;
    // S_FALSE still counts: two successful calls need two CoUninitialize calls before the thread
    // may change its model.
    return t_com.count++ == 0 ? S_OK : S_FALSE;
}

}  // namespace

namespace plat::com {

void RegisterClass(const CLSID& clsid, ClassEntry entry) {
    std::lock_guard lock(g_mutex);
    g_classes[clsid] = std::move(entry);
}

void UnregisterClass(const CLSID& clsid) {
    std::lock_guard lock(g_mutex);
    g_classes.erase(clsid);
}

bool WaitForBlockedCreations(size_t count, int timeoutMs) {
    std::unique_lock lock(g_mutex);
    return g_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return g_blocked >= count; });
}

void ReleaseBlockedCreations() {
    std::lock_guard lock(g_mutex);
    // Frees only the calls held now; a later one records the new value and waits for the next
    // release.
    ++g_releases;
    g_changed.notify_all();
}

}  // namespace plat::com

void plat::hooks::SetGuidSource(GuidSource source) {
    g_guidSource = source;
}

extern "C" {

HRESULT WINAPI CoInitialize(LPVOID reserved) {
    return Initialize(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit) {
    // Keeps the threading bit alone, so a difference in other flags is not taken for a change of
    // model.
    return Initialize(reserved, coInit & COINIT_APARTMENTTHREADED);
}

void WINAPI CoUninitialize(void) {
    // An unmatched call is ignored, as the unsigned count would otherwise wrap.
    if (t_com.count > 0) --t_com.count;
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                                LPVOID* object) {
    (void)context;
    if (!object) return E_POINTER;
    *object = nullptr;
    if (t_com.count == 0) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;

    plat::com::ClassEntry found;
    {
        std::unique_lock lock(g_mutex);
        auto it = g_classes.find(clsid);
        if (it == g_classes.end()) return REGDB_E_CLASSNOTREG;
        // A copy, because the entry may be replaced or erased while the wait gives up the lock.
        found = it->second;
        if (found.blocking) {
            // With releases at 3, the call stays held until the counter reads 4, whatever spurious
            // wake-ups come between.
            uint64_t releases = g_releases, resets = g_resets;
            ++g_blocked;
            g_changed.notify_all();
            g_changed.wait(lock, [&] { return g_releases != releases || g_resets != resets; });
            --g_blocked;
            // A reset wins even when a release came as well.
            if (g_resets != resets) return REGDB_E_CLASSNOTREG;
        }
    }

    // Runs unlocked, so a factory may itself call the functions that take g_mutex.
    IUnknown* made = found.factory ? found.factory() : nullptr;
    if (!made) return E_OUTOFMEMORY;
    HRESULT hr = made->QueryInterface(iid, object);
    // Drops the factory's reference; on success the caller keeps the one QueryInterface added.
    made->Release();
    if (FAILED(hr)) *object = nullptr;
    return hr;
}

HRESULT WINAPI CoCreateGuid(GUID* guid) {
    if (!guid) return E_INVALIDARG;
    HRESULT result = S_OK;
    if (auto source = g_guidSource.load(); source && source(guid, &result)) return result;
    std::lock_guard lock(g_mutex);
    // A version-4 GUID: random bits with the version and variant set.
    static std::mt19937_64 random{std::random_device{}()};
    uint64_t high = random();
    uint64_t low = random();
    memcpy(guid, &high, 8);
    memcpy(reinterpret_cast<BYTE*>(guid) + 8, &low, 8);
    // For example, 0xABCD becomes 0x4BCD.
    guid->Data3 = static_cast<WORD>((guid->Data3 & 0x0FFF) | 0x4000);
    guid->Data4[0] = static_cast<BYTE>((guid->Data4[0] & 0x3F) | 0x80);
    return S_OK;
}

LPVOID WINAPI CoTaskMemAlloc(SIZE_T size) {
    // malloc(0) may return null, which would look like running out of memory.
    return std::malloc(size ? size : 1);
}

void WINAPI CoTaskMemFree(LPVOID block) {
    std::free(block);
}

}  // extern "C"
