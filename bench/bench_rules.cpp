// What the constraint engine costs per change on the sample model, beside the one model lookup
// every change needs (the record of the changed setting's value). A settings page re-checks
// about fifty settings, so a change should stay under 20 µs: the paper-size change here runs
// the built-in paper rule, three kind-7 rules with list triggers and condition groups, and a
// kind-8 rule; the output-paper change adds the paper context and the tray and bin fits.
// A Release build gives the figures that count.
#include <cstring>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "bench_root.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/rules/constraint_engine.h"
#include "core/rules/rule_vocabulary.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "modelgen/sample_model.h"
#include "plat/machine.h"
#include "setting_ids.h"

namespace {

constexpr double kGoalSeconds = 20e-6;

// The sample model open in memory and a default container with tray 3 chosen, so that the
// paper rules fire.
struct Setup {
    BenchRoot root{"vq_bench_rules"};
    modelgen::SampleModel sample = modelgen::BuildSampleModel();
    ModelHandle* model = nullptr;
    std::vector<BYTE> container = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> printer = std::vector<BYTE>(kPrinterDataRecordSize);
    ChangeList* list = nullptr;
    Setup() {
        Sys_InitAllLocks();  // as the library's start-up would
        model =
            Ddd_OpenModelFromMemory(sample.model.data(), static_cast<DWORD>(sample.model.size()),
                                    sample.base.data(), static_cast<DWORD>(sample.base.size()));
        Ddm_FillDefaults(model, container.data(), printer.data(), u"Bench");
        const ULONGLONG tray = modelgen::kSampleTray3;
        Ddm_SetValue(setting::kInputTray, container.data(), printer.data(), kDdmUint16, 2, &tray);
        list = Rule_AllocChangeList();
    }
};

Setup& TheSetup() {
    static Setup s;
    return s;
}

const HANDLE kPrinterHandle = reinterpret_cast<HANDLE>(1);

void Change(benchmark::State& state, WORD ddmid, WORD type, ULONGLONG value) {
    Setup& s = TheSetup();
    if (!s.model || !s.list) {
        state.SkipWithError("the sample model did not open");
        return;
    }
    for (auto _ : state) {
        const int r = Rule_ApplyChange(rules::kModeAll, kPrinterHandle, s.model, s.container.data(),
                                       s.printer.data(), nullptr, ddmid, type, &value, s.list,
                                       nullptr, rules::kRecordOfValue);
        benchmark::DoNotOptimize(r);
    }
}

void BM_PaperSizeChange(benchmark::State& state) {
    Change(state, setting::kPaperSize, kDdmInt16, modelgen::kSampleA3);
    const ChangeList& l = *TheSetup().list;
    state.counters["fired"] = l.kind7Count + l.kind8Count;
}
BENCHMARK(BM_PaperSizeChange);

void BM_OutputPaperChange(benchmark::State& state) {
    Change(state, setting::kOutputPaper, kDdmUint16, modelgen::kSampleCustomPaper);
}
BENCHMARK(BM_OutputPaperChange);

// The baseline: finding the changed value's item record and freeing it.
void BM_ItemLookupAlone(benchmark::State& state) {
    Setup& s = TheSetup();
    const ULONGLONG a3 = modelgen::kSampleA3;
    for (auto _ : state) {
        WORD kind = 0;
        ModelRecord* record = nullptr;
        benchmark::DoNotOptimize(Ddd_GetSettingRecord(1, s.model->model, s.model->base,
                                                      setting::kPaperSize, &a3, &kind, &record));
        Ddd_FreeRecord(&record, -1);
    }
}
BENCHMARK(BM_ItemLookupAlone);

}  // namespace

int main(int argc, char** argv) {
    const std::vector<GoalTerm> lookup{{"BM_ItemLookupAlone"}};
    return RunWithGoals(
        argc, argv,
        {AtMost("a paper-size change", {{"BM_PaperSizeChange"}}, kGoalSeconds, lookup),
         AtMost("an output-paper change", {{"BM_OutputPaperChange"}}, kGoalSeconds, lookup)});
}
