// The registry's write cost as a page's temporary-file log pays it: an entry made under an
// existing HKEY_LOCAL_MACHINE path with its values in one transaction, then deleted, each a
// commit of its own. The floor is a raw SQLite insert and delete of one row, each in its own
// WAL transaction with the store's durability and log bound; the goal is within three times it.
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "bench_goal.h"
#include "bench_root.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/registry.h"

namespace {

constexpr const WCHAR* kFolder = u"Software\\Benchmark\\Model\\TempFile";

std::u16string EntryPath(int i) {
    std::u16string path = kFolder;
    path += u"\\C:/Windows/Temp/vq";
    for (char c : std::to_string(i))
        path += static_cast<char16_t>(c);
    return path + u".tmp";
}

struct Registry {
    BenchRoot root{"bench_registry"};
    bool ready = false;
    Registry() {
        HKEY folder = nullptr;
        ready = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFolder, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &folder, nullptr) == ERROR_SUCCESS;
        if (ready) RegCloseKey(folder);
    }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

const WCHAR kStamp[] = u"[2026,12,16,03:04:05]";

// The temporary-file log's add and remove: the entry and its three values in one transaction.
void BM_LogEntryAddAndRemove(benchmark::State& state) {
    if (!TheRegistry().ready) {
        state.SkipWithError("no registry");
        return;
    }
    int i = 0;
    const DWORD writer = 4242;
    const FILETIME created{1, 2};
    for (auto _ : state) {
        const std::u16string path = EntryPath(i++);
        HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
        HKEY entry = nullptr;
        bool ok = RegCreateKeyTransactedW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                          KEY_ALL_ACCESS, nullptr, &entry, nullptr, transaction,
                                          nullptr) == ERROR_SUCCESS;
        ok = ok && RegSetValueExW(entry, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kStamp),
                                  sizeof kStamp) == ERROR_SUCCESS;
        ok = ok &&
             RegSetValueExW(entry, u"Writer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&writer),
                            sizeof writer) == ERROR_SUCCESS;
        ok = ok && RegSetValueExW(entry, u"Created", 0, REG_BINARY,
                                  reinterpret_cast<const BYTE*>(&created),
                                  sizeof created) == ERROR_SUCCESS;
        if (entry) RegCloseKey(entry);
        ok = ok && CommitTransaction(transaction);
        CloseHandle(transaction);
        ok = ok && RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str()) == ERROR_SUCCESS;
        if (!ok) {
            state.SkipWithError("the registry refused the entry");
            break;
        }
    }
}
BENCHMARK(BM_LogEntryAddAndRemove)->Unit(benchmark::kMicrosecond);

// A key created with its default value by the plain calls, then deleted: three commits.
void BM_KeyCreateSetDelete(benchmark::State& state) {
    if (!TheRegistry().ready) {
        state.SkipWithError("no registry");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        const std::u16string path = EntryPath(i++);
        HKEY entry = nullptr;
        bool ok = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &entry, nullptr) == ERROR_SUCCESS;
        ok = ok && RegSetValueExW(entry, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kStamp),
                                  sizeof kStamp) == ERROR_SUCCESS;
        if (entry) RegCloseKey(entry);
        ok = ok && RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str()) == ERROR_SUCCESS;
        if (!ok) {
            state.SkipWithError("the registry refused the key");
            break;
        }
    }
}
BENCHMARK(BM_KeyCreateSetDelete)->Unit(benchmark::kMicrosecond);

// Baseline: one row inserted and deleted with raw SQLite, each in a write transaction of its
// own, in a WAL database with synchronous=NORMAL, statements prepared once, the log copied into
// the database whenever it holds 480 pages and cut back to 2 MiB when it starts over, the
// registry's bounds on it.
void BM_RawInsertAndDelete(benchmark::State& state) {
    // Beside the registry's store in its machine root: a root of its own would become the
    // machine's, and the registry's later rounds would open a new store in that removed folder.
    const std::string path = TheRegistry().root.path() + "/raw.db";
    std::error_code ec;
    for (const char* end : {"", "-wal", "-shm"})
        std::filesystem::remove(path + end, ec);  // each run starts a new database, as before
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "PRAGMA wal_autocheckpoint=480; PRAGMA journal_size_limit=2097152;"
                 "CREATE TABLE entry(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
                 " name BLOB NOT NULL, data BLOB NOT NULL, UNIQUE(parent, name));",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *begin = nullptr, *commit = nullptr, *insert = nullptr, *remove = nullptr;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO entry(parent, name, data) VALUES(7, ?, ?)", -1, &insert,
                       nullptr);
    sqlite3_prepare_v2(db, "DELETE FROM entry WHERE parent = 7 AND name = ?", -1, &remove, nullptr);
    auto run = [](sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    };
    int i = 0;
    for (auto _ : state) {
        const std::u16string name = EntryPath(i++);
        const size_t bytes = name.size() * sizeof(char16_t);
        sqlite3_bind_blob(insert, 1, name.data(), static_cast<int>(bytes), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, kStamp, sizeof kStamp, SQLITE_STATIC);
        sqlite3_bind_blob(remove, 1, name.data(), static_cast<int>(bytes), SQLITE_TRANSIENT);
        const bool ok =
            run(begin) && run(insert) && run(commit) && run(begin) && run(remove) && run(commit);
        if (!ok) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
    }
    for (sqlite3_stmt* s : {begin, commit, insert, remove})
        sqlite3_finalize(s);
    sqlite3_close(db);
}
BENCHMARK(BM_RawInsertAndDelete)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"a page's temporary-file log entry, added and removed",
                          {{"BM_LogEntryAddAndRemove"}},
                          {{"BM_RawInsertAndDelete"}},
                          3}});
}
