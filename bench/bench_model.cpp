// Cost of opening a printer's model data and of the paper search. The subject, an open through
// the spooler's driver information of the sample printer installed as on a real machine, is
// printed beside its baseline in the same run: a plain open, read and close of the model file and
// its base file on the host (goal below 2); the open after a change in the driver folder, which
// reads everything afresh, is shown beside it, and the open after another program wrote a file
// of its own there, which reads none of the model's files again. The paper searches show that a
// search grows with the items, not their square or cube.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include <windows.h>

#include "bench_goal.h"
#include "bench_root.h"
#include "build_paths.h"
#include "core/model/file_memory.h"
#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/config_memory.h"
#include "ddm/shared/model_vocabulary.h"
#include "modelgen/sample_model.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"

namespace {

const std::u16string kPrinter = u"Bench Colour";

// A machine root of the benchmark's own with the sample printer installed as a real one is: the
// model, its base file, its resource library and the administrator settings in the driver
// folder, so that an open takes the same paths as on an installed machine.
struct Machine {
    BenchRoot root{"vq_bench_model"};
    std::string modelHost, baseHost, configHost, traceConfigHost, unrelatedHost;
    modelgen::SampleModel sample = modelgen::BuildSampleModel();
    HANDLE printer = nullptr;
    HMODULE library = nullptr;
    Machine() {
        Sys_InitAllLocks();  // as the library's start-up would
        const std::u16string folder(plat::kDriverFolder);
        DWORD error = 0;
        if (!plat::InstallModule(VQPRNUI_FILE, folder + u"vqprnui.dll", &error) ||
            !plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs",
                                 folder + u"vqprnres.xrs", &error))
            return;
        for (const char* name : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL", "VQBASE.cfg"}) {
            if (!plat::InstallModule(std::string(VQ_SAMPLE_MODEL_DIR) + "/" + name,
                                     folder + plat::FromUtf8(name), &error))
                return;
        }
        // The driver's services find the driver folder, and the administrator settings in it,
        // through the module the spooler loaded from there.
        library = LoadLibraryW((folder + u"vqprnui.dll").c_str());
        Sys_SetModuleHandle(library);
        plat::MapPath(folder + u"P5000X1.DDD", &modelHost, &error);
        plat::MapPath(folder + u"VQBASE.DDD", &baseHost, &error);
        plat::MapPath(folder + u"VQBASE.cfg", &configHost, &error);
        // The trace configuration is looked for and is not there.
        plat::MapPath(folder + u"vqdrv.cfg", &traceConfigHost, &error);
        plat::MapPath(folder + u"status.log", &unrelatedHost, &error);
        plat::PrinterSetup setup;
        setup.name = kPrinter;
        setup.dataFile = u"P5000X1.DDD";
        plat::AddTestPrinter(setup);
        std::u16string name = kPrinter;
        OpenPrinterW(name.data(), &printer, nullptr);
    }
};

Machine& TheMachine() {
    static Machine m;
    return m;
}

std::size_t ReadWhole(const std::string& path) {
    char buffer[16384];
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t total = 0;
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        total += static_cast<std::size_t>(n);
    close(fd);
    return total;
}

void BM_ReadFilesBaseline(benchmark::State& state) {
    Machine& m = TheMachine();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWhole(m.modelHost) + ReadWhole(m.baseHost));
}
BENCHMARK(BM_ReadFilesBaseline);

// Opens and closes the model with open() for each iteration.
template <class Open>
void TimeOpens(benchmark::State& state, Open open) {
    for (auto _ : state) {
        ModelHandle* h = open();
        if (!h) {
            state.SkipWithError("open failed");
            return;
        }
        Ddd_CloseModel(h);
    }
}

void BM_OpenModelThroughSpooler(benchmark::State& state) {
    Machine& m = TheMachine();
    TimeOpens(state, [&] { return Ddd_OpenModel(m.printer); });
}
BENCHMARK(BM_OpenModelThroughSpooler);

// The same open with nothing kept of the driver folder, as the first open after a change there
// reads it.
void BM_OpenModelThroughSpoolerAfterAChange(benchmark::State& state) {
    Machine& m = TheMachine();
    TimeOpens(state, [&] {
        Mfm_Forget();
        Mcm_Forget();
        return Ddd_OpenModel(m.printer);
    });
}
BENCHMARK(BM_OpenModelThroughSpoolerAfterAChange);

