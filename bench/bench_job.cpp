// A job of 100 empty pages through vqrender's DDI entry points into the spooler, as the driver
// host plays it for GDI (library load, PDEV, document, pages, document end), beside writing the
// same job's bytes into a spool job directly: the floor is what the spooler alone costs, and the
// goal is within five times it.
#include "bench_goal.h"
#include "bench_printer.h"

namespace {

constexpr int kPages = 100;

struct Machine {
    BenchPrinter printer{"vq_bench_job", u"Benchmark"};
    plat::host::PageDescription pages;
    bool ready = false;

    Machine() {
        std::string text;
        for (int i = 0; i < kPages; ++i)
            text += "page\n";
        plat::host::ParseError parseError;
        ready = printer.ready && plat::host::ParsePageDescription(text, &pages, &parseError);
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

void BM_HundredEmptyPagesThroughTheDriver(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    const size_t bytes = m.printer.PrintEachIteration(state, m.pages);
    state.counters["job bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HundredEmptyPagesThroughTheDriver)->Unit(benchmark::kMillisecond);

// Baseline: the same job's bytes into a spool job of the same printer in one write.
void BM_HundredEmptyPagesSpooledDirectly(benchmark::State& state) {
    Machine& m = TheMachine();
    plat::host::JobReport report;
    if (!m.ready || !plat::host::PrintJob(m.printer.setup, m.pages, &report)) {
        state.SkipWithError("no job to copy");
        return;
    }
    std::vector<BYTE> job = BenchPrinter::TakeJobs();
    for (auto _ : state) {
        HANDLE printer = nullptr;
        OpenPrinterW(m.printer.setup.printer.data(), &printer, nullptr);
        WCHAR name[] = u"Benchmark";
        WCHAR raw[] = u"RAW";
        DOC_INFO_1W info{name, nullptr, raw};
        DWORD written = 0;
        if (!StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info)) ||
            !WritePrinter(printer, job.data(), static_cast<DWORD>(job.size()), &written) ||
            !EndDocPrinter(printer)) {
            state.SkipWithError("the spooler refused the job");
        }
        ClosePrinter(printer);
        state.PauseTiming();
        BenchPrinter::TakeJobs();
        state.ResumeTiming();
    }
    state.counters["job bytes"] = static_cast<double>(job.size());
}
BENCHMARK(BM_HundredEmptyPagesSpooledDirectly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"100 empty pages through vqrender",
                          {{"BM_HundredEmptyPagesThroughTheDriver"}},
                          {{"BM_HundredEmptyPagesSpooledDirectly"}},
                          5}});
}
