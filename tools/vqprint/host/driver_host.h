// A driver host: plays GDI and the spooler towards a printer's rendering library for one print
// job, in GDI's order. It loads the library named by the printer's driver information, enables
// the driver, the PDEV and the surface, starts the spool job and the document, pushes the job
// data through DrvEscape as the interface library does, plays each page's drawing calls as
// engine objects, sends the pages, ends the document and takes everything down again. Pages
// are taken one at a time, from a description held whole or from a reader.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "page_description.h"
#include "win/gdi_engine.h"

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

// A printer's driver as the back end of a printer device context: loaded, its PDEV and surface
// enabled at Open, then driven one GDI step at a time. Nothing is pushed to the renderer but what
// the caller sends (the interface library's document events do that). The destructor ends an
// open document as aborted, disables everything and unloads the driver.
class Device {
  public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Null with the reason when the printer, its driver, the PDEV or the surface fails.
    static std::unique_ptr<Device> Open(const std::u16string& printer, std::vector<BYTE> devmode,
                                        std::function<void(const std::string&)> onStep,
                                        std::string* failure);
    // The spool job and DrvStartDoc; the job's number into *job.
    bool StartDoc(const std::u16string& document, DWORD* job);
    bool StartPage(int number);
    // DrvSendPage and the spooler's page end.
    bool EndPage(int number);
    // DrvEndDoc; the spool job ends, or is taken back when aborted.
    bool EndDoc(bool abort);
    bool InDocument() const;
    // A new PDEV of the DEVMODE, inside or outside a document.
    bool Reset(std::vector<BYTE> devmode);
    ULONG Escape(ULONG code, size_t inSize, const void* in, size_t outSize, void* out);
    // One drawing call in device pixels of the surface, clipped as its clip says.
    void Play(const DrawCall& call, const std::string& where);
    const GDIINFO& Info() const;
    SIZEL SurfaceSize() const;
    const std::string& Failure() const;

  private:
    Device();
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// True when the job completed. The driver is disabled and unloaded on every path.
bool PrintJob(const JobSetup& setup, const PageDescription& pages, JobReport* report);
// The same with the pages read one at a time; a fault of the reader stops the job, which is
// then taken back from the spooler.
bool PrintJob(const JobSetup& setup, PageReader& pages, JobReport* report);

}  // namespace plat::host
