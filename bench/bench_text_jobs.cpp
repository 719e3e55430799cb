// The demo's text page (data/pages/text_page.txt) printed by tools/vqprint as a user runs it, a
// process of its own, in jobs of 1, 100 and 1,000 pages, beside Ghostscript's pxlcolor device as
// a process on the PDF that Cairo draws of the same pages. Each round runs both processes, the
// two taking turns at going first; a job's figure is the median of the rounds' ratios (gs's time
// over vqprint's), so that the machine's swings touch both sides of a pair alike. The largest
// resident size of each vqprint process shows whether a job's memory grows with its pages.
// Goal: the 100- and 1,000-page jobs at least 2x faster than gs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_printer.h"
#include "build_paths.h"
#include "ghostscript.h"
#include "page_pdf.h"

namespace {

constexpr int kDpi = 600;
// A4 in points.
constexpr double kSheetWidth = 595.276, kSheetHeight = 841.89;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Machine {
    BenchPrinter printer{"vq_bench_text_jobs", u"Text page"};
    std::string page = ReadText(std::string(VQ_PAGES_DIR) + "/text_page.txt");
    plat::host::PageDescription onePage;
    plat::host::JobReport report;
    bool ready = false;

    Machine() {
        if (!printer.ready || page.empty()) return;
        plat::host::ParseError parseError;
        ready = plat::host::ParsePageDescription(page, &onePage, &parseError) &&
                plat::host::PrintJob(printer.setup, onePage, &report);
        BenchPrinter::TakeJobs();
    }
    // The description of a job of `pages` copies of the page, and Cairo's PDF of it.
    std::string Description(int pages) {
        const std::string path = printer.root.path() + "/text" + std::to_string(pages) + ".txt";
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < pages; ++i)
            out << page << '\n';
        return path;
    }
    std::string Pdf(int pages) {
        return PdfOfPage(onePage.pages.at(0), report, kDpi, kSheetWidth, kSheetHeight, pages,
                         printer.root.path() + "/text" + std::to_string(pages) + ".pdf");
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

// Runs a program as RunFilter does and answers its wall time in seconds and its largest resident
// size in KiB; a negative time when it failed.
double RunTimed(const std::vector<std::string>& args, const std::string& root, long* maxKib) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (!root.empty()) setenv("VQ_MACHINE_ROOT", root.c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO), dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto end = std::chrono::steady_clock::now();
    *maxKib = usage.ru_maxrss;
    return std::chrono::duration<double>(end - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_VqprintAgainstGs(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    const int pages = static_cast<int>(state.range(0));
    const std::string description = m.Description(pages), pdf = m.Pdf(pages);
    if (pdf.empty()) {
        state.SkipWithError("Cairo could not write the document");
        return;
    }
    const std::string out = m.printer.root.path() + "/text_gs.pxl";
    const std::vector<std::string> vqprint = {VQPRINT_FILE, "Bench", description};
    const std::vector<std::string> gs = {"gs",
                                         "-q",
                                         "-dNOPAUSE",
                                         "-dBATCH",
                                         "-dSAFER",
                                         "-sDEVICE=pxlcolor",
                                         "-r" + std::to_string(kDpi),
                                         "-sOutputFile=" + out,
                                         pdf};
    std::vector<double> ours, theirs, ratios;
    long maxKib = 0;
    int round = 0;
    for (auto _ : state) {
        double vq = 0, g = 0;
        long kib = 0, gsKib = 0;
        // The two take turns at going first.
        if (round++ % 2 == 0) {
            vq = RunTimed(vqprint, m.printer.root.path(), &kib);
            g = RunTimed(gs, {}, &gsKib);
        } else {
            g = RunTimed(gs, {}, &gsKib);
            vq = RunTimed(vqprint, m.printer.root.path(), &kib);
        }
        if (vq < 0 || g < 0) {
            state.SkipWithError(vq < 0 ? "vqprint failed" : "gs with pxlcolor is not at hand");
            return;
        }
        state.SetIterationTime(vq);
        state.PauseTiming();
        BenchPrinter::TakeJobs();
        state.ResumeTiming();
        ours.push_back(vq);
        theirs.push_back(g);
        ratios.push_back(g / vq);
        maxKib = std::max(maxKib, kib);
    }
    state.counters["vqprint_ms"] = Median(ours) * 1e3;
    state.counters["gs_ms"] = Median(theirs) * 1e3;
    state.counters["gs/vqprint"] = Median(ratios);
    state.counters["vqprint_rss_mib"] = static_cast<double>(maxKib) / 1024;
}
}  // namespace

int main(int argc, char** argv) {
    // Fewer rounds of the longer jobs: a round of 1,000 pages takes seconds on each side.
    const std::pair<int, int> jobs[] = {{1, 9}, {100, 5}, {1000, 3}};
    for (const auto& [pages, rounds] : jobs)
        benchmark::RegisterBenchmark("BM_VqprintAgainstGs", BM_VqprintAgainstGs)
            ->ArgName("pages")
            ->Arg(pages)
            ->Iterations(rounds)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "goal: gs/vqprint (the median of the paired ratios) at least 2 for 100 and 1,000 "
        "pages; vqprint_rss_mib about the same at 100 and 1,000 pages\n");
    return 0;
}
