// The SQLite layer of the machine's stores. WAL lets the readers of every process go on while
// one writes; synchronous=NORMAL makes a committed call survive a crash of any process (the log
// is in the page cache), while a power cut can lose the last calls but never corrupts the
// store. Store::Flush is the full sync that RegFlushKey and the spooler's flush ask for.
#include "sqlite_db.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <thread>
#include <vector>

#include "plat/machine.h"
#include "win/errors.h"

namespace plat::db {
namespace {

// A writer in another process holds the write lock for one call; this is far beyond that.
constexpr int kBusyTimeoutMs = 10000;

// Durability as above; the log is cut back to 2 MiB when it starts over: every process that
// opens a store first reads the whole log back, and the store's processes never close it, so a
// log left to grow would be read back in many megabytes by each new process.
constexpr const char* kLogSettings = "PRAGMA synchronous=NORMAL; PRAGMA journal_size_limit=2097152";

// A checkpoint syncs the log and the database file, which on a busy disk waits far longer than
// the commits it follows take. A connection has the log copied into the database once it holds
// kCheckpointFrames pages, but then not again within kCheckpointGapNs unless it has grown by
// kBackgroundFrames since: a job of light pages commits many times a second and pays for a few
// syncs rather than one every few pages. The copy and its syncs are made on a thread of the
// process's own (Checkpointer below) while the committing thread goes on: a 1,000-page text job
// waited up to a fifth of its time for them when its own commits made them.
//
// SQLite starts the log over only when a write finds it copied whole, which a copy made while
// the job goes on committing never leaves. So at kLogMostFrames the committing connection waits
// for the thread and copies the rest itself: the pages logged since the thread's copy, whose
// syncs find little left to write. One copy on the thread for each log's worth, at three
// quarters of it: every sync costs processor time to start its writes (on a virtual machine a
// trap to the host each), and a job pinned to one core pays that too; copies every quarter
// made the 1,000-page job 2% slower.
//
// A connection counts as just checkpointed when it opens. Like the registry's lazy writer, a
// commit never waits for the disk: it is in the log, which every process reads, and which a
// process killed at any point leaves whole; only RegFlushKey (Flush) syncs at once. Before,
// every new process found the log its predecessor left (up to kLogMostFrames) and checkpointed
// it at its first commit: each store's two syncs in every short job, each sync 1 ms to 3 ms on
// a loaded disk. A power loss may lose what the log holds since the last checkpoint: at most
// kLogMostFrames pages of commits, never the store itself. A later process reads back what the
// log holds, about 0.7 ms for each megabyte, so under 2 MiB it pays 1.3 ms at most.
constexpr int kCheckpointFrames = 64;
constexpr int kBackgroundFrames = 360;
constexpr int kLogMostFrames = 480;
constexpr int64_t kCheckpointGapNs = 1'000'000'000;

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Every store of the process, so the layer's reset closes them all. Like the stores, the list
// is never destroyed: a call made while the process's statics are torn down still finds it.
struct StoreList {
    std::mutex mutex;
    std::vector<Store*> stores;
};
StoreList& Stores() {
    static auto* list = new StoreList;
    return *list;
}

void CloseAll();

const struct Registrar {
    Registrar() { RegisterReset(&CloseAll); }
} g_registrar;

DWORD ErrorOf(int rc, Access access) {
    switch (rc & 0xFF) {
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return ERROR_ACCESS_DENIED;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return ERROR_BUSY;
        case SQLITE_FULL:
            return ERROR_DISK_FULL;
        case SQLITE_NOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return ERROR_BADDB;
        case SQLITE_CANTOPEN:
            return ERROR_CANTOPEN;
        default:
            return access == Access::kWrite ? ERROR_CANTWRITE : ERROR_CANTREAD;
    }
}

// Failures that say this process may not write the store's folder or file.
bool ForbidsWriting(int rc) {
    int primary = rc & 0xFF;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int ReadVersion(sqlite3* db, int* version) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        *version = sqlite3_column_int(s, 0);
        rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    return rc;
}

// Copies stores' logs into their database files on a thread of its own, on a connection of its
// own to each store's file, kept for the next copy until the layer's reset. A forked process
// (whose copy of the thread is gone) and a process that cannot start one copy on the committing
// thread as before. Made once, never destroyed: a commit at process exit still finds it, and exit
// ends a copy in progress as a killed process would, leaving the log whole.
class Checkpointer {
  public:
    static Checkpointer& The() {
        static auto* one = new Checkpointer;
        return *one;
    }

