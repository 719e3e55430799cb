// The sample page of drawing (data/pages/sample_page.txt) printed through vqrender's DDI
// entries into the spooler, beside Ghostscript's own PCL XL writer (its pxlcolor device) making
// a stream of the same page from a PDF that Cairo draws of the same description: pages a
// second and output bytes a page for both, each job ten pages. The goal is at least twice
// Ghostscript's pages a second and no more bytes.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_printer.h"
#include "build_paths.h"
#include "cairo_page.h"

namespace {

constexpr int kPages = 10;
constexpr int kDpi = 600;
// A4 in points.
constexpr double kSheetWidth = 595.276, kSheetHeight = 841.89;

struct Machine {
    BenchPrinter printer{"vq_bench_draw", u"Sample page"};
    plat::host::PageDescription pages;
    plat::host::JobReport firstReport;
    bool ready = false;

    Machine() {
        if (!printer.ready) return;
        std::ifstream in(std::string(VQ_PAGES_DIR) + "/sample_page.txt", std::ios::binary);
        std::ostringstream page;
        page << in.rdbuf();
        std::string text;
        for (int i = 0; i < kPages; ++i)
            text += page.str() + "\n";
        plat::host::ParseError parseError;
        ready = plat::host::ParsePageDescription(text, &pages, &parseError) &&
                plat::host::PrintJob(printer.setup, pages, &firstReport);
        BenchPrinter::TakeJobs();
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

void BM_SamplePagesThroughTheDriver(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    const size_t bytes = m.printer.PrintEachIteration(state, m.pages);
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kPages),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/page"] = static_cast<double>(bytes) / kPages;
}
BENCHMARK(BM_SamplePagesThroughTheDriver)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs gs as a print filter would; false when it cannot be run or fails.
bool RunGhostscript(const std::string& pdf, const std::string& out) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        const std::string output = "-sOutputFile=" + out;
        const std::string resolution = "-r" + std::to_string(kDpi);
        execlp("gs", "gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pxlcolor",
               resolution.c_str(), output.c_str(), pdf.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_SamplePagesThroughGhostscript(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    vq::pagedraw::PageGeometry geometry;
    geometry.deviceDpi = kDpi;
    geometry.originX = m.firstReport.printableOffset.x;
    geometry.originY = m.firstReport.printableOffset.y;
    geometry.styleUnitPixels = kDpi / 25.0;
    const bool pdfInput = state.range(0) == 0;
    const std::string pdf = m.printer.root.path() + (pdfInput ? "/sample.pdf" : "/sample.ps");
    const std::string out = m.printer.root.path() + "/sample_gs.pxl";
    if (!vq::pagedraw::WriteDocument(m.pages.pages.at(0), geometry, kSheetWidth, kSheetHeight,
                                     kPages, pdf,
                                     pdfInput ? vq::pagedraw::DocumentKind::kPdf
                                              : vq::pagedraw::DocumentKind::kPostScript)) {
        state.SkipWithError("Cairo could not write the document");
        return;
    }
    state.SetLabel(pdfInput ? "from PDF" : "from PostScript");
    for (auto _ : state) {
        if (!RunGhostscript(pdf, out)) {
            state.SkipWithError("gs with its pxlcolor device is not at hand");
            return;
        }
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kPages),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/page"] = static_cast<double>(std::filesystem::file_size(out)) / kPages;
}
BENCHMARK(BM_SamplePagesThroughGhostscript)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
