// vqprint <printer> <page description> [document name]: prints the pages of a description to a
// printer of the machine root as an application does, through a printer's device context: the
// context loads the printer's interface library, which hears every document event, and its
// renderer, which takes the drawing. The description's job becomes the application's calls
// (CreateDC with the job's DEVMODE, its escapes, StartDoc, StartPage and EndPage, ResetDC with
// the DEVMODE of a reset, EndDoc), and each drawing line becomes the application's GDI calls
// on the context (gdi_page.h); a line no application call can say goes to the context as GDI
// hands it to the driver. Every step, event and escape with its answer is shown as it happens. The
// description is read and played a page at a time, so a job of any length takes the memory of a
// page or two. A line that cannot be read or set stops the job, naming the line: before the driver
// is loaded when it stands before the first page, else by aborting the document, which the spooler
// then no longer holds. Each job ends with a line that says what became of it; --quiet leaves
// only that line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "core/services/folder_epoch.h"
#include "gdi_page.h"
#include "job_devmode.h"
#include "page_description.h"
#include "plat/machine.h"
#include "plat/printer_dc.h"
#include "plat/spooler.h"
#include "setting_table.h"
#include "tool_cli.h"
#include "win/gdi_print.h"

namespace {

// The line being drawn, which prefixes the driver's steps it causes.
std::string g_where;
// Only the job's closing line is said.
bool g_quiet = false;

constexpr const char* kUsage =
    "usage: vqprint [--quiet] [--devmode <file>] <printer> <page description file>\n"
    "               [document name]\n"
    "  prints the description's pages to the printer through its device context, showing\n"
    "  each step and the driver's answers, and ends with one line saying what became of the\n"
    "  job. The file \"-\" is standard input. The document name is the file's by default.\n"
    "  -q, --quiet   only the closing line\n"
    "  --devmode <file>   the job starts from this DEVMODE (as vqdialog sheet --job writes\n"
    "                     it) instead of the printer's\n"
    "  --help        this text\n";

int Usage(const std::string& why) {
    return tool::Usage(kUsage, "vqprint: " + why);
}

struct Job {
    const char* file = nullptr;
    JobSettings settings;
    std::vector<BYTE> printerDevmode;  // as the printer's stored settings make it
    std::u16string docPropFile;        // the job's device record handed over, if changed
    std::string fault;                 // a line that could not be read or set

