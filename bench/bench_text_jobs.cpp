// The demo's text page (data/pages/text_page.txt) and image page (data/pages/image_page.txt)
// printed by tools/vqprint as a user runs it, a process of its own, in jobs of 1, 100 and 1,000
// pages, beside Ghostscript's pxlcolor device as a process on the PDF that Cairo draws of the
// same pages. Each round runs both processes, the two taking turns at going first; a job's figure
// is the median of the rounds' ratios (gs's time over vqprint's), so that the machine's swings
// touch both sides of a pair alike. The largest resident size of each process shows whether a
// job's memory grows with its pages; the bytes a page of each side's stream show what the printer
// receives.
// Goal: the text page's 100- and 1,000-page jobs at least 2x faster than gs. The image page has
// no goal of its own here: its page's goal is bench_image_page's; its jobs are shown beside the
// text page's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_printer.h"
#include "build_paths.h"
#include "ghostscript.h"
#include "job_devmode.h"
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

// One of the demo's pages, with the driver's report of a job of it (the printable area's corner
// places the PDF's drawing where the driver's is).
struct DemoPage {
    DemoPage(std::string name, std::string page) : name(std::move(name)), page(std::move(page)) {}
    std::string name;  // "text" or "image"
    std::string page;
    plat::host::PageDescription onePage;
    plat::host::JobReport report;
    bool ready = false;
};

struct Machine {
    BenchPrinter printer{"vq_bench_text_jobs", u"Demo page"};
    DemoPage text{"text", ReadText(std::string(VQ_PAGES_DIR) + "/text_page.txt")};
    DemoPage image{"image", ReadText(std::string(VQ_PAGES_DIR) + "/image_page.txt")};

    Machine() {
        if (!printer.ready) return;
        printer.setup.applySetting = ApplyJobSetting;  // as vqprint does
        for (DemoPage* demo : {&text, &image}) {
            plat::host::ParseError parseError;
            demo->ready =
                !demo->page.empty() &&
                plat::host::ParsePageDescription(demo->page, &demo->onePage, &parseError) &&
                plat::host::PrintJob(printer.setup, demo->onePage, &demo->report);
            BenchPrinter::TakeJobs();
        }
    }
    // The description of a job of `pages` copies of the page, and Cairo's PDF of it.
    std::string Description(const DemoPage& demo, int pages) {
        const std::string path =
            printer.root.path() + "/" + demo.name + std::to_string(pages) + ".txt";
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < pages; ++i)
            out << demo.page << '\n';
        return path;
    }
    std::string Pdf(const DemoPage& demo, int pages) {
        return PdfOfPage(demo.onePage.pages.at(0), demo.report, kDpi, kSheetWidth, kSheetHeight,
                         pages,
                         printer.root.path() + "/" + demo.name + std::to_string(pages) + ".pdf");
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
    rusage usage{};
    if (!RunFilter(args, root, &usage, true)) return -1;
    const auto end = std::chrono::steady_clock::now();
    *maxKib = usage.ru_maxrss;
    return std::chrono::duration<double>(end - start).count();
}

// A process forked at the start, while the benchmark is small, that runs the programs for it: a
// child's largest resident size counts the memory of the process it was forked from, and the
// benchmark grows with the documents it writes. Requests are the arguments and the machine
// root, each a length and its bytes; answers the time and the resident size.
struct Launcher {
    int request = -1, answer = -1;
    pid_t pid = -1;
};
Launcher theLauncher;

bool ReadAll(int fd, void* to, size_t n) {
    auto* p = static_cast<char*>(to);
    while (n) {
        const ssize_t got = read(fd, p, n);
        if (got <= 0) return false;
        p += got, n -= static_cast<size_t>(got);
    }
    return true;
}
bool WriteAll(int fd, const void* from, size_t n) {
    const auto* p = static_cast<const char*>(from);
    while (n) {
        const ssize_t put = write(fd, p, n);
        if (put <= 0) return false;
        p += put, n -= static_cast<size_t>(put);
    }
    return true;
}
bool WriteStrings(int fd, const std::vector<std::string>& strings) {
    const auto count = static_cast<std::uint32_t>(strings.size());
    bool ok = WriteAll(fd, &count, sizeof count);
    for (const std::string& s : strings) {
        const auto length = static_cast<std::uint32_t>(s.size());
        ok = ok && WriteAll(fd, &length, sizeof length) && WriteAll(fd, s.data(), s.size());
    }
    return ok;
}
bool ReadStrings(int fd, std::vector<std::string>* strings) {
    std::uint32_t count = 0;
    if (!ReadAll(fd, &count, sizeof count)) return false;
    strings->assign(count, {});
    for (std::string& s : *strings) {
        std::uint32_t length = 0;
        if (!ReadAll(fd, &length, sizeof length)) return false;
        s.resize(length);
        if (!ReadAll(fd, s.data(), length)) return false;
    }
    return true;
}

