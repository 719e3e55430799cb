// Cost of tracing an exported entry point while tracing is off: the traced export beside the
// same export calling its work directly. Off, the trace costs one atomic load and the guard
// that keeps exceptions inside, so the two should differ by a few nanoseconds at most.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench_root.h"
#include "core/services/sys_locks.h"
#include "core/services/trace_log.h"
#include "plat/machine.h"

namespace {

__attribute__((noinline)) int Work(int value) {
    benchmark::DoNotOptimize(value);
    return value + 1;
}

}  // namespace

extern "C" __attribute__((noinline)) int BareEntry(int value) {
    return Work(value);
}

extern "C" __attribute__((noinline)) int TracedEntry(int value) {
    return vq::TracedExport(u"TracedEntry", u"TracedEntry RetValue = %d", 0,
                            [&] { return Work(value); });
}

namespace {

// A machine of the benchmark's own without a driver configuration file: tracing is off. The
// locks exist as after the library's start-up, and the first call has read the configuration.
void SetUpMachine() {
    static const BenchRoot root("vq_bench_trace");
    static const bool done = [] {
        Sys_InitAllLocks();
        return TracedEntry(0) == 1 && !Trc_IsEnabled();
    }();
    if (!done) std::abort();
}

void BM_BareEntry(benchmark::State& state) {
    SetUpMachine();
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(value = BareEntry(value));
}
BENCHMARK(BM_BareEntry);

void BM_TracedEntryOff(benchmark::State& state) {
    SetUpMachine();
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(value = TracedEntry(value));
}
BENCHMARK(BM_TracedEntryOff);

}  // namespace
