// A 600 dpi A4 RGB photograph (4960 x 7016 pixels) through the image paths: JPEG through the
// renderer's compression, staged in its temporary file and read back, beside libjpeg-turbo
// compressing the same pixels into memory with the same settings; and the lossless path (delta
// row into ReadImage blocks through the output channel) beside one memcpy of the bitmap.
//
// The channel delivers into a file. That file is written once before the timing and then
// overwritten in place, so the kernel copies the bytes into pages it already holds, not into
// 100 MB of new file. The deliveries the path must make, made with raw host calls, are timed
// too: on its own that kernel copy takes more than a memcpy of the same bytes. A photograph
// has grain in every byte, so its first block does not shrink by delta row and the image goes
// out raw; the same scene without grain, where delta row pays, shows the encoder's own pace.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <jpeglib.h>
#include <unistd.h>

#include "bench_goal.h"
#include "bench_root.h"
#include "render/colour/image_queue.h"
#include "render/image/image_jpeg.h"
#include "render/output/output_channel.h"
#include "render/output/spool_temp_file.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_compress.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_image_bands.h"
#include "render/xl/xl_stream.h"

namespace {

constexpr DWORD kWidth = 4960, kHeight = 7016;

// Smooth fields with fine texture, as a photograph scanned at 600 dpi has: blue, green, red.
const std::vector<BYTE>& Photo() {
    static const std::vector<BYTE> pixels = [] {
        std::vector<BYTE> p(size_t{kWidth} * kHeight * 3);
        unsigned noise = 1;
        for (DWORD y = 0; y < kHeight; ++y)
            for (DWORD x = 0; x < kWidth; ++x) {
                noise = noise * 1103515245 + 12345;
                const int grain = static_cast<int>(noise >> 28) - 8;
                BYTE* q = &p[(size_t{y} * kWidth + x) * 3];
                q[0] = static_cast<BYTE>(128 + 100 * std::sin(x / 700.0) + grain);
                q[1] = static_cast<BYTE>(128 + 100 * std::cos(y / 900.0) + grain);
                q[2] = static_cast<BYTE>(128 + 90 * std::sin((x + y) / 1300.0) + grain);
            }
        return p;
    }();
    return pixels;
}

void BM_JpegThroughRenderer(benchmark::State& state) {
    BenchRoot root("vq_bench_image");
    SpoolTempFile file{};
    Out_TempFileInit(&file, 0, nullptr);
    std::vector<BYTE> pixels(Photo().size());
    DWORD size = 0;
    auto once = [&] {
        BYTE result = 1;
        size = static_cast<DWORD>(pixels.size());
        if (Gfx_JpegCompressBand(&file, kImageRgb, kWidth, kHeight, &result, &size,
                                 pixels.data()) != kJpegDone)
            state.SkipWithError("not compressed");
    };
    // Outside the timing, as for the lossless path: the temporary file at its full size, so a
    // round of one iteration does not time the file's growth that later rounds never pay.
    std::memcpy(pixels.data(), Photo().data(), pixels.size());
    once();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(pixels.data(), Photo().data(), pixels.size());
        state.ResumeTiming();
        once();
    }
    state.counters["jpeg_bytes"] = size;
    Out_TempFileDelete(&file);
}

void BM_LibjpegAlone(benchmark::State& state) {
    unsigned long size = 0;
    for (auto _ : state) {
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        unsigned char* out = nullptr;
        size = 0;
        jpeg_mem_dest(&info, &out, &size);
        info.image_width = kWidth;
        info.image_height = kHeight;
        info.input_components = 3;
        info.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&info);
        info.dct_method = JDCT_IFAST;
        jpeg_set_quality(&info, kJpegQuality, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            JSAMPROW row =
                const_cast<JSAMPROW>(Photo().data() + size_t{info.next_scanline} * kWidth * 3);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::free(out);
    }
    state.counters["jpeg_bytes"] = static_cast<double>(size);
}

// The scene without its grain: smooth fields that delta row shrinks.
const std::vector<BYTE>& SmoothPhoto() {
    static const std::vector<BYTE> pixels = [] {
        std::vector<BYTE> p(size_t{kWidth} * kHeight * 3);
        for (DWORD y = 0; y < kHeight; ++y)
            for (DWORD x = 0; x < kWidth; ++x) {
                BYTE* q = &p[(size_t{y} * kWidth + x) * 3];
                q[0] = static_cast<BYTE>(128 + 100 * std::sin(x / 700.0));
                q[1] = static_cast<BYTE>(128 + 100 * std::cos(y / 900.0));
                q[2] = static_cast<BYTE>(128 + 90 * std::sin((x + y) / 1300.0));
            }
        return p;
    }();
    return pixels;
}

