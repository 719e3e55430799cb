// The driver host. The printer's device context plays GDI's side with the interface library's
// document events around the renderer's entries; the host plays the description to it step by
// step as an application would. Each step, event and answer of the driver goes into the report,
// or to the caller as it happens.
#include "driver_host.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <variant>

#include "plat/draw_calls.h"
#include "plat/machine.h"
#include "plat/printer_dc.h"
#include "win/errors.h"
#include "win/gdi.h"
#include "win/gdi_dc.h"
#include "win/gdi_print.h"
#include "win/kernel_base.h"

namespace plat::host {
namespace {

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

// The printer contexts' steps go to one job at a time: the sink is the job's from its
// CreateDC to its DeleteDC.
class StepSink {
  public:
    explicit StepSink(std::function<void(const std::string&)> sink) {
        SetPrinterSteps(std::move(sink));
    }
    ~StepSink() { SetPrinterSteps({}); }
    StepSink(const StepSink&) = delete;
    StepSink& operator=(const StepSink&) = delete;
};

class PrinterContext {
  public:
    PrinterContext() = default;
    ~PrinterContext() {
        if (dc_) DeleteDC(dc_);
    }
    PrinterContext(const PrinterContext&) = delete;
    PrinterContext& operator=(const PrinterContext&) = delete;
    bool Create(const std::u16string& printer, const std::vector<BYTE>& devmode) {
        dc_ = CreateDCW(
            nullptr, printer.c_str(), nullptr,
            devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
        return dc_ != nullptr;
    }
    HDC dc() const { return dc_; }

  private:
    HDC dc_ = nullptr;
};

class Job {
  public:
    Job(const JobSetup& setup, JobReport* report)
        : setup_(setup),
          report_(report),
          devmode_(setup.devmode),
          printerSettings_(setup.printerSettings) {}

    bool Run(PageSource& pages) {
        const JobHead* head = nullptr;
        std::string failure;
        if (!pages.Head(&head, &failure)) return Fail(failure);
        if (!ApplySettings(head->settings)) return false;
        // Declared before the context, so that the context's last steps (the delete event and
        // the driver's unload) still reach the job.
        StepSink sink([this](const std::string& step) { DeviceStep(step); });
        if (!DevmodeFits()) return false;
        PrinterContext context;
        if (!context.Create(setup_.printer, devmode_)) return ContextFailed();
        dc_ = context.dc();
        NotePage();
        // The application's escapes between CreateDC and StartDoc.
        for (const DrawCall& escape : head->escapes)
            Escape(escape, Format("line %d: ", escape.line));
        const DOCINFOW info{sizeof(DOCINFOW), setup_.document.c_str(), nullptr, nullptr, 0};
        const int spoolJob = StartDocW(dc_, &info);
        if (spoolJob <= 0) return CallFailed("StartDoc failed");
        report_->spoolJob = static_cast<DWORD>(spoolJob);
        const Page* page = nullptr;
        for (int number = 1; pages.Next(&page, &failure); ++number) {
            if (page->reset) {
                if (!ApplySettings(page->settings) || !DevmodeFits()) return Aborted();
                if (!ResetDCW(dc_, Devmode()))
                    return Aborted(CallFailed(Format("ResetDC failed before page %d", number)));
                NotePage();
            }
            if (!PlayPage(*page, number)) return Aborted();
            if (number == setup_.abortAfterPage) {
                AbortDoc(dc_);
                return Fail(Format("the application aborted the document after page %d", number));
            }
        }
        if (!failure.empty()) return Aborted(Fail(failure));
        report_->completed = EndDoc(dc_) > 0;
        if (!report_->completed) return CallFailed("EndDoc failed");
        return true;
    }

  private:
    void Step(std::string line) {
        if (setup_.onStep)
            setup_.onStep(line);
        else
            report_->steps.push_back(std::move(line));
    }
    // A step of the context: the device says why it stopped in a step of its own, which is
    // the job's failure when a call of the context then fails.
    void DeviceStep(const std::string& line) {
        static constexpr std::string_view kStopped = "stopped: ";
        if (line.rfind(kStopped, 0) == 0) stopped_ = line.substr(kStopped.size());
        Step(where_ + line);
    }
    bool Fail(std::string why) {
        report_->failure = why;
        Step("stopped: " + why);
        return false;
    }
    // A call of the context failed: why the device stopped, when it did, else what failed.
    bool CallFailed(const std::string& call) {
        if (!stopped_.empty()) {
            report_->failure = stopped_;
            return false;
        }
        return Fail(Format("%s (error %u)", call.c_str(), GetLastError()));
    }
    bool ContextFailed() {
        if (!stopped_.empty()) {
            report_->failure = stopped_;
            return false;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_INVALID_PRINTER_NAME)
            return Fail(
                Format("no printer \"%s\" (error %u)", ToUtf8(setup_.printer).c_str(), error));
        return Fail(Format("the interface library refused the device context (error %u)", error));
    }
    // A document that cannot go on is taken back from the spooler.
    bool Aborted(bool result = false) {
        AbortDoc(dc_);
        return result;
    }
    // GDI reads a DEVMODE as far as its own sizes say, so they must stay within its bytes.
    bool DevmodeFits() {
        if (devmode_.empty()) return true;
        const auto* devmode = reinterpret_cast<const DEVMODEW*>(devmode_.data());
        if (devmode_.size() >= sizeof(DEVMODEW) &&
            size_t{devmode->dmSize} + devmode->dmDriverExtra <= devmode_.size())
            return true;
        return Fail(Format("the DEVMODE's sizes reach past its %zu bytes", devmode_.size()));
    }
    const DEVMODEW* Devmode() const {
        return devmode_.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode_.data());
    }
    // The page the driver described at DrvEnablePDEV, as the context tells it.
    void NotePage() {
        report_->dpi = static_cast<ULONG>(GetDeviceCaps(dc_, LOGPIXELSX));
        report_->printableOffset = {GetDeviceCaps(dc_, PHYSICALOFFSETX),
                                    GetDeviceCaps(dc_, PHYSICALOFFSETY)};
    }

    // The settings go into the DEVMODE the next CreateDC or ResetDC is given.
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

    // An application's escape goes through ExtEscape, whose answer is a step; a refusal does
    // not stop the job, as an application goes on after one.
    void Escape(const DrawCall& call, const std::string& where) {
        const auto& escape = std::get<EscapeCall>(call.call);
        where_ = where;
        ExtEscape(dc_, static_cast<int>(escape.code), static_cast<int>(escape.data.size()),
                  reinterpret_cast<const char*>(escape.data.data()), 0, nullptr);
        where_.clear();
    }

    // GDI's StartPage and EndPage: the interface library hears each, and the spooler counts
    // each page of the job around the driver's own page.
    bool PlayPage(const Page& page, int number) {
        if (StartPage(dc_) <= 0) return CallFailed(Format("StartPage failed on page %d", number));
        for (const DrawCall& call : page.calls) {
            const std::string where = Format("page %d, line %d: ", number, call.line);
            if (std::holds_alternative<EscapeCall>(call.call))
                Escape(call, where);
            else
                DrawOnPrinter(dc_, call, where);
        }
        if (EndPage(dc_) <= 0) return CallFailed(Format("EndPage failed on page %d", number));
        return true;
    }

    const JobSetup& setup_;
    JobReport* report_;
    HDC dc_ = nullptr;
    std::vector<BYTE> devmode_;  // the application's DEVMODE with the description's settings
    std::vector<BYTE> printerSettings_;  // what the setting writer reads them against
    std::string stopped_;                // why the device last stopped
    std::string where_;                  // the line an escape under way stands on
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
