// Cost of writing a page of 10,000 short path operators through the PCL XL writer into a spool
// job, beside the baseline of delivering the same bytes to the spool job in buffer-sized
// writes. The difference is the writer's own cost (fitting, packing, two channel writes per
// typed value); both make one spool write per 2048 bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "bench_root.h"
#include "plat/machine.h"
#include "plat/spooler.h"
#include "render/output/output_channel.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_paths.h"
#include "render/xl/xl_stream.h"

namespace {

constexpr int kOperators = 10000;
constexpr const WCHAR* kPrinter = u"Bench";

// A machine of the benchmark's own with one printer, and a stream writing into a spool job on it.
struct Machine {
    BenchRoot root{"vq_bench_xl"};
    HANDLE printer = nullptr;
    XlStream xl{};

    Machine() {
        plat::PrinterSetup setup;
        setup.name = kPrinter;
        setup.dataFile = u"P5000X1.DDD";
        plat::AddTestPrinter(setup);
        OpenPrinterW(const_cast<WCHAR*>(kPrinter), &printer, nullptr);
        xl.output = Out_CreateChannel(nullptr);
        Xl_InvalidateStateCache(&xl);
    }
    ~Machine() {
        Out_DestroyChannel(xl.output);
        ClosePrinter(printer);
        plat::DeletePrinterByName(kPrinter);
    }

    // A fresh spool job for one benchmark, so that the spool file does not grow without end.
    void StartJob() {
        WCHAR name[] = u"bench";
        WCHAR raw[] = u"RAW";
        DOC_INFO_1W info{name, nullptr, raw};
        StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info));
        Out_OpenOnPrinter(xl.output, printer);
    }
    void EndJob() {
        Out_Close(xl.output);
        EndDocPrinter(printer);
    }
};

Machine& TheMachine() {
    static Machine m;
    return m;
}

// The page: rectangles and three-point polylines in small steps, one path operator each.
void WritePage(XlStream* xl) {
    for (int i = 0; i < kOperators; ++i) {
        const LONG x = (i * 37) % 4000, y = (i * 53) % 6000;
        if (i % 2) {
            Xl_Rectangle(xl, {x, y}, {x + 40, y + 30});
        } else {
            const POINTL line[] = {{x + 10, y}, {x + 10, y + 10}, {x, y + 10}};
            Xl_SendLinePoints(xl, 3, line, {x, y});
        }
    }
    Out_Flush(xl->output);
}

std::vector<BYTE> PageBytes() {
    Machine& m = TheMachine();
    std::filesystem::path file = std::filesystem::path(m.root.path()) / "c" / "page.bin";
    Out_BeginFileOutput(m.xl.output, u"C:\\page.bin", nullptr, TRUE);
    WritePage(&m.xl);
    Out_EndFileOutput(m.xl.output, nullptr);
    Out_Close(m.xl.output);
    std::vector<BYTE> bytes(std::filesystem::file_size(file));
    FILE* f = std::fopen(file.string().c_str(), "rb");
    std::size_t read = f ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
    if (f) std::fclose(f);
    bytes.resize(read);
    return bytes;
}

void BM_PathPageThroughTheWriter(benchmark::State& state) {
    Machine& m = TheMachine();
    const std::size_t size = PageBytes().size();
    m.StartJob();
    for (auto _ : state)
        WritePage(&m.xl);
    m.EndJob();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["operators"] = kOperators;
}
BENCHMARK(BM_PathPageThroughTheWriter)->Unit(benchmark::kMillisecond);

// Baseline: the same bytes, already encoded, handed to the channel a buffer-full at a time, so
// that the spool job receives the same writes.
void BM_PathPageBytesOnly(benchmark::State& state) {
    Machine& m = TheMachine();
    const std::vector<BYTE> bytes = PageBytes();
    m.StartJob();
    for (auto _ : state) {
        for (std::size_t at = 0; at < bytes.size(); at += kOutBufferSize) {
            const std::size_t n = std::min<std::size_t>(kOutBufferSize, bytes.size() - at);
            Out_Write(m.xl.output, static_cast<DWORD>(n), bytes.data() + at);
        }
        Out_Flush(m.xl.output);
    }
    m.EndJob();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PathPageBytesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