constexpr const char16_t* kImageFile = u"C:\\image.bin";

// Opens the channel's file for one iteration at its start: the file is there from the first
// round, and is written over from its first byte.
// A channel that was never opened on a printer has nothing to flush first, and says so; the
// file is what counts.
bool BeginOverwrite(OutputChannel* output) {
    Out_BeginFileOutput(output, kImageFile, nullptr, FALSE);
    return output->outputFile != INVALID_HANDLE_VALUE &&
           SetFilePointer(output->outputFile, 0, nullptr, FILE_BEGIN) == 0;
}

// The lossless path over `pixels`, with the delta-row encoder's `build`; the counters say how
// many bytes it wrote and whether delta row was kept.
void LosslessPath(benchmark::State& state, const std::vector<BYTE>& pixels, XlDeltaRowBuild build) {
    BenchRoot root("vq_bench_image");
    if (!Xl_UseDeltaRowBuild(build)) {
        state.SkipWithError("the processor does not run this build");
        return;
    }
    XlStream xl{};
    xl.output = Out_CreateChannel(nullptr);
    xl.ctmState = Gfx_CreateCtmState(&xl);
    DWORD bytes = 0;
    bool deltaRow = false;
    auto once = [&] {
        ImageBandState band{};
        band.method = kBandDeltaRow;
        if (!BeginOverwrite(xl.output) ||
            Gfx_SendImageBands(&xl, kWidth * 3, kHeight, &band, pixels.data()) != 1)
            state.SkipWithError("not sent");
        Out_EndFileOutput(xl.output, &bytes);
        deltaRow = band.method == kBandDeltaRow;
    };
    once();  // outside the timing: the file at its full size
    for (auto _ : state)
        once();
    state.counters["delta_row"] = deltaRow ? 1 : 0;
    state.counters["bytes"] = bytes;
    Gfx_FreeCtmState(xl.ctmState);
    Out_DestroyChannel(xl.output);
    Xl_UseDeltaRowBuild(Xl_BestDeltaRowBuild());
}

// The delta-row encoder alone over the scene without grain, row by row into a buffer the size of
// a block's, as the path encodes; nothing is delivered.
void DeltaRowEncoderAlone(benchmark::State& state, XlDeltaRowBuild build) {
    const std::vector<BYTE>& pixels = SmoothPhoto();
    const DWORD rowBytes = kWidth * 3;
    const DWORD rowsPerBlock = kImageBlockLimit / rowBytes;
    std::vector<BYTE> out(size_t{rowsPerBlock} * Xl_DeltaRowBound(rowBytes));
    const std::vector<BYTE> zeros(rowBytes);
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        size_t fill = 0;
        for (DWORD y = 0; y < kHeight; ++y) {
            if (y % rowsPerBlock == 0) total += std::exchange(fill, 0);
            const BYTE* row = pixels.data() + size_t{y} * rowBytes;
            fill += Xl_EncodeDeltaRowBuild(build, out.data() + fill, row,
                                           y ? row - rowBytes : zeros.data(), rowBytes);
        }
        total += fill;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(total);
}

struct BuildName {
    XlDeltaRowBuild build;
    const char* name;
};
constexpr BuildName kBuilds[] = {{XlDeltaRowBuild::kPortable, "Portable"},
                                 {XlDeltaRowBuild::kShuffling, "Shuffling"},
                                 {XlDeltaRowBuild::kWide, "Wide"},
                                 {XlDeltaRowBuild::kPacking, "Packing"}};