    ~Job() {
        if (!docPropFile.empty()) DeleteFileW(docPropFile.c_str());
    }
    bool Apply(const std::vector<plat::host::SettingLine>& lines) {
        for (const plat::host::SettingLine& setting : lines) {
            std::string why;
            if (!ApplyJobSetting(setting, &settings.devmode, &settings.printerSettings, &why)) {
                fault = "line " + std::to_string(setting.line) + ": " + why;
                return false;
            }
        }
        std::string why;
        if (!HandOverDeviceRecord(printerDevmode, &settings, &docPropFile, &why)) {
            fault = why;
            return false;
        }
        return true;
    }
    const DEVMODEW* Devmode() const {
        return reinterpret_cast<const DEVMODEW*>(settings.devmode.data());
    }
};

void Escape(HDC dc, const plat::host::DrawCall& call, const std::string& where) {
    const auto& escape = std::get<plat::host::EscapeCall>(call.call);
    const int answer =
        ExtEscape(dc, static_cast<int>(escape.code), static_cast<int>(escape.data.size()),
                  reinterpret_cast<const char*>(escape.data.data()), 0, nullptr);
    if (!g_quiet)
        std::printf("  %sthe application's escape 0x%X answered %d\n", where.c_str(), escape.code,
                    answer);
}

// The pages after the head; false with the job's fault or the failed call. `printed` counts
// the pages ended.
bool PrintPages(HDC dc, plat::host::PageReader& pages, Job* job, int* printed) {
    plat::host::Page page;
    plat::host::ParseError error;
    GdiPainter painter(dc);
    for (int number = 1; pages.ReadPage(&page, &error); ++number) {
        if (page.reset) {
            if (!job->Apply(page.settings)) return false;
            if (!ResetDCW(dc, job->Devmode())) {
                job->fault = "ResetDC failed before page " + std::to_string(number);
                return false;
            }
        }
        if (StartPage(dc) <= 0) {
            job->fault = "StartPage failed on page " + std::to_string(number);
            return false;
        }
        painter.NewPage();
        for (const plat::host::DrawCall& call : page.calls) {
            const std::string where =
                "page " + std::to_string(number) + ", line " + std::to_string(call.line) + ": ";
            if (std::holds_alternative<plat::host::EscapeCall>(call.call)) {
                Escape(dc, call, where);
                continue;
            }
            g_where = where;
            const GdiPlay played = painter.Play(call);
            g_where.clear();
            if (played == GdiPlay::kNoEquivalent) {
                plat::DrawOnPrinter(dc, call, where);
            } else if (played == GdiPlay::kFailed && !g_quiet) {
                std::printf("  %sthe application's drawing calls failed (error %u)\n",
                            where.c_str(), GetLastError());
            }
        }
        if (EndPage(dc) <= 0) {
            job->fault = "EndPage failed on page " + std::to_string(number);
            return false;
        }
        *printed = number;
    }
    if (!error.message.empty()) {
        job->fault = error.Text();
        return false;
    }
    return true;
}

// The job's closing line: the document, the printer and what the spooler holds of it.
void SayPrinted(const std::string& document, const std::string& printer, int spoolJob, int pages) {
    uint64_t bytes = 0;
    // The job alone: a queue of many jobs costs no more.
    plat::SpoolJob job;
    if (plat::FindSpoolJob(static_cast<DWORD>(spoolJob), &job) == 0) bytes = job.size;
    std::printf("printed %s on %s as spool job %d: %d page%s, %llu bytes\n",
                tool::Quoted(document).c_str(), tool::Quoted(printer).c_str(), spoolJob, pages,
                pages == 1 ? "" : "s", static_cast<unsigned long long>(bytes));
}

// The DEVMODE an application kept from the driver's document sheet: this driver's whole
// DEVMODE, its public and private parts of the sizes the driver gives them.
bool ReadDevmodeFile(const char* path, std::vector<BYTE>* devmode, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "cannot read " + tool::Quoted(path);
        return false;
    }
    devmode->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    DEVMODEW head{};
    if (devmode->size() >= offsetof(DEVMODEW, dmFields))
        std::memcpy(&head, devmode->data(), offsetof(DEVMODEW, dmFields));
    if (devmode->size() != kDriverDevmodeSize || head.dmSize != sizeof(DEVMODEW) ||
        size_t{head.dmSize} + head.dmDriverExtra != kDriverDevmodeSize) {
        *why = tool::Quoted(path) + " is no DEVMODE of this driver";
        return false;
    }
    return true;
}

