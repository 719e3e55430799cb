// The spooler's database and handle table. The database is the machine's record of printers,
// printer data, user forms and jobs; SQLite's WAL journal and busy timeout let the tools, the
// tests and the driver's processes share it, and each call is one transaction.
#include "spooler_store.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "plat/machine.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat::spool {
namespace {

// A writer in another process holds the lock for one call at most; this is far beyond that.
constexpr int kBusyTimeoutMs = 10000;

constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS printers(key TEXT PRIMARY KEY, name TEXT NOT NULL, port TEXT,"
    " server TEXT, attributes INTEGER, driver_name TEXT, data_file TEXT, config_file TEXT,"
    " driver_path TEXT, help_file TEXT, monitor_name TEXT, devmode BLOB)",
    "CREATE TABLE IF NOT EXISTS printer_data(printer TEXT NOT NULL, key TEXT NOT NULL,"
    " name TEXT NOT NULL, name_key TEXT NOT NULL, type INTEGER, data BLOB,"
    " PRIMARY KEY(printer, key, name_key))",
    "CREATE TABLE IF NOT EXISTS refusals(printer TEXT NOT NULL, user TEXT NOT NULL,"
    " PRIMARY KEY(printer, user))",
    "CREATE TABLE IF NOT EXISTS forms(key TEXT PRIMARY KEY, name TEXT NOT NULL, flags INTEGER,"
    " cx INTEGER, cy INTEGER, left_ INTEGER, top_ INTEGER, right_ INTEGER, bottom_ INTEGER)",
    // AUTOINCREMENT: a job id is never handed out twice, even after its job was deleted.
    "CREATE TABLE IF NOT EXISTS jobs(id INTEGER PRIMARY KEY AUTOINCREMENT, printer TEXT,"
    " printer_name TEXT, document TEXT, output_file TEXT, datatype TEXT, owner TEXT,"
    " status INTEGER, pages INTEGER, size INTEGER)",
};

struct Connection {
    std::mutex lock;
    std::string root;
    sqlite3* db = nullptr;
};

Connection& TheConnection() {
    static Connection* c = new Connection;  // outlives every static that may still close
    return *c;
}

void CloseLocked(Connection& c) {
    if (c.db) sqlite3_close_v2(c.db);
    c.db = nullptr;
    c.root.clear();
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

DWORD OpenLocked(Connection& c) {
    std::string root = MachineRoot();
    if (c.db && c.root == root) return ERROR_SUCCESS;
    CloseLocked(c);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(root) / "system", ec);
    std::string path = (std::filesystem::path(root) / "system" / "spooler.db").string();
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return ERROR_CANTOPEN;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    bool ok = Exec(db, "PRAGMA encoding='UTF-16le'") && Exec(db, "PRAGMA journal_mode=WAL") &&
              Exec(db, "PRAGMA synchronous=NORMAL") && Exec(db, "BEGIN IMMEDIATE");
    for (const char* sql : kSchema)
        ok = ok && Exec(db, sql);
    ok = ok && Exec(db, "COMMIT");
    if (!ok) {
        sqlite3_close_v2(db);
        return ERROR_CANTOPEN;
    }
    c.db = db;
    c.root = root;
    return ERROR_SUCCESS;
}

struct HandleTable {
    std::mutex lock;
    uintptr_t next = 0;
    std::map<uintptr_t, std::shared_ptr<PrinterHandle>> open;
};

HandleTable& Handles() {
    static HandleTable* t = new HandleTable;
    return *t;
}

void ResetSpooler() {
    for (auto& h : TakeAllHandles()) {
        if (h->fd >= 0) close(h->fd);
        h->fd = -1;
    }
    Connection& c = TheConnection();
    std::lock_guard<std::mutex> guard(c.lock);
    CloseLocked(c);
}

struct Registrar {
    Registrar() { RegisterReset(&ResetSpooler); }
} registrar;

}  // namespace

std::u16string Fold(std::u16string_view name) {
    std::u16string out(name);
    for (auto& ch : out)
        ch = FoldCase(ch);
    return out;
}