// The path on the build the processor picks keeps its plain names; each build it runs is timed
// under its own name as well, so that a machine without the packing build is seen for what it
// gets.
void RegisterLosslessBenchmarks() {
    const XlDeltaRowBuild best = Xl_BestDeltaRowBuild();
    benchmark::RegisterBenchmark("BM_LosslessThroughRenderer", [best](benchmark::State& state) {
        LosslessPath(state, Photo(), best);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LosslessSmoothScene", [best](benchmark::State& state) {
        LosslessPath(state, SmoothPhoto(), best);
    })->Unit(benchmark::kMillisecond);
    for (const BuildName& b : kBuilds) {
        if (!Xl_RunsDeltaRowBuild(b.build)) continue;
        const XlDeltaRowBuild build = b.build;
        benchmark::RegisterBenchmark(
            (std::string("BM_LosslessThroughRenderer_") + b.name).c_str(),
            [build](benchmark::State& state) { LosslessPath(state, Photo(), build); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("BM_LosslessSmoothScene_") + b.name).c_str(),
            [build](benchmark::State& state) { LosslessPath(state, SmoothPhoto(), build); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("BM_DeltaRowEncoderAlone_") + b.name).c_str(),
            [build](benchmark::State& state) { DeltaRowEncoderAlone(state, build); })
            ->Unit(benchmark::kMillisecond);
    }
}

// The deliveries the lossless path must make for the photograph, made with raw host calls: for
// each block its ReadImage (three attributes, the operator and the data's length: 20 bytes), then
// its rows straight from the bitmap, into a host file on the same file system, overwritten in
// place as the channel's is. A block's rows cannot follow its operator in one write without
// copying them, which costs more than the second write saves.
void BM_LosslessDeliveriesRaw(benchmark::State& state) {
    const std::string name =
        (std::filesystem::temp_directory_path() / "vq_bench_image_raw.bin").string();
    const std::vector<BYTE>& pixels = Photo();
    const size_t block = size_t{kImageBlockLimit} / (kWidth * 3) * (kWidth * 3);
    const BYTE readImage[20] = {};
    auto once = [&](int flags) {
        const int fd = open(name.c_str(), O_WRONLY | O_CLOEXEC | flags, 0600);
        bool written = fd >= 0;
        for (size_t at = 0; at < pixels.size() && written; at += block) {
            const size_t n = std::min(block, pixels.size() - at);
            written = write(fd, readImage, sizeof readImage) == sizeof readImage &&
                      write(fd, pixels.data() + at, n) == static_cast<ssize_t>(n);
        }
        if (!(close(fd) == 0 && written)) state.SkipWithError("not written");
    };
    once(O_CREAT | O_TRUNC);  // outside the timing: the file at its full size
    for (auto _ : state)
        once(0);
    unlink(name.c_str());
}

void BM_ReadPixelsOnce(benchmark::State& state) {
    std::vector<BYTE> copy(Photo().size());
    // Once before the timing, so that the copy's pages exist, as the file's do.
    std::memcpy(copy.data(), Photo().data(), copy.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), Photo().data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_JpegThroughRenderer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPixelsOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LosslessDeliveriesRaw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    Photo();  // made once, outside every timing
    SmoothPhoto();
    RegisterLosslessBenchmarks();
    std::vector<Goal> goals = {{"JPEG path, against libjpeg-turbo alone",
                                {{"BM_JpegThroughRenderer"}},
                                {{"BM_LibjpegAlone"}},
                                1.2},
                               {"lossless path, against one memcpy",
                                {{"BM_LosslessThroughRenderer"}},
                                {{"BM_ReadPixelsOnce"}},
                                2},
                               {"the deliveries it must make, raw, against one memcpy",
                                {{"BM_LosslessDeliveriesRaw"}},
                                {{"BM_ReadPixelsOnce"}},
                                2},
                               {"lossless path, against its deliveries made raw",
                                {{"BM_LosslessThroughRenderer"}},
                                {{"BM_LosslessDeliveriesRaw"}},
                                2},
                               {"lossless path without grain, against one memcpy",
                                {{"BM_LosslessSmoothScene"}},
                                {{"BM_ReadPixelsOnce"}},
                                2}};
    for (const BuildName& b : kBuilds) {
        if (!Xl_RunsDeltaRowBuild(b.build)) continue;
        const std::string name = b.name;
        goals.push_back({"lossless path, " + name + " build",
                         {{"BM_LosslessThroughRenderer_" + name}},
                         {{"BM_ReadPixelsOnce"}},
                         2});
        goals.push_back({"lossless path without grain, " + name + " build",
                         {{"BM_LosslessSmoothScene_" + name}},
                         {{"BM_ReadPixelsOnce"}},
                         2});
    }
    return RunWithGoals(argc, argv, std::move(goals));
}