int Print(const char* printerName, const char* path, const char* documentName,
          const char* devmodeFile) {
    const std::u16string printer = plat::FromUtf8(printerName);
    const bool standardInput = std::strcmp(path, "-") == 0;
    const std::string source = standardInput ? "standard input" : path;
    std::filebuf file;
    std::error_code ec;
    if (!standardInput && std::filesystem::is_directory(path, ec))
        return tool::Fail("vqprint", "cannot read " + tool::Quoted(path) + ": it is a folder");
    if (!standardInput && !file.open(path, std::ios::in | std::ios::binary))
        return tool::Fail("vqprint",
                          "cannot read " + tool::Quoted(path) + ": " + std::strerror(errno));
    std::streambuf* in = standardInput ? std::cin.rdbuf() : &file;
    Job job;
    std::string why;
    std::vector<BYTE> devmode;
    if (devmodeFile && !ReadDevmodeFile(devmodeFile, &devmode, &why))
        return tool::Fail("vqprint", why);
    // A DEVMODE from the document sheet is the application's: merged as CreateDC merges it.
    if (!BuildJobSettings(
            printer, &job.settings, &why,
            devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data())))
        return tool::Fail("vqprint", why);
    job.printerDevmode = job.settings.devmode;
    plat::host::PageReader pages(in);
    plat::host::JobHead head;
    plat::host::ParseError error;
    if (!pages.ReadHead(&head, &error) || !job.Apply(head.settings)) {
        std::fprintf(stderr, "vqprint: %s: %s\n", source.c_str(),
                     job.fault.empty() ? error.Text().c_str() : job.fault.c_str());
        return 1;
    }
    plat::SetPrinterSteps([](const std::string& step) {
        if (g_quiet) return;
        // A step for every drawing call: written as it stands rather than through a format.
        std::fputs("  ", stdout);
        std::fwrite(g_where.data(), 1, g_where.size(), stdout);
        std::fwrite(step.data(), 1, step.size(), stdout);
        std::fputc('\n', stdout);
    });
    HDC dc = CreateDCW(nullptr, printer.c_str(), nullptr, job.Devmode());
    if (!dc) {
        return tool::Fail("vqprint",
                          "not printed: the device context of " + tool::Quoted(printerName) +
                              " could not be made",
                          GetLastError());
    }
    for (const plat::host::DrawCall& escape : head.escapes)
        Escape(dc, escape, "line " + std::to_string(escape.line) + ": ");
    const std::string documentText = documentName ? documentName : source;
    const std::u16string document = plat::FromUtf8(documentText);
    const DOCINFOW info{sizeof(DOCINFOW), document.c_str(), nullptr, nullptr, 0};
    const int spoolJob = StartDocW(dc, &info);
    if (spoolJob <= 0) {
        const DWORD startError = GetLastError();
        DeleteDC(dc);
        return tool::Fail("vqprint",
                          "not printed: " + tool::Quoted(documentText) + " did not start on " +
                              tool::Quoted(printerName),
                          startError);
    }
    int printedPages = 0;
    const bool printed = PrintPages(dc, pages, &job, &printedPages);
    bool ended = false;
    if (printed)
        ended = EndDoc(dc) > 0;
    else
        AbortDoc(dc);
    DeleteDC(dc);
    std::fflush(stdout);
    if (!printed && !pages.Fault().message.empty()) {
        std::fprintf(stderr, "vqprint: %s: %s\n", source.c_str(), pages.Fault().Text().c_str());
        return 1;
    }
    if (!printed && job.fault.rfind("line ", 0) == 0) {
        std::fprintf(stderr, "vqprint: %s: %s\n", source.c_str(), job.fault.c_str());
        return 1;
    }
    if (!printed || !ended) {
        return tool::Fail("vqprint", "not printed: " + tool::Quoted(documentText) + " on " +
                                         tool::Quoted(printerName) + ": " +
                                         (printed ? "the document did not end" : job.fault));
    }
    SayPrinted(documentText, printerName, spoolJob, printedPages);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (tool::AsksForHelp(argc, argv)) return tool::Help(kUsage);
    std::vector<const char*> operands;
    const char* devmodeFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-q") == 0 || std::strcmp(argv[i], "--quiet") == 0) {
            g_quiet = true;
        } else if (std::strcmp(argv[i], "--devmode") == 0) {
            if (i + 1 >= argc) return Usage("--devmode needs a file");
            devmodeFile = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return Usage(std::string("unknown option ") + argv[i]);
        } else {
            operands.push_back(argv[i]);
        }
    }
    if (operands.size() < 2 || operands.size() > 3)
        return Usage("a printer and a page description file are needed");
    // One job and the process ends: a watch of the driver folder would cost more at the end than
    // the reads it saves.
    setenv(kNoFolderWatchVariable, "1", 1);
    // A read that fails half-way (a device, a pipe that breaks) is said like any other fault.
    try {
        return Print(operands[0], operands[1], operands.size() == 3 ? operands[2] : nullptr,
                     devmodeFile);
    } catch (const std::exception& e) {
        return tool::Fail(
            "vqprint", std::string("cannot read ") + tool::Quoted(operands[1]) + ": " + e.what());
    }
}
