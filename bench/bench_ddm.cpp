// Cost of reading and writing one setting by identifier through vqddm's exports. A lookup is
// a walk over 12 row bounds and one index read, so each call should take tens of nanoseconds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "vqddm.h"

namespace {

struct Records {
    std::vector<std::uint8_t> container = std::vector<std::uint8_t>(5440);
    std::vector<std::uint8_t> printer = std::vector<std::uint8_t>(4744);
};

// One identifier per kind of access: plain number, byte as uint16, flag, text, last row.
const WORD kIds[] = {0x0008, 0x0108, 0x0505, 0x0129, 0x2021, 0x1888, 0x0749};

void BM_GetValue(benchmark::State& state) {
    Records r;
    const WORD id = kIds[state.range(0)];
    WORD type = 0, section = 0;
    LONG length = 0;
    std::uint64_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dma_GetValue(id, r.container.data(), r.printer.data(), &type,
                                              &length, &value, &section));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_GetValue)->DenseRange(0, 6);

void BM_SetNumber(benchmark::State& state) {
    Records r;
    std::uint16_t value = 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dma_SetValue(0x1888, r.container.data(), r.printer.data(), 3, 2, &value));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetNumber);

void BM_SetFlag(benchmark::State& state) {
    Records r;
    std::uint32_t value = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dma_SetValue(0x0537, r.container.data(), r.printer.data(), 1, 4, &value));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetFlag);

void BM_SetText(benchmark::State& state) {
    Records r;
    const char16_t text[] = u"Stamp";
    const char16_t* p = text;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dma_SetValue(0x0129, r.container.data(), r.printer.data(), 6, sizeof text, &p));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetText);

// A staple position also derives the device-side position through two reads and a write.
void BM_SetStaplePosition(benchmark::State& state) {
    Records r;
    std::uint16_t one = 1;
    dma_SetValue(0x0007, r.container.data(), r.printer.data(), 2, 2, &one);
    dma_SetValue(0x0127, r.container.data(), r.printer.data(), 3, 2, &one);
    std::uint16_t value = 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dma_SetValue(0x0140, r.container.data(), r.printer.data(), 3, 2, &value));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetStaplePosition);

}  // namespace
