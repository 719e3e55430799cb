// Cost of reading and writing one setting by identifier through vqddm's exports, each beside
// its baseline: a memcpy of the same bytes behind an exported call of another shared library
// (bench_copy.cpp), the least an exported call can cost. The summary after the runs gives each
// subject as a multiple of its baseline against the goal: numbers and fonts within 2x, texts
// within 3x. Use a Release build; --benchmark_repetitions steadies the figures on a busy host.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "vqddm.h"

extern "C" void Bench_CopyBytes(void* to, const void* from, std::size_t size);

namespace {

struct Records {
    std::vector<std::uint8_t> container = std::vector<std::uint8_t>(5440);
    std::vector<std::uint8_t> printer = std::vector<std::uint8_t>(4744);
};

// A text of 20 characters for the stamp name (a 66-byte field), one of 128 for the file name
// of document properties (258 bytes).
const std::u16string kShortText(20, u's');
const std::u16string kLongText(128, u'f');

struct Case {
    const char* name;
    WORD id;
    bool write;
    WORD type;          // of a write
    LONG size;          // of a write
    const void* value;  // of a write: the number, or the text or font itself
    std::size_t bytes;  // the baseline's copy
    double goal;        // times the baseline
};

std::uint16_t g_number = 3;
std::uint32_t g_flag = 1;
std::uint8_t g_font[92] = {20};

const Case kCases[] = {
    {"get number, DEVMODE row", 0x000c, false, 0, 0, nullptr, 2, 2},
    {"get number, printer record", 0x1888, false, 0, 0, nullptr, 2, 2},
    {"get flag", 0x0537, false, 0, 0, nullptr, 4, 2},
    {"get font", 0x0130, false, 0, 0, nullptr, 8, 2},
    {"set number, DEVMODE row", 0x000c, true, 2, 2, &g_number, 2, 2},
    {"set number, printer record", 0x1888, true, 3, 2, &g_number, 2, 2},
    {"set flag", 0x0537, true, 1, 4, &g_flag, 4, 2},
    {"set font", 0x0130, true, 9, 92, g_font, 92, 2},
    {"get text", 0x0129, false, 0, 0, nullptr, 2 * 21, 3},
    {"set text", 0x0129, true, 6, 2 * 21, kShortText.c_str(), 2 * 21, 3},
    {"set long text", 0x0176, true, 6, 2 * 129, kLongText.c_str(), 2 * 129, 3},
};

// One page-aligned block for all that a pair touches, laid out alike on every run: where the
// heap happened to put the records, the value and the baseline's buffers decided whether a
// copy's loads waited on its own stores to an address 4 KiB away, and moved the figures from
// one run to the next by up to four times. The baseline copies from a twin of the value to a
// twin of the records, so both copies meet the same alignment and the same distances.
class Arena {
  public:
    static constexpr std::size_t kPage = 4096;
    Arena() { std::memset(base_, 0, kPages * kPage); }
    ~Arena() { std::free(base_); }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    std::uint8_t* container() { return base_; }            // 5440 bytes
    std::uint8_t* printer() { return base_ + 2 * kPage; }  // 4744 bytes
    std::uint8_t* value() { return base_ + 4 * kPage + kPage / 2; }
    std::uint8_t* from() { return base_ + 6 * kPage + kPage / 2; }
    std::uint8_t* twin() { return base_ + 8 * kPage; }  // of the container and printer record