    // Asks for `path`'s log to be copied; false where the caller must copy it itself.
    bool Ask(const char* path) noexcept {
        try {
            std::lock_guard lock(mutex_);
            if (forked_) return false;
            if (!started_) {
                std::thread([this] { Run(); }).detach();
                started_ = true;
            }
            if (std::find(asked_.begin(), asked_.end(), path) == asked_.end()) {
                asked_.emplace_back(path);
                wake_.notify_one();
            }
            return true;
        } catch (...) {
            return false;
        }
    }

    // Takes back what was asked for `path` (null: every store, whose connections are closed)
    // and waits until no copy runs, so that the caller's own copy, flush or close meets none.
    void Settle(const char* path) noexcept {
        std::unique_lock lock(mutex_);
        std::erase_if(asked_, [&](const std::string& p) { return !path || p == path; });
        done_.wait(lock, [&] { return !busy_; });
        if (path) return;
        for (auto& [kept, db] : connections_)
            sqlite3_close_v2(db);
        connections_.clear();
    }

  private:
    Checkpointer() {
        pthread_atfork([] { The().Prepare(); }, [] { The().mutex_.unlock(); },
                       [] { The().InChild(); });
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !asked_.empty(); });
            const std::string path = std::move(asked_.front());
            asked_.erase(asked_.begin());
            busy_ = true;
            lock.unlock();
            Copy(path);
            lock.lock();
            busy_ = false;
            done_.notify_all();
        }
    }

    // Passive, as on the committing connection: it copies what no reader still needs and waits
    // for nobody. A store gone meanwhile (its root reset) is not made again: no create.
    void Copy(const std::string& path) {
        sqlite3* db = Connection(path);
        if (db) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

    // The thread's connection to `path`, kept for the next copy; the layer's reset closes them.
    sqlite3* Connection(const std::string& path) {
        for (auto& [kept, db] : connections_)
            if (kept == path) return db;
        sqlite3* db = nullptr;
        int version = 0;
        // The first read opens the log; the syncs are the store's own.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK ||
            (sqlite3_busy_timeout(db, kBusyTimeoutMs), Exec(db, kLogSettings)) != SQLITE_OK ||
            ReadVersion(db, &version) != SQLITE_OK) {
            sqlite3_close_v2(db);
            return nullptr;
        }
        // A few stores at most: a process that moves between roots keeps the latest.
        if (connections_.size() == kKeptConnections) {
            sqlite3_close_v2(connections_.front().second);
            connections_.erase(connections_.begin());
        }
        connections_.emplace_back(path, db);
        return db;
    }

    // A fork waits for the copy in progress: the child must not inherit SQLite's locks held
    // halfway through one.
    void Prepare() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return !busy_; });
        lock.release();
    }
    void InChild() {
        forked_ = true;
        asked_.clear();
        mutex_.unlock();
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::string> asked_;  // paths of stores, each once
    static constexpr size_t kKeptConnections = 4;
    std::vector<std::pair<std::string, sqlite3*>> connections_;  // the thread's, or when idle
    bool started_ = false, busy_ = false, forked_ = false;
};

// WAL is a property of the file: once set it holds for every later connection.
int SwitchToWal(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        rc = mode && std::string_view(mode) == "wal" ? SQLITE_OK : SQLITE_READONLY;
    }
    sqlite3_finalize(s);
    return rc;
}

// Runs the schema steps the store lacks, in one transaction with the version they reach.
int RunSteps(sqlite3* db, const StoreKind& kind, int from) {
    int rc = Exec(db, "BEGIN IMMEDIATE");
    for (int i = from; rc == SQLITE_OK && i < kind.stepCount; ++i)
        rc = Exec(db, kind.steps[i]);
    if (rc == SQLITE_OK) {
        rc = Exec(db, ("PRAGMA user_version=" + std::to_string(kind.stepCount)).c_str());
    }
    if (rc == SQLITE_OK) rc = Exec(db, "COMMIT");
    if (rc != SQLITE_OK) Exec(db, "ROLLBACK");
    return rc;
}

// Whether the store's file is in WAL mode, the only mode with a WAL index to take marks from.
bool InWalMode(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        wal = mode && std::string_view(mode) == "wal";
    }
    sqlite3_finalize(s);
    return wal;
}

// The WAL index's first page, where its header lies: two copies of 48 bytes, the second
// written first by a committing writer, so a reader that finds both equal read no half of one.
constexpr int kWalIndexPage = 32768;
constexpr size_t kHeaderWords = 12;
constexpr size_t kInitialisedByte = 12;  // "isInit", zero until the header is valid

