// What a new process pays for its first calls, beside what any process pays to get there, in
// the same run. Each iteration starts a new process (bench_start_child) on a machine where the
// sample printer is installed and a hundred jobs have been written by processes that, as every
// user of the stores does, ended with them open; the child times itself from within.
//   - The first DrvDeviceCapabilities sequence (load vqprnui, open the printer, DC_PAPERS count
//     and list) beside loading the library and its dependencies and opening and reading both
//     stores with raw SQLite: goal 1.5x.
//   - A registry read (open a key, read a value) beside a raw open, prepare and step of one
//     statement that finds the same row as the registry must, the key by its path and then the
//     value by its name: goal 1.2x.
// Subject and floor children take turns in each iteration, the floor's mean its counter.
// The stores' logs are copied into them as they grow, so no new process reads megabytes of log
// back; the size each log reached is shown (log_kb).
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "bench_root.h"
#include "build_paths.h"

extern char** environ;

namespace {

// Runs the child with these arguments; its one line of output, empty when it failed.
std::string RunChild(std::vector<std::string> args) {
    args.insert(args.begin(), VQ_BENCH_START_CHILD);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char buffer[256];
    for (ssize_t n; started && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (!started || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {};
    return line.empty() ? std::string("0") : line;
}

struct Machine {
    BenchRoot root{"vq_bench_start"};
    bool ready = false;
    Machine() {
        ready = !RunChild({"setup", root.path(), VQPRNUI_FILE,
                           std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs", VQ_SAMPLE_MODEL_DIR})
                     .empty();
    }
    double LogKilobytes(const char* store) const {
        struct stat st;
        const std::string log = root.path() + "/system/" + store + "-wal";
        return stat(log.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1024 : 0;
    }
};

Machine& TheMachine() {
    static Machine m;
    return m;
}

// Each iteration one child of `kind` and one of `floorKind`, taking turns at going first so
// that neither meets the machine's drift alone, each timed from within; the subject's time is
// the run's, the floor's mean is its counter floor_us.
void RunPair(benchmark::State& state, const char* kind, const char* floorKind) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the machine could not be set up");
        return;
    }
    double floor = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const bool floorFirst = n++ % 2 == 1;
        std::string first = RunChild({floorFirst ? floorKind : kind, m.root.path()});
        std::string second = RunChild({floorFirst ? kind : floorKind, m.root.path()});
        if (first.empty() || second.empty()) {
            state.SkipWithError("a child failed");
            return;
        }
        if (floorFirst) std::swap(first, second);
        floor += std::stod(second) / 1e9;
        state.SetIterationTime(std::stod(first) / 1e9);
    }
    state.counters["floor_us"] = 1e6 * floor / static_cast<double>(n);
    state.counters["log_kb"] = m.LogKilobytes("spooler.db") + m.LogKilobytes("registry.db");
}

void BM_NewProcessFirstDeviceCapabilities(benchmark::State& state) {
    RunPair(state, "caps", "caps-floor");
}
BENCHMARK(BM_NewProcessFirstDeviceCapabilities)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

void BM_NewProcessRegistryRead(benchmark::State& state) {
    RunPair(state, "registry", "registry-floor");
}
BENCHMARK(BM_NewProcessRegistryRead)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"the first DrvDeviceCapabilities in a new process",
                          {{"BM_NewProcessFirstDeviceCapabilities"}},
                          {{"BM_NewProcessFirstDeviceCapabilities", 1, "floor_us"}},
                          1.5},
                         {"a registry read in a new process",
                          {{"BM_NewProcessRegistryRead"}},
                          {{"BM_NewProcessRegistryRead", 1, "floor_us"}},
                          1.2}});
}
