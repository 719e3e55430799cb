// A job of 100 empty pages through vqrender's DDI entry points into the spooler, as the driver
// host plays it for GDI (library load, PDEV, document, pages, document end), beside writing the
// same job's bytes into a spool job directly: the floor is what the spooler alone costs, and the
// goal is within five times it.
//
// A page whose colour is decided at its end is a store group of its own, and a store group
// creates a temporary file, logs it in the machine's registry, and at its close deletes the file
// and its log key. A third run does only that, with the host's own calls on the cheapest tables
// SQLite has: what any implementation of those rules pays at least, whatever its platform. The
// job is then held against both floors together, at the same multiple.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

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

// Baseline: the same job's bytes into a spool job of the same printer in one write.
void BM_HundredEmptyPagesSpooledDirectly(benchmark::State& state) {
    Machine& m = TheMachine();
    plat::host::JobReport report;
    if (!m.ready || !plat::host::PrintJob(m.printer.setup, m.pages, &report)) {
        state.SkipWithError("no job to copy");
        return;
    }
    std::vector<BYTE> job = BenchPrinter::TakeJobs();
    for (auto _ : state) {
        HANDLE printer = nullptr;
        OpenPrinterW(m.printer.setup.printer.data(), &printer, nullptr);
        WCHAR name[] = u"Benchmark";
        WCHAR raw[] = u"RAW";
        DOC_INFO_1W info{name, nullptr, raw};
        DWORD written = 0;
        if (!StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info)) ||
            !WritePrinter(printer, job.data(), static_cast<DWORD>(job.size()), &written) ||
            !EndDocPrinter(printer)) {
            state.SkipWithError("the spooler refused the job");
        }
        ClosePrinter(printer);
        state.PauseTiming();
        BenchPrinter::TakeJobs();
        state.ResumeTiming();
    }
    state.counters["job bytes"] = static_cast<double>(job.size());
}
BENCHMARK(BM_HundredEmptyPagesSpooledDirectly)->Unit(benchmark::kMillisecond);

// The store group's own operations for each page, with raw host calls: a file created in a
// folder, the page's records written and read back, the file closed and unlinked; its log key
// inserted in one write transaction and deleted in another, in a WAL database with the
// registry's durability (synchronous=NORMAL) and log bound.
void BM_HundredPagesOfTheStoreGroupsOwnCallsRaw(benchmark::State& state) {
    // A folder of its own, not a machine root: the printer's root stays the process's.
    std::string folder =
        (std::filesystem::temp_directory_path() / "vq_bench_job_raw-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt *begin = nullptr, *commit = nullptr, *add = nullptr, *remove = nullptr;
    bool ready = sqlite3_open((folder + "/log.db").c_str(), &db) == SQLITE_OK &&
                 sqlite3_exec(db,
                              "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                              "PRAGMA journal_size_limit=262144;"
                              "CREATE TABLE log(name BLOB PRIMARY KEY, stamp BLOB) WITHOUT ROWID",
                              nullptr, nullptr, nullptr) == SQLITE_OK;
    for (auto [sql, stmt] : {std::pair{"BEGIN IMMEDIATE", &begin}, std::pair{"COMMIT", &commit},
                             std::pair{"INSERT INTO log VALUES(?, ?)", &add},
                             std::pair{"DELETE FROM log WHERE name = ?", &remove}})
        ready = ready && sqlite3_prepare_v2(db, sql, -1, stmt, nullptr) == SQLITE_OK;
    auto run = [](sqlite3_stmt* stmt) {
        const bool done = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
        return done;
    };
    // An empty page's records as the page store writes them: 199 bytes.
    char records[199] = {};
    const char stamp[] = "[2026,12,16,03:00:00]";
    unsigned serial = 0;
    for (auto _ : state) {
        for (int page = 0; page < kPages && ready; ++page) {
            const std::string name = folder + "/KVP" + std::to_string(++serial) + ".tmp";
            const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            sqlite3_bind_blob(add, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
            sqlite3_bind_blob(add, 2, stamp, sizeof stamp - 1, SQLITE_STATIC);
            ready = fd >= 0 && run(begin) && run(add) && run(commit) &&
                    write(fd, records, sizeof records) == sizeof records &&
                    pread(fd, records, sizeof records, 0) == sizeof records;
            ready = close(fd) == 0 && unlink(name.c_str()) == 0 && ready;
            sqlite3_bind_blob(remove, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
            ready = ready && run(begin) && run(remove) && run(commit);
        }
        if (!ready) state.SkipWithError("the raw file or log operations failed");
    }
    for (sqlite3_stmt* stmt : {begin, commit, add, remove})
        sqlite3_finalize(stmt);
    sqlite3_close(db);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_HundredPagesOfTheStoreGroupsOwnCallsRaw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(
        argc, argv,
        {{"100 empty pages through vqrender",
          {{"BM_HundredEmptyPagesThroughTheDriver"}},
          {{"BM_HundredEmptyPagesSpooledDirectly"}},
          5},
         {"the store groups' own calls alone, raw",
          {{"BM_HundredPagesOfTheStoreGroupsOwnCallsRaw"}},
          {{"BM_HundredEmptyPagesSpooledDirectly"}},
          5},
         {"100 empty pages, beside spooling and the raw calls",
          {{"BM_HundredEmptyPagesThroughTheDriver"}},
          {{"BM_HundredEmptyPagesSpooledDirectly"}, {"BM_HundredPagesOfTheStoreGroupsOwnCallsRaw"}},
          5}});
}
