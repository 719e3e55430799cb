// Reading a watermark's bitmap file of a whole A4 page at 600 dpi in 24 bits (about 100 MiB)
// into a packed DIB, beside reading the same file's bytes once: the reader's checks and its
// pieces of 32 KiB should cost little beside the read itself.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_goal.h"
#include "bench_root.h"
#include "ui/base/bitmap_file.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

constexpr LONG kWidth = 4960, kHeight = 7016;  // A4 at 600 dpi
constexpr const WCHAR* kFile = u"C:\\a4.bmp";

DWORD FileBytes() {
    // Rows are rounded up to a multiple of four bytes: 4960 * 24 = 119040 bits gives 3720 units of
    // 32 bits, or 14880 bytes, so this width needs no padding. With 7016 rows and 54 bytes of
    // headers (14 + 40), the file has 104,398,134 bytes.
    const DWORD stride = (kWidth * 24 + 31) / 32 * 4;
    return 54 + stride * kHeight;
}

void MakeFile() {
    // The root is set up before the file is written, and both statics are initialised once, so the
    // two benchmarks read the same file whichever runs first.
    static const BenchRoot root("vq_bench_watermark_bitmap");
    static const bool made = [] {
        // Every pixel byte keeps this filler; only the header fields are written over it.
        std::vector<BYTE> file(FileBytes(), 0x5A);
        file[0] = 'B';
        file[1] = 'M';
        const DWORD size = FileBytes(), offset = 54;
        std::memcpy(&file[2], &size, 4);
        std::memcpy(&file[10], &offset, 4);
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = kWidth;
        h.biHeight = kHeight;
        h.biPlanes = 1;
        h.biBitCount = 24;
        // 600 dpi in pixels per metre: 600 / 0.0254 is about 23622.
        h.biXPelsPerMeter = h.biYPelsPerMeter = 23622;
        std::memcpy(&file[14], &h, sizeof h);
        HANDLE out = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        const bool ok = out != INVALID_HANDLE_VALUE &&
                        WriteFile(out, file.data(), size, &written, nullptr) && written == size;
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        return ok;
    }();
    if (!made) std::abort();
}

void BM_LoadA4Bitmap(benchmark::State& state) {
    MakeFile();
    for (auto _ : state) {
        UINT note = 0;
        HGLOBAL block = Wmk_ReadDibFromFile(kFile, FALSE, &note);
        if (!block) std::abort();
        benchmark::DoNotOptimize(block);
        // Freed within the round, or each iteration would hold on to another 100 MiB or so.
        GlobalFree(block);
    }
}
BENCHMARK(BM_LoadA4Bitmap)->Unit(benchmark::kMillisecond);

void BM_ReadA4Bytes(benchmark::State& state) {
    MakeFile();
    for (auto _ : state) {
        HANDLE in = CreateFileW(kFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        const DWORD size = FileBytes();
        // GPTR memory is fixed, so the result is a pointer ReadFile can fill directly; it is also
        // zeroed, and that cost is part of the baseline's time.
        void* block = GlobalAlloc(GPTR, size);
        DWORD got = 0;
        if (in == INVALID_HANDLE_VALUE || !block || !ReadFile(in, block, size, &got, nullptr) ||
            got != size)
            std::abort();
        CloseHandle(in);
        benchmark::DoNotOptimize(block);
        GlobalFree(block);
    }
}
BENCHMARK(BM_ReadA4Bytes)->Unit(benchmark::kMillisecond);

}  // namespace

// The strings repeat the names BENCHMARK registers, so a renamed function needs its string changed
// here.
int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {Goal{"A4 600 dpi bitmap file read into a DIB",
                              {{"BM_LoadA4Bitmap"}},
                              {{"BM_ReadA4Bytes"}},
                              1.5}});
}
