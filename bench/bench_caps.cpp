// What a print dialog pays for each paper question: a full DC_PAPERS answer through vqprnui's
// DrvDeviceCapabilities from a printer handle, the model opened and the printer's settings
// loaded and merged by the entry point as it does on every call. Applications ask this many
// times while a print dialog opens, so the goal is under 100 us for one full answer: one call
// that returns the filled list ("calls:1"). Most applications first ask for the count and then
// for the list, two calls ("calls:2", shown against twice the goal). Beside each, the baseline:
// the same calls to Cap_DeviceCapabilities over a model and settings already open. A Release
// build gives the figures that count.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "bench_goal.h"
#include "bench_root.h"
#include "build_paths.h"
#include "core/model/model_file.h"
#include "core/rules/device_caps.h"
#include "core/services/sys_locks.h"
#include "core/settings/printer_devmode.h"
#include "core/settings/settings_access.h"
#include "core/storage/printer_record.h"
#include "core/storage/user_setting_store.h"
#include "core/storage/user_store.h"
#include "foreign_write.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"

namespace {

constexpr double kGoalSeconds = 100e-6;
using CapsProc = DWORD(WINAPI*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);

// A machine root of the benchmark's own with vqprnui, its resources and the sample model in the
// driver folder, and two printers of the sample model: one as installed, with nothing stored,
// and one whose properties were saved once (its DEVMODE, its record and the user's settings).
struct Machine {
    BenchRoot root{"vq_bench_caps"};
    HANDLE printer = nullptr;
    HANDLE stored = nullptr;
    HMODULE library = nullptr;
    CapsProc caps = nullptr;
    ModelHandle* model = nullptr;
    std::vector<BYTE> container = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> record = std::vector<BYTE>(kPrinterDataRecordSize);
    Machine() {
        Sys_InitAllLocks();  // as the library's start-up would
        const std::u16string folder(plat::kDriverFolder);
        DWORD error = 0;
        const std::string modelDir = VQ_SAMPLE_MODEL_DIR, lib = VQ_LIBRARY_DIR;
        if (!plat::InstallModule(VQPRNUI_FILE, folder + u"vqprnui.dll", &error) ||
            !plat::InstallModule(lib + "/vqprnres.xrs", folder + u"vqprnres.xrs", &error))
            return;
        for (const char* name : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL"}) {
            if (!plat::InstallModule(modelDir + "/" + name, folder + plat::FromUtf8(name), &error))
                return;
        }
        plat::PrinterSetup setup;
        setup.name = u"Bench Colour";
        setup.dataFile = u"P5000X1.DDD";
        plat::AddTestPrinter(setup);
        std::u16string name = setup.name;
        if (!OpenPrinterW(name.data(), &printer, nullptr)) return;
        library = LoadLibraryW((folder + u"vqprnui.dll").c_str());
        if (library)
            caps = reinterpret_cast<CapsProc>(GetProcAddress(library, "DrvDeviceCapabilities"));
        // The baseline's model and settings, loaded once as the entry point loads them.
        Sys_SetModuleHandle(library);
        model = Ddd_OpenModel(printer);
        int ok = 0;
        if (PRINTER_INFO_2W* info =
                Dmv_LoadPrinterDevmode(printer, model, container.data(), record.data(), &ok))
            GlobalFree(info);
        Prd_LoadPrinterData(printer, record.data(), model);
        SaveProperties();
        // The machine's registry, which the spooler's processes write as well.
        HKEY key = nullptr;
        const DWORD stamp = 1;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VQ\\Bench", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr) == ERROR_SUCCESS) {
            RegSetValueExW(key, u"Stamp", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stamp),
                           sizeof stamp);
            RegCloseKey(key);
        }
    }

    // What saving the printer's properties leaves behind: the DEVMODE in the printer's
    // information, the record in its printer data and the user's settings in the user's store.
    void SaveProperties() {
        if (!model) return;
        plat::PrinterSetup setup;
        setup.name = u"Bench Stored";
        setup.dataFile = u"P5000X1.DDD";
        setup.devmode.assign(container.begin(), container.begin() + kDriverDevmodeSize);
        plat::AddTestPrinter(setup);
        std::u16string name = setup.name;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE full = nullptr;
        if (!OpenPrinterW(name.data(), &full, &all)) return;
        std::vector<BYTE> usi(kUserSettingInfoSize);
        const bool saved = Prd_SavePrinterData(full, record.data(), model, 1) &&
                           Usr_BuildUserSettingInfo(full, model, record.data(), usi.data()) &&
                           Usr_SaveUserSettingInfo(full, model, usi.data(), kUsiWhole);
        ClosePrinter(full);
        if (saved && !OpenPrinterW(name.data(), &stored, nullptr)) stored = nullptr;
    }
};