Stmt::Stmt(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Stmt::~Stmt() {
    sqlite3_finalize(stmt_);
}

Stmt& Stmt::Text(int index, std::u16string_view text) {
    if (stmt_) {
        sqlite3_bind_text16(stmt_, index, text.data(), static_cast<int>(text.size() * 2),
                            SQLITE_TRANSIENT);
    }
    return *this;
}

Stmt& Stmt::Blob(int index, const void* data, size_t size) {
    if (stmt_) sqlite3_bind_blob64(stmt_, index, size ? data : "", size, SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::Int(int index, int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

int Stmt::Step() {
    return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR;
}

std::u16string Stmt::ColText(int column) {
    auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, column));
    if (!text) return {};
    return std::u16string(text, static_cast<size_t>(sqlite3_column_bytes16(stmt_, column)) / 2);
}

std::vector<BYTE> Stmt::ColBlob(int column) {
    auto* data = static_cast<const BYTE*>(sqlite3_column_blob(stmt_, column));
    int size = sqlite3_column_bytes(stmt_, column);
    if (!data || size <= 0) return {};
    return std::vector<BYTE>(data, data + size);
}

int64_t Stmt::ColInt(int column) {
    return sqlite3_column_int64(stmt_, column);
}

DWORD WithDb(bool write, const std::function<DWORD(sqlite3*)>& body) {
    Connection& c = TheConnection();
    std::lock_guard<std::mutex> guard(c.lock);
    DWORD error = OpenLocked(c);
    if (error != ERROR_SUCCESS) return error;
    if (!Exec(c.db, write ? "BEGIN IMMEDIATE" : "BEGIN")) return ERROR_BUSY;
    error = body(c.db);
    if (error == ERROR_SUCCESS) {
        if (Exec(c.db, "COMMIT")) return ERROR_SUCCESS;
        error = ERROR_WRITE_FAULT;
    }
    Exec(c.db, "ROLLBACK");
    return error;
}

std::string SpoolFolder() {
    auto folder = std::filesystem::path(MachineRoot()) / "system" / "spool";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder.string();
}

HANDLE AddHandle(std::shared_ptr<PrinterHandle> handle) {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.lock);
    // Distinct from null and from small integers a caller might pass by mistake.
    uintptr_t value = 0x5000 + 8 * ++t.next;
    t.open[value] = std::move(handle);
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<PrinterHandle> FindHandle(HANDLE handle) {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.open.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.open.end() ? nullptr : it->second;
}

std::shared_ptr<PrinterHandle> RemoveHandle(HANDLE handle) {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.open.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.open.end()) return nullptr;
    auto found = std::move(it->second);
    t.open.erase(it);
    return found;
}

std::vector<std::shared_ptr<PrinterHandle>> TakeAllHandles() {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.lock);
    std::vector<std::shared_ptr<PrinterHandle>> all;
    for (auto& [value, handle] : t.open)
        all.push_back(std::move(handle));
    t.open.clear();
    return all;
}

WCHAR* Packer::Str(const std::u16string* text) {
    if (!text) return nullptr;
    WCHAR* at = base_ ? reinterpret_cast<WCHAR*>(base_ + used_) : nullptr;
    if (at) {
        std::memcpy(at, text->data(), text->size() * sizeof(WCHAR));
        at[text->size()] = 0;
    }
    used_ += (text->size() + 1) * sizeof(WCHAR);
    return at;
}

BYTE* Packer::Block(const std::vector<BYTE>& bytes) {
    if (bytes.empty()) return nullptr;
    used_ = (used_ + 7) & ~size_t{7};
    BYTE* at = base_ ? base_ + used_ : nullptr;
    if (at) std::memcpy(at, bytes.data(), bytes.size());
    used_ += bytes.size();
    return at;
}

BOOL PackAnswer(BYTE* buffer, DWORD cbBuf, DWORD* pcbNeeded, size_t fixedSize,
                const std::function<void(Packer&)>& fill) {
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    Packer measure(nullptr, fixedSize);
    fill(measure);
    if (measure.used() > 0xFFFFFFFFu) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    *pcbNeeded = static_cast<DWORD>(measure.used());
    // An empty enumeration needs no buffer and succeeds.
    if (measure.used() == 0) return TRUE;
    if (!buffer || cbBuf < measure.used()) return Fail(ERROR_INSUFFICIENT_BUFFER);
    Packer write(buffer, fixedSize);
    fill(write);
    return TRUE;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace plat::spool