  private:
    static constexpr std::size_t kPages = 12;
    std::uint8_t* base_ = static_cast<std::uint8_t*>(std::aligned_alloc(kPage, kPages* kPage));
};

// Where a write lands in the records, as an offset from the container (the printer record
// follows two pages on): the first byte that one write into zeroed records set.
std::size_t PlaceOfWrite(Arena& arena) {
    for (std::size_t i = 0; i < 4 * Arena::kPage; ++i)
        if (arena.container()[i] != 0) return i;
    return 0;
}

// Subject and baseline run in turns, a batch of calls each, so that both meet the same load
// of the machine; each is judged by its fastest batch. The benchmark's own time is that of a
// batch of each.
void Pair(benchmark::State& state, const Case& c) {
    using Clock = std::chrono::steady_clock;
    constexpr int kBatch = 256;
    Arena arena;
    if (c.id == 0x0129) {
        const char16_t* text = kShortText.c_str();
        dma_SetValue(0x0129, arena.container(), arena.printer(), 6, 2 * 21, &text);
    }
    // The value given, and the baseline's bytes, in their places in the block.
    const bool byPointer = c.type == 6 || c.type == 9;
    if (c.write) std::memcpy(arena.value(), c.value, c.size);
    std::memcpy(arena.from(), arena.value(), c.bytes);
    const void* pointer = arena.value();
    const void* value = byPointer ? static_cast<const void*>(&pointer) : arena.value();
    WORD type = 0, section = 0;
    LONG length = 0;
    std::uint64_t out = 0;
    std::uint8_t* const container = arena.container();
    std::uint8_t* const printer = arena.printer();
    std::uint8_t* const from = arena.from();
    if (c.write) dma_SetValue(c.id, arena.container(), arena.printer(), c.type, c.size, value);
    std::uint8_t* const to = arena.twin() + (c.write ? PlaceOfWrite(arena) : 0);
    double subject = 1e9, baseline = 1e9;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int k = 0; k < kBatch; ++k) {
            if (c.write) {
                benchmark::DoNotOptimize(
                    dma_SetValue(c.id, container, printer, c.type, c.size, value));
                benchmark::ClobberMemory();
            } else {
                benchmark::DoNotOptimize(
                    dma_GetValue(c.id, container, printer, &type, &length, &out, &section));
                benchmark::DoNotOptimize(out);
            }
        }
        const auto middle = Clock::now();
        for (int k = 0; k < kBatch; ++k) {
            Bench_CopyBytes(to, from, c.bytes);
            benchmark::ClobberMemory();
        }
        const auto end = Clock::now();
        const double s = std::chrono::duration<double>(middle - start).count() / kBatch;
        const double b = std::chrono::duration<double>(end - middle).count() / kBatch;
        subject = std::min(subject, s);
        baseline = std::min(baseline, b);
    }
    state.counters["subject_ns"] = 1e9 * subject;
    state.counters["baseline_ns"] = 1e9 * baseline;
    state.counters["times"] = subject / baseline;
}

// A staple position also derives the device-side position through two reads and a write.
void StaplePosition(benchmark::State& state) {
    Records r;
    std::uint16_t one = 1;
    dma_SetValue(0x0007, r.container.data(), r.printer.data(), 2, 2, &one);
    dma_SetValue(0x0127, r.container.data(), r.printer.data(), 3, 2, &one);
    std::uint16_t value = 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dma_SetValue(0x0140, r.container.data(), r.printer.data(), 3, 2, &value));
        benchmark::ClobberMemory();
    }
}

// The console report, then each subject beside its baseline and the goal.
class PairReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration ||
                run.counters.find("times") == run.counters.end()) {
                continue;
            }
            // Repetitions keep the fastest batches seen.
            Pair& pair = pairs_[run.run_name.function_name];
            pair.subject = std::min(pair.subject, double{run.counters.at("subject_ns")});
            pair.baseline = std::min(pair.baseline, double{run.counters.at("baseline_ns")});
        }
    }
    void Finalize() override {
        std::printf("\n%-28s %10s %10s %7s %5s\n", "setting by identifier", "subject", "baseline",
                    "times", "goal");
        for (const Case& c : kCases) {
            const auto at = pairs_.find(c.name);
            if (at == pairs_.end()) continue;
            const double times = at->second.subject / at->second.baseline;
            std::printf("%-28s %8.1fns %8.1fns %6.2fx %4.0fx%s\n", c.name, at->second.subject,
                        at->second.baseline, times, c.goal, times > c.goal ? "  over" : "");
        }
    }

  private:
    struct Pair {
        double subject = 1e9, baseline = 1e9;
    };
    std::map<std::string, Pair> pairs_;
};

}  // namespace

int main(int argc, char** argv) {
    for (const Case& c : kCases)
        benchmark::RegisterBenchmark(c.name, Pair, c);
    benchmark::RegisterBenchmark("set staple position", StaplePosition);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
