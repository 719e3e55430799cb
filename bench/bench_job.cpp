// A job of 100 empty pages through vqrender's DDI entry points into the spooler, as the driver
// host plays it for GDI (library load, PDEV, document, pages, document end), beside the least
// any implementation pays for the same job. A page whose colour is decided at its end is a store
// group of its own, and a store group creates a temporary file, logs it in the machine's
// registry, and at its close deletes the file and its log key. The goal's floor makes exactly
// those calls for each page, through the same Windows functions the page store calls, and writes
// the job's bytes into a spool job directly: the job within 1.5 times it is the driver's own work
// held to half the calls it must make. A second floor makes the same calls on the host itself
// (a row of the cheapest table SQLite has, a plain file), which shows what the Windows functions
// cost over the host; bench_registry holds the registry's share of that.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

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

// What the page store must do for each page, through the Windows functions it calls: a new
// name in the temporary folder (asked for each file, as the store does), the log key made in a
// registry transaction with the values the store gives it (its time stamp and its writer), the file
// created without sharing, the page's records written and read back, the file closed and deleted,
// then its log key deleted.
class WindowsStoreGroups {
  public:
    explicit WindowsStoreGroups(std::u16string logFolder) : logFolder_(std::move(logFolder)) {
        ready_ = !logFolder_.empty() &&
                 GetProcessTimes(GetCurrentProcess(), &created_, &exited_, &kernel_, &user_);
    }

    // One page's group; false once any call failed.
    bool Page() {
        WCHAR folder[MAX_PATH], path[MAX_PATH];
        serial_ = serial_ % 0xFFFF + 1;  // a unique number is 1 to 0xFFFF
        ready_ = ready_ && GetTempPathW(MAX_PATH, folder) > 0 &&
                 GetTempFileNameW(folder, u"KVP", serial_, path) != 0;
        std::u16string key = logFolder_;
        for (const WCHAR* c = path; ready_ && *c; ++c)
            key += *c == u'\\' ? u'/' : *c;
        SYSTEMTIME now;
        GetLocalTime(&now);
        WCHAR stamp[64];
        const int chars = wsprintfW(stamp, u"[%04d,%02d/%02d,%02d:%02d:%02d]", now.wYear,
                                    now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
        const DWORD writer = GetCurrentProcessId();
        HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
        HKEY entry = nullptr;
        DWORD disposition = 0;
        ready_ = ready_ && transaction != INVALID_HANDLE_VALUE &&
                 RegCreateKeyTransactedW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                         KEY_ALL_ACCESS, nullptr, &entry, &disposition, transaction,
                                         nullptr) == ERROR_SUCCESS &&
                 disposition == REG_CREATED_NEW_KEY;
        ready_ = ready_ &&
                 RegSetValueExW(entry, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(stamp),
                                static_cast<DWORD>((chars + 1) * sizeof(WCHAR))) == ERROR_SUCCESS &&
                 RegSetValueExW(entry, u"WriterProcess", 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&writer),
                                sizeof writer) == ERROR_SUCCESS &&
                 RegSetValueExW(entry, u"WriterCreated", 0, REG_BINARY,
                                reinterpret_cast<const BYTE*>(&created_),
                                sizeof created_) == ERROR_SUCCESS;
        if (entry) RegCloseKey(entry);
        ready_ = ready_ && CommitTransaction(transaction);
        if (transaction != INVALID_HANDLE_VALUE) CloseHandle(transaction);
        HANDLE file = ready_ ? CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)
                             : INVALID_HANDLE_VALUE;
        DWORD moved = 0;
        ready_ = file != INVALID_HANDLE_VALUE &&
                 WriteFile(file, records_, sizeof records_, &moved, nullptr) &&
                 moved == sizeof records_ &&
                 SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                 ReadFile(file, records_, sizeof records_, &moved, nullptr) &&
                 moved == sizeof records_;
        ready_ = file != INVALID_HANDLE_VALUE && CloseHandle(file) && DeleteFileW(path) && ready_;
        ready_ = ready_ && RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str()) == ERROR_SUCCESS;
        return ready_;
    }

  private:
    std::u16string logFolder_;
    FILETIME created_{}, exited_{}, kernel_{}, user_{};
    bool ready_ = false;
    char records_[199] = {};  // an empty page's records as the page store writes them
    UINT serial_ = 0x8000;    // away from the numbers the driver's own names start at
};