bool ReadWalHeader(volatile const uint32_t* index, std::array<uint32_t, kHeaderWords>* header) {
    std::array<uint32_t, kHeaderWords> first, second;
    for (size_t i = 0; i < kHeaderWords; ++i)
        first[i] = index[i];
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (size_t i = 0; i < kHeaderWords; ++i)
        second[i] = index[kHeaderWords + i];
    if (first != second) return false;
    if (reinterpret_cast<const BYTE*>(first.data())[kInitialisedByte] == 0) return false;
    *header = first;
    return true;
}

// Statement journals (every write that fires our triggers keeps one) stay in memory in small
// chunks: by default each takes a 64 KiB chunk, and giving that back to the heap on every
// statement made the allocator shrink and regrow the heap, a third of a page's cost when a job
// logs its temporary files. Settable only before SQLite starts; a host that started it first
// keeps its own choice. Nothing here reads SQLite's memory statistics, whose upkeep takes a
// global lock around every allocation.
void ConfigureOnce() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, -1);
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

// A file: URI of a host path, for the query parameters only a URI can give.
std::string FileUri(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '.' || c == '-' || c == '_' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

// Opens a store for reading and writing, setting it up when it is new or older than its
// kind. A new store is switched to WAL and given its schema by one process at a time, holding
// the lock of the store's folder: switching to WAL takes a lock SQLite does not wait for, so
// two first users at once would see "busy".
int OpenWritable(const StoreKind& kind, const std::string& folder, const std::string& path,
                 sqlite3** out) {
    sqlite3* db = nullptr;
    int version = 0;
    // A store an earlier process has set up needs nothing done under the folder's lock.
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1) rc = SQLITE_READONLY;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        rc = ReadVersion(db, &version);
    }
    if (rc != SQLITE_OK || version < kind.stepCount) {
        sqlite3_close_v2(db);
        db = nullptr;
        int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0) return SQLITE_CANTOPEN;
        while (flock(folderFd, LOCK_EX) != 0 && errno == EINTR) {
        }
        rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
        version = 0;
        if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1) rc = SQLITE_READONLY;
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            rc = ReadVersion(db, &version);
        }
        if (rc == SQLITE_OK && version == 0 && kind.creation) rc = Exec(db, kind.creation);
        if (rc == SQLITE_OK && version < kind.stepCount) rc = SwitchToWal(db);
        if (rc == SQLITE_OK && version < kind.stepCount) rc = RunSteps(db, kind, version);
        close(folderFd);
    }
    if (rc == SQLITE_OK) rc = Exec(db, kLogSettings);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return rc;
    }
    *out = db;
    return SQLITE_OK;
}

// A store this process cannot write is read as it stands: a missing one as an empty store,
// one whose log and index cannot be opened by a reader as its database file alone (a store
// closed cleanly leaves neither behind).
int OpenReadOnly(const StoreKind& kind, const std::string& path, sqlite3** out) {
    struct stat st;
    sqlite3* db = nullptr;
    int rc = SQLITE_OK;
    if (stat(path.c_str(), &st) != 0) {
        rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK && kind.creation) rc = Exec(db, kind.creation);
        if (rc == SQLITE_OK) rc = RunSteps(db, kind, 0);
    } else {
        int version = 0;
        rc =
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            rc = ReadVersion(db, &version);
        }
        std::string log = path + "-wal";
        if (rc != SQLITE_OK && (stat(log.c_str(), &st) != 0 || st.st_size == 0)) {
            sqlite3_close_v2(db);
            db = nullptr;
            rc = sqlite3_open_v2((FileUri(path) + "?immutable=1").c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
            if (rc == SQLITE_OK) rc = ReadVersion(db, &version);
        }
    }
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return rc;
    }
    *out = db;
    return SQLITE_OK;
}

void CloseAll() {
    StoreList& list = Stores();
    std::lock_guard guard(list.mutex);
    for (Store* store : list.stores)
        store->Close();
    // A copy left running would touch the files of a root the caller is about to remove.
    Checkpointer::The().Settle(nullptr);
}

}  // namespace

Store::Store(const StoreKind& kind) : kind_(kind) {
    StoreList& list = Stores();
    std::lock_guard guard(list.mutex);
    list.stores.push_back(this);
}

void Store::Close() {
    std::lock_guard guard(mutex_);
    CloseLocked();
}

void Store::CloseLocked() {
    for (auto& [sql, cached] : cache_)
        sqlite3_finalize(cached.stmt);
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    root_.clear();
    readOnly_ = false;
    wal_ = false;
    walIndex_ = nullptr;
}

