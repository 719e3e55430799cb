// Cost of reading and writing one setting by identifier through vqddm's exports, each beside
// its baseline: a memcpy of the same bytes behind an exported call of another shared library
// (bench_copy.cpp), the least an exported call can cost. The summary after the runs gives each
// subject as a multiple of its baseline against the goal: numbers and fonts within 2x, texts
// within 3x at every length their field takes (the summary gives each text field's worst
// length). Use a Release build; with --benchmark_repetitions the summary takes the median of the
// repetitions' multiples.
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

#include "bench_goal.h"
#include "vqddm.h"

extern "C" void Bench_CopyBytes(void* to, const void* from, std::size_t size);

namespace {

struct Records {
    std::vector<std::uint8_t> container = std::vector<std::uint8_t>(5440);
    std::vector<std::uint8_t> printer = std::vector<std::uint8_t>(4744);
};

// Texts by identifier are measured at every length their field takes: the stamp name (a 66-byte
// field, up to 32 characters) and the file name of document properties (258 bytes, up to 128).
struct TextField {
    const char* name;
    WORD id;
    int most;  // characters, the terminator apart
};
constexpr TextField kTextFields[] = {{"stamp name", 0x0129, 32}, {"file name", 0x0176, 128}};

struct Case {
    std::string name;
    WORD id;
    bool write;
    WORD type;                         // of a write
    LONG size;                         // of a write
    const void* value;                 // of a write: the number, or the text or font itself
    std::size_t bytes;                 // the baseline's copy
    double goal;                       // times the baseline
    const char16_t* preset = nullptr;  // a text stored before a read
    int length = -1;                   // a text's characters; -1: no text
    const char* field = nullptr;       // a text's field
};

std::uint16_t g_number = 3;
std::uint32_t g_flag = 1;
std::uint8_t g_font[92] = {20};

const Case kFixedCases[] = {
    {"get number, DEVMODE row", 0x000c, false, 0, 0, nullptr, 2, 2},
    {"get number, printer record", 0x1888, false, 0, 0, nullptr, 2, 2},
    {"get flag", 0x0537, false, 0, 0, nullptr, 4, 2},
    {"get font", 0x0130, false, 0, 0, nullptr, 8, 2},
    {"set number, DEVMODE row", 0x000c, true, 2, 2, &g_number, 2, 2},
    {"set number, printer record", 0x1888, true, 3, 2, &g_number, 2, 2},
    {"set flag", 0x0537, true, 1, 4, &g_flag, 4, 2},
    {"set font", 0x0130, true, 9, 92, g_font, 92, 2},
};

// Every case: the fixed ones, then a get and a set of each text field at each length. The texts
// live as long as the program.
std::vector<Case> AllCases() {
    static std::vector<std::u16string> texts;
    std::vector<Case> cases(std::begin(kFixedCases), std::end(kFixedCases));
    texts.reserve(2 * (32 + 128 + 2));
    for (const TextField& field : kTextFields) {
        for (int n = 0; n <= field.most; ++n) {
            texts.emplace_back(static_cast<std::size_t>(n), u't');
            const char16_t* text = texts.back().c_str();
            const auto bytes = static_cast<std::size_t>(2 * (n + 1));
            Case get{std::string("get ") + field.name + " " + std::to_string(n),
                     field.id,
                     false,
                     0,
                     0,
                     nullptr,
                     bytes,
                     3};
            get.preset = text;
            get.length = n;
            get.field = field.name;
            Case set{std::string("set ") + field.name + " " + std::to_string(n),
                     field.id,
                     true,
                     6,
                     static_cast<LONG>(bytes),
                     text,
                     bytes,
                     3};
            set.length = n;
            set.field = field.name;
            cases.push_back(get);
            cases.push_back(set);
        }
    }
    return cases;
}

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
// of the machine; the multiple is the median of the batches' own multiples, each of a subject
// batch and the baseline batch right after it (the fastest of each, taken apart, may come from
// different moments). The benchmark's own time is that of a batch of each.
void Pair(benchmark::State& state, const Case& c) {
    using Clock = std::chrono::steady_clock;
    constexpr int kBatch = 256;
    Arena arena;
    if (c.preset) {
        const char16_t* text = c.preset;
        const auto size = static_cast<LONG>(2 * (c.length + 1));
        dma_SetValue(c.id, arena.container(), arena.printer(), 6, size, &text);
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
    std::vector<double> subjects, baselines, multiples;
    for (auto _ : state) {
        // A loop of each direction, so that the subject's batch, like the baseline's, makes its
        // calls and nothing else.
        const auto start = Clock::now();
        if (c.write) {
            for (int k = 0; k < kBatch; ++k) {
                benchmark::DoNotOptimize(
                    dma_SetValue(c.id, container, printer, c.type, c.size, value));
                benchmark::ClobberMemory();
            }
        } else {
            for (int k = 0; k < kBatch; ++k) {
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
        subjects.push_back(s);
        baselines.push_back(b);
        multiples.push_back(s / b);
    }
    state.counters["subject_ns"] = 1e9 * MedianOf(subjects);
    state.counters["baseline_ns"] = 1e9 * MedianOf(baselines);
    state.counters["times"] = MedianOf(multiples);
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
            // Each repetition gives its medians; the summary takes their medians.
            Pair& pair = pairs_[run.run_name.function_name];
            pair.subject.push_back(run.counters.at("subject_ns"));
            pair.baseline.push_back(run.counters.at("baseline_ns"));
            pair.times.push_back(run.counters.at("times"));
        }
    }
    explicit PairReporter(const std::vector<Case>& cases) : cases_(cases) {}
    // Each fixed case on a line of its own; of each text field and direction, the length with
    // the largest multiple and the range of multiples over every length.
    void Finalize() override {
        std::printf("\n%-34s %10s %10s %7s %5s\n", "setting by identifier", "subject", "baseline",
                    "times", "goal");
        struct Worst {
            std::string line;
            double times = 0, least = 1e9;
            int lengths = 0;
            bool over = false;
        };
        std::map<std::string, Worst> worst;
        std::vector<std::string> order;
        for (const Case& c : cases_) {
            const auto at = pairs_.find(c.name);
            if (at == pairs_.end()) continue;
            const double times = MedianOf(at->second.times);
            char line[160];
            std::snprintf(line, sizeof line, "%-34s %8.1fns %8.1fns %6.2fx %4.0fx%s",
                          c.name.c_str(), MedianOf(at->second.subject),
                          MedianOf(at->second.baseline), times, c.goal,
                          times > c.goal ? "  over" : "");
            if (c.length < 0) {
                std::printf("%s\n", line);
                continue;
            }
            const std::string key = std::string(c.write ? "set " : "get ") + c.field;
            if (worst.find(key) == worst.end()) order.push_back(key);
            Worst& w = worst[key];
            ++w.lengths;
            w.least = std::min(w.least, times);
            w.over = w.over || times > c.goal;
            if (times > w.times) {
                w.times = times;
                w.line = line;
            }
        }
        for (const std::string& key : order) {
            const Worst& w = worst[key];
            std::printf("%s\n    (%s: %d lengths, %.2fx to %.2fx%s)\n", w.line.c_str(), key.c_str(),
                        w.lengths, w.least, w.times, w.over ? ", some over the goal" : "");
        }
    }

  private:
    struct Pair {
        std::vector<double> subject, baseline, times;
    };
    const std::vector<Case>& cases_;
    std::map<std::string, Pair> pairs_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<Case> cases = AllCases();
    for (const Case& c : cases) {
        auto* registered = benchmark::RegisterBenchmark(c.name.c_str(), Pair, c);
        // Each is judged by its fastest batch, which a short run finds as well.
        if (c.length >= 0) registered->MinTime(0.05);
    }
    benchmark::RegisterBenchmark("set staple position", StaplePosition);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PairReporter reporter(cases);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
