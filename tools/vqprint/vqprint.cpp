// vqprint <printer> <page description> [document name]: prints the pages of a description to a
// printer of the machine root as an application does, through a printer's device context: the
// context loads the printer's interface library, which hears every document event, and its
// renderer, which takes the drawing. The description's job becomes the application's calls
// (CreateDC with the job's DEVMODE, its escapes, StartDoc, StartPage and EndPage, ResetDC with
// the DEVMODE of a reset, EndDoc), and each drawing line becomes the application's GDI calls
// on the context (gdi_page.h); a line no application call can say goes to the context as GDI
// hands it to the driver. Every step, event and escape with its answer is shown as it happens. The
// description is read and played a page at a time, so a job of any length takes the memory of one
// page. A line that cannot be read or set stops the job, naming the line: before the driver is
// loaded when it stands before the first page, else by aborting the document, which the spooler
// then no longer holds.
#include <cstdio>
#include <fstream>
#include <string>

#include <windows.h>

#include "gdi_page.h"
#include "job_devmode.h"
#include "page_description.h"
#include "plat/machine.h"
#include "plat/printer_dc.h"
#include "win/gdi_print.h"

namespace {

// The line being drawn, which prefixes the driver's steps it causes.
std::string g_where;

int Usage() {
    std::fprintf(stderr, "usage: vqprint <printer> <page description file> [document name]\n");
    return 2;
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
    std::printf("  %sthe application's escape 0x%X answered %d\n", where.c_str(), escape.code,
                answer);
}

// The pages after the head; false with the job's fault or the failed call.
bool PrintPages(HDC dc, plat::host::PageReader& pages, Job* job) {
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
            } else if (played == GdiPlay::kFailed) {
                std::printf("  %sthe application's drawing calls failed (error %u)\n",
                            where.c_str(), GetLastError());
            }
        }
        if (EndPage(dc) <= 0) {
            job->fault = "EndPage failed on page " + std::to_string(number);
            return false;
        }
    }
    if (!error.message.empty()) {
        job->fault = error.Text();
        return false;
    }
    return true;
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
    Job job;
    std::string why;
    if (!BuildJobSettings(printer, &job.settings, &why)) {
        std::fprintf(stderr, "vqprint: %s\n", why.c_str());
        return 1;
    }
    job.printerDevmode = job.settings.devmode;
    plat::host::PageReader pages(&file);
    plat::host::JobHead head;
    plat::host::ParseError error;
    if (!pages.ReadHead(&head, &error) || !job.Apply(head.settings)) {
        std::fprintf(stderr, "vqprint: %s: %s\n", argv[2],
                     job.fault.empty() ? error.Text().c_str() : job.fault.c_str());
        return 1;
    }
    plat::SetPrinterSteps(
        [](const std::string& step) { std::printf("  %s%s\n", g_where.c_str(), step.c_str()); });
    HDC dc = CreateDCW(nullptr, printer.c_str(), nullptr, job.Devmode());
    if (!dc) {
        std::printf("not printed: the printer's context could not be made (error %u)\n",
                    GetLastError());
        return 1;
    }
    for (const plat::host::DrawCall& escape : head.escapes)
        Escape(dc, escape, "line " + std::to_string(escape.line) + ": ");
    const std::u16string document = argc == 4 ? plat::FromUtf8(argv[3]) : plat::FromUtf8(argv[2]);
    const DOCINFOW info{sizeof(DOCINFOW), document.c_str(), nullptr, nullptr, 0};
    const int spoolJob = StartDocW(dc, &info);
    if (spoolJob <= 0) {
        std::printf("not printed: the document did not start (error %u)\n", GetLastError());
        DeleteDC(dc);
        return 1;
    }
    const bool printed = PrintPages(dc, pages, &job);
    bool ended = false;
    if (printed)
        ended = EndDoc(dc) > 0;
    else
        AbortDoc(dc);
    DeleteDC(dc);
    std::fflush(stdout);
    if (!printed && !pages.Fault().message.empty()) {
        std::fprintf(stderr, "vqprint: %s: %s\n", argv[2], pages.Fault().Text().c_str());
        return 1;
    }
    if (!printed && job.fault.rfind("line ", 0) == 0) {
        std::fprintf(stderr, "vqprint: %s: %s\n", argv[2], job.fault.c_str());
        return 1;
    }
    if (!printed || !ended) {
        std::printf("not printed: %s\n", printed ? "the document did not end" : job.fault.c_str());
        return 1;
    }
    std::printf("printed as spool job %d\n", spoolJob);
    return 0;
}