CommitMark Store::MarkLocked() {
    if (!db_ || readOnly_ || !wal_) return {};
    if (!walIndex_) {
        // The mapping SQLite made of the index for this connection; it lasts as long as the
        // connection does.
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
            !file || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap) {
            return {};
        }
        volatile void* region = nullptr;
        if (file->pMethods->xShmMap(file, 0, kWalIndexPage, 0, &region) != SQLITE_OK || !region)
            return {};
        walIndex_ = static_cast<volatile const uint32_t*>(region);
    }
    CommitMark mark;
    if (!ReadWalHeader(walIndex_, &mark.header)) return {};
    mark.connection = connection_;
    return mark;
}

CommitMark Store::Now() {
    std::lock_guard guard(mutex_);
    if (!db_ || MachineRootGeneration() != rootGeneration_) return {};
    return MarkLocked();
}

void Store::Enlist(Voucher* voucher) {
    std::lock_guard guard(vouchersLock_);
    vouchers_.push_back(voucher);
}

// Under the store's lock, so that no vouching still holds the keeper when it goes.
void Store::Withdraw(Voucher* voucher) {
    std::lock_guard store(mutex_);
    std::lock_guard guard(vouchersLock_);
    std::erase(vouchers_, voucher);
}

void Store::VouchForAll() {
    // One snapshot for every read: the mark taken before the first of them and found again
    // after the last is the one they all saw.
    Transaction t(*this, Access::kRead);
    if (t.status() != ERROR_SUCCESS) return;
    const CommitMark mark = t.Mark();
    if (mark.empty() || mark == vouchedAt_) return;
    std::vector<Voucher*> vouchers;
    {
        std::lock_guard guard(vouchersLock_);
        vouchers = vouchers_;
    }
    for (Voucher* voucher : vouchers)
        voucher->Read(t, mark);
    const bool held = t.Mark() == mark;
    for (Voucher* voucher : vouchers)
        voucher->Publish(held);
    if (held) vouchedAt_ = mark;
}

DWORD Store::OpenLocked() {
    const uint64_t generation = MachineRootGeneration();
    if (db_ && generation == rootGeneration_) return ERROR_SUCCESS;
    std::string root = MachineRoot();
    if (!db_ || root != root_) {
        CloseLocked();
        ConfigureOnce();
        std::string folder = root + "/system";
        std::string path = folder + "/" + kind_.fileName;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        int rc = OpenWritable(kind_, folder, path, &db_);
        if (ForbidsWriting(rc)) {
            readOnly_ = true;
            rc = OpenReadOnly(kind_, path, &db_);
        }
        if (rc != SQLITE_OK) {
            DWORD error = ErrorOf(rc, readOnly_ ? Access::kRead : Access::kWrite);
            CloseLocked();
            return error;
        }
        root_ = std::move(root);
        ++connection_;
        wal_ = !readOnly_ && InWalMode(db_);
        lastCheckpointNs_ = SteadyNs();
        askedFrames_ = 0;
        if (wal_) sqlite3_wal_hook(db_, &Store::AfterCommit, this);
        if (!readOnly_ && kind_.opened) {
            // Housekeeping: when it fails it is rolled back and left to the next open.
            Transaction t(*this, Access::kWrite, Transaction::Opening{});
            if (t.status() == ERROR_SUCCESS && kind_.opened(t) == ERROR_SUCCESS) t.Commit();
        }
    }
    rootGeneration_ = generation;
    return ERROR_SUCCESS;
}

