// A benchmark's goals, printed after the usual table: each subject beside its floor, the multiple
// between them and the goal. After the table, each goal's subject and floor are timed again in
// rounds that alternate (subject, floor, then floor, subject, so neither always runs first), and
// the multiple is the median of the rounds' own multiples: the fastest subject and the fastest
// floor of the table may come from different moments of a busy machine, whose multiple then says
// more about the machine's load than about the subject. A figure is the wall time of one
// iteration (the fastest of a round's repetitions), or a sum of such times with factors, so that
// a marginal page is the difference of a long and a short job; a benchmark that times its floor
// inside its own iterations hands it over as a counter, and such a pair is timed in one run a
// round. A goal may also be a time the subject must keep under, its floor then shown beside it.
// --goal_rounds=N sets the rounds (5 unless given; 0 prints the table alone).
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

struct GoalTerm {
    std::string run;  // function name, with "/" and the arguments when it has any
    double factor = 1;
    // With it, the run's counter of this name, in microseconds, instead of the run's time.
    std::string counter = {};
};

struct Goal {
    std::string name;
    std::vector<GoalTerm> subject;
    std::vector<GoalTerm> floor;
    // The subject may take at most `multiple` times its floor; with `faster` set, the floor
    // must take at least `multiple` times the subject.
    double multiple = 1;
    bool faster = false;
    // With it set, the subject must take at most this many seconds; a floor is only shown.
    double atMostSeconds = 0;
};

// A goal of a time the subject must keep under, its floor shown beside it.
inline Goal AtMost(std::string name, std::vector<GoalTerm> subject, double seconds,
                   std::vector<GoalTerm> floor) {
    Goal goal{std::move(name), std::move(subject), std::move(floor)};
    goal.atMostSeconds = seconds;
    return goal;
}

// The median of figures taken in pairs; NaN of none. Shared with benchmarks that pair their
// subject and baseline inside one run.
inline double MedianOf(std::vector<double> values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

namespace goal_detail {

// Per run name (and "name#counter"), seconds an iteration: the fastest repetition reported.
using Figures = std::map<std::string, double>;

inline void Keep(Figures* figures, const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
    for (const auto& run : runs) {
        if (run.error_occurred || run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration ||
            run.iterations == 0)
            continue;
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        auto keep = [&](const std::string& key, double seconds) {
            auto [at, fresh] = figures->emplace(key, seconds);
            if (!fresh) at->second = std::min(at->second, seconds);
        };
        keep(name, run.real_accumulated_time / static_cast<double>(run.iterations));
        for (const auto& [counter, value] : run.counters)
            keep(name + "#" + counter, 1e-6 * value.value);
    }
}

// The usual console table, noting what ran.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    TableReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        Keep(&seen, runs);
    }
    Figures seen;
};

// A round's runs, kept and not printed.
class RoundReporter : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override { Keep(&figures, runs); }
    Figures figures;
};

inline double Sum(const std::vector<GoalTerm>& terms, const Figures& figures) {
    if (terms.empty()) return 0;
    double total = 0;
    for (const GoalTerm& term : terms) {
        const auto at =
            figures.find(term.counter.empty() ? term.run : term.run + "#" + term.counter);
        if (at == figures.end()) return std::numeric_limits<double>::quiet_NaN();
        total += term.factor * at->second;
    }
    return total;
}

// A filter that selects exactly these runs, whatever the library appends to their names
// (an iteration count, a repetition count, the kind of time, a thread count).
inline std::string FilterOf(const std::set<std::string>& runs) {
    std::string filter = "^(";
    for (const std::string& run : runs) {
        if (filter.size() > 2) filter += "|";
        for (char c : run) {
            if (std::strchr(".[]{}()*+?^$|\\", c)) filter += '\\';
            filter += c;
        }
    }
    return filter +
           ")(/(iterations|repeats|min_time|min_warmup_time|real_time|process_time|manual_time|"
           "threads)(:[^/]*)?)*$";
}

// The pair of one round: subject and floor, each a sum of its terms.
struct Round {
    double subject, floor;
};

