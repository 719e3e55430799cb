// The driver host. The platform's DDI device plays GDI's side; the host plays the description
// to it step by step and speaks for the interface library around the document start. Each step
// and each answer of the driver goes into the report, or to the caller as it happens.
#include "driver_host.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "protocol/renderer_escape.h"
#include "win/errors.h"

namespace plat::host {
namespace {

constexpr size_t kDeviceRecordOffset = 1556;
constexpr size_t kDeviceRecordBytes = 3884;
static_assert(kDeviceRecordOffset + kDeviceRecordBytes == kEscSettingsBytes);

std::string Format(const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    return line;
}

// Where the session takes the job from: the head first, then one page at a time.
class PageSource {
  public:
    virtual ~PageSource() = default;
    virtual bool Head(const JobHead** head, std::string* failure) = 0;
    // The next page; false at the end, or with the failure set.
    virtual bool Next(const Page** page, std::string* failure) = 0;
};

class HeldPages : public PageSource {
  public:
    explicit HeldPages(const PageDescription& pages) : pages_(pages) {}
    bool Head(const JobHead** head, std::string*) override {
        *head = &pages_.head;
        return true;
    }
    bool Next(const Page** page, std::string*) override {
        if (next_ == pages_.pages.size()) return false;
        *page = &pages_.pages[next_++];
        return true;
    }

  private:
    const PageDescription& pages_;
    size_t next_ = 0;
};

class ReadPages : public PageSource {
  public:
    explicit ReadPages(PageReader& reader) : reader_(reader) {}
    bool Head(const JobHead** head, std::string* failure) override {
        ParseError error;
        if (!reader_.ReadHead(&head_, &error)) {
            *failure = "the description: " + error.Text();
            return false;
        }
        *head = &head_;
        return true;
    }
    bool Next(const Page** page, std::string* failure) override {
        ParseError error;
        if (!reader_.ReadPage(&page_, &error)) {
            if (!error.message.empty()) *failure = "the description: " + error.Text();
            return false;
        }
        *page = &page_;
        return true;
    }

  private:
    PageReader& reader_;
    JobHead head_;
    Page page_;
};

class Job {
  public:
    Job(const JobSetup& setup, JobReport* report)
        : setup_(setup),
          report_(report),
          devmode_(setup.devmode),
          printerSettings_(setup.printerSettings),
          document_(setup.document) {}

    bool Run(PageSource& pages) {
        const JobHead* head = nullptr;
        std::string failure;
        if (!pages.Head(&head, &failure)) return Fail(failure);
        if (!ApplySettings(head->settings)) return false;
        ddi::DeviceSetup device;
        device.printer = setup_.printer;
        device.devmode = devmode_;
        device.engineVersion = setup_.engineVersion;
        device.onStep = [this](const std::string& step) { Step(step); };
        if (!setup_.documentEvents) {
            device.beforeStartDoc = [this](ddi::Device& d) { ReadBack(d); };
            device.afterStartDoc = [this](ddi::Device& d) { PushJobData(d); };
        }
        device_ = ddi::Device::Open(std::move(device), &report_->failure);
        if (!device_) return false;
        NotePage();
        // The application's escapes between CreateDC and StartDoc.
        for (const DrawCall& escape : head->escapes)
            device_->Play(escape, Format("line %d: ", escape.line));
        if (!device_->StartDoc(document_, &report_->spoolJob)) return DeviceFailed();
        const Page* page = nullptr;
        for (int number = 1; pages.Next(&page, &failure); ++number) {
            if (page->reset) {
                if (!ApplySettings(page->settings)) return false;
                if (!device_->Reset(devmode_)) return DeviceFailed();
                NotePage();
            }
            if (!PlayPage(*page, number)) return false;
            if (number == setup_.abortAfterPage) {
                device_->EndDoc(true);
                return Fail(Format("the application aborted the document after page %d", number));
            }
        }
        if (!failure.empty()) {
            device_->EndDoc(true);
            return Fail(failure);
        }
        report_->completed = device_->EndDoc(false);
        if (!report_->completed) return DeviceFailed();
        return true;
    }

