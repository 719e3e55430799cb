// A job of 100 empty pages through vqrender's DDI entry points into the spooler, as the driver
// host plays it for GDI (library load, PDEV, document, pages, document end), beside the least
// any implementation pays for the same job. A page whose colour is decided at its end is a store
// group of its own, and a store group creates a temporary file, logs it in the machine's
// registry, and at its close deletes the file and its log key; the floor makes exactly those
// calls for each page, with the host's own calls on the cheapest table SQLite has, and writes
// the job's bytes into a spool job directly. The goal is the job within 1.5 times the floor.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "bench_goal.h"
#include "bench_printer.h"

namespace {

constexpr int kPages = 100;

struct Machine {
    BenchPrinter printer{"vq_bench_job", u"Benchmark"};
    plat::host::PageDescription pages;
    bool ready = false;

    Machine() {
        std::string text;
        for (int i = 0; i < kPages; ++i)
            text += "page\n";
        plat::host::ParseError parseError;
        ready = printer.ready && plat::host::ParsePageDescription(text, &pages, &parseError);
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

void BM_HundredEmptyPagesThroughTheDriver(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("the sample printer cannot be set up");
        return;
    }
    const size_t bytes = m.printer.PrintEachIteration(state, m.pages);
    state.counters["job bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HundredEmptyPagesThroughTheDriver)->Unit(benchmark::kMillisecond);

// What the page store must do for each page, with raw host calls: a file created in a folder,
// the page's records written and read back (a group is played from its file when it closes),
// the file closed and unlinked; its log key inserted in one write transaction and deleted in
// another, in a WAL database with the registry's durability (synchronous=NORMAL) and its bound
// on the log (copied into the database whenever it holds 480 pages, and cut back to 2 MiB when
// it starts over: a new process reads the log back whole), on the cheapest table SQLite has.
class RawStoreGroups {
  public:
    RawStoreGroups() {
        // A folder of its own, not a machine root: the printer's root stays the process's.
        folder_ = (std::filesystem::temp_directory_path() / "vq_bench_job_raw-XXXXXX").string();
        if (!mkdtemp(folder_.data())) return;
        ready_ = sqlite3_open((folder_ + "/log.db").c_str(), &db_) == SQLITE_OK &&
                 sqlite3_exec(db_,
                              "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                              "PRAGMA journal_size_limit=2097152; PRAGMA wal_autocheckpoint=480;"
                              "CREATE TABLE log(name BLOB PRIMARY KEY, stamp BLOB) WITHOUT ROWID",
                              nullptr, nullptr, nullptr) == SQLITE_OK;
        for (auto [sql, stmt] :
             {std::pair{"BEGIN IMMEDIATE", &begin_}, std::pair{"COMMIT", &commit_},
              std::pair{"INSERT INTO log VALUES(?, ?)", &add_},
              std::pair{"DELETE FROM log WHERE name = ?", &remove_}})
            ready_ = ready_ && sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr) == SQLITE_OK;
    }
    ~RawStoreGroups() {
        for (sqlite3_stmt* stmt : {begin_, commit_, add_, remove_})
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    RawStoreGroups(const RawStoreGroups&) = delete;
    RawStoreGroups& operator=(const RawStoreGroups&) = delete;

    // One page's group; false once any call failed.
    bool Page() {
        const std::string name = folder_ + "/KVP" + std::to_string(++serial_) + ".tmp";
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        sqlite3_bind_blob(add_, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_blob(add_, 2, kStamp, sizeof kStamp - 1, SQLITE_STATIC);
        ready_ = ready_ && fd >= 0 && Run(begin_) && Run(add_) && Run(commit_) &&
                 write(fd, records_, sizeof records_) == sizeof records_ &&
                 pread(fd, records_, sizeof records_, 0) == sizeof records_;
        ready_ = fd >= 0 && close(fd) == 0 && unlink(name.c_str()) == 0 && ready_;
        sqlite3_bind_blob(remove_, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        ready_ = ready_ && Run(begin_) && Run(remove_) && Run(commit_);
        return ready_;
    }

  private:
    static bool Run(sqlite3_stmt* stmt) {
        const bool done = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
        return done;
    }
    static constexpr char kStamp[] = "[2026,12,16,03:00:00]";
    std::string folder_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt *begin_ = nullptr, *commit_ = nullptr, *add_ = nullptr, *remove_ = nullptr;
    bool ready_ = false;
    char records_[199] = {};  // an empty page's records as the page store writes them
    unsigned serial_ = 0;
};

// The floor: what any implementation must do for the same job, in one iteration: each page's
// store group made with raw host calls, and the job's bytes written into a spool job of the same
// printer in one write. The two parts' shares are shown as counters.
void BM_HundredEmptyPagesFloor(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Machine& m = TheMachine();
    plat::host::JobReport report;
    if (!m.ready || !plat::host::PrintJob(m.printer.setup, m.pages, &report)) {
        state.SkipWithError("no job to copy");
        return;
    }
    std::vector<BYTE> job = BenchPrinter::TakeJobs();
    RawStoreGroups groups;
    double spooling = 0, calls = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        bool done = true;
        for (int page = 0; page < kPages && done; ++page)
            done = groups.Page();
        const auto middle = Clock::now();
        HANDLE printer = nullptr;
        OpenPrinterW(m.printer.setup.printer.data(), &printer, nullptr);
        WCHAR name[] = u"Benchmark";
        WCHAR raw[] = u"RAW";
        DOC_INFO_1W info{name, nullptr, raw};
        DWORD written = 0;
        done = done && StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info)) &&
               WritePrinter(printer, job.data(), static_cast<DWORD>(job.size()), &written) &&
               EndDocPrinter(printer);
        ClosePrinter(printer);
        const auto end = Clock::now();
        calls += std::chrono::duration<double, std::milli>(middle - start).count();
        spooling += std::chrono::duration<double, std::milli>(end - middle).count();
        if (!done) state.SkipWithError("the raw calls or the spooler failed");
        state.PauseTiming();
        BenchPrinter::TakeJobs();
        state.ResumeTiming();
    }
    state.counters["job bytes"] = static_cast<double>(job.size());
    state.counters["calls ms"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
    state.counters["spool ms"] = benchmark::Counter(spooling, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HundredEmptyPagesFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"100 empty pages, beside the calls they must make",
                          {{"BM_HundredEmptyPagesThroughTheDriver"}},
                          {{"BM_HundredEmptyPagesFloor"}},
                          1.5}});
}
