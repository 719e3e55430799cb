// The sample page of drawing (data/pages/sample_page.txt) without its hatched and patterned
// fills, printed through vqrender's DDI entries into the spooler, beside Ghostscript's own PCL XL
// writer (its pxlcolor device) making a stream of the same page from a PDF that Cairo draws of
// the same description. Hatches and patterns are left out of both: Ghostscript would get them
// from the PDF as thousands of small images, which is not like for like. Both print a job of one
// page and one of forty-one, so that the marginal page is a fortieth of the difference (with
// fewer pages Ghostscript's difference drowns in the swings of its start-up on a busy machine);
// for the marginal page each side's two jobs run back to back, the sides taking turns, and the
// figures are medians over those rounds. Output bytes a page are counted for both. Goals: the
// marginal page at least three times Ghostscript's pace, and a one-page job through vqprint, a
// process of its own, at least three times faster than gs as a process on the one-page PDF.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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

// The marginal page of both, measured alike: each round runs the driver's job of one page and
// its long job back to back, and Ghostscript's two jobs back to back, the two sides taking turns
// at going first, so that a change of the machine's load weighs on both; a side's marginal page
// is a fortieth of the difference of its two jobs. The counters are the medians over the rounds,
// in microseconds a page ("driver", "gs"), and the median of the rounds' own multiples ("times",
// Ghostscript's marginal page over the driver's).
void BM_MarginalPage(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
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
    const std::vector<std::string> gsShort = gs(shortPdf), gsLong = gs(longPdf);
    auto micros = [](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count();
    };
    // A side's marginal page in microseconds, none when a job failed. A busy machine can make
    // the long job's time no longer than the short one's: such a round is kept, as noise.
    plat::host::JobReport report;
    auto driverPage = [&]() -> std::optional<double> {
        report = {};
        const auto start = Clock::now();
        const bool shortRan = plat::host::PrintJob(m.printer.setup, m.shortJob, &report);
        const auto between = Clock::now();
        const bool longRan = shortRan && plat::host::PrintJob(m.printer.setup, m.longJob, &report);
        const auto end = Clock::now();
        BenchPrinter::TakeJobs();
        if (!longRan) return std::nullopt;
        return micros((end - between) - (between - start)) / (kLongJob - kShortJob);
    };
    auto gsPage = [&]() -> std::optional<double> {
        const auto start = Clock::now();
        const bool shortRan = RunFilter(gsShort);
        const auto between = Clock::now();
        const bool longRan = shortRan && RunFilter(gsLong);
        const auto end = Clock::now();
        if (!longRan) return std::nullopt;
        return micros((end - between) - (between - start)) / (kLongJob - kShortJob);
    };
    std::vector<double> driver, ghostscript, times;
    for (auto _ : state) {
        const bool driverFirst = driver.size() % 2 == 0;
        std::optional<double> d, g;
        if (driverFirst) {
            d = driverPage();
            g = gsPage();
        } else {
            g = gsPage();
            d = driverPage();
        }
        if (!d || !g) {
            const std::string why = !d ? "the driver's job failed: " + report.failure
                                       : "gs with its pxlcolor device is not at hand";
            state.SkipWithError(why.c_str());
            return;
        }
        driver.push_back(*d);
        ghostscript.push_back(*g);
        // A round whose driver page was lost in the noise (no longer than nothing) says nothing.
        if (*d > 0) times.push_back(*g / *d);
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        const std::size_t half = v.size() / 2;
        return v.size() % 2 ? v[half] : (v[half - 1] + v[half]) / 2;
    };
    state.counters["driver"] = median(driver);
    state.counters["gs"] = median(ghostscript);
    state.counters["times"] = median(times);
}
BENCHMARK(BM_MarginalPage)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    return RunWithGoals(argc, argv,
                        {{"marginal page of drawing, against gs",
                          {{"BM_MarginalPage", 1, "driver"}},
                          {{"BM_MarginalPage", 1, "gs"}},
                          3,
                          true},
                         {"one-page job, vqprint process against gs",
                          {{"BM_VqprintOnePage"}},
                          {{"BM_GhostscriptJob/pages:1"}},
                          3,
                          true}});
}
