// The sample printer "Bench" on a machine root of its own, with vqprnui, vqrender, vqddm and the
// sample model installed in its driver folder, for benchmarks that print through the driver
// host.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_root.h"
#include "build_paths.h"
#include "driver_host.h"
#include "job_devmode.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"

struct BenchPrinter {
    BenchRoot root;
    plat::host::JobSetup setup;  // the printer's JobDevmode and printer-level settings
    bool ready = false;

    BenchPrinter(const char* rootPrefix, const char16_t* document) : root(rootPrefix) {
        const std::u16string folder(plat::kDriverFolder);
        DWORD error = 0;
        bool installed = plat::InstallModule(VQRENDER_FILE, folder + u"vqrender.dll", &error) &&
                         plat::InstallModule(VQ_DDM_FILE, folder + u"vqddm.dll", &error) &&
                         plat::InstallModule(VQPRNUI_FILE, folder + u"vqprnui.dll", &error) &&
                         plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs",
                                             folder + u"vqprnres.xrs", &error);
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
        setup.document = document;
        setup.devmode = std::move(settings.devmode);
        setup.printerSettings = std::move(settings.printerSettings);
        ready = true;
    }
    BenchPrinter(const BenchPrinter&) = delete;
    BenchPrinter& operator=(const BenchPrinter&) = delete;

    // The last job's bytes; the spool files go as soon as they are measured.
    static std::vector<BYTE> TakeJobs() {
        std::vector<plat::SpoolJob> jobs;
        plat::ListSpoolJobs(u"Bench", &jobs);
        std::vector<BYTE> bytes;
        if (!jobs.empty()) plat::ReadSpoolJobBytes(jobs.back().id, &bytes);
        for (const auto& job : jobs)
            std::filesystem::remove(plat::SpoolFilePath(job.id));
        return bytes;
    }

    // Prints the pages once an iteration; the bytes of the last job, 0 when a job failed.
    size_t PrintEachIteration(benchmark::State& state, const plat::host::PageDescription& pages) {
        size_t bytes = 0;
        for (auto _ : state) {
            plat::host::JobReport report;
            if (!plat::host::PrintJob(setup, pages, &report)) {
                state.SkipWithError(report.failure.c_str());
                return 0;
            }
            state.PauseTiming();
            bytes = TakeJobs().size();
            state.ResumeTiming();
        }
        return bytes;
    }
};
