// vqprint <printer> <page description> [document name]: prints the pages of a description to a
// printer of the machine root. The driver host loads the printer's renderer from its driver
// folder and plays the job as GDI does; every step and every answer of the driver is shown.
// A description that cannot be read stops before anything is loaded, naming its line.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "driver_host.h"
#include "job_devmode.h"
#include "plat/machine.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vqprint <printer> <page description file> [document name]\n");
    return 2;
}

// At most the reader's limit and one byte more, so that an oversized file is refused by it.
bool ReadFile(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text->resize(plat::host::kMaxDescriptionBytes + 1);
    in.read(text->data(), static_cast<std::streamsize>(text->size()));
    text->resize(static_cast<size_t>(in.gcount()));
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return Usage();
    const std::u16string printer = plat::FromUtf8(argv[1]);
    std::string text;
    if (!ReadFile(argv[2], &text)) {
        std::fprintf(stderr, "vqprint: cannot read %s\n", argv[2]);
        return 1;
    }
    plat::host::PageDescription pages;
    plat::host::ParseError error;
    if (!plat::host::ParsePageDescription(text, &pages, &error)) {
        std::fprintf(stderr, "vqprint: %s: %s\n", argv[2], error.Text().c_str());
        return 1;
    }
    size_t calls = 0;
    for (const auto& page : pages.pages)
        calls += page.calls.size();
    std::printf("%s: %zu pages, %zu drawing calls\n", argv[2], pages.pages.size(), calls);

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
    plat::host::JobReport report;
    const bool printed = plat::host::PrintJob(setup, pages, &report);
    for (const std::string& step : report.steps)
        std::printf("  %s\n", step.c_str());
    if (!printed) {
        std::printf("not printed: %s\n", report.failure.c_str());
        return 1;
    }
    std::printf("printed as spool job %u\n", report.spoolJob);
    return 0;
}
