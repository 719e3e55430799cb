// The two libraries vqadc loads at run time: the RIR library (the printer's options over SNMP)
// and the port-address library (the address of the printer behind a port). Entries are looked
// up by name after each load and forgotten at each unload; a missing library or entry gives the
// fixed "not available" answers, never a call through NULL.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "adc_module.h"
#include "win/library.h"

namespace adc {

typedef void* RirHandle;

}  // namespace adc

// The RIR library's tray record, named as its entries name it so that a call through the looked-up
// entry has the entry's own type.
struct RIRInputTrayInfo;

namespace adc {

// The input tray record of the RIR information entries; only the colour is read here.
inline constexpr size_t kInputTrayRecordSize = 552;
inline constexpr size_t kInputTrayColorOffset = 488;
inline constexpr size_t kInputTrayColorSize = 64;
static_assert(kInputTrayColorOffset + kInputTrayColorSize == kInputTrayRecordSize);

// The path a caller names is accepted as a bare file name (joined to vqadc's folder) or as an
// absolute path inside that folder; anything else leaves `out` empty, so nothing is loaded from
// a place a caller's data chose.
void ResolveLibraryPath(const char* given, char (&out)[MAX_PATH]);

class AdcLibrary : public HeapObject {
  public:
    explicit AdcLibrary(const char* path);
    virtual ~AdcLibrary();
    virtual bool EnsureLoaded();
    virtual void Unload();
    virtual void ResetEntries() = 0;

    const char* Path() const { return path_; }

  protected:
    HMODULE module_ = nullptr;
    char path_[MAX_PATH] = {};
};

// The RIR binding. A retained worker and a new one may use it at the same time, so loading and
// the entry cache are guarded by the binding's own lock; the calls themselves run outside it.
class AdcRirLibrary : public AdcLibrary {
  public:
    explicit AdcRirLibrary(const char* path) : AdcLibrary(path) {}
    ~AdcRirLibrary() override;
    bool EnsureLoaded() override;
    void Unload() override;
    void ResetEntries() override;

    int LastResult() const { return lastResult_.load(); }

    int Init(RirHandle* out);
    void UnInit(RirHandle handle);
    int FindDeviceSnmp(RirHandle handle, const char* address, int protocol, ULONG timeoutMs,
                       ULONG retries, int* found);
    int FindAddFilter(RirHandle handle, const char* filter);
    void FindClearFilter(RirHandle handle);
    int16_t GetDeviceNext(RirHandle handle, char* address, char* modelName, char* reserved,
                          char* sysObjectId);
    int InitDevice(RirHandle handle, const char* address, int protocol, ULONG timeoutMs,
                   ULONG retries);
    int16_t IsSupportedOid(RirHandle handle, const char* oid);
    int RefreshOptions(RirHandle handle);
    int GetOptionValueBoolean(RirHandle handle, const char* name, int16_t index, int16_t* out);
    int GetOptionValueInteger(RirHandle handle, const char* name, int16_t index, LONG* out);
    int GetOptionValueUInteger(RirHandle handle, const char* name, int16_t index, ULONG* out);
    int GetOptionValueString(RirHandle handle, const char* name, int16_t index, char* out);
    int16_t TransportAvailable(int protocol);
    int CommandString(RirHandle handle, const char* command, const char* value);
    int GetNumberOfInputTrayInfo(RirHandle handle, int* count);
    int GetInputTrayInfo(RirHandle handle, int index, void* record);

    enum Entry : int {
        kInit,
        kUnInit,
        kFindDeviceSnmp,
        kFindAddFilter,
        kFindClearFilter,
        kGetDeviceNext,
        kInitDevice,
        kIsSupportedOid,
        kRefreshOptions,
        kGetOptionValueBoolean,
        kGetOptionValueInteger,
        kGetOptionValueUInteger,
        kGetOptionValueString,
        kTransportAvailable,
        kCommandString,
        kGetNumberOfInputTrayInfo,
        kGetInputTrayInfo,
        kEntryCount
    };

  private:
    FARPROC Resolve(Entry entry);
    int Store(int result) {
        lastResult_.store(result);
        return result;
    }

    std::mutex lock_;
    FARPROC entries_[kEntryCount] = {};
    std::atomic<int> lastResult_{0};
};

// The port-address binding. Its library is entered only under one process-wide lock.
class AdcPortAddressLibrary : public AdcLibrary {
  public:
    explicit AdcPortAddressLibrary(const char* path);
    ~AdcPortAddressLibrary() override;
    void Unload() override;
    void ResetEntries() override;

    // The transport of the address written to `address` (48 bytes): 1 IP, 2 IPX, 3 and 4 the
    // further kinds, 0 no address.
    int GetAddressFromPort(const char* port, char* address);
    int GetIpAddressFromPort(const char* port, char* address);

    static constexpr size_t kAddressSize = 48;

  private:
    int Ask(const char* entry, FARPROC* cache, const char* port, char* address);

    FARPROC getAddress_ = nullptr;
    FARPROC getIpAddress_ = nullptr;
    FARPROC waitForThreads_ = nullptr;
};

}  // namespace adc
