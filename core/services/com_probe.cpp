// The COM class probe. A worker that has not answered within the time-out may still answer
// later, when its caller's flag is gone: the worker writes only into an answer record that it
// shares with the caller, and whichever of the two lets go of it last frees it.
#include "core/services/com_probe.h"

#include <atomic>
#include <new>

#include "core/services/capability_bits.h"
#include "core/services/flavour.h"

namespace {

constexpr DWORD kJobOwnerCapability = kCapabilityBitForm + 43;

struct ProbeAnswer {
    std::atomic<int> references{2};  // the caller's and the worker's
    std::atomic<int> present{0};
};

void Release(ProbeAnswer* answer) {
    if (answer->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete answer;
}

}  // namespace

DWORD WINAPI Sys_ComProbeThread(LPVOID parameter) {
    auto* answer = static_cast<ProbeAnswer*>(parameter);
    answer->present.store(0);
    if (SUCCEEDED(CoInitialize(nullptr))) {
        IUnknown* object = nullptr;
        if (SUCCEEDED(CoCreateInstance(
                kJobOwnerToolClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                kJobOwnerToolInterface, reinterpret_cast<void**>(&object))) &&
            object) {
            answer->present.store(1);
            object->Release();
        }
        CoUninitialize();
    }
    Release(answer);
    return 0;
}

int Sys_ProbeComClass(const DWORD capabilities[2], int* present) {
    if (!capabilities || !present) return 0;
    *present = 0;
    if (!flavour::Current().probesJobOwnerTool) return 1;
    if (!Ddd_TestCapabilityBit(capabilities, kJobOwnerCapability)) return 1;
    auto* answer = new (std::nothrow) ProbeAnswer;
    if (!answer) return 1;
    HANDLE thread = CreateThread(nullptr, 0, Sys_ComProbeThread, answer, 0, nullptr);
    if (!thread) {
        delete answer;
        return 1;
    }
    if (WaitForSingleObject(thread, kComProbeTimeoutMs) == WAIT_OBJECT_0)
        *present = answer->present.load();
    CloseHandle(thread);
    Release(answer);
    return 1;
}
