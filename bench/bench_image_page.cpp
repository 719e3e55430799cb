// The image page (data/pages/image_page.txt: bitmaps of 1 to 32 bits a pixel) printed through
// the driver host and vqrender's blt entries into the spooler, beside Ghostscript's PCL XL writer
// (its pxlcolor device) making a stream of the same page from a PDF that Cairo draws of the same
// description, each bitmap an image of the PDF at its own pixels, scaled to the same rectangle.
// Bytes a page are counted for both. Goal: at least twice Ghostscript's pages a second, with no
// more bytes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "bench_printer.h"
#include "build_paths.h"
#include "cairo_page.h"

namespace {

constexpr int kDpi = 600;
// A4 in points.
constexpr double kSheetWidth = 595.276, kSheetHeight = 841.89;

struct Machine {
    BenchPrinter printer{"vq_bench_image_page", u"Image page"};
    plat::host::PageDescription page;
    plat::host::JobReport firstReport;
    bool ready = false;

    Machine() {
        if (!printer.ready) return;
        std::ifstream in(std::string(VQ_PAGES_DIR) + "/image_page.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        plat::host::ParseError parseError;
        ready = plat::host::ParsePageDescription(text.str(), &page, &parseError) &&
                plat::host::PrintJob(printer.setup, page, &firstReport);
        BenchPrinter::TakeJobs();
    }

    // The PDF of the page, written once; empty when a bitmap has no Cairo form.
    std::string Pdf() {
        const std::string pdf = printer.root.path() + "/image_page.pdf";
        if (std::filesystem::exists(pdf)) return pdf;
        vq::pagedraw::PageGeometry geometry;
        geometry.deviceDpi = kDpi;
        geometry.originX = firstReport.printableOffset.x;
        geometry.originY = firstReport.printableOffset.y;
        geometry.styleUnitPixels = kDpi / 25.0;
        if (!vq::pagedraw::WriteDocument(page.pages.at(0), geometry, kSheetWidth, kSheetHeight, 1,
                                         pdf, vq::pagedraw::DocumentKind::kPdf)) {
            return {};
        }
        return pdf;
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

void BM_DriverImagePage(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    state.counters["bytes/page"] = static_cast<double>(m.printer.PrintEachIteration(state, m.page));
}
BENCHMARK(BM_DriverImagePage)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs a program as a print filter would, its output thrown away; false when it cannot be run
// or fails.
bool Run(const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_GhostscriptImagePage(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    const std::string pdf = m.Pdf();
    if (pdf.empty()) {
        state.SkipWithError("Cairo could not write the document");
        return;
    }
    const std::string out = m.printer.root.path() + "/image_gs.pxl";
    const std::vector<std::string> gs = {"gs",
                                         "-q",
                                         "-dNOPAUSE",
                                         "-dBATCH",
                                         "-dSAFER",
                                         "-sDEVICE=pxlcolor",
                                         "-r" + std::to_string(kDpi),
                                         "-sOutputFile=" + out,
                                         pdf};
    for (auto _ : state) {
        if (!Run(gs)) {
            state.SkipWithError("gs with its pxlcolor device is not at hand");
            return;
        }
    }
    state.counters["bytes/page"] = static_cast<double>(std::filesystem::file_size(out));
}
BENCHMARK(BM_GhostscriptImagePage)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"image page, against gs",
                          {{"BM_DriverImagePage"}},
                          {{"BM_GhostscriptImagePage"}},
                          2,
                          true}});
}
