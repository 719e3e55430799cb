// The spooler's administration, which has no Windows call the driver uses: installing and
// removing printers, refusing a user full access, and looking at spool jobs and their bytes.
// Everything lives in the machine's spooler database (<root>/system/spooler.db) and spool
// folder (<root>/system/spool), shared by every process on the same machine root.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace plat {

// A printer as installed. File names of the driver without a backslash are taken as names in
// the driver folder; the stored paths are full Windows paths.
struct PrinterSetup {
    std::u16string name;
    std::u16string port = u"LPT1:";
    std::u16string server;    // empty: a local printer
    DWORD attributes = 0x40;  // PRINTER_ATTRIBUTE_LOCAL
    std::u16string driverName = u"VQ Printer Driver";
    std::u16string driverFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
    std::u16string dataFile;  // the model data file, extension "DDD"
    std::u16string configFile = u"vqprnui.dll";
    std::u16string driverPath = u"vqrender.dll";
    std::u16string helpFile;     // empty: none
    std::u16string monitorName;  // empty: none
    std::vector<BYTE> devmode;   // empty: no default DEVMODE; else dmSize + dmDriverExtra bytes
};

// Win32 error codes: ERROR_PRINTER_ALREADY_EXISTS, ERROR_INVALID_PRINTER_NAME,
// ERROR_INVALID_PARAMETER (a DEVMODE whose sizes disagree with its length, a bad path).
DWORD AddTestPrinter(const PrinterSetup& setup);
// Removes the printer with its data, jobs and spool files; ERROR_INVALID_PRINTER_NAME if absent.
DWORD DeletePrinterByName(std::u16string_view name);

// Refuses (or grants again) the user administer rights on the printer; an empty printer name
// stands for the print server. OpenPrinterW then answers ERROR_ACCESS_DENIED for any
// administer right asked by that user.
DWORD SetPrinterAccessRefused(std::u16string_view printer, std::u16string_view user, bool refused);

struct SpoolJob {
    DWORD id = 0;
    std::u16string printer;
    std::u16string document;
    std::u16string outputFile;
    std::u16string dataType;
    std::u16string owner;
    // JOB_STATUS_SPOOLING while the document is open, 0 once complete, JOB_STATUS_ERROR when
    // its writer died before ending it.
    DWORD status = 0;
    DWORD pages = 0;
    uint64_t size = 0;
};

// Jobs of one printer (empty name: of all printers) in the order they were started.
DWORD ListSpoolJobs(std::u16string_view printer, std::vector<SpoolJob>* jobs);
// One job by its number, without reading the others; ERROR_INVALID_PARAMETER for a job not
// listed.
DWORD FindSpoolJob(DWORD jobId, SpoolJob* job);
// Sets a job's status bits as the spooler's own handling would (JOB_STATUS_DELETING while a
// user deletes a job being printed); ERROR_INVALID_PARAMETER for a job not listed.
DWORD SetSpoolJobStatus(DWORD jobId, DWORD status);
// Removes a job with its spool file, as the spooler does with a deleted job once no one writes
// it; ERROR_INVALID_PARAMETER for a job not listed, ERROR_BUSY for one still being spooled.
DWORD DeleteSpoolJob(DWORD jobId);
// The commands SetJobW was given for a job, in order; they stay after the job is gone.
DWORD ReadJobControls(DWORD jobId, std::vector<DWORD>* commands);
// The bytes written to the job so far, read from its spool file.
DWORD ReadSpoolJobBytes(DWORD jobId, std::vector<BYTE>* bytes);
// The size of each WritePrinter call this process made to the job, in order; empty for a job
// it wrote nothing to.
std::vector<DWORD> SpoolJobPieces(DWORD jobId);
// Host path of a job's spool file.
std::string SpoolFilePath(DWORD jobId);

// The spooler's full sync: every call committed so far reaches the disk. Calls commit lazily
// (a crash of any process loses nothing; a power cut may lose the last calls).
DWORD FlushSpoolerStore();

}  // namespace plat
