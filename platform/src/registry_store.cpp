// The registry database: <root>/system/registry.db in WAL mode with full syncs, so a write
// that a call acknowledged survives a crash and readers never block the writer. Names are kept
// as UTF-16 blobs exactly as given, beside a folded copy in big-endian order that makes
// comparisons case-insensitive and sorts by code unit.
#include "registry_store.h"

#include <sqlite3.h>

#include <filesystem>

#include "plat/machine.h"
#include "win/errors.h"

namespace plat::registry {
namespace {

// A peer that holds the write lock is waited for this long before the call fails.
constexpr int kBusyTimeoutMs = 10000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS reg_key("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name BLOB NOT NULL, folded BLOB NOT NULL, UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS reg_value("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
    " name BLOB NOT NULL, folded BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(key, folded));"
    "INSERT OR IGNORE INTO reg_key(id, parent, name, folded) VALUES"
    " (1, 0, x'4d0041004300480049004e004500', x'004d0041004300480049004e0045'),"
    " (2, 0, x'55005300450052005300', x'00550053004500520053');";

std::mutex g_mutex;
sqlite3* g_db = nullptr;
std::string g_dbRoot;

void CloseDatabase() {
    std::lock_guard lock(g_mutex);
    if (g_db) sqlite3_close_v2(g_db);
    g_db = nullptr;
    g_dbRoot.clear();
}

struct Registrar {
    Registrar() { RegisterReset(&CloseDatabase); }
} g_registrar;

// Little-endian UTF-16 bytes, the stored form of a name as given.
std::string StoredName(std::u16string_view name) {
    std::string out;
    out.reserve(name.size() * 2);
    for (char16_t c : name) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Big-endian bytes of the folded name: byte order then equals code-unit order.
std::string FoldedName(std::u16string_view name) {
    std::string out;
    out.reserve(name.size() * 2);
    for (char16_t c : name) {
        char16_t f = FoldCase(c);
        out += static_cast<char>(f >> 8);
        out += static_cast<char>(f & 0xFF);
    }
    return out;
}

std::u16string NameFromStored(const void* bytes, int size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::u16string out;
    for (int i = 0; p && i + 1 < size; i += 2)
        out += static_cast<char16_t>(p[i] | (p[i + 1] << 8));
    return out;
}

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Int(int index, int64_t value) {
        if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    }
    // A zero-length blob is bound from a non-null pointer, else SQLite would store NULL.
    void Blob(int index, const void* data, size_t size) {
        static const char kEmpty = 0;
        if (stmt_) {
            sqlite3_bind_blob64(stmt_, index, size ? data : &kEmpty, size, SQLITE_TRANSIENT);
        }
    }
    void Blob(int index, const std::string& bytes) { Blob(index, bytes.data(), bytes.size()); }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    int64_t ColumnInt(int column) { return sqlite3_column_int64(stmt_, column); }
    std::u16string ColumnName(int column) {
        const void* p = sqlite3_column_blob(stmt_, column);
        return NameFromStored(p, sqlite3_column_bytes(stmt_, column));
    }
    std::vector<BYTE> ColumnBytes(int column) {
        const auto* p = static_cast<const BYTE*>(sqlite3_column_blob(stmt_, column));
        int n = sqlite3_column_bytes(stmt_, column);
        return p ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Opens (creating on first use) the database of the machine root; called with g_mutex held.
bool OpenDatabase() {
    std::string root = MachineRoot();
    if (g_db && g_dbRoot == root) return true;
    if (g_db) sqlite3_close_v2(g_db);
    g_db = nullptr;
    g_dbRoot.clear();

    std::error_code ec;
    std::filesystem::create_directories(root + "/system", ec);
    if (ec) return false;
    sqlite3* db = nullptr;
    std::string path = root + "/system/registry.db";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // WAL lets readers of other processes go on while one writes; FULL syncs the log at every
    // commit, which is what makes an acknowledged write durable.
    bool ok = Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "PRAGMA synchronous=FULL");
    ok = ok && Exec(db, "BEGIN IMMEDIATE");
    if (ok) {
        ok = Exec(db, kSchema);
        ok = Exec(db, ok ? "COMMIT" : "ROLLBACK") && ok;
    }
    if (!ok) {
        sqlite3_close_v2(db);
        return false;
    }
    g_db = db;
    g_dbRoot = root;
    return true;
}

}  // namespace

Transaction::Transaction(bool write) : lock_(g_mutex), write_(write) {
    if (!OpenDatabase()) {
        status_ = ERROR_CANTOPEN;
        return;
    }
    db_ = g_db;
    // A writer takes the write lock before reading, so it never has to upgrade a read snapshot
    // that a peer's commit made stale (which fails at once instead of waiting).
    if (!Exec(db_, write ? "BEGIN IMMEDIATE" : "BEGIN")) {
        status_ = write ? ERROR_CANTWRITE : ERROR_CANTREAD;
        return;
    }
    open_ = true;
    status_ = ERROR_SUCCESS;
}

Transaction::~Transaction() {
    if (open_) Exec(db_, "ROLLBACK");
}

const std::string& Transaction::root() const {
    return g_dbRoot;
}

LONG Transaction::Commit() {
    if (!open_) return status_;
    open_ = false;
    if (Exec(db_, "COMMIT")) return ERROR_SUCCESS;
    Exec(db_, "ROLLBACK");
    return write_ ? ERROR_CANTWRITE : ERROR_CANTREAD;
}

LONG Transaction::KeyExists(KeyId key, bool* exists) {
    Statement s(db_, "SELECT 1 FROM reg_key WHERE id = ?");
    s.Int(1, key);
    int rc = s.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return ERROR_CANTREAD;
    *exists = rc == SQLITE_ROW;
    return ERROR_SUCCESS;
}

LONG Transaction::FindChild(KeyId parent, std::u16string_view name, KeyId* child) {
    Statement s(db_, "SELECT id FROM reg_key WHERE parent = ? AND folded = ?");
    s.Int(1, parent);
    s.Blob(2, FoldedName(name));
    int rc = s.Step();
    if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW) return ERROR_CANTREAD;
    *child = s.ColumnInt(0);
    return ERROR_SUCCESS;
}

LONG Transaction::CreateChild(KeyId parent, std::u16string_view name, KeyId* child, bool* created) {
    LONG err = FindChild(parent, name, child);
    *created = false;
    if (err != ERROR_FILE_NOT_FOUND) return err;
    Statement s(db_, "INSERT INTO reg_key(parent, name, folded) VALUES(?, ?, ?)");
    s.Int(1, parent);
    s.Blob(2, StoredName(name));
    s.Blob(3, FoldedName(name));
    if (s.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
    *child = sqlite3_last_insert_rowid(db_);
    *created = true;
    return ERROR_SUCCESS;
}

LONG Transaction::ChildAt(KeyId parent, DWORD index, std::u16string* name) {
    Statement s(db_, "SELECT name FROM reg_key WHERE parent = ? ORDER BY folded LIMIT 1 OFFSET ?");
    s.Int(1, parent);
    s.Int(2, index);
    int rc = s.Step();
    if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW) return ERROR_CANTREAD;
    *name = s.ColumnName(0);
    return ERROR_SUCCESS;
}

LONG Transaction::HasChildren(KeyId key, bool* any) {
    Statement s(db_, "SELECT 1 FROM reg_key WHERE parent = ? LIMIT 1");
    s.Int(1, key);
    int rc = s.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return ERROR_CANTREAD;
    *any = rc == SQLITE_ROW;
    return ERROR_SUCCESS;
}

LONG Transaction::DeleteKey(KeyId key) {
    Statement values(db_, "DELETE FROM reg_value WHERE key = ?");
    values.Int(1, key);
    if (values.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
    Statement row(db_, "DELETE FROM reg_key WHERE id = ?");
    row.Int(1, key);
    return row.Step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG Transaction::GetValue(KeyId key, std::u16string_view name, Value* value) {
    Statement s(db_, "SELECT name, type, data FROM reg_value WHERE key = ? AND folded = ?");
    s.Int(1, key);
    s.Blob(2, FoldedName(name));
    int rc = s.Step();
    if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW) return ERROR_CANTREAD;
    value->name = s.ColumnName(0);
    value->type = static_cast<DWORD>(s.ColumnInt(1));
    value->data = s.ColumnBytes(2);
    return ERROR_SUCCESS;
}

LONG Transaction::ValueAt(KeyId key, DWORD index, Value* value) {
    Statement s(db_,
                "SELECT name, type, data FROM reg_value WHERE key = ? ORDER BY id "
                "LIMIT 1 OFFSET ?");
    s.Int(1, key);
    s.Int(2, index);
    int rc = s.Step();
    if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW) return ERROR_CANTREAD;
    value->name = s.ColumnName(0);
    value->type = static_cast<DWORD>(s.ColumnInt(1));
    value->data = s.ColumnBytes(2);
    return ERROR_SUCCESS;
}

LONG Transaction::SetValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data,
                           DWORD size) {
    // The first writer's spelling of the name stays, as on Windows.
    Statement s(db_,
                "INSERT INTO reg_value(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?) "
                "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, "
                "data = excluded.data");
    s.Int(1, key);
    s.Blob(2, StoredName(name));
    s.Blob(3, FoldedName(name));
    s.Int(4, type);
    s.Blob(5, data, size);
    return s.Step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG Transaction::DeleteValue(KeyId key, std::u16string_view name) {
    Statement s(db_, "DELETE FROM reg_value WHERE key = ? AND folded = ?");
    s.Int(1, key);
    s.Blob(2, FoldedName(name));
    if (s.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
    return sqlite3_changes(db_) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

}  // namespace plat::registry
