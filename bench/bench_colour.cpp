// Cost of converting one band of a 600 dpi A4 page (4960 pixels a row, 128 rows of blue, green,
// red) through the colour engine's transforms, beside a plain copy of the same bytes: a 17^3
// table with tetrahedral interpolation (a scanner profile) and a fixed-point matrix with the
// near-white cube (a colour temperature). Both end in the 4096-entry sRGB table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/colour/colour_transform.h"

namespace {

constexpr size_t kWidth = 4960;
constexpr size_t kRows = 128;
constexpr size_t kPixels = kWidth * kRows;

// A photograph-like band: smooth gradients with some noise, so that every tetrahedron and many
// table cells are used.
const std::vector<BYTE>& Band() {
    static const std::vector<BYTE> band = [] {
        std::vector<BYTE> b(kPixels * 3);
        unsigned seed = 12345;
        for (size_t y = 0; y < kRows; ++y)
            for (size_t x = 0; x < kWidth; ++x) {
                seed = seed * 1103515245 + 12345;
                BYTE* p = &b[(y * kWidth + x) * 3];
                p[0] = static_cast<BYTE>((x * 255 / kWidth + (seed >> 28)) & 0xFF);
                p[1] = static_cast<BYTE>((y * 2 + (seed >> 24)) & 0xFF);
                p[2] = static_cast<BYTE>(((x + y) / 20 + (seed >> 26)) & 0xFF);
            }
        return b;
    }();
    return band;
}

// A table transform as a scanner profile gives one: gamma input curves and a mildly
// saturating table of linear values.
struct TableTransform {
    ColourTransform t{};
    TableTransform() {
        t.table = static_cast<WORD*>(GlobalAlloc(GPTR, kTableBytes));
        for (int i = 0; i < 256; ++i)
            for (auto& curve : t.curves)
                curve[i] = static_cast<WORD>(std::lround(std::pow(i / 255.0, 1.8) * 65535));
        WORD* e = t.table;
        for (int r = 0; r < kTableGrid; ++r)
            for (int g = 0; g < kTableGrid; ++g)
                for (int b = 0; b < kTableGrid; ++b, e += 3) {
                    const double v[3] = {r / 16.0, g / 16.0, b / 16.0};
                    for (int c = 0; c < 3; ++c) {
                        const double mixed = 1.1 * v[c] - 0.05 * (v[(c + 1) % 3] + v[(c + 2) % 3]);
                        e[c] = static_cast<WORD>(
                            std::lround(std::fmin(std::fmax(mixed, 0), 1) * 65535));
                    }
                }
        t.kind = kTransformTable;
    }
    ~TableTransform() { Icc_ReleaseTransform(&t); }
};

void BM_CopyBand(benchmark::State& state) {
    const std::vector<BYTE>& in = Band();
    std::vector<BYTE> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_CopyBand)->Unit(benchmark::kMicrosecond);

void BM_TableTransformBand(benchmark::State& state) {
    const std::vector<BYTE>& in = Band();
    std::vector<BYTE> out(in.size());
    TableTransform table;
    for (auto _ : state) {
        Icc_ApplyTransform(&table.t, in.data(), out.data(), kPixels);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_TableTransformBand)->Unit(benchmark::kMicrosecond);

void BM_TemperatureTransformBand(benchmark::State& state) {
    const std::vector<BYTE>& in = Band();
    std::vector<BYTE> out(in.size());
    ColourTransform t{};
    Icc_BuildTemperatureTransform(&t, 5000, 22);
    for (auto _ : state) {
        Icc_ApplyTransform(&t, in.data(), out.data(), kPixels);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_TemperatureTransformBand)->Unit(benchmark::kMicrosecond);

}  // namespace