// The registry key under which the driver logs its temporary files: the key named "TempFile"
// that a job leaves behind it, found within the first levels below HKEY_LOCAL_MACHINE.
bool FindLogFolder(HKEY key, const std::u16string& path, int depth, std::u16string* found) {
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        DWORD chars = 256;
        if (RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            return false;
        const std::u16string child = path + name + u"\\";
        if (std::u16string_view(name) == u"TempFile") {
            *found = child;
            return true;
        }
        HKEY below = nullptr;
        if (depth == 0 || RegOpenKeyExW(key, name, 0, KEY_READ, &below) != ERROR_SUCCESS) continue;
        const bool in = FindLogFolder(below, child, depth - 1, found);
        RegCloseKey(below);
        if (in) return true;
    }
}

// Spools the job's bytes into a new job of the printer in one write.
bool SpoolInOneWrite(const std::u16string& printerName, std::vector<BYTE>& job) {
    HANDLE printer = nullptr;
    OpenPrinterW(const_cast<WCHAR*>(printerName.c_str()), &printer, nullptr);
    WCHAR name[] = u"Benchmark";
    WCHAR raw[] = u"RAW";
    DOC_INFO_1W info{name, nullptr, raw};
    DWORD written = 0;
    const bool done = StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info)) &&
                      WritePrinter(printer, job.data(), static_cast<DWORD>(job.size()), &written) &&
                      EndDocPrinter(printer);
    ClosePrinter(printer);
    return done;
}

// A floor of the job: each page's store group made by `groups`, and the job's bytes written into
// a spool job of the same printer in one write. The two parts' shares are shown as counters.
template <typename Groups>
void TimeFloor(benchmark::State& state, Groups& groups, std::vector<BYTE>& job) {
    using Clock = std::chrono::steady_clock;
    Machine& m = TheMachine();
    double spooling = 0, calls = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        bool done = true;
        for (int page = 0; page < kPages && done; ++page)
            done = groups.Page();
        const auto middle = Clock::now();
        done = SpoolInOneWrite(m.printer.setup.printer, job) && done;
        const auto end = Clock::now();
        calls += std::chrono::duration<double, std::milli>(middle - start).count();
        spooling += std::chrono::duration<double, std::milli>(end - middle).count();
        if (!done) state.SkipWithError("the calls or the spooler failed");
        state.PauseTiming();
        BenchPrinter::TakeJobs();
        state.ResumeTiming();
    }
    state.counters["job bytes"] = static_cast<double>(job.size());
    state.counters["calls ms"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
    state.counters["spool ms"] = benchmark::Counter(spooling, benchmark::Counter::kAvgIterations);
}

// The job's bytes, from a job printed first; it also leaves the driver's log key behind.
bool OneJob(std::vector<BYTE>* job) {
    Machine& m = TheMachine();
    plat::host::JobReport report;
    if (!m.ready || !plat::host::PrintJob(m.printer.setup, m.pages, &report)) return false;
    *job = BenchPrinter::TakeJobs();
    return true;
}

// The goal's floor: what the driver must ask of Windows for the job.
void BM_HundredEmptyPagesFloor(benchmark::State& state) {
    std::vector<BYTE> job;
    std::u16string logFolder;
    if (!OneJob(&job) || !FindLogFolder(HKEY_LOCAL_MACHINE, u"", 4, &logFolder)) {
        state.SkipWithError("no job to copy, or no log key it left");
        return;
    }
    WindowsStoreGroups groups(logFolder);
    TimeFloor(state, groups, job);
}
BENCHMARK(BM_HundredEmptyPagesFloor)->Unit(benchmark::kMillisecond);

// The same calls made on the host itself: what the Windows functions cost over it.
void BM_HundredEmptyPagesHostFloor(benchmark::State& state) {
    std::vector<BYTE> job;
    if (!OneJob(&job)) {
        state.SkipWithError("no job to copy");
        return;
    }
    RawStoreGroups groups;
    TimeFloor(state, groups, job);
}
BENCHMARK(BM_HundredEmptyPagesHostFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"100 empty pages, beside the calls they must make",
                          {{"BM_HundredEmptyPagesThroughTheDriver"}},
                          {{"BM_HundredEmptyPagesFloor"}},
                          1.5}});
}
