// The sample page of drawing (data/pages/sample_page.txt) without its hatched and patterned
// fills, printed through vqrender's DDI entries into the spooler, beside Ghostscript's own PCL XL
// writer (its pxlcolor device) making a stream of the same page from a PDF that Cairo draws of
// the same description. Hatches and patterns are left out of both: Ghostscript would get them
// from the PDF as thousands of small images, which is not like for like. Both print a job of one
// page and one of forty-one, so that the marginal page is a fortieth of the difference (with
// fewer pages Ghostscript's difference drowns in the swings of its start-up on a busy machine);
// Ghostscript's two jobs are also timed in pairs, run back to back, for its marginal page.
// Output bytes a page are counted for both. Goals: the marginal page at least three times
// Ghostscript's pace, and a one-page job through vqprint, a process of its own, at least three
// times faster than gs as a process on the one-page PDF.
#include <benchmark/benchmark.h>

#include <chrono>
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
#include "ghostscript.h"
#include "page_pdf.h"

namespace {

constexpr int kShortJob = 1;
constexpr int kLongJob = 41;
constexpr int kDpi = 600;
// A4 in points.
constexpr double kSheetWidth = 595.276, kSheetHeight = 841.89;

// The sample page without the fills Ghostscript would take as images.
std::string LikeForLikePage() {
    std::ifstream in(std::string(VQ_PAGES_DIR) + "/sample_page.txt", std::ios::binary);
    std::string page, line;
    while (std::getline(in, line)) {
        if (line.rfind("fill hatch ", 0) == 0 || line.rfind("fill pattern ", 0) == 0) continue;
        page += line + "\n";
    }
    return page;
}

struct Machine {
    BenchPrinter printer{"vq_bench_draw", u"Sample page"};
    std::string page = LikeForLikePage();
    plat::host::PageDescription shortJob, longJob;
    plat::host::JobReport firstReport;
    bool ready = false;

    Machine() {
        if (!printer.ready) return;
        std::string text;
        for (int i = 0; i < kLongJob; ++i)
            text += page + "\n";
        plat::host::ParseError parseError;
        ready = plat::host::ParsePageDescription(page, &shortJob, &parseError) &&
                plat::host::ParsePageDescription(text, &longJob, &parseError) &&
                plat::host::PrintJob(printer.setup, shortJob, &firstReport);
        BenchPrinter::TakeJobs();
    }

    // The PDF of `pages` copies of the page, written once.
    std::string Pdf(int pages) {
        return PdfOfPage(shortJob.pages.at(0), firstReport, kDpi, kSheetWidth, kSheetHeight, pages,
                         printer.root.path() + "/sample" + std::to_string(pages) + ".pdf");
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

void BM_DriverJob(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    const int pages = static_cast<int>(state.range(0));
    const size_t bytes =
        m.printer.PrintEachIteration(state, pages == kShortJob ? m.shortJob : m.longJob);
    state.counters["bytes/page"] = static_cast<double>(bytes) / pages;
}
BENCHMARK(BM_DriverJob)
    ->ArgName("pages")
    ->Arg(kShortJob)
    ->Arg(kLongJob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_GhostscriptJob(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    const int pages = static_cast<int>(state.range(0));
    const std::string pdf = m.Pdf(pages);
    RunGhostscript(state, pdf, m.printer.root.path() + "/sample_gs.pxl", kDpi, pages);
}
// A run of gs takes long enough that its few iterations need a longer time to steady them.
BENCHMARK(BM_GhostscriptJob)
    ->ArgName("pages")
    ->Arg(kShortJob)
    ->Arg(kLongJob)
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Ghostscript's marginal page: each iteration runs the job of one page and the long one back to
// back, so that a change of the machine's load between the two weighs little; the mean of the
// differences is the counter "marginal", in microseconds a page.
void BM_GhostscriptMarginalPage(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    const std::string shortPdf = m.Pdf(kShortJob), longPdf = m.Pdf(kLongJob);
    if (shortPdf.empty() || longPdf.empty()) {
        state.SkipWithError("Cairo could not write the document");
        return;
    }
    auto gs = [&](const std::string& pdf) {
        return std::vector<std::string>{"gs",
                                        "-q",
                                        "-dNOPAUSE",
                                        "-dBATCH",
                                        "-dSAFER",
                                        "-sDEVICE=pxlcolor",
                                        "-r" + std::to_string(kDpi),
                                        "-sOutputFile=" + m.printer.root.path() + "/marginal.pxl",
                                        pdf};
    };
    const std::vector<std::string> shortJob = gs(shortPdf), longJob = gs(longPdf);
    double marginal = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool shortRan = RunFilter(shortJob);
        const auto between = std::chrono::steady_clock::now();
        const bool longRan = RunFilter(longJob);
        const auto end = std::chrono::steady_clock::now();
        if (!shortRan || !longRan) {
            state.SkipWithError("gs with its pxlcolor device is not at hand");
            return;
        }
        marginal +=
            std::chrono::duration<double, std::micro>((end - between) - (between - start)).count() /
            (kLongJob - kShortJob);
    }
    state.counters["marginal"] = marginal / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GhostscriptMarginalPage)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// vqprint as a user runs it: a process of its own on the benchmark's machine root.
void BM_VqprintOnePage(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    const std::string description = m.printer.root.path() + "/page.txt";
    std::ofstream(description, std::ios::binary) << m.page;
    const std::vector<std::string> vqprint = {VQPRINT_FILE, "Bench", description};
    for (auto _ : state) {
        if (!RunFilter(vqprint, m.printer.root.path())) {
            state.SkipWithError("vqprint failed");
            return;
        }
        state.PauseTiming();
        BenchPrinter::TakeJobs();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VqprintOnePage)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    constexpr double kMarginal = 1.0 / (kLongJob - kShortJob);
    const std::string driverLong = "BM_DriverJob/pages:" + std::to_string(kLongJob);
    return RunWithGoals(argc, argv,
                        {{"marginal page of drawing, against gs",
                          {{driverLong, kMarginal}, {"BM_DriverJob/pages:1", -kMarginal}},
                          {{"BM_GhostscriptMarginalPage", 1, "marginal"}},
                          3,
                          true},
                         {"one-page job, vqprint process against gs",
                          {{"BM_VqprintOnePage"}},
                          {{"BM_GhostscriptJob/pages:1"}},
                          3,
                          true}});
}
