// A driver host: plays a page description to a printer as one print job, as an application
// prints through the printer's device context (plat/printer_dc.h). The context loads the
// printer's interface library, which hears every document event and pushes the job's data
// itself, and the rendering library behind the platform's DDI device. Drawing lines go to the
// renderer as GDI hands over calls it has realised. Pages are taken one at a time, from a
// description held whole or from a reader.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "page_description.h"
#include "win/types.h"

namespace plat::host {

struct JobSetup {
    std::u16string printer;
    // The application's DEVMODE at CreateDC; none when empty. The interface library builds the
    // one the renderer is enabled with, and takes a whole JobDevmode as it stands.
    std::vector<BYTE> devmode;
    // The printer-level record a setting writer reads the settings against. The job's own
    // printer-level settings are the printer's stored ones, which the interface library loads.
    std::vector<BYTE> printerSettings;
    std::u16string document = u"Document";
    // The application aborts the document after this page (1-based; 0: none).
    int abortAfterPage = 0;
    // Writes a description's setting into the application's DEVMODE, which the host cannot
    // read; false with the reason. Without it a setting stops the job.
    std::function<bool(const SettingLine& setting, std::vector<BYTE>* devmode,
                       std::vector<BYTE>* printerSettings, std::string* why)>
        applySetting;
    // Takes each step as it happens instead of the report, so a long job keeps none of them.
    std::function<void(const std::string& step)> onStep;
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

// True when the job completed. The context is deleted, and with it the driver disabled and
// unloaded, on every path. The printer contexts' step sink is the job's while it runs.
bool PrintJob(const JobSetup& setup, const PageDescription& pages, JobReport* report);
// The same with the pages read one at a time; a fault of the reader stops the job, which is
// then taken back from the spooler.
bool PrintJob(const JobSetup& setup, PageReader& pages, JobReport* report);

}  // namespace plat::host
