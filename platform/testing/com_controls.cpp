// The test controls of the COM library: the classes tests register, with the built-in object
// that stands for a class registered without a factory, and the scripted GUIDs.
#include <atomic>
#include <deque>
#include <mutex>
#include <new>

#include "com_internal.h"
#include "plat/machine.h"
#include "plat/script.h"
#include "test_hooks.h"

namespace {

// Feeds the COM library from tests. GUIDs and one failure code are stored under a mutex and handed
// out by NextGuid, which a static registrar installs as the library's GUID source before any test
// runs. Class registrations are turned into factories that make either the test's own object or a
// BuiltInObject. The blocked-creation calls pass straight on to the library. This counter, which
// the machine reset leaves alone, holds the number of BuiltInObjects that exist; objects from a
// test's own factory are not in it.
std::atomic<long> g_liveObjects{0};

std::mutex g_guidMutex;
std::deque<GUID> g_guids;
HRESULT g_guidFailure = S_OK;

// A scripted failure comes before the scripted GUIDs, and each is handed out once.
bool NextGuid(GUID* guid, HRESULT* result) {
    // Returning false means nothing is scripted, and both outputs are left untouched.
    std::lock_guard lock(g_guidMutex);
    if (g_guidFailure != S_OK) {
        *result = g_guidFailure;
        g_guidFailure = S_OK;
        return true;
    }
    if (g_guids.empty()) return false;
    *guid = g_guids.front();
    g_guids.pop_front();
    *result = S_OK;
    return true;
}

// Defined after the mutex and the queue, so both are constructed before the callbacks that use
// them are handed over.
struct Registrar {
    Registrar() {
        plat::RegisterReset([] {
            std::lock_guard lock(g_guidMutex);
            g_guids.clear();
            g_guidFailure = S_OK;
        });
        plat::hooks::SetGuidSource(NextGuid);
    }
} g_registrar;

// The object of a class registered without a factory: answers IUnknown and its interfaces.
class BuiltInObject final : public IUnknown {
  public:
    explicit BuiltInObject(std::vector<IID> interfaces) : interfaces_(std::move(interfaces)) {
        ++g_liveObjects;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        bool known = iid == IID_IUnknown;
        for (const auto& i : interfaces_)
            known = known || iid == i;
        if (!known) return E_NOINTERFACE;
        // The caller gets a reference of its own. A refused interface leaves the pointer null and
        // the count unchanged.
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because the members are gone after the delete.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

  private:
    ~BuiltInObject() { --g_liveObjects; }
    // Starts at 1: the reference belongs to whoever called the factory.
    std::atomic<ULONG> refs_{1};
    std::vector<IID> interfaces_;
};

}  // namespace

namespace plat {

void ScriptGuids(std::vector<GUID> guids) {
    std::lock_guard lock(g_guidMutex);
    g_guids.assign(guids.begin(), guids.end());
}

void FailNextCoCreateGuid(HRESULT result) {
    std::lock_guard lock(g_guidMutex);
    // One failure is held at a time, so a second call replaces the first, and S_OK withdraws it.
    g_guidFailure = result;
}

void RegisterComClass(const CLSID& clsid, ComClass comClass) {
    com::ClassEntry entry;
    entry.blocking = comClass.kind == ComClassKind::Blocking;
    // Tested first, so a class of this kind ignores any factory or interface list it was given.
    if (comClass.kind == ComClassKind::RefusesInterface) {
        entry.factory = [] { return new (std::nothrow) BuiltInObject({}); };
    } else if (comClass.factory) {
        entry.factory = std::move(comClass.factory);
    } else {
        entry.factory = [interfaces = std::move(comClass.interfaces)] {
            return new (std::nothrow) BuiltInObject(interfaces);
        };
    }
    com::RegisterClass(clsid, std::move(entry));
}

void UnregisterComClass(const CLSID& clsid) {
    com::UnregisterClass(clsid);
}

bool WaitForBlockedComCreations(size_t count, int timeoutMs) {
    return com::WaitForBlockedCreations(count, timeoutMs);
}

void ReleaseBlockedComCreations() {
    com::ReleaseBlockedCreations();
}

long LiveComObjects() {
    return g_liveObjects.load();
}

}  // namespace plat