// Times a goal's subject and floor in alternating rounds. A run both sides name (a floor
// counted inside the subject's own iterations) runs once a round, with the subject.
inline std::vector<Round> TimeInRounds(const Goal& goal, int rounds) {
    std::set<std::string> subjectRuns, floorRuns;
    for (const GoalTerm& term : goal.subject)
        subjectRuns.insert(term.run);
    for (const GoalTerm& term : goal.floor)
        if (!subjectRuns.count(term.run)) floorRuns.insert(term.run);
    std::vector<Round> pairs;
    for (int round = 0; round < rounds; ++round) {
        RoundReporter reporter;
        const std::set<std::string>* order[2] = {&subjectRuns, &floorRuns};
        if (round % 2) std::swap(order[0], order[1]);
        for (const std::set<std::string>* side : order)
            if (!side->empty()) benchmark::RunSpecifiedBenchmarks(&reporter, FilterOf(*side));
        pairs.push_back({Sum(goal.subject, reporter.figures), Sum(goal.floor, reporter.figures)});
    }
    return pairs;
}

inline std::string Time(double seconds) {
    char text[32];
    if (seconds >= 1e-3) {
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    } else if (seconds >= 1e-6) {
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
    }
    return text;
}

// The goal's line: the medians of its rounds' subjects and floors, the median of their
// multiples, the goal, and the least and most multiple of a round.
inline void PrintGoal(const Goal& goal, const std::vector<Round>& pairs) {
    std::vector<double> subjects, floors, times;
    for (const Round& pair : pairs) {
        if (!(pair.subject > 0)) continue;
        subjects.push_back(pair.subject);
        if (!(pair.floor > 0)) continue;
        floors.push_back(pair.floor);
        times.push_back(goal.faster ? pair.floor / pair.subject : pair.subject / pair.floor);
    }
    const bool atMost = goal.atMostSeconds > 0;
    if (subjects.empty() || (!atMost && times.empty())) {
        std::printf("%-50s not measured\n", goal.name.c_str());
        return;
    }
    const double subject = MedianOf(subjects);
    char shown[16] = "-", spread[40] = "";
    if (!times.empty()) {
        std::snprintf(shown, sizeof shown, "%7.2fx", MedianOf(times));
        const auto [least, most] = std::minmax_element(times.begin(), times.end());
        std::snprintf(spread, sizeof spread, "  (%.2fx to %.2fx)", *least, *most);
    }
    const std::string floor = floors.empty() ? "-" : Time(MedianOf(floors));
    if (atMost) {
        std::printf("%-50s %12s %12s %8s  <= %s%s%s\n", goal.name.c_str(), Time(subject).c_str(),
                    floor.c_str(), shown, Time(goal.atMostSeconds).c_str(),
                    subject <= goal.atMostSeconds ? "" : "  missed", spread);
        return;
    }
    const double multiple = MedianOf(times);
    const bool met = goal.faster ? multiple >= goal.multiple : multiple <= goal.multiple;
    std::printf("%-50s %12s %12s %8s %s%6.2fx%s%s\n", goal.name.c_str(), Time(subject).c_str(),
                floor.c_str(), shown, goal.faster ? "faster >=" : "      <=", goal.multiple,
                met ? "" : "  missed", spread);
}

// Takes --goal_rounds=N out of the arguments, so that the library does not see it.
inline int TakeRounds(int* argc, char** argv) {
    constexpr char kFlag[] = "--goal_rounds=";
    int rounds = 5;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) {
            rounds = std::max(0, std::atoi(argv[i] + sizeof kFlag - 1));
            continue;
        }
        argv[kept++] = argv[i];
    }
    *argc = kept;
    argv[kept] = nullptr;
    return rounds;
}

}  // namespace goal_detail

// The main of a benchmark program with goals: the table of every run the filter selects, then
// the rounds of each goal whose runs all ran in it, then the summary.
inline int RunWithGoals(int argc, char** argv, std::vector<Goal> goals) {
    using namespace goal_detail;
    const int rounds = TakeRounds(&argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter table;
    benchmark::RunSpecifiedBenchmarks(&table);
    if (rounds > 0 && !table.seen.empty()) {
        std::printf("\n%-50s %12s %12s %8s %10s   (median of %d rounds; least to most)\n", "goal",
                    "subject", "floor", "times", "goal", rounds);
        for (const Goal& goal : goals) {
            bool ran = true;
            for (const auto* terms : {&goal.subject, &goal.floor})
                for (const GoalTerm& term : *terms)
                    ran = ran && table.seen.count(term.run);
            // A line as soon as its rounds end, so a long program shows its progress.
            PrintGoal(goal, ran ? TimeInRounds(goal, rounds) : std::vector<Round>{});
            std::fflush(stdout);
        }
    }
    benchmark::Shutdown();
    return 0;
}