  private:
    void Step(std::string line) {
        if (setup_.onStep)
            setup_.onStep(line);
        else
            report_->steps.push_back(std::move(line));
    }
    bool Fail(std::string why) {
        report_->failure = why;
        Step("stopped: " + why);
        return false;
    }
    // The device has told its failure as a step already.
    bool DeviceFailed() {
        report_->failure = device_->Failure();
        return false;
    }
    // The page the driver described at DrvEnablePDEV.
    void NotePage() {
        report_->dpi = device_->Info().ulLogPixelsX;
        report_->printableOffset = device_->Info().ptlPhysOffset;
    }

    // The settings go into the DEVMODE the next PDEV is enabled with.
    bool ApplySettings(const std::vector<SettingLine>& settings) {
        for (const SettingLine& setting : settings) {
            std::string why = "the host cannot change settings";
            if (!setup_.applySetting ||
                !setup_.applySetting(setting, &devmode_, &printerSettings_, &why)) {
                return Fail(Format("line %d: ", setting.line) + why);
            }
        }
        return true;
    }

    // GDI's StartPage and EndPage: the spooler counts each page of the job around the driver's
    // own page.
    bool PlayPage(const Page& page, int number) {
        if (!device_->StartPage(number)) {
            report_->failure = device_->Failure();
            device_->EndDoc(true);
            return false;
        }
        for (const DrawCall& call : page.calls)
            device_->Play(call, Format("page %d, line %d: ", number, call.line));
        if (!device_->EndPage(number)) {
            report_->failure = device_->Failure();
            device_->EndDoc(true);
            return false;
        }
        return true;
    }

    // What the interface library reads back with the spool job started, before the document
    // starts: it attaches itself and reads the settings and the application state.
    void ReadBack(ddi::Device& device) {
        const DWORD attached = 1;
        settings_.assign(devmode_.begin(),
                         devmode_.begin() + static_cast<ptrdiff_t>(std::min<size_t>(
                                                devmode_.size(), kEscSettingsBytes)));
        settings_.resize(kEscSettingsBytes);
        appState_.assign(sizeof(AppEscapeSnapshot), 0);
        const ULONG attach =
            device.Escape(RDRESC_ATTACH_UI, sizeof attached, &attached, 0, nullptr);
        const ULONG got =
            device.Escape(RDRESC_GET_SETTINGS, 0, nullptr, settings_.size(), settings_.data());
        const ULONG state =
            device.Escape(RDRESC_GET_APP_STATE, 0, nullptr, appState_.size(), appState_.data());
        DWORD faxModel = 0;
        const ULONG fax =
            device.Escape(RDRESC_QUERY_FAX_MODEL, 0, nullptr, sizeof faxModel, &faxModel);
        faxModel_ = static_cast<LONG>(fax) > 0 && faxModel != 0;
        Step(
            Format("before the document: attach %d, settings %d, application state %d, fax model "
                   "%d",
                   static_cast<LONG>(attach), static_cast<LONG>(got), static_cast<LONG>(state),
                   faxModel_ ? 1 : 0));
    }

    // The prepared headers as the interface library lays them out: the head (count, stride, the
    // offset of the entries, the offset of the trailing array); each entry a u32 length and its
    // bytes, stride bytes apart; then a u32 placeholder position per entry (none here).
    static std::vector<BYTE> JobHeaderTable(const std::vector<std::string>& headers) {
        constexpr DWORD kHead = sizeof(JobHeaderTableHead);
        size_t longest = 0;
        for (const std::string& h : headers)
            longest = std::max(longest, h.size());
        const DWORD count = static_cast<DWORD>(headers.size());
        const DWORD stride = static_cast<DWORD>(longest + 4);
        std::vector<BYTE> table(kHead + static_cast<size_t>(count) * (stride + 4), 0);
        const JobHeaderTableHead head{count, stride, kHead, kHead + count * stride};
        std::memcpy(table.data(), &head, sizeof head);
        for (DWORD i = 0; i < count; ++i) {
            const DWORD length = static_cast<DWORD>(headers[i].size());
            BYTE* entry = table.data() + kHead + static_cast<size_t>(i) * stride;
            std::memcpy(entry, &length, sizeof length);
            std::memcpy(entry + 4, headers[i].data(), length);
        }
        return table;
    }

