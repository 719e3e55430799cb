// A job of 100 empty pages through vqrender's DDI entry points into the spooler, as the driver
// host plays it for GDI (library load, PDEV, document, pages, document end), beside writing the
// same job's bytes into a spool job directly: the baseline is what the spooler alone costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver_host.h"
#include "job_devmode.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"

namespace {

constexpr int kPages = 100;
constexpr WORD kNupCount = 295;

struct Machine {
    std::string root;
    plat::host::JobSetup setup;
    plat::host::PageDescription pages;
    bool ready = false;

    Machine() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "vq_bench_job-XXXXXX").string();
        root = mkdtemp(tmpl.data()) ? tmpl : std::string();
        plat::SetMachineRoot(root);
        const std::u16string folder(plat::kDriverFolder);
        DWORD error = 0;
        bool installed = plat::InstallModule(VQRENDER_FILE, folder + u"vqrender.dll", &error) &&
                         plat::InstallModule(VQ_DDM_FILE, folder + u"vqddm.dll", &error);
        for (const char* file : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL"})
            installed =
                installed && plat::InstallModule(std::string(VQ_SAMPLE_MODEL_DIR) + "/" + file,
                                                 folder + plat::FromUtf8(file), &error);
        plat::PrinterSetup printer;
        printer.name = u"Bench";
        printer.dataFile = u"P5000X1.DDD";
        JobSettings settings;
        std::string why;
        if (!installed || plat::AddTestPrinter(printer) != 0 ||
            !BuildJobSettings(u"Bench", &settings, &why))
            return;
        setup.printer = u"Bench";
        setup.document = u"Benchmark";
        setup.devmode = std::move(settings.devmode);
        setup.printerSettings = std::move(settings.printerSettings);
        std::string text;
        for (int i = 0; i < kPages; ++i)
            text += "page\n";
        plat::host::ParseError parseError;
        ready = plat::host::ParsePageDescription(text, &pages, &parseError);
    }
    ~Machine() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // The job's spool files go as soon as they are measured.
    static std::vector<BYTE> TakeJobs() {
        std::vector<plat::SpoolJob> jobs;
        plat::ListSpoolJobs(u"Bench", &jobs);
        std::vector<BYTE> bytes;
        if (!jobs.empty()) plat::ReadSpoolJobBytes(jobs.back().id, &bytes);
        for (const auto& job : jobs)
            std::filesystem::remove(plat::SpoolFilePath(job.id));
        return bytes;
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
    size_t bytes = 0;
    for (auto _ : state) {
        plat::host::JobReport report;
        if (!plat::host::PrintJob(m.setup, m.pages, &report)) {
            state.SkipWithError(report.failure.c_str());
            return;
        }
        state.PauseTiming();
        bytes = Machine::TakeJobs().size();
        state.ResumeTiming();
    }
    state.counters["job bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HundredEmptyPagesThroughTheDriver)->Unit(benchmark::kMillisecond);

// Baseline: the same job's bytes into a spool job of the same printer in one write.
void BM_HundredEmptyPagesSpooledDirectly(benchmark::State& state) {
    Machine& m = TheMachine();
    plat::host::JobReport report;
    if (!m.ready || !plat::host::PrintJob(m.setup, m.pages, &report)) {
        state.SkipWithError("no job to copy");
        return;
    }
    std::vector<BYTE> job = Machine::TakeJobs();
    for (auto _ : state) {
        HANDLE printer = nullptr;
        OpenPrinterW(m.setup.printer.data(), &printer, nullptr);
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
        Machine::TakeJobs();
        state.ResumeTiming();
    }
    state.counters["job bytes"] = static_cast<double>(job.size());
}
BENCHMARK(BM_HundredEmptyPagesSpooledDirectly)->Unit(benchmark::kMillisecond);

}  // namespace
