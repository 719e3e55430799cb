// The registry database: <root>/system/registry.db, a store of the SQLite layer (WAL with
// synchronous=NORMAL; RegFlushKey syncs fully, as Windows flushes its hives lazily). Names are
// kept as UTF-16 blobs exactly as given, beside a folded copy in big-endian order that makes
// comparisons case-insensitive and sorts by code unit.
#include "registry_store.h"

#include <iterator>

#include "plat/le_bytes.h"
#include "plat/machine.h"
#include "win/errors.h"

namespace plat::registry {
namespace {

// A trigger that runs `bumps` after each `op` on `table`; a bump moves on the version of one
// scope (an expression of the changed row). No conflict clause: the outer statement's, an
// upsert's among them, would override it.
// clang-format off
#define VQ_VERSION_BUMP(scope)                                                              \
    " INSERT INTO versions(scope, n) SELECT " scope ", 0 WHERE " scope " IS NOT NULL"      \
    " AND NOT EXISTS (SELECT 1 FROM versions WHERE scope = " scope ");"                    \
    " UPDATE versions SET n = n + 1 WHERE scope = " scope ";"
#define VQ_VERSION_TRIGGER(table, op, bumps)                                                \
    "CREATE TRIGGER IF NOT EXISTS version_" table "_" op " AFTER " op " ON " table         \
    " BEGIN" bumps " END;"
// clang-format on

constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS reg_key("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name BLOB NOT NULL, folded BLOB NOT NULL, UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS reg_value("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
    " name BLOB NOT NULL, folded BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(key, folded));"
    "INSERT OR IGNORE INTO reg_key(id, parent, name, folded) VALUES"
    " (1, 0, x'4d0041004300480049004e004500', x'004d0041004300480049004e0045'),"
    " (2, 0, x'55005300450052005300', x'00550053004500520053');",
    // Step 2: a version per key (by id: its values, and the key itself going) and one of the
    // tree of keys (scope 0: every key made, renamed or deleted), moved on by every commit that
    // changes them, so that an answer kept in memory outlives the commits to other keys.
    // clang-format off
    "CREATE TABLE IF NOT EXISTS versions(scope INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
    VQ_VERSION_TRIGGER("reg_value", "INSERT", VQ_VERSION_BUMP("NEW.key"))
    VQ_VERSION_TRIGGER("reg_value", "DELETE", VQ_VERSION_BUMP("OLD.key"))
    VQ_VERSION_TRIGGER("reg_value", "UPDATE", VQ_VERSION_BUMP("OLD.key") VQ_VERSION_BUMP("NEW.key"))
    VQ_VERSION_TRIGGER("reg_key", "INSERT", VQ_VERSION_BUMP("0"))
    VQ_VERSION_TRIGGER("reg_key", "DELETE", VQ_VERSION_BUMP("0") VQ_VERSION_BUMP("OLD.id"))
    VQ_VERSION_TRIGGER("reg_key", "UPDATE",
                       VQ_VERSION_BUMP("0") VQ_VERSION_BUMP("OLD.id") VQ_VERSION_BUMP("NEW.id")),
    // clang-format on
};

constexpr db::StoreKind kRegistry = {"registry.db", nullptr, kSchema,
                                     static_cast<int>(std::size(kSchema)), nullptr};

// The stored form of a name as given: its UTF-16LE bytes, which are the host's (le_bytes.h).
std::string_view StoredName(std::u16string_view name) {
    return {reinterpret_cast<const char*>(name.data()), name.size() * sizeof(char16_t)};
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

std::u16string NameFromStored(std::span<const BYTE> bytes) {
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(le::Load16(bytes.data() + 2 * i));
    return out;
}

void ReadValue(const db::Stmt& s, int first, Value* value) {
    value->name = NameFromStored(s.ColBytes(first));
    value->type = static_cast<DWORD>(s.ColInt(first + 1));
    auto data = s.ColBytes(first + 2);
    value->data.assign(data.begin(), data.end());
}

}  // namespace

db::Store& TheStore() {
    static auto* store = new db::Store(kRegistry);
    return *store;
}

Transaction::Transaction(db::Access access) : t_(TheStore(), access) {}

bool Version(db::Transaction& t, const KeyId& scope, int64_t* version) {
    db::Stmt s(t, "SELECT n FROM versions WHERE scope = ?1");
    const DWORD found = s.Int(1, scope).Find(ERROR_FILE_NOT_FOUND);
    if (found != ERROR_SUCCESS && found != ERROR_FILE_NOT_FOUND) return false;
    // A scope not written since the versions began is at version 0.
    *version = found == ERROR_SUCCESS ? s.ColInt(0) : 0;
    return true;
}

LONG Flush() {
    return static_cast<LONG>(TheStore().Flush());
}

LONG Transaction::KeyExists(KeyId key, bool* exists) {
    db::Stmt s(t_, "SELECT 1 FROM reg_key WHERE id = ?");
    DWORD error = s.Int(1, key).Find(ERROR_FILE_NOT_FOUND);
    *exists = error == ERROR_SUCCESS;
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<LONG>(error);
}

LONG Transaction::FindChild(KeyId parent, std::u16string_view name, KeyId* child) {
    db::Stmt s(t_, "SELECT id FROM reg_key WHERE parent = ? AND folded = ?");
    s.Int(1, parent).Blob(2, FoldedName(name));
    if (DWORD error = s.Find(ERROR_FILE_NOT_FOUND)) return static_cast<LONG>(error);
    *child = s.ColInt(0);
    return ERROR_SUCCESS;
}

LONG Transaction::CreateChild(KeyId parent, std::u16string_view name, KeyId* child, bool* created) {
    LONG err = FindChild(parent, name, child);
    *created = false;
    if (err != ERROR_FILE_NOT_FOUND) return err;
    db::Stmt s(t_, "INSERT INTO reg_key(parent, name, folded) VALUES(?, ?, ?)");
    s.Int(1, parent).Blob(2, StoredName(name)).Blob(3, FoldedName(name));
    if (DWORD error = s.Run()) return static_cast<LONG>(error);
    *child = sqlite3_last_insert_rowid(t_.db());
    *created = true;
    return ERROR_SUCCESS;
}

LONG Transaction::ChildAt(KeyId parent, DWORD index, std::u16string* name) {
    db::Stmt s(t_, "SELECT name FROM reg_key WHERE parent = ? ORDER BY folded LIMIT 1 OFFSET ?");
    s.Int(1, parent).Int(2, index);
    if (DWORD error = s.Find(ERROR_NO_MORE_ITEMS)) return static_cast<LONG>(error);
    *name = NameFromStored(s.ColBytes(0));
    return ERROR_SUCCESS;
}

LONG Transaction::HasChildren(KeyId key, bool* any) {
    db::Stmt s(t_, "SELECT 1 FROM reg_key WHERE parent = ? LIMIT 1");
    DWORD error = s.Int(1, key).Find(ERROR_FILE_NOT_FOUND);
    *any = error == ERROR_SUCCESS;
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<LONG>(error);
}

LONG Transaction::DeleteKey(KeyId key) {
    if (DWORD error = db::Stmt(t_, "DELETE FROM reg_value WHERE key = ?").Int(1, key).Run()) {
        return static_cast<LONG>(error);
    }
    return static_cast<LONG>(db::Stmt(t_, "DELETE FROM reg_key WHERE id = ?").Int(1, key).Run());
}

LONG Transaction::GetValue(KeyId key, std::u16string_view name, Value* value) {
    {
        db::Stmt s(t_, "SELECT type, data FROM reg_value WHERE key = ? AND folded = ?");
        DWORD error = s.Int(1, key).Blob(2, FoldedName(name)).Find(ERROR_FILE_NOT_FOUND);
        if (error == ERROR_SUCCESS) {
            value->type = static_cast<DWORD>(s.ColInt(0));
            auto data = s.ColBytes(1);
            value->data.assign(data.begin(), data.end());
            return ERROR_SUCCESS;
        }
        if (error != ERROR_FILE_NOT_FOUND || key == kAbsentKey) return static_cast<LONG>(error);
    }
    bool exists = false;
    if (LONG err = KeyExists(key, &exists); err != ERROR_SUCCESS) return err;
    return exists ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
}

LONG Transaction::ValueAt(KeyId key, DWORD index, Value* value) {
    db::Stmt s(t_,
               "SELECT name, type, data FROM reg_value WHERE key = ? ORDER BY id "
               "LIMIT 1 OFFSET ?");
    s.Int(1, key).Int(2, index);
    if (DWORD error = s.Find(ERROR_NO_MORE_ITEMS)) return static_cast<LONG>(error);
    ReadValue(s, 0, value);
    return ERROR_SUCCESS;
}

LONG Transaction::SetValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data,
                           DWORD size) {
    // The first writer's spelling of the name stays, as on Windows.
    db::Stmt s(t_,
               "INSERT INTO reg_value(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?) "
               "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, "
               "data = excluded.data");
    s.Int(1, key).Blob(2, StoredName(name)).Blob(3, FoldedName(name)).Int(4, type);
    return static_cast<LONG>(s.Blob(5, data, size).Run());
}

LONG Transaction::DeleteValue(KeyId key, std::u16string_view name) {
    db::Stmt s(t_, "DELETE FROM reg_value WHERE key = ? AND folded = ?");
    return static_cast<LONG>(s.Int(1, key).Blob(2, FoldedName(name)).Change(ERROR_FILE_NOT_FOUND));
}

}  // namespace plat::registry
