// Cost of merging another driver's DEVMODE (its public part only, as an application hands it
// over after a print dialog of that driver: orientation, A4 by number and form name, copies,
// source, resolution, colour, duplex, TrueType and collation) into the sample printer's default
// settings, beside a plain copy of the settings container in the same run. Applications merge
// on every change in a print dialog; the goal is under 20 µs a merge. A paper given only by its
// size is the slower road (every form of that size is weighed against the model's papers).
#include <cstring>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "bench_root.h"
#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/feature_defaults.h"
#include "modelgen/sample_model.h"
#include "plat/le_bytes.h"
#include "plat/machine.h"
#include "plat/spooler.h"

namespace {

// A machine root of the benchmark's own with the sample printer, its model open in memory and
// its default settings.
struct Sample {
    BenchRoot root{"vq_bench_merge"};
    HANDLE printer = nullptr;
    ModelHandle* model = nullptr;
    std::vector<BYTE> defaults = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> record = std::vector<BYTE>(kPrinterDataRecordSize);
    Sample() {
        Sys_InitAllLocks();
        plat::PrinterSetup setup;
        setup.name = u"Bench";
        setup.dataFile = u"P5000X1.DDD";
        plat::AddTestPrinter(setup);
        OpenPrinterW(setup.name.data(), &printer, nullptr);
        const modelgen::SampleModel sample = modelgen::BuildSampleModel();
        model =
            Ddd_OpenModelFromMemory(sample.model.data(), static_cast<DWORD>(sample.model.size()),
                                    sample.base.data(), static_cast<DWORD>(sample.base.size()));
        Ddm_FillDefaults(model, defaults.data(), record.data(), u"Bench");
    }
    ~Sample() {
        Ddd_CloseModel(model);
        ClosePrinter(printer);
    }
};

Sample& TheSample() {
    static Sample sample;
    return sample;
}

// Another driver's DEVMODE: the public part alone.
std::vector<BYTE> Foreign(WORD paper, WORD width, WORD length, DWORD paperFields) {
    std::vector<BYTE> d(220);
    BYTE* p = d.data();
    le::Store16(p + 64, DM_SPECVERSION);
    le::Store16(p + 68, 220);
    le::Store32(p + 72, DM_ORIENTATION | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR |
                            DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE | paperFields);
    le::Store16(p + 76, DMORIENT_LANDSCAPE);
    le::Store16(p + 78, paper);
    le::Store16(p + 80, length);
    le::Store16(p + 82, width);
    le::Store16(p + 86, 2);
    le::Store16(p + 88, DMBIN_AUTO);
    le::Store16(p + 90, 600);
    le::Store16(p + 92, DMCOLOR_COLOR);
    le::Store16(p + 94, DMDUP_VERTICAL);
    le::Store16(p + 96, 600);
    le::Store16(p + 98, DMTT_DOWNLOAD);
    le::Store16(p + 100, DMCOLLATE_TRUE);
    if (paperFields & DM_FORMNAME) std::memcpy(p + 102, u"A4", 6);
    return d;
}

void Merge(benchmark::State& state, const std::vector<BYTE>& devmode) {
    Sample& s = TheSample();
    std::vector<BYTE> target(kSettingsContainerSize);
    const auto* incoming = reinterpret_cast<const DEVMODEW*>(devmode.data());
    for (auto _ : state) {
        std::memcpy(target.data(), s.defaults.data(), target.size());
        const int merged =
            Dmv_MergeDevmode(s.model, target.data(), incoming, s.record.data(), s.printer, 2);
        benchmark::DoNotOptimize(merged);
    }
}

void BM_MergeForeignDevmode(benchmark::State& state) {
    Merge(state, Foreign(DMPAPER_A4, 2100, 2970, DM_PAPERSIZE | DM_FORMNAME));
}
BENCHMARK(BM_MergeForeignDevmode);

void BM_MergeForeignPaperBySize(benchmark::State& state) {
    Merge(state, Foreign(DMPAPER_USER, 2100, 2970, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH));
}
BENCHMARK(BM_MergeForeignPaperBySize);

// The baseline: the copy every merge above also makes.
void BM_CopyContainer(benchmark::State& state) {
    Sample& s = TheSample();
    std::vector<BYTE> target(kSettingsContainerSize);
    for (auto _ : state) {
        std::memcpy(target.data(), s.defaults.data(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyContainer);

}  // namespace

int main(int argc, char** argv) {
    const std::vector<GoalTerm> copy{{"BM_CopyContainer"}};
    return RunWithGoals(argc, argv,
                        {AtMost("a DEVMODE merge", {{"BM_MergeForeignDevmode"}}, 20e-6, copy),
                         AtMost("a DEVMODE merge of a paper given by size",
                                {{"BM_MergeForeignPaperBySize"}}, 20e-6, copy)});
}
