// The picture of a settings page of 40 controls (plat::PaintWindow: its own surface, WM_NCPAINT
// and WM_PAINT to the page and every control, the frame, the pixels handed back) beside the same
// page's WM_PAINT calls alone onto the screen (RedrawWindow with RDW_UPDATENOW). Rounds
// alternate the two, and the figure is the median of the paired ratios, so that a busy moment
// of the machine weighs on both sides of a pair alike. Goal: the picture costs at most 1.5 times
// the paints it is made of.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "bench_root.h"
#include "plat/gdi_dc_paint.h"
#include "win/gdi_dc.h"

namespace {

constexpr int kControls = 40;
constexpr int kRounds = 15;

// A page as the settings pages are: labels, edits, check boxes, buttons, a list and a combo.
HWND MakePage() {
    HWND page = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                nullptr, nullptr, nullptr);
    for (int i = 0; i < kControls; ++i) {
        const int x = 10 + (i % 4) * 155, y = 10 + (i / 4) * 46;
        const std::u16string text = u"Setting " + std::u16string(1, u'A' + i % 26);
        const struct {
            const char16_t* cls;
            DWORD style;
        } kinds[] = {{u"Static", SS_LEFT},
                     {u"Edit", ES_AUTOHSCROLL | WS_BORDER},
                     {u"Button", BS_AUTOCHECKBOX},
                     {u"Button", BS_PUSHBUTTON},
                     {u"ListBox", LBS_HASSTRINGS | WS_BORDER},
                     {u"ComboBox", CBS_DROPDOWNLIST | CBS_HASSTRINGS}};
        const auto& kind = kinds[i % 6];
        HWND control =
            CreateWindowExW(0, kind.cls, text.c_str(), WS_CHILD | WS_VISIBLE | kind.style, x, y,
                            145, 40, page, nullptr, nullptr, nullptr);
        if (i % 6 == 4 || i % 6 == 5)
            for (const char16_t* entry : {u"One", u"Two", u"Three"})
                SendMessageW(control, i % 6 == 4 ? LB_ADDSTRING : CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(entry));
        if (i % 6 == 5) SendMessageW(control, CB_SETCURSEL, 1, 0);
    }
    return page;
}

double Seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_PagePictureBesidePaints(benchmark::State& state) {
    BenchRoot root("vq_bench_window_picture");
    HWND page = MakePage();
    // Fonts and faces are found once, before either side is timed.
    if (HDC warm = plat::PaintWindow(page)) DeleteDC(warm);
    RedrawWindow(page, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::vector<double> ratios, pictures, paints;
    for (auto _ : state) {
        ratios.clear(), pictures.clear(), paints.clear();
        for (int round = 0; round < kRounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            RedrawWindow(page, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            const double paint = Seconds(start);
            start = std::chrono::steady_clock::now();
            HDC picture = plat::PaintWindow(page);
            const double made = Seconds(start);
            benchmark::DoNotOptimize(picture);
            DeleteDC(picture);
            paints.push_back(paint);
            pictures.push_back(made);
            ratios.push_back(made / paint);
        }
    }
    state.counters["picture"] = 1e6 * Median(pictures);
    state.counters["paints"] = 1e6 * Median(paints);
    state.counters["ratio"] = Median(ratios);
    DestroyWindow(page);
}
BENCHMARK(BM_PagePictureBesidePaints)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    const std::string run = "BM_PagePictureBesidePaints";
    return RunWithGoals(argc, argv,
                        {{"page of 40 controls: picture vs its WM_PAINTs",
                          {{run, 1, "picture"}},
                          {{run, 1, "paints"}},
                          1.5}});
}
