// Progress workers: each network operation runs on a thread of its own while a small modal
// dialog with Cancel (and an optional time-out) waits for it. A worker whose thread outlives
// its dialog is kept by the device until the device goes, so the thread never outlives what
// it uses.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "adc_device.h"
#include "adc_dialog.h"

namespace adc {

// What a worker's work answers.
inline constexpr int kWorkOk = 0;
inline constexpr int kWorkFailed = -1;
inline constexpr int kWorkCancelled = -2;
inline constexpr int kWorkTimedOut = -3;
inline constexpr int kWorkNoMemory = -4;
inline constexpr int kWorkNotFound = -5;
inline constexpr int kWorkNotAvailable = -6;

// Message ids of a worker: 0 the standard 4103, -1 nothing.
inline constexpr int kMessageStandard = 0;
inline constexpr int kMessageNone = -1;

inline constexpr UINT kSearchDialog = 3102;
inline constexpr UINT kDetailDialog = 3103;

struct FoundPrinter {
    char line[kAddressField + 1 + kTextField];
    int transport;
};

class AdcProgressWorker : public AdcDialog {
  public:
    AdcProgressWorker(UINT templateId, AdcDevice* device, const char* address, int transport);
    ~AdcProgressWorker() override;
    INT_PTR MessageHook(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual bool StartThread();
    virtual void Cancel();
    virtual bool Run(HWND owner);
    virtual int Work() = 0;
    // Waits for the thread; called before the worker is deleted, so the thread never reaches
    // a worker whose derived part is already gone.
    void Join();

    AdcProgressWorker* next = nullptr;
    int messageId = kMessageStandard;

  protected:
    bool Cancelled() const { return cancelled_.load(); }
    // The inputs a thread reads are copied when the worker is made, so the wizard may change
    // the device's while a retained thread still runs.
    int SendCommunity(RirHandle handle, const char* command);

    AdcDevice* device_;
    uint64_t generation_ = 0;
    char address_[kAddressField + 16] = {};
    int transport_;
    char community_[kCommunityMax + 1] = {};
    bool communityGiven_;
    char modelOidPrefix_[kTextField] = {};
    uint16_t mode_;
    uint32_t uiTimeoutMs_;
    uint32_t findTimeoutMs_, findRetries_, retrieveTimeoutMs_, retrieveRetries_;

  private:
    static DWORD WINAPI ThreadMain(LPVOID self);

    std::mutex lock_;
    HWND target_ = nullptr;  // the dialog the result goes to, cleared when it is destroyed
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    std::atomic<bool> cancelled_{false};
    bool timer_ = false;
};

class AdcDetailWorker : public AdcProgressWorker {
  public:
    AdcDetailWorker(AdcDevice* device, const char* address, int transport)
        : AdcProgressWorker(kDetailDialog, device, address, transport) {
        generation_ = device->BeginWork();
    }
    int Work() override;
    bool RunWithMessage(HWND owner, int id) {
        messageId = id;
        return Run(owner);
    }
};

class AdcSearchWorker : public AdcProgressWorker {
  public:
    static constexpr size_t kMaxFound = 256;

    AdcSearchWorker(AdcDevice* device, const char* address, int transport, HWND list)
        : AdcProgressWorker(kSearchDialog, device, address, transport), list_(list) {}
    int Work() override;
    INT_PTR MessageHook(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    bool HostName(const char* address, int transport, char* out);

    HWND list_;
    // Filled by the thread, shown by the dialog's own thread when the result arrives.
    FoundPrinter found_[kMaxFound] = {};
    size_t foundCount_ = 0;
};

// Runs a detail retrieval for `address` under dialog 3103; true on success.
bool RunDetailRetrieval(AdcDevice& device, HWND owner, const char* address, int transport,
                        int messageId);

}  // namespace adc