// The floor of an open after a change: a plain open, read and close of every file the open
// reads (the model file, its base file and the administrator settings), and the one look for the
// missing trace configuration.
std::size_t ReadEveryFile(const Machine& m) {
    return ReadWhole(m.modelHost) + ReadWhole(m.baseHost) + ReadWhole(m.configHost) +
           static_cast<std::size_t>(open(m.traceConfigHost.c_str(), O_RDONLY | O_CLOEXEC) < 0);
}

// Rewrites the model file with its own bytes, as an update of the driver would: the folder has
// changed and everything in it is read afresh, while nothing of the process is told to forget.
bool RewriteModelFile(const Machine& m) {
    const std::size_t size = ReadWhole(m.modelHost);
    std::string bytes(size, '\0');
    int fd = open(m.modelHost.c_str(), O_RDONLY | O_CLOEXEC);
    const bool read = fd >= 0 && ::read(fd, bytes.data(), size) == static_cast<ssize_t>(size);
    if (fd >= 0) close(fd);
    fd = open(m.modelHost.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const bool written = fd >= 0 && write(fd, bytes.data(), size) == static_cast<ssize_t>(size);
    if (fd >= 0) close(fd);
    return read && written;
}

// An open timed beside its floor in the same iteration, the two taking turns at going first: a
// change made just before sets off the host's writeback of the file, whose completion lands on
// whichever runs right after it.
struct OpenBesideFloor {
    double subject = 0, floor = 0;
    bool openFirst = true;

    // One iteration; false when the open failed.
    template <typename ReadFloor>
    bool Round(benchmark::State& state, Machine& m, ReadFloor readFloor) {
        using Clock = std::chrono::steady_clock;
        const auto timeFloor = [&] {
            const auto start = Clock::now();
            readFloor();
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        const double floorFirst = openFirst ? 0 : timeFloor();
        const auto start = Clock::now();
        ModelHandle* h = Ddd_OpenModel(m.printer);
        const std::chrono::duration<double> spent = Clock::now() - start;
        if (!h) {
            state.SkipWithError("open failed");
            return false;
        }
        Ddd_CloseModel(h);
        floor += openFirst ? timeFloor() : floorFirst;
        openFirst = !openFirst;
        subject += spent.count();
        state.SetIterationTime(spent.count());
        return true;
    }
    void Report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        state.counters["floor_us"] = 1e6 * floor / n;
        state.counters["subject_us"] = 1e6 * subject / n;
    }
};

constexpr double kAfterARealChangeGoal = 2;  // times the floor
// An open after a change that leaves the model's files alone reads none of them again: it is
// held to the plain open's goal against reading them.
constexpr double kAfterAnUnrelatedWriteGoal = 2;  // times the floor

// Writes a file of its own in the driver folder, as another program keeping a file there (a log,
// a status file) does: the folder has changed, the model's files have not.
bool WriteUnrelatedFile(const Machine& m, int round) {
    const std::string bytes = "round " + std::to_string(round) + "\n";
    const int fd = open(m.unrelatedHost.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written =
        fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0) close(fd);
    return written;
}

// An open right after a real change of a file in the driver folder, beside the floor of reading
// every file it must read, both timed in the same iteration. They take turns at going first:
// the rewrite sets off the host's writeback of the file, whose completion lands on whichever
// runs right after it.
void BM_OpenModelAfterARealChange(benchmark::State& state) {
    Machine& m = TheMachine();
    OpenBesideFloor timed;
    for (auto _ : state) {
        if (!RewriteModelFile(m)) {
            state.SkipWithError("the model file could not be rewritten");
            return;
        }
        if (!timed.Round(state, m, [&] { benchmark::DoNotOptimize(ReadEveryFile(m)); })) return;
    }
    timed.Report(state);
}
// The warm-up lets the files the benchmark installed settle, as an installed driver's have.
BENCHMARK(BM_OpenModelAfterARealChange)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinWarmUpTime(2.5);

// The files an open reads and the folder that holds them are left to settle first, as an
// installed driver's have. The benchmark before this one rewrites the model file in each
// iteration.
void LetTheFilesSettle(const Machine& m) {
    LetTheFolderSettle(m.modelHost.substr(0, m.modelHost.rfind('/')));
}

// An open right after another program wrote a file of its own in the driver folder, beside the
// floor of reading the model's two files, both timed in the same iteration and taking turns at
// going first. The model's files have not changed: nothing of them needs reading again.
void BM_OpenModelAfterAnUnrelatedWrite(benchmark::State& state) {
    Machine& m = TheMachine();
    OpenBesideFloor timed;
    int round = 0;
    // The other program's file is there already, as a log kept in the folder is.
    if (!WriteUnrelatedFile(m, round)) {
        state.SkipWithError("the unrelated file could not be written");
        return;
    }
    LetTheFilesSettle(m);
    for (auto _ : state) {
        if (!WriteUnrelatedFile(m, ++round)) {
            state.SkipWithError("the unrelated file could not be written");
            return;
        }
        if (!timed.Round(state, m, [&] {
                benchmark::DoNotOptimize(ReadWhole(m.modelHost) + ReadWhole(m.baseHost));
            }))
            return;
    }
    timed.Report(state);
}
BENCHMARK(BM_OpenModelAfterAnUnrelatedWrite)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_OpenModelAtPath(benchmark::State& state) {
    TheMachine();  // installs the model
    const std::u16string path = std::u16string(plat::kDriverFolder) + u"P5000X1.DDD";
    TimeOpens(state, [&] { return Ddd_OpenModelAtPath(path.c_str()); });
}
BENCHMARK(BM_OpenModelAtPath);

void BM_OpenFromMemory(benchmark::State& state) {
    Machine& m = TheMachine();
    for (auto _ : state) {
        ModelHandle* h = Ddd_OpenModelFromMemory(
            m.sample.model.data(), static_cast<DWORD>(m.sample.model.size()), m.sample.base.data(),
            static_cast<DWORD>(m.sample.base.size()));
        benchmark::DoNotOptimize(h);
        Ddd_CloseModel(h);
    }
}
BENCHMARK(BM_OpenFromMemory);

// A paper setting of n items naming n papers, searched by the size of the last one; the
// search reads each item once, so its time per item stays flat as n grows.
modelgen::Bytes ManyPapers(std::uint16_t n) {
    modelgen::ModelWriter w;
    w.Add(ddd::kKindSizePair, 1, modelgen::SizePair{100, 200, 100, 200});
    w.Add(ddd::kKindSizePair, 2, modelgen::SizePair{2100, 2970, 2100, 2970});
    modelgen::Feature feature;
    for (std::uint16_t i = 1; i <= n; ++i) {
        modelgen::Paper paper;
        paper.name = modelgen::Str::Inline("P" + std::to_string(i));
        paper.sizeKey = i == n ? 2 : 1;
        paper.printableKey = paper.marginKey = 1;
        w.Add(ddd::kKindPaper, i, paper);
        modelgen::Item item;
        item.refKind = ddd::kKindPaper;
        item.refKey = i;
        item.value = modelgen::Value::U16(i, ddd::kTypeInt16);
        w.Add(ddd::kKindItem, i, item);
        feature.items.push_back(i);
    }
    w.Add(ddd::kKindFeature, 8, feature);
    return w.Build();
}

void BM_FindPaperBySize(benchmark::State& state) {
    const auto n = static_cast<std::uint16_t>(state.range(0));
    const modelgen::Bytes model = ManyPapers(n);
    ModelHandle* h =
        Ddd_OpenModelFromMemory(model.data(), static_cast<DWORD>(model.size()), nullptr, 0);
    const PaperQuery query{0, 2100, 2970, nullptr};
    for (auto _ : state) {
        PaperAnswer answer;
        int error = 0;
        benchmark::DoNotOptimize(Ddd_FindPaperItem(h, 8, 2, &query, &answer, &error));
        Ddd_FreePaperItem(&answer);
    }
    state.SetComplexityN(n);
    Ddd_CloseModel(h);
}
BENCHMARK(BM_FindPaperBySize)->RangeMultiplier(4)->Range(8, 2048)->Complexity();

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"model open through the spooler",
                          {{"BM_OpenModelThroughSpooler"}},
                          {{"BM_ReadFilesBaseline"}},
                          2},
                         {"model open after a real change",
                          {{"BM_OpenModelAfterARealChange"}},
                          {{"BM_OpenModelAfterARealChange", 1, "floor_us"}},
                          kAfterARealChangeGoal},
                         {"model open after an unrelated write",
                          {{"BM_OpenModelAfterAnUnrelatedWrite"}},
                          {{"BM_OpenModelAfterAnUnrelatedWrite", 1, "floor_us"}},
                          kAfterAnUnrelatedWriteGoal}});
}
