// A benchmark's goals, printed after the usual table: each subject beside its floor, both
// measured in the same run, the multiple between them and the goal. A figure is the wall time of
// one iteration (the fastest of the repetitions), or a sum of such times with factors, so that a
// marginal page is the difference of a long and a short job; a benchmark that times its floor
// inside its own iterations hands it over as a counter. A goal may also be a time the subject
// must keep under, its floor then shown for comparison.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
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

class GoalReporter : public benchmark::ConsoleReporter {
  public:
    explicit GoalReporter(std::vector<Goal> goals)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular),
          goals_(std::move(goals)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            Keep(name, seconds);
            for (const auto& [counter, value] : run.counters)
                Keep(name + "#" + counter, 1e-6 * value.value);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-50s %12s %12s %8s %10s\n", "goal", "subject", "floor", "times", "goal");
        for (const Goal& goal : goals_) {
            const double subject = Sum(goal.subject), floor = Sum(goal.floor);
            if (goal.atMostSeconds > 0) {
                if (!(subject > 0)) {
                    std::printf("%-50s not measured\n", goal.name.c_str());
                    continue;
                }
                char times[16] = "-";
                if (floor > 0) std::snprintf(times, sizeof times, "%7.2fx", subject / floor);
                std::printf("%-50s %12s %12s %8s  <= %s%s\n", goal.name.c_str(),
                            Time(subject).c_str(), floor > 0 ? Time(floor).c_str() : "-", times,
                            Time(goal.atMostSeconds).c_str(),
                            subject <= goal.atMostSeconds ? "" : "  missed");
                continue;
            }
            if (!(subject > 0) || !(floor > 0)) {
                std::printf("%-50s not measured\n", goal.name.c_str());
                continue;
            }
            const double times = goal.faster ? floor / subject : subject / floor;
            const bool met = goal.faster ? times >= goal.multiple : times <= goal.multiple;
            std::printf("%-50s %12s %12s %7.2fx %s%6.2fx%s\n", goal.name.c_str(),
                        Time(subject).c_str(), Time(floor).c_str(), times,
                        goal.faster ? "faster >=" : "      <=", goal.multiple,
                        met ? "" : "  missed");
        }
    }

  private:
    void Keep(const std::string& key, double seconds) {
        auto [at, fresh] = seconds_.emplace(key, seconds);
        if (!fresh) at->second = std::min(at->second, seconds);
    }

    double Sum(const std::vector<GoalTerm>& terms) const {
        double total = 0;
        if (terms.empty()) return 0;
        for (const GoalTerm& term : terms) {
            const auto at =
                seconds_.find(term.counter.empty() ? term.run : term.run + "#" + term.counter);
            if (at == seconds_.end()) return std::numeric_limits<double>::quiet_NaN();
            total += term.factor * at->second;
        }
        return total;
    }

    static std::string Time(double seconds) {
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

    std::vector<Goal> goals_;
    std::map<std::string, double> seconds_;
};

// The main of a benchmark program with goals.
inline int RunWithGoals(int argc, char** argv, std::vector<Goal> goals) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GoalReporter reporter(std::move(goals));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
