// A 600 dpi A4 RGB photograph (4960 x 7016 pixels) through the image paths: JPEG through the
// renderer's compression, staged in its temporary file and read back, beside libjpeg-turbo
// compressing the same pixels into memory with the same settings; and the lossless path (delta
// row into ReadImage blocks, written to a file) beside one memcpy of the bitmap and beside the
// same bytes written to the same file, which no path that writes them can go below.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "bench_root.h"
#include "render/colour/image_queue.h"
#include "render/image/image_jpeg.h"
#include "render/output/output_channel.h"
#include "render/output/spool_temp_file.h"
#include "render/xl/ctm_state.h"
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
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(pixels.data(), Photo().data(), pixels.size());
        state.ResumeTiming();
        BYTE result = 1;
        size = static_cast<DWORD>(pixels.size());
        if (Gfx_JpegCompressBand(&file, kImageRgb, kWidth, kHeight, &result, &size,
                                 pixels.data()) != kJpegDone)
            state.SkipWithError("not compressed");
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

void BM_LosslessThroughRenderer(benchmark::State& state) {
    BenchRoot root("vq_bench_image");
    XlStream xl{};
    xl.output = Out_CreateChannel(nullptr);
    xl.ctmState = Gfx_CreateCtmState(&xl);
    Photo();  // made once, outside the timing, whichever benchmark runs first
    for (auto _ : state) {
        Out_BeginFileOutput(xl.output, u"C:\\image.bin", nullptr, TRUE);
        ImageBandState band{};
        band.method = kBandDeltaRow;
        if (Gfx_SendImageBands(&xl, kWidth * 3, kHeight, &band, Photo().data()) != 1)
            state.SkipWithError("not sent");
        Out_EndFileOutput(xl.output, nullptr);
    }
    Gfx_FreeCtmState(xl.ctmState);
    Out_DestroyChannel(xl.output);
}

// The floor under the lossless path: the same pixels written to the same file through the
// output channel in blocks of the size ReadImage blocks have, with nothing encoded.
void BM_WritePixelsToFile(benchmark::State& state) {
    BenchRoot root("vq_bench_image");
    OutputChannel* output = Out_CreateChannel(nullptr);
    Photo();
    const std::vector<BYTE>& pixels = Photo();
    const size_t block = size_t{kImageBlockLimit} / (kWidth * 3) * (kWidth * 3);
    for (auto _ : state) {
        Out_BeginFileOutput(output, u"C:\\image.bin", nullptr, TRUE);
        for (size_t at = 0; at < pixels.size(); at += block) {
            const size_t n = std::min(block, pixels.size() - at);
            if (Out_Write(output, static_cast<DWORD>(n), pixels.data() + at) < 0)
                state.SkipWithError("not written");
        }
        Out_EndFileOutput(output, nullptr);
    }
    Out_DestroyChannel(output);
}

void BM_ReadPixelsOnce(benchmark::State& state) {
    std::vector<BYTE> copy(Photo().size());
    for (auto _ : state) {
        std::memcpy(copy.data(), Photo().data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_JpegThroughRenderer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LosslessThroughRenderer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPixelsOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePixelsToFile)->Unit(benchmark::kMillisecond);

}  // namespace
