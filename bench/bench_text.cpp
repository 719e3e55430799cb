// A page of 5,000 glyphs, in three TrueType faces (Liberation Serif and Sans, DejaVu Sans) and
// the printer's Courier, printed through vqrender's DrvTextOut into the spooler, beside
// Ghostscript's PCL XL writer (its pxlcolor device) making a stream of the same page from a PDF
// that Cairo draws of the same description with the same fonts embedded. Both print jobs of one
// and of two pages. Goals: a page at least twice Ghostscript's pace, no more bytes a page than
// Ghostscript's, and the second page of the same fonts at most half the first.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "bench_printer.h"
#include "build_paths.h"
#include "cairo_page.h"
#include "ghostscript.h"
#include "page_pdf.h"

namespace {

constexpr int kDpi = 600;
constexpr int kGlyphs = 5000;
constexpr int kLineGlyphs = 100;
// A4 in points.
constexpr double kSheetWidth = 595.276, kSheetHeight = 841.89;

// 50 lines of 100 characters, the fonts taking turns line by line.
std::string TextPage() {
    const char* fonts[] = {"truetype \"Liberation Serif\"", "truetype \"Liberation Sans\"",
                           "truetype \"DejaVu Sans\"", "device 1"};
    const std::string words =
        "The quick brown fox jumps over the lazy dog; PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS "
        "0123456789 ";
    std::string page = "page\n";
    for (int line = 0; line < kGlyphs / kLineGlyphs; ++line) {
        std::string text;
        for (int i = 0; i < kLineGlyphs; ++i)
            text += words[static_cast<size_t>(line * 7 + i) % words.size()];
        page += "text #000000 200 " + std::to_string(200 + line * 120) + " 40 " + fonts[line % 4] +
                " \"" + text + "\"\n";
    }
    return page;
}

struct Machine {
    BenchPrinter printer{"vq_bench_text", u"Text page"};
    std::string page = TextPage();
    plat::host::PageDescription onePage, twoPages;
    plat::host::JobReport firstReport;
    bool ready = false;

    Machine() {
        if (!printer.ready) return;
        plat::host::ParseError parseError;
        ready = plat::host::ParsePageDescription(page, &onePage, &parseError) &&
                plat::host::ParsePageDescription(page + page, &twoPages, &parseError) &&
                plat::host::PrintJob(printer.setup, onePage, &firstReport);
        BenchPrinter::TakeJobs();
    }

    std::string Pdf(int pages) {
        return PdfOfPage(onePage.pages.at(0), firstReport, kDpi, kSheetWidth, kSheetHeight, pages,
                         printer.root.path() + "/text" + std::to_string(pages) + ".pdf");
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

void BM_DriverJob(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    const int pages = static_cast<int>(state.range(0));
    const size_t bytes = m.printer.PrintEachIteration(state, pages == 1 ? m.onePage : m.twoPages);
    state.counters["bytes/page"] = static_cast<double>(bytes) / pages;
}
BENCHMARK(BM_DriverJob)
    ->ArgName("pages")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_GhostscriptJob(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    const int pages = static_cast<int>(state.range(0));
    const std::string pdf = m.Pdf(pages);
    RunGhostscript(state, pdf, m.printer.root.path() + "/text_gs.pxl", kDpi, pages);
}
BENCHMARK(BM_GhostscriptJob)
    ->ArgName("pages")
    ->Arg(1)
    ->Arg(2)
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"page of text, against gs",
                          {{"BM_DriverJob/pages:1"}},
                          {{"BM_GhostscriptJob/pages:1"}},
                          2,
                          true},
                         {"second page of the same fonts, against the first",
                          {{"BM_DriverJob/pages:2"}, {"BM_DriverJob/pages:1", -1}},
                          {{"BM_DriverJob/pages:1"}},
                          0.5,
                          false}});
}