Machine& TheMachine() {
    static Machine m;
    return m;
}

std::vector<WORD> g_papers(64);

// Asks per iteration as the range's argument says: 1 the filled list alone, 2 the count and
// then the list.
template <class Ask>
void Run(benchmark::State& state, Ask ask) {
    const bool countFirst = state.range(0) == 2;
    int answer = 0;
    for (auto _ : state) {
        if (countFirst) answer = ask(nullptr);
        if (!countFirst || (answer > 0 && answer <= 64)) answer = ask(g_papers.data());
        benchmark::DoNotOptimize(answer);
    }
    if (answer <= 0) state.SkipWithError("no papers answered");
    state.counters["papers"] = answer;
}

void BM_CapPapersOnOpenModel(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.model) {
        state.SkipWithError("the sample model did not open");
        return;
    }
    constexpr WORD kLoaded = kCapModelOpen | kCapSettingsLoaded | kCapRecordLoaded;
    Run(state, [&](void* out) {
        return Cap_DeviceCapabilities(m.printer, DC_PAPERS, out, kLoaded, m.container.data(),
                                      m.record.data(), m.model);
    });
}
BENCHMARK(BM_CapPapersOnOpenModel)->ArgName("calls")->Arg(1)->Arg(2);

void BM_DrvDeviceCapabilitiesPapers(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.caps) {
        state.SkipWithError("vqprnui.dll did not load");
        return;
    }
    Run(state, [&](void* out) {
        return static_cast<int>(m.caps(m.printer, nullptr, DC_PAPERS, out, nullptr));
    });
}
BENCHMARK(BM_DrvDeviceCapabilitiesPapers)->ArgName("calls")->Arg(1)->Arg(2);

// The same answer for the printer whose properties were saved: its stored DEVMODE is converted
// and its record merged with the user's settings.
void BM_DrvDeviceCapabilitiesPapersSaved(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.caps || !m.stored) {
        state.SkipWithError("vqprnui.dll did not load or the saved printer is missing");
        return;
    }
    Run(state, [&](void* out) {
        return static_cast<int>(m.caps(m.stored, nullptr, DC_PAPERS, out, nullptr));
    });
}
BENCHMARK(BM_DrvDeviceCapabilitiesPapersSaved)->ArgName("calls")->Arg(1);

// The DC_PAPERS answer timed right after `change` (which answers false when it failed), each
// iteration; the papers answered go beside.
template <typename Change>
void TimePapersAfter(benchmark::State& state, Machine& m, Change change, HANDLE printer = nullptr) {
    if (!printer) printer = m.printer;
    int answer = 0;
    for (auto _ : state) {
        if (!change()) return;
        const auto start = std::chrono::steady_clock::now();
        answer = static_cast<int>(m.caps(printer, nullptr, DC_PAPERS, g_papers.data(), nullptr));
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(spent.count());
    }
    if (answer <= 0) state.SkipWithError("no papers answered");
    state.counters["papers"] = answer;
}

