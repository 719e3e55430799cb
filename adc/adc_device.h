// The device object behind a VUDOVA handle: the two library bindings, the attributes the driver
// set, the selected printer's RIR session and the workers that outlived their dialogs.
#pragma once

#include <cstdint>
#include <mutex>

#include "adc_dialog.h"
#include "adc_library.h"
#include "adc_module.h"

namespace adc {

// Results of the VUDOVA entries.
enum AdcResult : int {
    kAdcOk = 0,
    kAdcFailed = 1,
    kAdcInvalidArgument = 2,
    kAdcUnknownName = 3,
    kAdcCancelled = 4,
    kAdcNoNetwork = 5,
    kAdcNoMemory = 6,
    kAdcNoDevice = 7,
};

// Transports as the RIR interface numbers them.
inline constexpr int kTransportIp = 1;
inline constexpr int kTransportIpx = 2;

inline constexpr uint16_t kModeOptions = 1;
inline constexpr uint16_t kModeWebPage = 2;

inline constexpr size_t kCommunityMax = 32;
inline constexpr size_t kAddressField = 32;
inline constexpr size_t kTextField = 256;

class AdcProgressWorker;

int Adc_MapRirResult(int rirResult);

class AdcDevice : public HeapObject {
  public:
    AdcDevice(const char* portAddressPath, const char* rirPath);
    virtual ~AdcDevice();

    // The session a worker built becomes the device's only when no newer worker started and
    // its own dialog did not give up on it; a late result of a retained worker is ended here.
    uint64_t BeginWork();
    void AbandonWork(uint64_t generation);
    bool Publish(uint64_t generation, RirHandle handle, int transport, const char* address);
    void EndSession();

    void Retain(AdcProgressWorker* worker);

    AdcResourceLanguage language;
    AdcPortAddressLibrary portLibrary;
    AdcRirLibrary rir;
    AdcProgressWorker* retained = nullptr;
    uint32_t retainedCount = 0;

    std::mutex lock;  // guards the session fields below and the generation
    uint64_t generation = 0;
    uint64_t sessionGeneration = 0;
    RirHandle rirHandle = nullptr;
    int transport = kTransportIp;
    char networkAddress[kAddressField] = {};

    int32_t lastResult = 0;
    uint16_t mode = kModeOptions;
    char ewsTryAddress[kAddressField] = {};
    char portName[kTextField] = {};
    char printerName[kTextField] = {};
    char modelOidPrefix[kTextField] = {};
    uint32_t uiTimeoutMs = 60000;
    uint32_t findTimeoutMs = 2000;
    uint32_t findRetries = 0;
    uint32_t retrieveTimeoutMs = 3000;
    uint32_t retrieveRetries = 1;
    char communityAsSet[kCommunityMax + 1] = {};
    bool communityGiven = false;
    char workingCommunity[kCommunityMax + 1] = {};
};

// Copies at most capacity - 1 characters and always ends the text.
void CopyText(char* out, size_t capacity, const char* text);

int SelectDevice(AdcDevice& device, HWND parent);

}  // namespace adc
