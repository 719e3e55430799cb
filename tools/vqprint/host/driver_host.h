// A driver host: plays a page description to a printer's rendering library as one print job,
// through the platform's DDI device (plat/gdi_ddi_device.h), which loads the library named by
// the printer's driver information and plays GDI's steps. Around the document start the host
// speaks for the interface library: it reads the settings and the application state back and
// pushes the job data through DrvEscape. Pages are taken one at a time, from a description held
// whole or from a reader.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "page_description.h"
#include "plat/gdi_ddi_device.h"

namespace plat::host {

struct JobSetup {
    std::u16string printer;
    // The DEVMODE GDI hands DrvEnablePDEV: the JobDevmode the interface library builds.
    std::vector<BYTE> devmode;
    // The printer-level settings pushed with the job data; not pushed when empty.
    std::vector<BYTE> printerSettings;
    // Job headers the interface library prepared, one per destination; not pushed when empty.
    std::vector<std::string> jobHeaders;
    // The fax data the interface library pushes when the driver drives a fax model: the send
    // list (a "DFAX001" block), the destinations' job owners (68-byte records) and the two
    // words of the destination information; each pushed only when present.
    std::vector<BYTE> faxSendList;
    std::vector<BYTE> destinationOwners;
    std::vector<DWORD> destinationInfo;
    std::u16string document = u"Document";
    ULONG engineVersion = DDI_DRIVER_VERSION_NT5_01;
    // The application aborts the document after this page (1-based; 0: none).
    int abortAfterPage = 0;
    // Writes a description's setting into the DEVMODE and the printer-level settings, which
    // the host cannot read; false with the reason. Without it a setting stops the job.
    std::function<bool(const SettingLine& setting, std::vector<BYTE>* devmode,
                       std::vector<BYTE>* printerSettings, std::string* why)>
        applySetting;
    // Takes each step as it happens instead of the report, so a long job keeps none of them.
    std::function<void(const std::string& step)> onStep;
    // The interface library's document events speak to the renderer; the host pushes no job
    // data of its own.
    bool documentEvents = false;
};

struct JobReport {
    std::vector<std::string> steps;  // what the host did and what the driver answered (no onStep)
    bool completed = false;          // the document ended with every page sent
    DWORD spoolJob = 0;
    std::string failure;  // why the job stopped, when it did
    // The page the driver described at DrvEnablePDEV: its resolution, and where the printable
    // area whose pixels the drawing calls use lies on the sheet.
    ULONG dpi = 0;
    POINTL printableOffset{};
};

// True when the job completed. The driver is disabled and unloaded on every path.
bool PrintJob(const JobSetup& setup, const PageDescription& pages, JobReport* report);
// The same with the pages read one at a time; a fault of the reader stops the job, which is
// then taken back from the spooler.
bool PrintJob(const JobSetup& setup, PageReader& pages, JobReport* report);

}  // namespace plat::host
