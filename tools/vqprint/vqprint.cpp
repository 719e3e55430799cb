// vqprint <printer> <page description> [document name]: prints the pages of a description to a
// printer of the machine root. The driver host loads the printer's renderer from its driver
// folder and plays the job as GDI does; every step and every answer of the driver is shown as
// it happens. The description is read and played a page at a time, so a job of any length
// takes the memory of one page. A line that cannot be read or set stops the job, naming the
// line: before the driver is loaded when it stands before the first page, else by cancelling
// the job, which the spooler then no longer holds.
#include <cstdio>
#include <fstream>
#include <string>

#include "core/storage/device_blobs.h"
#include "driver_host.h"
#include "job_devmode.h"
#include "plat/machine.h"

namespace {

// The printer's stored fax send list, which the interface library hands a fax model's renderer
// as the job's destinations; empty when the printer keeps none.
std::vector<BYTE> StoredFaxSendList(const std::u16string& printer) {
    std::vector<BYTE> list;
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<WCHAR*>(printer.c_str()), &handle, nullptr)) return list;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (Prd_ReadFaxSendList(handle, &data, &length) && data) list.assign(data, data + length);
    if (data) GlobalFree(data);
    ClosePrinter(handle);
    return list;
}

int Usage() {
    std::fprintf(stderr, "usage: vqprint <printer> <page description file> [document name]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return Usage();
    const std::u16string printer = plat::FromUtf8(argv[1]);
    std::filebuf file;
    if (!file.open(argv[2], std::ios::in | std::ios::binary)) {
        std::fprintf(stderr, "vqprint: cannot read %s\n", argv[2]);
        return 1;
    }
    JobSettings settings;
    std::string why;
    if (!BuildJobSettings(printer, &settings, &why)) {
        std::fprintf(stderr, "vqprint: %s\n", why.c_str());
        return 1;
    }
    plat::host::JobSetup setup;
    setup.printer = printer;
    setup.devmode = std::move(settings.devmode);
    setup.printerSettings = std::move(settings.printerSettings);
    setup.document = argc == 4 ? plat::FromUtf8(argv[3]) : plat::FromUtf8(argv[2]);
    setup.faxSendList = StoredFaxSendList(printer);
    std::string settingFault;
    setup.applySetting = [&](const plat::host::SettingLine& setting, std::vector<BYTE>* devmode,
                             std::vector<BYTE>* printerSettings, std::string* reason) {
        if (ApplyJobSetting(setting, devmode, printerSettings, reason)) return true;
        settingFault = "line " + std::to_string(setting.line) + ": " + *reason;
        return false;
    };
    setup.onStep = [](const std::string& step) { std::printf("  %s\n", step.c_str()); };
    plat::host::PageReader pages(&file);
    plat::host::JobReport report;
    const bool printed = plat::host::PrintJob(setup, pages, &report);
    std::fflush(stdout);
    if (!pages.Fault().message.empty() || !settingFault.empty()) {
        std::fprintf(stderr, "vqprint: %s: %s\n", argv[2],
                     settingFault.empty() ? pages.Fault().Text().c_str() : settingFault.c_str());
        return 1;
    }
    if (!printed) {
        std::printf("not printed: %s\n", report.failure.c_str());
        return 1;
    }
    std::printf("printed as spool job %u\n", report.spoolJob);
    return 0;
}
