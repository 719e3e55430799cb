// The progress workers and the two operations they run: the detail retrieval of one printer
// and the broadcast search. Each run opens its own RIR session; the device takes a finished
// session only from the newest worker whose dialog is still waiting for it.
#include "adc_workers.h"

#include <cstdio>
#include <cstring>

#include "win/kernel.h"
#include "win/security.h"
#include "win/user.h"
#include "win/user_controls.h"
#include "win/user_windows.h"

namespace adc {
namespace {

// Runs the slow printer calls on a thread of their own while a modal dialog waits. Run shows the
// dialog, WM_INITDIALOG starts the thread, and the thread executes Work and posts the result code
// back, which closes the dialog. Cancel and the time-out close it sooner and set a flag that Work
// looks at between library calls. The code the dialog closed with decides what Run reports. Run
// ends with the worker either deleted or handed to the device, so a worker must be made with new
// and not be touched afterwards.
constexpr UINT kResultMessage = WM_USER + 1;
constexpr char kCommunityForReads[] = "CmdSetCommunityGetOption";
constexpr char kCommunityForFind[] = "CmdSetCommunityFind";
constexpr char kHostNameIp[] = "SysName";
constexpr char kHostNameIpx[] = "NetWareSAPUnitName";
constexpr size_t kFoundAddress = 40;
constexpr size_t kFoundText = 256;

}  // namespace

AdcProgressWorker::AdcProgressWorker(UINT templateId, AdcDevice* device, const char* address,
                                     int transport)
    : AdcDialog(templateId),
      device_(device),
      transport_(transport),
      communityGiven_(device->communityGiven),
      mode_(device->mode),
      uiTimeoutMs_(device->uiTimeoutMs),
      findTimeoutMs_(device->findTimeoutMs),
      findRetries_(device->findRetries),
      retrieveTimeoutMs_(device->retrieveTimeoutMs),
      retrieveRetries_(device->retrieveRetries) {
    CopyText(address_, sizeof(address_), address);
    // An explicitly empty community is sent as it is; the printer's default is never put in
    // place of what the user or the driver chose.
    CopyText(community_, sizeof(community_), device->workingCommunity);
    CopyText(modelOidPrefix_, sizeof(modelOidPrefix_), device->modelOidPrefix);
}

AdcProgressWorker::~AdcProgressWorker() {
    delete next;
    Join();
    if (thread_) CloseHandle(thread_);
}

void AdcProgressWorker::Join() {
    for (AdcProgressWorker* worker = this; worker; worker = worker->next)
        if (worker->thread_) WaitForSingleObject(worker->thread_, INFINITE);
}

// With no community given, nothing is sent and the answer is 0, so the callers simply go on with
// the session. A non-zero answer makes them give the session up.
int AdcProgressWorker::SendCommunity(RirHandle handle, const char* command) {
    if (!communityGiven_) return 0;
    return device_->rir.CommandString(handle, command, community_);
}

bool AdcProgressWorker::StartThread() {
    if (thread_) return false;
    thread_ = CreateThread(nullptr, 0, &AdcProgressWorker::ThreadMain, this, 0, &threadId_);
    return thread_ != nullptr;
}

// Sets a flag and nothing more: a library call that is already blocking runs to its own end, and
// Work notices at its next Cancelled check. The dialog may therefore be gone well before the
// thread is.
void AdcProgressWorker::Cancel() {
    std::lock_guard guard(lock_);
    cancelled_.store(true);
}

DWORD WINAPI AdcProgressWorker::ThreadMain(LPVOID parameter) {
    auto* self = static_cast<AdcProgressWorker*>(parameter);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    const int result = self->Work();
    {
        // Posted, not sent: the dialog's thread may be waiting for this lock in WM_DESTROY.
        std::lock_guard guard(self->lock_);
        if (self->target_) PostMessageW(self->target_, kResultMessage, 0, result);
    }
    return static_cast<DWORD>(result);
}

INT_PTR AdcProgressWorker::MessageHook(UINT message, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    switch (message) {
        case WM_INITDIALOG:
            if (uiTimeoutMs_) {
                timer_ = SetTimer(window_, reinterpret_cast<UINT_PTR>(this), uiTimeoutMs_, nullptr);
            }
            {
                // The target is set before the thread starts. A thread that failed at once would
                // otherwise find no window, and the dialog would wait for a message nobody posts.
                std::lock_guard guard(lock_);
                target_ = window_;
            }
            if (!StartThread()) EndDialog(window_, kWorkFailed);
            return 1;
        case WM_COMMAND:
            if (LOWORD(wParam) != IDCANCEL) return 0;
            Cancel();
            EndDialog(window_, kWorkCancelled);
            return 1;
        case WM_TIMER:
            // A late answer must not be taken for the one the user stopped waiting for.
            Cancel();
            EndDialog(window_, kWorkTimedOut);
            return 1;
        case kResultMessage:
            EndDialog(window_, lParam);
            return 1;
        case WM_DESTROY: {
            // Under the lock the thread has either posted already or will find null and drop its
            // result, so it never posts to a destroyed window.
            std::lock_guard guard(lock_);
            target_ = nullptr;
        }
            if (timer_) KillTimer(window_, reinterpret_cast<UINT_PTR>(this));
            timer_ = false;
            return 0;
        default:
            return 0;
    }
}

bool AdcProgressWorker::Run(HWND owner) {
    AdcDevice& device = *device_;
    const INT_PTR shown = RunModal(&device.language, owner);
    const int result = static_cast<int>(shown);
    if (result != kWorkOk) device.AbandonWork(generation_);
    switch (result) {
        case kWorkOk:
            device.lastResult = 0;
            break;
        case kWorkTimedOut:
        case kWorkNotFound:
        case kWorkNotAvailable:
            if (messageId > 0) {
                AdcWarning(device.language, owner, static_cast<UINT>(messageId), MB_ICONWARNING);
            } else if (messageId == kMessageStandard) {
                AdcFormattedWarning(device.language, owner, kTextPrinterNotFound,
                                    device.printerName);
            }
            break;
        case kWorkNoMemory:
            AdcError(device.language, owner, kTextNoMemory, MB_ICONERROR, &device.lastResult);
            break;
        case kWorkCancelled:
            device.lastResult = kAdcCancelled;
            break;
        default:
            AdcError(device.language, owner, kTextInternalError, MB_OK, &device.lastResult);
            break;
    }
    DWORD exitCode = 0;
    // After a cancel or time-out the thread may still be inside a library call, and even a
    // successful one may not have returned yet after posting. Work's codes run from 0 down to -6,
    // so none can be mistaken for STILL_ACTIVE, which is 259.
    if (thread_ && GetExitCodeThread(thread_, &exitCode) && exitCode == STILL_ACTIVE) {
        device.Retain(this);
    } else {
        delete this;
    }
    // Only locals may be used from here on, since the object may already be deleted.
    return result == kWorkOk;
}

int AdcDetailWorker::Work() {
    AdcRirLibrary& rir = device_->rir;
    RirHandle handle = nullptr;
    if (rir.Init(&handle) != 0) return kWorkFailed;
    if (SendCommunity(handle, kCommunityForReads) != 0) {
        rir.UnInit(handle);
        return kWorkNotAvailable;
    }
    int result = rir.InitDevice(handle, address_, transport_, retrieveTimeoutMs_, retrieveRetries_);
    if (result == 0) {
        // A zero answer refuses a printer that did respond; it ends as kWorkNotAvailable, just
        // like one that did not.
        if (rir.IsSupportedOid(handle, modelOidPrefix_) == 0) {
            rir.UnInit(handle);
            return kWorkNotAvailable;
        }
        if (mode_ == kModeOptions) result = rir.RefreshOptions(handle);
    }
    if (Cancelled() || result != 0) {
        rir.UnInit(handle);
        // A failed call outranks the flag: cancelled with result 0 gives kWorkCancelled, cancelled
        // with result -3 gives kWorkNotAvailable.
        return Cancelled() && result == 0 ? kWorkCancelled : kWorkNotAvailable;
    }
    // On true the session belongs to the device and must not be closed here; on false it is still
    // this worker's and is closed below.
    if (!device_->Publish(generation_, handle, transport_, address_)) {
        rir.UnInit(handle);
        return kWorkCancelled;
    }
    return kWorkOk;
}

// Opens a second session for one printer while Work keeps the search session open. The answers of
// InitDevice and RefreshOptions are not looked at; the read of the name alone decides. out must
// hold kFoundText bytes, as the last one is written even after a failed read.
bool AdcSearchWorker::HostName(const char* address, int transport, char* out) {
    AdcRirLibrary& rir = device_->rir;
    RirHandle handle = nullptr;
    if (rir.Init(&handle) != 0) return false;
    if (SendCommunity(handle, kCommunityForReads) != 0) {
        rir.UnInit(handle);
        return false;
    }
    rir.InitDevice(handle, address, transport, retrieveTimeoutMs_, retrieveRetries_);
    rir.RefreshOptions(handle);
    const int read = rir.GetOptionValueString(
        handle, transport == kTransportIp ? kHostNameIp : kHostNameIpx, 0, out);
    out[kFoundText - 1] = '\0';
    rir.UnInit(handle);
    return read == 0;
}

int AdcSearchWorker::Work() {
    AdcRirLibrary& rir = device_->rir;
    RirHandle handle = nullptr;
    if (rir.Init(&handle) != 0) return kWorkFailed;
    rir.FindClearFilter(handle);
    rir.FindAddFilter(handle, modelOidPrefix_);
    if (SendCommunity(handle, kCommunityForFind) != 0) {
        rir.UnInit(handle);
        return kWorkNotAvailable;
    }
    int found = 0;
    const int searched =
        rir.FindDeviceSnmp(handle, address_, transport_, findTimeoutMs_, findRetries_, &found);
    if (searched == 0 && !Cancelled() && found > 0) {
        char address[kFoundAddress] = {};
        char model[kFoundText] = {};
        char reserved[kFoundText] = {};
        char sysObjectId[kFoundText] = {};
        // found only decides whether this loop is entered; the library's zero answer ends it.
        // Names are looked up one printer after another, and a printer without a readable name is
        // left out: three printers, one of them nameless, leave foundCount_ at 2.
        while (rir.GetDeviceNext(handle, address, model, reserved, sysObjectId) != 0) {
            address[kFoundAddress - 1] = '\0';
            char host[kFoundText] = {};
            if (!HostName(address, transport_, host)) continue;
            // Tested after the slow name lookup, so a cancel during the lookup drops that printer
            // too. It also keeps found_ from being written past its 256 entries.
            if (Cancelled() || foundCount_ == kMaxFound) break;
            FoundPrinter& line = found_[foundCount_++];
            std::snprintf(line.line, sizeof(line.line), "%s\t%s", address, host);
            line.transport = transport_;
        }
        const bool cancelled = Cancelled();
        rir.UnInit(handle);
        if (cancelled) return kWorkCancelled;
        // A search that kept no printer has nothing to offer the user.
        return foundCount_ > 0 ? kWorkOk : kWorkNotFound;
    }
    rir.UnInit(handle);
    if (Cancelled()) return kWorkCancelled;
    return kWorkNotFound;
}

INT_PTR AdcSearchWorker::MessageHook(UINT message, WPARAM wParam, LPARAM lParam) {
    // The list is filled before the base class handles the message, because that ends the dialog.
    // The thread wrote found_ and foundCount_ before it posted and does not touch them afterwards,
    // so no lock is needed.
    if (message == WM_USER + 1 && lParam == kWorkOk && list_) {
        for (size_t index = 0; index < foundCount_; ++index) {
            WCHAR wide[sizeof(found_[index].line)];
            size_t length = 0;
            // Addresses and host names are ASCII in SNMP replies; others are shown as '?'.
            for (const char* c = found_[index].line; *c; ++c)
                wide[length++] = static_cast<unsigned char>(*c) < 0x80 ? *c : u'?';
            wide[length] = 0;
            const LRESULT line =
                SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide));
            // The item data carries the transport beside the text. A negative index means the list
            // did not take the line.
            if (line >= 0) SendMessageW(list_, LB_SETITEMDATA, line, found_[index].transport);
        }
    }
    return AdcProgressWorker::MessageHook(message, wParam, lParam);
}

bool RunDetailRetrieval(AdcDevice& device, HWND owner, const char* address, int transport,
                        int messageId) {
    auto* worker = new AdcDetailWorker(&device, address, transport);
    if (!worker) {
        AdcError(device.language, owner, kTextNoMemory, MB_ICONERROR, &device.lastResult);
        return false;
    }
    // The worker deletes itself or is retained inside this call, so the pointer must not be used
    // after it.
    return worker->RunWithMessage(owner, messageId);
}

}  // namespace adc
