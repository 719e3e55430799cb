// The image page (data/pages/image_page.txt: bitmaps of 1 to 32 bits a pixel) printed through
// the driver host and vqrender's blt entries into the spooler, beside Ghostscript's PCL XL writer
// (its pxlcolor device) making a stream of the same page from a PDF that Cairo draws of the same
// description, each bitmap an image of the PDF at its own pixels, scaled to the same rectangle.
// Bytes a page are counted for both. Goal: at least twice Ghostscript's pages a second, with no
// more bytes. The driver prints the page twice: with the job's image compression as the printer
// sets it (none), and with its lossless compression (delta row and run length) switched on, as
// Ghostscript compresses its images. Beside the job's bytes, the bytes of its PCL XL stream
// alone (from the stream's header line to the end of the language) are shown: the driver's job
// carries PJL job information before and after the stream, Ghostscript's a few PJL lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_goal.h"
#include "bench_printer.h"
#include "build_paths.h"
#include "cairo_page.h"
#include "ghostscript.h"
#include "job_devmode.h"
#include "page_pdf.h"

namespace {

constexpr int kDpi = 600;
// A4 in points.
constexpr double kSheetWidth = 595.276, kSheetHeight = 841.89;

// The bytes of a job's PCL XL stream: from its header line to the universal exit that ends the
// language, or to the end of the job.
size_t StreamBytes(const std::vector<BYTE>& job) {
    const std::string_view bytes(reinterpret_cast<const char*>(job.data()), job.size());
    const size_t start = bytes.find(") HP-PCL XL");
    if (start == std::string_view::npos) return 0;
    return std::min(bytes.find("\x1b%-12345X", start), bytes.size()) - start;
}

struct Machine {
    BenchPrinter printer{"vq_bench_image_page", u"Image page"};
    plat::host::PageDescription page;
    plat::host::PageDescription compressedPage;  // with image compression 1, the default
    plat::host::JobReport firstReport;
    size_t stream = 0, compressedStream = 0;  // PCL XL bytes of each job
    bool ready = false;

    Machine() {
        if (!printer.ready) return;
        printer.setup.applySetting = ApplyJobSetting;  // as vqprint does
        std::ifstream in(std::string(VQ_PAGES_DIR) + "/image_page.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        plat::host::ParseError parseError;
        ready =
            plat::host::ParsePageDescription("set 0x014a 0\n" + text.str(), &page, &parseError) &&
            plat::host::ParsePageDescription("set 0x014a 1\n" + text.str(), &compressedPage,
                                             &parseError) &&
            plat::host::PrintJob(printer.setup, page, &firstReport);
        stream = StreamBytes(BenchPrinter::TakeJobs());
        plat::host::JobReport report;
        ready = ready && plat::host::PrintJob(printer.setup, compressedPage, &report);
        compressedStream = StreamBytes(BenchPrinter::TakeJobs());
    }

    // The PDF of the page, written once; empty when a bitmap has no Cairo form.
    std::string Pdf() {
        return PdfOfPage(page.pages.at(0), firstReport, kDpi, kSheetWidth, kSheetHeight, 1,
                         printer.root.path() + "/image_page.pdf");
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

void BM_DriverImagePage(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    state.counters["bytes/page"] = static_cast<double>(m.printer.PrintEachIteration(state, m.page));
    state.counters["xl_bytes/page"] = static_cast<double>(m.stream);
}
BENCHMARK(BM_DriverImagePage)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DriverImagePageCompressed(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    state.counters["bytes/page"] =
        static_cast<double>(m.printer.PrintEachIteration(state, m.compressedPage));
    state.counters["xl_bytes/page"] = static_cast<double>(m.compressedStream);
}
BENCHMARK(BM_DriverImagePageCompressed)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GhostscriptImagePage(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    const std::string pdf = m.Pdf();
    const std::string out = m.printer.root.path() + "/image_gs.pxl";
    RunGhostscript(state, pdf, out, kDpi, 1);
    std::ifstream in(out, std::ios::binary);
    const std::vector<BYTE> job((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    state.counters["xl_bytes/page"] = static_cast<double>(StreamBytes(job));
}
BENCHMARK(BM_GhostscriptImagePage)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"image page, against gs",
                          {{"BM_DriverImagePage"}},
                          {{"BM_GhostscriptImagePage"}},
                          2,
                          true},
                         {"image page compressed, against gs",
                          {{"BM_DriverImagePageCompressed"}},
                          {{"BM_GhostscriptImagePage"}},
                          2,
                          true}});
}