// What another process rewrites that the saved printer's answer reads: the first of its
// printer-data values and the user's settings of it.
ForeignWriter::Target SavedPrinterTarget(const Machine& m) {
    ForeignWriter::Target target;
    target.printer = u"Bench Stored";
    target.dataKey = u"PrinterDriverData";
    WCHAR name[256] = {};
    std::vector<BYTE> data(1 << 16);
    DWORD nameBytes = 0, type = 0, dataBytes = 0;
    if (EnumPrinterDataW(m.stored, 0, name, sizeof name, &nameBytes, &type, data.data(),
                         static_cast<DWORD>(data.size()), &dataBytes) == ERROR_SUCCESS)
        target.dataValue = name;
    WCHAR path[kUsrMaxKeyPath] = {};
    if (Usr_GetPrinterKeyPath(m.stored, m.model, nullptr, 0, path, kUsrMaxKeyPath) == kUsrRead) {
        std::u16string_view rest(path);
        while (!rest.empty()) {
            const size_t end = std::min(rest.find(u'\\'), rest.size());
            if (end) target.userKey.emplace_back(rest.substr(0, end));
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }
    target.userValue = u"UserSettingInfo";
    return target;
}

// The saved printer's answer right after another process rewrote one of its printer-data values
// and the user's settings of it, which the answer reads: only what stands on the two values may
// be read again. Shown beside the warm answer of the same printer in the same run.
void BM_DrvDeviceCapabilitiesPapersAfterAWrite(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.caps || !m.stored) {
        state.SkipWithError("vqprnui.dll did not load or the saved printer is missing");
        return;
    }
    ForeignWriter writer(m.root.path(), SavedPrinterTarget(m));
    if (!writer.ready()) {
        state.SkipWithError("the stores cannot be written");
        return;
    }
    TimePapersAfter(
        state, m,
        [&] {
            if (writer.Commit()) return true;
            state.SkipWithError("the foreign commit failed");
            return false;
        },
        m.stored);
}
BENCHMARK(BM_DrvDeviceCapabilitiesPapersAfterAWrite)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The same answer right after another program wrote a file of its own in the driver folder (a
// log kept there): the folder has changed, none of the files the answer reads has. Shown beside
// the warm answer of the same run. The files an answer reads, and the folder, are left to settle
// first, as an installed driver's have: only then may their marks vouch for what is kept of them.
void BM_DrvDeviceCapabilitiesPapersAfterAnUnrelatedWrite(benchmark::State& state) {
    Machine& m = TheMachine();
    const std::u16string folder(plat::kDriverFolder);
    std::string unrelated;
    DWORD error = 0;
    if (!m.caps || !plat::MapPath(folder + u"status.log", &unrelated, &error)) {
        state.SkipWithError("vqprnui.dll did not load or the driver folder cannot be mapped");
        return;
    }
    int round = 0;
    const auto write = [&] {
        std::ofstream(unrelated, std::ios::trunc) << "round " << ++round << "\n";
    };
    write();
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    TimePapersAfter(state, m, [&] {
        write();
        return true;
    });
}
BENCHMARK(BM_DrvDeviceCapabilitiesPapersAfterAnUnrelatedWrite)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_StepOpenModel(benchmark::State& state) {
    Machine& m = TheMachine();
    for (auto _ : state) {
        ModelHandle* model = Ddd_OpenModel(m.printer);
        benchmark::DoNotOptimize(model);
        Ddd_CloseModel(model);
    }
}
BENCHMARK(BM_StepOpenModel);

// The printer a step loads: the plain one, or (argument 1) the one whose properties were saved,
// whose stored DEVMODE is converted and record merged with the user's settings.
HANDLE StepPrinter(benchmark::State& state, const Machine& m) {
    HANDLE printer = state.range(0) ? m.stored : m.printer;
    if (!printer) state.SkipWithError("the saved printer is missing");
    return printer;
}

void BM_StepLoadPrinterDevmode(benchmark::State& state) {
    Machine& m = TheMachine();
    HANDLE printer = StepPrinter(state, m);
    if (!printer) return;
    std::vector<BYTE> container(kSettingsContainerSize);
    for (auto _ : state) {
        int ok = 0;
        PRINTER_INFO_2W* info =
            Dmv_LoadPrinterDevmode(printer, m.model, container.data(), m.record.data(), &ok);
        benchmark::DoNotOptimize(info);
        GlobalFree(info);
    }
}
BENCHMARK(BM_StepLoadPrinterDevmode)->ArgName("saved")->Arg(0)->Arg(1);

void BM_StepLoadPrinterData(benchmark::State& state) {
    Machine& m = TheMachine();
    HANDLE printer = StepPrinter(state, m);
    if (!printer) return;
    std::vector<BYTE> record(kPrinterDataRecordSize);
    for (auto _ : state) {
        if (!Prd_LoadPrinterData(printer, record.data(), m.model)) {
            state.SkipWithError("the record did not load");
            break;
        }
    }
}
BENCHMARK(BM_StepLoadPrinterData)->ArgName("saved")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    const std::vector<GoalTerm> warm{{"BM_DrvDeviceCapabilitiesPapers/calls:1"}};
    return RunWithGoals(
        argc, argv,
        {AtMost("DC_PAPERS, one answer", warm, kGoalSeconds, {{"BM_CapPapersOnOpenModel/calls:1"}}),
         AtMost("DC_PAPERS, the count and then the list",
                {{"BM_DrvDeviceCapabilitiesPapers/calls:2"}}, 2 * kGoalSeconds,
                {{"BM_CapPapersOnOpenModel/calls:2"}}),
         AtMost("DC_PAPERS of a printer with saved settings",
                {{"BM_DrvDeviceCapabilitiesPapersSaved/calls:1"}}, kGoalSeconds, warm),
         AtMost("DC_PAPERS right after another process's write",
                {{"BM_DrvDeviceCapabilitiesPapersAfterAWrite"}}, kGoalSeconds,
                {{"BM_DrvDeviceCapabilitiesPapersSaved/calls:1"}}),
         AtMost("DC_PAPERS after a write of another file in the driver folder",
                {{"BM_DrvDeviceCapabilitiesPapersAfterAnUnrelatedWrite"}}, kGoalSeconds, warm)});
}
