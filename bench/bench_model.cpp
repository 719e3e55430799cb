// Cost of opening the sample model and answering a paper query. Opening copies both files into
// memory with one mapping each and reads two headers, so it should cost little more than
// reading the files; a paper search by size walks the paper setting's six items.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/model/model_data.h"
#include "core/services/sys_locks.h"
#include "modelgen/sample_model.h"
#include "plat/machine.h"

namespace {

const std::u16string kModelPath = u"C:\\models\\P5000X1.DDD";

// A machine root of the benchmark's own, holding the sample's files.
struct Machine {
    std::string root;
    std::string modelHost, baseHost;
    modelgen::SampleModel sample = modelgen::BuildSampleModel();
    Machine() {
        root = (std::filesystem::temp_directory_path() / "vq_bench_model").string();
        std::filesystem::create_directories(root + "/c/models");
        plat::SetMachineRoot(root);
        Sys_InitAllLocks();  // as the library's start-up would
        modelHost = root + "/c/models/P5000X1.DDD";
        baseHost = root + "/c/models/VQBASE.DDD";
        modelgen::WriteFile(modelHost, sample.model);
        modelgen::WriteFile(baseHost, sample.base);
    }
};

Machine& TheMachine() {
    static Machine m;
    return m;
}

std::size_t ReadWhole(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return bytes.size();
}

void BM_ReadFiles(benchmark::State& state) {
    Machine& m = TheMachine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadWhole(m.modelHost) + ReadWhole(m.baseHost));
    }
}
BENCHMARK(BM_ReadFiles);

void BM_OpenModel(benchmark::State& state) {
    TheMachine();
    for (auto _ : state) {
        ModelHandle* h = Ddd_OpenModelAtPath(kModelPath.c_str());
        if (!h) {
            state.SkipWithError("open failed");
            break;
        }
        Ddd_CloseModel(h);
    }
}
BENCHMARK(BM_OpenModel);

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

void BM_FindPaperBySize(benchmark::State& state) {
    Machine& m = TheMachine();
    ModelHandle* h =
        Ddd_OpenModelFromMemory(m.sample.model.data(), static_cast<DWORD>(m.sample.model.size()),
                                m.sample.base.data(), static_cast<DWORD>(m.sample.base.size()));
    const PaperQuery query{0, 1480, 2100, nullptr};  // A5, the last paper
    for (auto _ : state) {
        PaperAnswer answer;
        int error = 0;
        benchmark::DoNotOptimize(Ddd_FindPaperItem(h, 8, 2, &query, &answer, &error));
        Ddd_FreePaperItem(&answer);
    }
    Ddd_CloseModel(h);
}
BENCHMARK(BM_FindPaperBySize);

}  // namespace
