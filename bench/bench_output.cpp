// Cost of the output channel for the small writes the PCL XL encoder makes (1 to 16 bytes a
// call) into a spool job. The channel copies them into its 2048-byte buffer and hands the
// spooler a full buffer at a time, so its floor is appending the same bytes to a plain memory
// buffer plus the spooler's write of each full buffer; the goal is within 1.5 times that.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "bench_root.h"
#include "plat/machine.h"
#include "plat/spooler.h"
#include "render/output/output_channel.h"

namespace {

// Each job is ended and a new one begun after this much, so the run's files stay small.
constexpr size_t kJobBytes = 64 << 20;

// The write sizes of one round, 1 to 16 bytes, in an order that is not a simple ramp.
constexpr DWORD kSizes[] = {2, 9, 1, 16, 5, 3, 12, 7, 1, 4, 11, 2, 8, 15, 6, 10, 3, 14, 1, 13};
constexpr size_t kRoundBytes = [] {
    size_t n = 0;
    for (DWORD s : kSizes)
        n += s;
    return n;
}();

const BYTE* Pattern() {
    static BYTE bytes[16] = {0xC0, 0xF8, 0x86, 0x03, 0xD3, 0x00, 0x10, 0xF8,
                             0x31, 0x6B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46};
    return bytes;
}

// A machine root of the benchmark's own with one printer.
struct Machine {
    BenchRoot root{"vq_bench_output"};
    HANDLE printer = nullptr;
    Machine() {
        plat::PrinterSetup setup;
        setup.name = u"Bench";
        setup.dataFile = u"P5000X1.DDD";
        plat::AddTestPrinter(setup);
        OpenPrinterW(setup.name.data(), &printer, nullptr);
    }
    ~Machine() { ClosePrinter(printer); }
    bool StartJob() {
        WCHAR name[] = u"Benchmark";
        WCHAR raw[] = u"RAW";
        DOC_INFO_1W info{name, nullptr, raw};
        return StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info)) != 0;
    }
    void EndJob() {
        EndDocPrinter(printer);
        std::vector<plat::SpoolJob> jobs;
        plat::ListSpoolJobs(u"Bench", &jobs);
        for (const auto& job : jobs)
            std::filesystem::remove(plat::SpoolFilePath(job.id));
    }
};

void BM_OutWriteSmallIntoSpoolJob(benchmark::State& state) {
    Machine machine;
    OutputChannel* channel = Out_CreateChannel(nullptr);
    if (!channel || !machine.StartJob() || Out_OpenOnPrinter(channel, machine.printer) != 0) {
        state.SkipWithError("no spool job");
        return;
    }
    size_t inJob = 0;
    for (auto _ : state) {
        for (DWORD size : kSizes)
            benchmark::DoNotOptimize(Out_Write(channel, size, Pattern()));
        inJob += kRoundBytes;
        if (inJob >= kJobBytes) {
            state.PauseTiming();
            Out_Close(channel);
            machine.EndJob();
            machine.StartJob();
            Out_OpenOnPrinter(channel, machine.printer);
            inJob = 0;
            state.ResumeTiming();
        }
    }
    Out_Close(channel);
    Out_DestroyChannel(channel);
    machine.EndJob();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRoundBytes));
}
BENCHMARK(BM_OutWriteSmallIntoSpoolJob);

// The baseline: the same writes appended to a growing block of memory.
void BM_MemoryAppendSmall(benchmark::State& state) {
    std::vector<BYTE> memory;
    memory.reserve(kJobBytes + kRoundBytes);
    for (auto _ : state) {
        for (DWORD size : kSizes) {
            memory.insert(memory.end(), Pattern(), Pattern() + size);
            benchmark::DoNotOptimize(memory.data());
        }
        if (memory.size() >= kJobBytes) memory.clear();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRoundBytes));
}
BENCHMARK(BM_MemoryAppendSmall);

// What the spooler alone costs for the same bytes: one WritePrinter per full channel buffer.
void BM_SpoolerWriteOfFullBuffers(benchmark::State& state) {
    Machine machine;
    if (!machine.StartJob()) {
        state.SkipWithError("no spool job");
        return;
    }
    std::vector<BYTE> buffer(kOutBufferSize, 0x5A);
    size_t inJob = 0;
    for (auto _ : state) {
        DWORD written = 0;
        benchmark::DoNotOptimize(
            WritePrinter(machine.printer, buffer.data(), kOutBufferSize, &written));
        inJob += kOutBufferSize;
        if (inJob >= kJobBytes) {
            state.PauseTiming();
            machine.EndJob();
            machine.StartJob();
            inJob = 0;
            state.ResumeTiming();
        }
    }
    machine.EndJob();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kOutBufferSize));
}
BENCHMARK(BM_SpoolerWriteOfFullBuffers);

}  // namespace

int main(int argc, char** argv) {
    // A round of small writes fills this share of a channel buffer.
    const double buffersPerRound = static_cast<double>(kRoundBytes) / kOutBufferSize;
    return RunWithGoals(
        argc, argv,
        {{"Out_Write small writes, a round",
          {{"BM_OutWriteSmallIntoSpoolJob"}},
          {{"BM_MemoryAppendSmall"}, {"BM_SpoolerWriteOfFullBuffers", buffersPerRound}},
          1.5}});
}