void StartLauncher() {
    int request[2], answer[2];
    if (pipe(request) != 0) return;
    if (pipe(answer) != 0) {
        close(request[0]), close(request[1]);
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(request[1]), close(answer[0]);
        std::vector<std::string> strings;
        while (ReadStrings(request[0], &strings) && !strings.empty()) {
            const std::string root = strings.back();
            strings.pop_back();
            long kib = 0;
            const double seconds = RunTimed(strings, root, &kib);
            if (!WriteAll(answer[1], &seconds, sizeof seconds) ||
                !WriteAll(answer[1], &kib, sizeof kib))
                break;
        }
        _exit(0);
    }
    close(request[0]), close(answer[1]);
    if (pid < 0) {
        close(request[1]), close(answer[0]);
        return;
    }
    theLauncher = {request[1], answer[0], pid};
}

void StopLauncher() {
    if (theLauncher.pid <= 0) return;
    close(theLauncher.request);
    close(theLauncher.answer);
    int status = 0;
    waitpid(theLauncher.pid, &status, 0);
    theLauncher = {};
}

// RunTimed through the launcher, or here when it could not be started.
double Launch(const std::vector<std::string>& args, const std::string& root, long* maxKib) {
    if (theLauncher.pid <= 0) return RunTimed(args, root, maxKib);
    std::vector<std::string> strings = args;
    strings.push_back(root);
    double seconds = -1;
    if (!WriteStrings(theLauncher.request, strings) ||
        !ReadAll(theLauncher.answer, &seconds, sizeof seconds) ||
        !ReadAll(theLauncher.answer, maxKib, sizeof *maxKib))
        return -1;
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_VqprintAgainstGs(benchmark::State& state, DemoPage Machine::*which) {
    Machine& m = TheMachine();
    const DemoPage& demo = m.*which;
    if (!demo.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    const int pages = static_cast<int>(state.range(0));
    const std::string description = m.Description(demo, pages), pdf = m.Pdf(demo, pages);
    if (pdf.empty()) {
        state.SkipWithError("Cairo could not write the document");
        return;
    }
    const std::string out = m.printer.root.path() + "/" + demo.name + "_gs.pxl";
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
    long maxKib = 0, gsMaxKib = 0;
    int round = 0;
    size_t vqBytes = 0, gsBytes = 0;
    for (auto _ : state) {
        double vq = 0, g = 0;
        long kib = 0, gsKib = 0;
        // The two take turns at going first.
        if (round++ % 2 == 0) {
            vq = Launch(vqprint, m.printer.root.path(), &kib);
            g = Launch(gs, {}, &gsKib);
        } else {
            g = Launch(gs, {}, &gsKib);
            vq = Launch(vqprint, m.printer.root.path(), &kib);
        }
        if (vq < 0 || g < 0) {
            state.SkipWithError(vq < 0 ? "vqprint failed" : "gs with pxlcolor is not at hand");
            return;
        }
        state.SetIterationTime(vq);
        state.PauseTiming();
        vqBytes = BenchPrinter::TakeJobs().size();
        std::error_code error;
        gsBytes = std::filesystem::file_size(out, error);
        state.ResumeTiming();
        ours.push_back(vq);
        theirs.push_back(g);
        ratios.push_back(g / vq);
        maxKib = std::max(maxKib, kib);
        gsMaxKib = std::max(gsMaxKib, gsKib);
    }
    state.counters["vqprint_ms"] = Median(ours) * 1e3;
    state.counters["gs_ms"] = Median(theirs) * 1e3;
    state.counters["gs/vqprint"] = Median(ratios);
    state.counters["vqprint_rss_mib"] = static_cast<double>(maxKib) / 1024;
    state.counters["gs_rss_mib"] = static_cast<double>(gsMaxKib) / 1024;
    state.counters["vqprint_bytes/page"] = static_cast<double>(vqBytes) / pages;
    state.counters["gs_bytes/page"] = static_cast<double>(gsBytes) / pages;
}
}  // namespace

int main(int argc, char** argv) {
    StartLauncher();
    // Fewer rounds of the longer jobs: a round of 1,000 pages takes seconds on each side.
    const std::pair<int, int> jobs[] = {{1, 9}, {100, 5}, {1000, 3}};
    const std::pair<const char*, DemoPage Machine::*> demos[] = {{"BM_TextJob", &Machine::text},
                                                                 {"BM_ImageJob", &Machine::image}};
    for (const auto& [name, which] : demos)
        for (const auto& [pages, rounds] : jobs)
            benchmark::RegisterBenchmark(name, BM_VqprintAgainstGs, which)
                ->ArgName("pages")
                ->Arg(pages)
                ->Iterations(rounds)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopLauncher();
    std::printf(
        "goal: BM_TextJob's gs/vqprint (the median of the paired ratios) at least 2 for 100 and "
        "1,000 pages; vqprint_rss_mib about the same at 100 and 1,000 pages\n");
    return 0;
}