    // The job-data push that follows the document start, in the interface library's order.
    void PushJobData(ddi::Device& device) {
        std::vector<WCHAR> name(kEscDocumentNameChars, 0);
        std::copy_n(document_.begin(),
                    std::min<size_t>(document_.size(), kEscDocumentNameChars - 1), name.begin());
        const std::vector<BYTE> annotation(sizeof(AnnotationBlock), 0),
            origin(sizeof(JobOriginInfo), 0);
        std::string answers;
        auto send = [&](ULONG code, size_t size, const void* data) {
            answers += Format(" 0x%X=%d", code,
                              static_cast<LONG>(device.Escape(code, size, data, 0, nullptr)));
        };
        send(RDRESC_JOB_DATA_BRACKET, sizeof kJobDataBegin, &kJobDataBegin);
        send(RDRESC_SET_DOCUMENT_NAME, name.size() * sizeof(WCHAR), name.data());
        // The interface library pushes its own device record with the settings it read back:
        // the one of the job's DEVMODE.
        if (devmode_.size() >= kEscSettingsBytes)
            std::copy(devmode_.begin() + kDeviceRecordOffset, devmode_.begin() + kEscSettingsBytes,
                      settings_.begin() + kDeviceRecordOffset);
        send(RDRESC_SET_SETTINGS, settings_.size(), settings_.data());
        if (!printerSettings_.empty())
            send(RDRESC_SET_PRINTER_SETTINGS, printerSettings_.size(), printerSettings_.data());
        send(RDRESC_SET_ANNOTATION, annotation.size(), annotation.data());
        send(RDRESC_SET_APP_STATE, appState_.size(), appState_.data());
        if (!setup_.jobHeaders.empty()) {
            const std::vector<BYTE> table = JobHeaderTable(setup_.jobHeaders);
            send(RDRESC_SET_JOB_HEADERS, table.size(), table.data());
        }
        // A fax model's destinations, after the settings that the renderer reads with them.
        if (faxModel_ && !setup_.faxSendList.empty())
            send(RDRESC_SET_FAX_DESTINATIONS, setup_.faxSendList.size(), setup_.faxSendList.data());
        if (!setup_.destinationOwners.empty())
            send(RDRESC_SET_DESTINATION_OWNERS, setup_.destinationOwners.size(),
                 setup_.destinationOwners.data());
        if (!setup_.destinationInfo.empty())
            send(RDRESC_SET_DESTINATION_INFO, setup_.destinationInfo.size() * sizeof(DWORD),
                 setup_.destinationInfo.data());
        send(RDRESC_SET_JOB_ORIGIN, origin.size(), origin.data());
        send(RDRESC_JOB_DATA_BRACKET, sizeof kJobDataEnd, &kJobDataEnd);
        Step("job data pushed:" + answers);
    }

    const JobSetup& setup_;
    JobReport* report_;
    std::unique_ptr<ddi::Device> device_;
    bool faxModel_ = false;              // the driver's answer before the document
    std::vector<BYTE> devmode_;          // the JobDevmode with the description's settings
    std::vector<BYTE> printerSettings_;  // likewise the printer-level settings
    std::vector<BYTE> settings_;
    std::vector<BYTE> appState_;
    std::u16string document_;
};

}  // namespace

bool PrintJob(const JobSetup& setup, const PageDescription& pages, JobReport* report) {
    *report = {};
    HeldPages source(pages);
    Job job(setup, report);
    return job.Run(source);
}

bool PrintJob(const JobSetup& setup, PageReader& pages, JobReport* report) {
    *report = {};
    ReadPages source(pages);
    Job job(setup, report);
    return job.Run(source);
}

}  // namespace plat::host
