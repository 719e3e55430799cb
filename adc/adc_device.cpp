// The device object and `VUDOVA_SelectDevice`'s automatic path: the printer behind the port is
// tried first, the web-page address next (mode 2), and the search wizard last.
#include "adc_device.h"

#include <cstring>

#include "adc_wizard.h"
#include "adc_workers.h"
#include "win/user.h"

namespace adc {

// Finds a printer session for a port or web address and keeps that session consistent while work
// overlaps. SelectDevice picks a route by mode; a route reports whether it settled the answer, and
// an unsettled one goes on to the wizard. BeginWork gives out a generation number that Publish and
// AbandonWork take back, and this number, compared under the device's lock, decides whose RIR
// handle is kept. Handles are ended only after the lock is released.
int Adc_MapRirResult(int rirResult) {
    struct Mapping {
        int rir;
        int adc;
    };
    constexpr Mapping kMappings[] = {{0, kAdcOk},
                                     {-5, kAdcUnknownName},
                                     {-2, kAdcInvalidArgument},
                                     {-1, kAdcFailed},
                                     {3, kAdcNoMemory}};
    for (const Mapping& entry : kMappings)
        if (entry.rir == rirResult) return entry.adc;
    return kAdcFailed;
}

void CopyText(char* out, size_t capacity, const char* text) {
    if (capacity == 0) return;
    // A null text counts as length 0 and gives the empty text. With capacity 32, a text of 40
    // characters is cut to 31 and the terminator lands at index 31.
    size_t length = text ? strnlen(text, capacity - 1) : 0;
    if (length) std::memcpy(out, text, length);
    out[length] = '\0';
}

AdcDevice::AdcDevice(const char* portAddressPath, const char* rirPath)
    : language(ModuleHandle()), portLibrary(portAddressPath), rir(rirPath) {}

AdcDevice::~AdcDevice() {
    // Every retained thread ends before any worker goes, so nothing below is still in use.
    if (retained) retained->Join();
    delete retained;
    retained = nullptr;
    // The session must end before the library goes: UnInit resolves its entry through a binding
    // that loads again on demand, so a later call would pass an old handle to a fresh load.
    EndSession();
    rir.Unload();
    portLibrary.Unload();
}

uint64_t AdcDevice::BeginWork() {
    RirHandle previous;
    uint64_t mine;
    {
        std::lock_guard guard(lock);
        previous = rirHandle;
        rirHandle = nullptr;
        // With generation at 4 the new work gets 5, and a Publish still carrying 4 is refused.
        mine = ++generation;
    }
    if (previous) rir.UnInit(previous);
    return mine;
}

void AdcDevice::AbandonWork(uint64_t work) {
    if (work == 0) return;
    RirHandle late = nullptr;
    {
        std::lock_guard guard(lock);
        // Raising the number makes a Publish still to come fail. If newer work has already raised
        // it, it stays, so that work keeps its claim.
        if (generation == work) ++generation;
        // Work that had already published loses its session here, but a session published by newer
        // work stays.
        if (sessionGeneration == work && rirHandle) {
            late = rirHandle;
            rirHandle = nullptr;
        }
    }
    if (late) rir.UnInit(late);
}

bool AdcDevice::Publish(uint64_t work, RirHandle handle, int workTransport, const char* address) {
    std::lock_guard guard(lock);
    // On false nothing has been stored, so the handle is still the caller's to end.
    if (work != generation) return false;
    rirHandle = handle;
    sessionGeneration = work;
    transport = workTransport;
    CopyText(networkAddress, sizeof(networkAddress), address);
    return true;
}

// Leaves the generation alone, so work still running may publish afterwards; BeginWork and
// AbandonWork are what shut it out.
void AdcDevice::EndSession() {
    RirHandle previous;
    {
        std::lock_guard guard(lock);
        previous = rirHandle;
        rirHandle = nullptr;
    }
    if (previous) rir.UnInit(previous);
}

void AdcDevice::Retain(AdcProgressWorker* worker) {
    worker->next = retained;
    retained = worker;
    ++retainedCount;
}

namespace {

int CountDots(const char* text) {
    int dots = 0;
    for (; *text; ++text)
        dots += *text == '.';
    return dots;
}

int ShowError(AdcDevice& device, HWND parent, UINT text) {
    return AdcError(device.language, parent, text, MB_ICONERROR, &device.lastResult);
}

// Mode 1: the address the port-address library knows, read under dialog 3103.
bool TryPortAddress(AdcDevice& device, HWND parent, int* answer) {
    int transport = 0;
    if (device.rir.TransportAvailable(kTransportIp))
        transport = kTransportIp;
    else if (device.rir.TransportAvailable(kTransportIpx))
        transport = kTransportIpx;
    if (transport == 0) {
        *answer = ShowError(device, parent, kTextNoNetwork);
        return true;
    }
    char address[AdcPortAddressLibrary::kAddressSize] = {};
    const int kind = device.portLibrary.GetAddressFromPort(device.portName, address);
    // Having no address is not an error: false sends SelectDevice on to the wizard, whereas a
    // missing transport settles the answer above.
    if (kind == 0) return false;
    if (RunDetailRetrieval(device, parent, address, kind, kMessageNone)) {
        *answer = kAdcOk;
        return true;
    }
    return false;
}

// Mode 2: the port's IP address, then the known web-page address.
bool TryWebAddress(AdcDevice& device, HWND parent, int* answer) {
    if (!device.rir.TransportAvailable(kTransportIp)) {
        *answer = ShowError(device, parent, kTextUseBrowser);
        return true;
    }
    char address[AdcPortAddressLibrary::kAddressSize] = {};
    if (device.portLibrary.GetIpAddressFromPort(device.portName, address) != 0 &&
        RunDetailRetrieval(device, parent, address, kTransportIp, kMessageNone)) {
        *answer = kAdcOk;
        return true;
    }
    // A dotted IPv4 address has three dots; an unset field counts 0 and starts no retrieval.
    if (CountDots(device.ewsTryAddress) == 3 &&
        RunDetailRetrieval(device, parent, device.ewsTryAddress, kTransportIp, kMessageNone)) {
        *answer = kAdcOk;
        return true;
    }
    return false;
}

}  // namespace

int SelectDevice(AdcDevice& device, HWND parent) {
    if ((device.mode != kModeOptions && device.mode != kModeWebPage) ||
        !device.rir.EnsureLoaded()) {
        AdcMessageBox(device.language, parent, kTextInternalError, kTextError, MB_ICONERROR);
        device.lastResult = kAdcFailed;
        return kAdcFailed;
    }
    int answer = kAdcOk;
    const bool decided = device.mode == kModeOptions ? TryPortAddress(device, parent, &answer)
                                                     : TryWebAddress(device, parent, &answer);
    if (decided) return answer;
    return RunSearchWizard(device, parent) < 0 ? device.lastResult : kAdcOk;
}

}  // namespace adc