int Store::AfterCommit(void* store, sqlite3* db, const char* name, int frames) {
    auto* self = static_cast<Store*>(store);
    if (frames < kCheckpointFrames) return SQLITE_OK;
    const int64_t now = SteadyNs();
    // A shorter log than at the last ask has started over.
    if (frames < self->askedFrames_) self->askedFrames_ = 0;
    const bool due = frames >= kLogMostFrames || frames >= self->askedFrames_ + kBackgroundFrames ||
                     now - self->lastCheckpointNs_ >= kCheckpointGapNs;
    if (!due) return SQLITE_OK;
    self->lastCheckpointNs_ = now;
    self->askedFrames_ = frames;
    const char* path = sqlite3_db_filename(db, name);
    Checkpointer& checkpointer = Checkpointer::The();
    if (frames < kLogMostFrames && checkpointer.Ask(path)) return SQLITE_OK;
    checkpointer.Settle(path);
    // Passive: it copies what no reader still needs and never waits; what it leaves goes next time.
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

DWORD Store::Flush() {
    std::lock_guard guard(mutex_);
    if (DWORD error = OpenLocked(); error != ERROR_SUCCESS) return error;
    // Nothing this process could write can be waiting for the disk.
    if (readOnly_) return ERROR_SUCCESS;
    // A full checkpoint waits for the readers of older snapshots, syncs the log, copies it
    // into the database file and syncs that too; it would meet the thread's copy as busy.
    Checkpointer::The().Settle(sqlite3_db_filename(db_, "main"));
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    return rc == SQLITE_OK ? ERROR_SUCCESS : ErrorOf(rc, Access::kWrite);
}

Transaction::Transaction(Store& store, Access access)
    : store_(store), lock_(store.mutex_), access_(access) {
    status_ = store.OpenLocked();
    if (status_ == ERROR_SUCCESS) status_ = Begin();
}

Transaction::Transaction(Store& store, Access access, Opening) : store_(store), access_(access) {
    status_ = Begin();
}

DWORD Transaction::Begin() {
    if (access_ == Access::kWrite && store_.readOnly_) return ERROR_ACCESS_DENIED;
    if (access_ == Access::kReadEach) return ERROR_SUCCESS;
    // A writer takes the write lock before reading, so it never has to upgrade a read snapshot
    // that a peer's commit made stale (which fails at once instead of waiting).
    DWORD error = Stmt(*this, access_ == Access::kWrite ? "BEGIN IMMEDIATE" : "BEGIN").Run();
    open_ = error == ERROR_SUCCESS;
    if (open_ && access_ == Access::kRead) begun_ = Mark();
    return error;
}

Transaction::~Transaction() {
    if (open_) Stmt(*this, "ROLLBACK").Run();
}

DWORD Transaction::Commit() {
    if (!open_) return status_;
    open_ = false;
    DWORD error = Stmt(*this, "COMMIT").Run();
    if (error != ERROR_SUCCESS) Stmt(*this, "ROLLBACK").Run();
    return error;
}

DWORD Transaction::Error(int rc) const {
    return ErrorOf(rc, access_);
}

Stmt::Stmt(Transaction& t, const char* sql) : t_(t) {
    auto& cache = t.store_.cache_;
    auto it = cache.find(sql);
    if (it != cache.end() && !it->second.busy) {
        it->second.busy = true;
        stmt_ = it->second.stmt;
        entry_ = &it->second;
        return;
    }
    int rc = sqlite3_prepare_v3(t.db(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        error_ = t.Error(rc);
        return;
    }
    // Elements of the cache keep their address while others come and go.
    if (it == cache.end()) entry_ = &cache.emplace(sql, Store::Cached{stmt_, true}).first->second;
}

Stmt::~Stmt() {
    if (!entry_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    entry_->busy = false;
}

Stmt& Stmt::Int(int index, int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

namespace {

// An empty blob is bound to a byte of its own: a null pointer would bind NULL.
void BindBlob(sqlite3_stmt* stmt, int index, const void* data, size_t size,
              sqlite3_destructor_type keep) {
    static const char kEmpty = 0;
    if (stmt) sqlite3_bind_blob64(stmt, index, size ? data : &kEmpty, size, keep);
}

}  // namespace

Stmt& Stmt::Blob(int index, const void* data, size_t size) {
    BindBlob(stmt_, index, data, size, SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::BlobKept(int index, std::string_view bytes) {
    BindBlob(stmt_, index, bytes.data(), bytes.size(), SQLITE_STATIC);
    return *this;
}

Stmt& Stmt::Text(int index, std::u16string_view text) {
    if (stmt_) {
        sqlite3_bind_text64(stmt_, index, reinterpret_cast<const char*>(text.data()),
                            text.size() * sizeof(char16_t), SQLITE_TRANSIENT, SQLITE_UTF16LE);
    }
    return *this;
}

bool Stmt::Row() {
    if (!stmt_ || done_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc != SQLITE_DONE) error_ = t_.Error(rc);
    return false;
}

DWORD Stmt::Find(DWORD missing) {
    if (Row()) return ERROR_SUCCESS;
    return error_ ? error_ : missing;
}

DWORD Stmt::Run() {
    while (Row()) {
    }
    return error_;
}

DWORD Stmt::Change(DWORD unchanged) {
    if (DWORD error = Run()) return error;
    return sqlite3_changes(t_.db()) > 0 ? ERROR_SUCCESS : unchanged;
}

std::u16string Stmt::ColText(int column) const {
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, column));
    if (!text) return {};
    return std::u16string(text, static_cast<size_t>(sqlite3_column_bytes16(stmt_, column)) / 2);
}

std::span<const BYTE> Stmt::ColBytes(int column) const {
    const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(stmt_, column));
    int size = sqlite3_column_bytes(stmt_, column);
    if (!data || size <= 0) return {};
    return {data, static_cast<size_t>(size)};
}

}  // namespace plat::db
