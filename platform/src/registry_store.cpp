// The registry database: <root>/system/registry.db, a store of the SQLite layer (WAL with
// synchronous=NORMAL; RegFlushKey syncs fully, as Windows flushes its hives lazily). Names are
// kept as UTF-16 blobs exactly as given, beside a folded copy in big-endian order that makes
// comparisons case-insensitive and sorts by code unit.
#include "registry_store.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "plat/le_bytes.h"
#include "plat/machine.h"
#include "win/errors.h"

namespace plat::registry {
namespace {

// clang-format off
// Step 2's triggers, which moved the versions on row by row; step 3 drops them.
#define VQ_VERSION_BUMP(scope)                                                              \
    " INSERT INTO versions(scope, n) SELECT " scope ", 0 WHERE " scope " IS NOT NULL"      \
    " AND NOT EXISTS (SELECT 1 FROM versions WHERE scope = " scope ");"                    \
    " UPDATE versions SET n = n + 1 WHERE scope = " scope ";"
#define VQ_VERSION_TRIGGER(table, op, bumps)                                                \
    "CREATE TRIGGER IF NOT EXISTS version_" table "_" op " AFTER " op " ON " table         \
    " BEGIN" bumps " END;"
#define VQ_DROP_TRIGGER(table, op) "DROP TRIGGER IF EXISTS version_" table "_" op ";"
// clang-format on

// The versions rows that hold the last key id and the last value order number handed out: no
// key, nor the tree, has these scopes.
#define VQ_LAST_KEY_SCOPE "-2"
#define VQ_LAST_VALUE_SCOPE "-3"

// Since step 5: a key's self row among the values, and the marks' row under a key id no key
// has, the highest. Their items have an odd number of bytes, which no folded value name has.
// The marks' row holds three numbers: the last key id handed out in its ord, the last value
// order number in its parent, the tree's version in its type.
#define VQ_SELF_ITEM "x'00'"
#define VQ_MARKS_ROW "key = 9223372036854775807 AND folded = x'01'"
constexpr std::string_view kSelfItem("\0", 1);  // VQ_SELF_ITEM's bytes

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
    // Step 3, for fewer pages and programs in a commit: the versions are moved on once a commit
    // by the transaction that writes (each row's trigger ran as a program of its own, with a
    // temporary table for its insert); the tables lose AUTOINCREMENT, whose sequence table was
    // one more page, the last key id living beside the versions instead so that ids are still
    // never reused; values are kept in the tree of their key and name, with no second index,
    // and their order of first writing as a number of their own, handed out like the key ids
    // (a key's highest would take a walk over its values). A deleted key keeps no
    // versions row: a key without one is at version 0 while it exists and at -1 once it is
    // gone, so the table no longer grows by a row for every key ever deleted.
    VQ_DROP_TRIGGER("reg_value", "INSERT")
    VQ_DROP_TRIGGER("reg_value", "DELETE")
    VQ_DROP_TRIGGER("reg_value", "UPDATE")
    VQ_DROP_TRIGGER("reg_key", "INSERT")
    VQ_DROP_TRIGGER("reg_key", "DELETE")
    VQ_DROP_TRIGGER("reg_key", "UPDATE")
    "INSERT INTO versions(scope, n) SELECT " VQ_LAST_KEY_SCOPE ", max("
    " coalesce((SELECT max(id) FROM reg_key), 0),"
    " coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'reg_key'), 0))"
    " WHERE true ON CONFLICT(scope) DO UPDATE SET n = max(n, excluded.n);"
    "INSERT INTO versions(scope, n) SELECT " VQ_LAST_VALUE_SCOPE ", max("
    " coalesce((SELECT max(id) FROM reg_value), 0),"
    " coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'reg_value'), 0))"
    " WHERE true ON CONFLICT(scope) DO UPDATE SET n = max(n, excluded.n);"
    "DELETE FROM versions WHERE scope > 0 AND scope NOT IN (SELECT id FROM reg_key);"
    "CREATE TABLE reg_key_3("
    " id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
    " name BLOB NOT NULL, folded BLOB NOT NULL, UNIQUE(parent, folded));"
    "INSERT INTO reg_key_3(id, parent, name, folded) SELECT id, parent, name, folded FROM reg_key;"
    "DROP TABLE reg_key;"
    "ALTER TABLE reg_key_3 RENAME TO reg_key;"
    "CREATE TABLE reg_value_3("
    " key INTEGER NOT NULL, folded BLOB NOT NULL, ord INTEGER NOT NULL, name BLOB NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, folded)) WITHOUT ROWID;"
    "INSERT INTO reg_value_3(key, folded, ord, name, type, data)"
    " SELECT key, folded, id, name, type, data FROM reg_value;"
    "DROP TABLE reg_value;"
    "ALTER TABLE reg_value_3 RENAME TO reg_value;",
    // clang-format on
    // Step 4: a log of the values each move of a key's version changed (by their folded names),
    // written by the commit that moves it and keeping the key's last 256 versions: an answer
    // kept of one value then outlives the changes of the key's others.
    ("CREATE TABLE IF NOT EXISTS changes(scope INTEGER NOT NULL, n INTEGER NOT NULL,"
     " item BLOB NOT NULL, PRIMARY KEY(scope, n, item)) WITHOUT ROWID;"),
    // Step 5, for two pages of the store a key's commit where there were four: the keys are
    // kept in the tree of their parent and folded name, which was a second index of their ids;
    // a key is found by its id through a row of its own among its values (its self row), and
    // the store's marks (the last key id and value order number, the tree's version) are a row
    // after every key's values. A key made with its values, or deleted with them, then writes
    // its parent's page of names and the last page of values, where the newest keys and the
    // marks lie together; before, the key's row, its name index, its values and the versions
    // were a page each.
    // clang-format off
    "CREATE TABLE reg_key_5(parent INTEGER NOT NULL, folded BLOB NOT NULL, id INTEGER NOT NULL,"
    " name BLOB NOT NULL, PRIMARY KEY(parent, folded)) WITHOUT ROWID;"
    "INSERT INTO reg_key_5(parent, folded, id, name) SELECT parent, folded, id, name FROM reg_key;"
    "ALTER TABLE reg_value ADD COLUMN parent INTEGER;"
    "INSERT INTO reg_value(key, folded, ord, name, type, data, parent)"
    " SELECT id, " VQ_SELF_ITEM ", 0, name, 0, folded, parent FROM reg_key;"
    "INSERT INTO reg_value(key, folded, ord, parent, type, name, data) SELECT"
    " 9223372036854775807, x'01', max("
    " coalesce((SELECT n FROM versions WHERE scope = " VQ_LAST_KEY_SCOPE "), 0),"
    " coalesce((SELECT max(id) FROM reg_key), 0)), max("
    " coalesce((SELECT n FROM versions WHERE scope = " VQ_LAST_VALUE_SCOPE "), 0),"
    " coalesce((SELECT max(ord) FROM reg_value), 0)),"
    " coalesce((SELECT n FROM versions WHERE scope = 0), 0), x'', x'';"
    "DELETE FROM versions WHERE scope <= 0;"
    "DROP TABLE reg_key;"
    "ALTER TABLE reg_key_5 RENAME TO reg_key;",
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
    std::string out(name.size() * 2, '\0');
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t f = FoldCase(name[i]);
        out[2 * i] = static_cast<char>(f >> 8);
        out[2 * i + 1] = static_cast<char>(f & 0xFF);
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

namespace {

LONG KeyRowExists(db::Transaction& t, KeyId key, bool* exists) {
    db::Stmt s(t, "SELECT 1 FROM reg_value WHERE key = ? AND folded = " VQ_SELF_ITEM);
    DWORD error = s.Int(1, key).Find(ERROR_FILE_NOT_FOUND);
    // A store of the earlier tables, read where this process cannot bring it up to date (it
    // then has no commit mark), has no self rows: its keys are rows by their ids.
    if (error == ERROR_FILE_NOT_FOUND && t.Mark().empty()) {
        db::Stmt earlier(t, "SELECT 1 FROM reg_key WHERE id = ?");
        error = earlier.Int(1, key).Find(ERROR_FILE_NOT_FOUND);
    }
    *exists = error == ERROR_SUCCESS;
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<LONG>(error);
}

// The tree's version; 0 where the marks were never written (a store of the earlier tables
// read where it cannot be brought up to date).
DWORD TreeVersion(db::Transaction& t, int64_t* n) {
    db::Stmt s(t, "SELECT type FROM reg_value WHERE " VQ_MARKS_ROW);
    const DWORD error = s.Find(ERROR_FILE_NOT_FOUND);
    *n = error == ERROR_SUCCESS ? s.ColInt(0) : 0;
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

}  // namespace

bool Version(db::Transaction& t, const KeyId& scope, int64_t* version) {
    if (scope == kKeyTree) return TreeVersion(t, version) == ERROR_SUCCESS;
    // A scope not written since the versions began is at version 0; a key without a row that is
    // gone was deleted (its row goes with it). Two plain reads, which every process's first
    // open of a key compiles, rather than one statement that does both.
    db::Stmt s(t, "SELECT n FROM versions WHERE scope = ?");
    const DWORD error = s.Int(1, scope).Find(ERROR_FILE_NOT_FOUND);
    if (error == ERROR_SUCCESS) {
        *version = s.ColInt(0);
        return true;
    }
    if (error != ERROR_FILE_NOT_FOUND) return false;
    bool exists = false;
    if (KeyRowExists(t, scope, &exists) != ERROR_SUCCESS) return false;
    *version = exists ? 0 : -1;
    return true;
}

std::string ValueItem(std::u16string_view name) {
    return FoldedName(name);
}

bool Changes(db::Transaction& t, const KeyId& scope, int64_t after, int64_t upTo,
             std::vector<db::Change<std::string>>* changes) {
    db::Stmt s(t, "SELECT n, item FROM changes WHERE scope = ?1 AND n > ?2 AND n <= ?3");
    s.Int(1, scope).Int(2, after).Int(3, upTo);
    while (s.Row()) {
        const auto item = s.ColBytes(1);
        changes->push_back({s.ColInt(0), std::string(item.begin(), item.end())});
    }
    return s.error() == ERROR_SUCCESS;
}

LONG Flush() {
    return static_cast<LONG>(TheStore().Flush());
}

LONG Transaction::KeyExists(KeyId key, bool* exists) {
    if (LONG failed = WriteHeldRows(); failed != ERROR_SUCCESS) return failed;
    return KeyRowExists(t_, key, exists);
}

LONG Transaction::FindChild(KeyId parent, std::u16string_view name, KeyId* child) {
    db::Stmt s(t_, "SELECT id FROM reg_key WHERE parent = ? AND folded = ?");
    s.Int(1, parent).Blob(2, FoldedName(name));
    if (DWORD error = s.Find(ERROR_FILE_NOT_FOUND)) return static_cast<LONG>(error);
    *child = s.ColInt(0);
    return ERROR_SUCCESS;
}

void Transaction::Changed(KeyId scope) {
    if (std::find(created_.begin(), created_.end(), scope) != created_.end()) return;
    if (std::find(changed_.begin(), changed_.end(), scope) == changed_.end())
        changed_.push_back(scope);
}

void Transaction::ChangedValue(KeyId key, std::string folded) {
    if (std::find(created_.begin(), created_.end(), key) != created_.end()) return;
    Changed(key);
    const std::pair<KeyId, std::string> item(key, std::move(folded));
    if (std::find(changedValues_.begin(), changedValues_.end(), item) == changedValues_.end())
        changedValues_.push_back(item);
}

// Key ids and value order numbers go up from the highest ever handed out, read once a
// transaction from the marks (the schema's step that made them took the highest of the rows).
LONG Transaction::ReadMarks() {
    if (marksRead_) return ERROR_SUCCESS;
    db::Stmt s(t_, "SELECT ord, parent FROM reg_value WHERE " VQ_MARKS_ROW);
    if (DWORD error = s.Find(ERROR_CANTREAD)) return static_cast<LONG>(error);
    lastKeyId_ = s.ColInt(0);
    lastValueOrder_ = s.ColInt(1);
    marksRead_ = true;
    return ERROR_SUCCESS;
}

namespace {

// Paths of up to this many names are found by one query, nested a level a name.
constexpr size_t kMostNestedNames = 8;

// What a path's query answers beside the key at its end: nothing, the id of one child of it
// (null: none), or whether it has children.
enum PathAsk { kKeyAlone, kAndChild, kAndChildren, kPathAsks };

// The query of each path length (names, the child's not counted) and question, made once and
// never freed, as the statement cache knows a query by its text's address. The key at the end is
// the outer query's row, so that what is asked of it reads its id without finding it twice.
const std::string& PathQuery(size_t names, PathAsk ask = kKeyAlone) {
    static const auto* queries = [] {
        auto* made = new std::array<std::array<std::string, kMostNestedNames + 1>, kPathAsks>;
        std::string above = "?1";  // the key above the last name
        for (size_t n = 1; n <= kMostNestedNames; ++n) {
            const std::string last = "FROM reg_key p WHERE p.parent = (" + above +
                                     ") AND p.folded = ?" + std::to_string(n + 1);
            (*made)[kKeyAlone][n] = "SELECT p.id " + last;
            (*made)[kAndChild][n] =
                "SELECT p.id, (SELECT c.id FROM reg_key c WHERE c.parent ="
                " p.id AND c.folded = ?" +
                std::to_string(n + 2) + ") " + last;
            (*made)[kAndChildren][n] =
                "SELECT p.id, EXISTS (SELECT 1 FROM reg_key c WHERE c.parent = p.id), p.parent,"
                " EXISTS (SELECT 1 FROM versions v WHERE v.scope = p.id) " +
                last;
            above = "SELECT id FROM reg_key WHERE parent = (" + above + ") AND folded = ?" +
                    std::to_string(n + 1);
        }
        return made;
    }();
    return (*queries)[ask][names];
}

// A path's folded names, and a child's after them, kept for the statement they are bound to
// without a copy (declared before it, so that they outlive it).
using FoldedPath = std::array<std::string, kMostNestedNames + 1>;

// Binds `from` and the path's folded names from the second parameter on.
void BindPath(db::Stmt& s, KeyId from, std::span<const std::u16string> names, FoldedPath& folded) {
    s.Int(1, from);
    for (size_t i = 0; i < names.size(); ++i) {
        folded[i] = FoldedName(names[i]);
        s.BlobKept(static_cast<int>(i + 2), folded[i]);
    }
}

}  // namespace

LONG Transaction::FindPath(KeyId from, std::span<const std::u16string> names, KeyId* key) {
    if (names.empty()) {
        *key = from;
        return ERROR_SUCCESS;
    }
    if (names.size() == 1 || names.size() > kMostNestedNames) {
        KeyId at = from;
        for (const auto& name : names)
            if (LONG err = FindChild(at, name, &at); err != ERROR_SUCCESS) return err;
        *key = at;
        return ERROR_SUCCESS;
    }
    FoldedPath folded;
    db::Stmt s(t_, PathQuery(names.size()).c_str());
    BindPath(s, from, names, folded);
    if (DWORD error = s.Find(ERROR_FILE_NOT_FOUND)) return static_cast<LONG>(error);
    *key = s.ColInt(0);
    return ERROR_SUCCESS;
}

LONG Transaction::FindPathAndChild(KeyId from, std::span<const std::u16string> names,
                                   std::u16string_view name, KeyId* key, KeyId* child) {
    if (names.empty() || names.size() >= kMostNestedNames) {
        if (LONG err = FindPath(from, names, key); err != ERROR_SUCCESS) return err;
        const LONG err = FindChild(*key, name, child);
        if (err == ERROR_FILE_NOT_FOUND) *child = 0;
        return err == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : err;
    }
    FoldedPath folded;
    db::Stmt s(t_, PathQuery(names.size(), kAndChild).c_str());
    BindPath(s, from, names, folded);
    folded[names.size()] = FoldedName(name);
    s.BlobKept(static_cast<int>(names.size() + 2), folded[names.size()]);
    if (DWORD error = s.Find(ERROR_FILE_NOT_FOUND)) return static_cast<LONG>(error);
    *key = s.ColInt(0);
    *child = s.ColNull(1) ? 0 : s.ColInt(1);
    return ERROR_SUCCESS;
}

LONG Transaction::FindPathAndChildren(KeyId from, std::span<const std::u16string> names, KeyId* key,
                                      bool* any, KeyPlace* placed) {
    if (names.empty() || names.size() > kMostNestedNames) {
        if (LONG err = FindPath(from, names, key); err != ERROR_SUCCESS) return err;
        return HasChildren(*key, any);
    }
    FoldedPath folded;
    db::Stmt s(t_, PathQuery(names.size(), kAndChildren).c_str());
    BindPath(s, from, names, folded);
    if (DWORD error = s.Find(ERROR_FILE_NOT_FOUND)) return static_cast<LONG>(error);
    *key = s.ColInt(0);
    *any = s.ColInt(1) != 0;
    if (placed) *placed = {s.ColInt(2), s.ColInt(3) != 0};
    return ERROR_SUCCESS;
}

LONG Transaction::CreateChild(KeyId parent, std::u16string_view name, KeyId* child, bool* created) {
    LONG err = FindChild(parent, name, child);
    *created = false;
    if (err != ERROR_FILE_NOT_FOUND) return err;
    if (err = MakeChild(parent, name, child); err != ERROR_SUCCESS) return err;
    *created = true;
    return ERROR_SUCCESS;
}

LONG Transaction::MakeChild(KeyId parent, std::u16string_view name, KeyId* child) {
    if (LONG failed = ReadMarks(); failed != ERROR_SUCCESS) return failed;
    const KeyId id = ++lastKeyId_;
    marksChanged_ = true;
    const std::string folded = FoldedName(name);
    db::Stmt s(t_, "INSERT INTO reg_key(id, parent, name, folded) VALUES(?, ?, ?, ?)");
    s.Int(1, id).Int(2, parent).BlobKept(3, StoredName(name)).BlobKept(4, folded);
    if (DWORD error = s.Run()) return static_cast<LONG>(error);
    // Its self row names its parent and folded name (kept in its data).
    held_.push_back({id, std::string(kSelfItem), 0, std::string(StoredName(name)), 0,
                     std::vector<BYTE>(folded.begin(), folded.end()), parent});
    Changed(kKeyTree);
    created_.push_back(id);
    *child = id;
    return ERROR_SUCCESS;
}

bool Transaction::MadeHere(KeyId key) const {
    return std::find(created_.begin(), created_.end(), key) != created_.end();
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

LONG Transaction::DeleteKey(KeyId key, const KeyPlace& placed, std::u16string_view name) {
    if (LONG failed = WriteHeldRows(); failed != ERROR_SUCCESS) return failed;
    if (placed.parent != 0) {
        const std::string folded = FoldedName(name);
        db::Stmt s(t_, "DELETE FROM reg_key WHERE parent = ? AND folded = ?");
        if (DWORD error = s.Int(1, placed.parent).BlobKept(2, folded).Run())
            return static_cast<LONG>(error);
    } else {
        // Its name row is found through its self row, which names its parent and folded name.
        db::Stmt s(t_,
                   "DELETE FROM reg_key WHERE (parent, folded) = (SELECT parent, data FROM"
                   " reg_value WHERE key = ? AND folded = " VQ_SELF_ITEM ")");
        if (DWORD error = s.Int(1, key).Run()) return static_cast<LONG>(error);
    }
    if (DWORD error = db::Stmt(t_, "DELETE FROM reg_value WHERE key = ?").Int(1, key).Run()) {
        return static_cast<LONG>(error);
    }
    // Its version becomes -1 for good (see Version). Nor is its log read again: an id never
    // comes back. A key's log is written only beside its versions row, so a key without one (a
    // key never changed after the commit that made it, as the page store's log keys) has no log
    // to delete.
    const DWORD versioned = placed.versioned ? db::Stmt(t_, "DELETE FROM versions WHERE scope = ?")
                                                   .Int(1, key)
                                                   .Change(ERROR_NOT_FOUND)
                                             : ERROR_NOT_FOUND;
    if (versioned == ERROR_SUCCESS) {
        if (DWORD error = db::Stmt(t_, "DELETE FROM changes WHERE scope = ?").Int(1, key).Run())
            return static_cast<LONG>(error);
    } else if (versioned != ERROR_NOT_FOUND) {
        return static_cast<LONG>(versioned);
    }
    changed_.erase(std::remove(changed_.begin(), changed_.end(), key), changed_.end());
    changedValues_.erase(std::remove_if(changedValues_.begin(), changedValues_.end(),
                                        [key](const auto& value) { return value.first == key; }),
                         changedValues_.end());
    Changed(kKeyTree);
    return ERROR_SUCCESS;
}

LONG StoredValue(db::Transaction& t, KeyId key, std::u16string_view name, Value* value) {
    {
        db::Stmt s(t, "SELECT type, data FROM reg_value WHERE key = ? AND folded = ?");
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
    if (LONG err = KeyRowExists(t, key, &exists); err != ERROR_SUCCESS) return err;
    return exists ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
}

LONG Transaction::GetValue(KeyId key, std::u16string_view name, Value* value) {
    if (LONG failed = WriteHeldRows(); failed != ERROR_SUCCESS) return failed;
    return StoredValue(t_, key, name, value);
}

LONG Transaction::ValueAt(KeyId key, DWORD index, Value* value) {
    if (LONG failed = WriteHeldRows(); failed != ERROR_SUCCESS) return failed;
    db::Stmt s(t_,
               "SELECT name, type, data FROM reg_value WHERE key = ? AND folded <> " VQ_SELF_ITEM
               " ORDER BY ord LIMIT 1 OFFSET ?");
    DWORD error = s.Int(1, key).Int(2, index).Find(ERROR_NO_MORE_ITEMS);
    if (error == ERROR_SUCCESS) {
        ReadValue(s, 0, value);
        return ERROR_SUCCESS;
    }
    // A store of the earlier tables, read where this process cannot bring it up to date, keeps
    // the order in the values' ids.
    if (error != ERROR_CANTREAD || t_.access() == db::Access::kWrite)
        return static_cast<LONG>(error);
    db::Stmt earlier(t_,
                     "SELECT name, type, data FROM reg_value WHERE key = ? ORDER BY id "
                     "LIMIT 1 OFFSET ?");
    error = earlier.Int(1, key).Int(2, index).Find(ERROR_NO_MORE_ITEMS);
    if (error == ERROR_SUCCESS) ReadValue(earlier, 0, value);
    return static_cast<LONG>(error);
}

LONG Transaction::Values(KeyId key, size_t mostBytes, std::vector<Value>* values) {
    if (LONG failed = WriteHeldRows(); failed != ERROR_SUCCESS) return failed;
    values->clear();
    const auto read = [&](db::Stmt& s) -> LONG {
        size_t bytes = 0;
        while (s.Row()) {
            Value& value = values->emplace_back();
            ReadValue(s, 0, &value);
            bytes += value.name.size() * sizeof(char16_t) + value.data.size();
            if (bytes > mostBytes) return ERROR_MORE_DATA;
        }
        return static_cast<LONG>(s.error());
    };
    db::Stmt s(t_,
               "SELECT name, type, data FROM reg_value WHERE key = ? AND folded <> " VQ_SELF_ITEM
               " ORDER BY ord");
    const LONG error = read(s.Int(1, key));
    // A store of the earlier tables, as ValueAt reads it.
    if (error != ERROR_CANTREAD || t_.access() == db::Access::kWrite) return error;
    values->clear();
    db::Stmt earlier(t_, "SELECT name, type, data FROM reg_value WHERE key = ? ORDER BY id");
    return read(earlier.Int(1, key));
}

LONG Transaction::SetValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data,
                           DWORD size) {
    std::string folded = FoldedName(name);
    // An overwrite keeps the value's place and the first writer's spelling of its name, as on
    // Windows. A key made in this transaction has only the rows held back for it.
    const auto heldRow = [&](std::string_view item) {
        return std::find_if(held_.begin(), held_.end(), [&](const HeldRow& row) {
            return row.key == key && row.folded == item;
        });
    };
    if (heldRow(kSelfItem) != held_.end()) {
        if (auto held = heldRow(folded); held != held_.end()) {
            held->type = type;
            held->data.assign(data, data + size);
            return ERROR_SUCCESS;
        }
        if (LONG failed = ReadMarks(); failed != ERROR_SUCCESS) return failed;
        marksChanged_ = true;
        held_.push_back({key, std::move(folded), ++lastValueOrder_, std::string(StoredName(name)),
                         type, std::vector<BYTE>(data, data + size), 0});
        return ERROR_SUCCESS;
    }
    if (LONG failed = WriteHeldRows(); failed != ERROR_SUCCESS) return failed;
    if (std::find(created_.begin(), created_.end(), key) == created_.end()) {
        db::Stmt s(t_, "UPDATE reg_value SET type = ?, data = ? WHERE key = ? AND folded = ?");
        s.Int(1, type).Blob(2, data, size).Int(3, key).Blob(4, folded);
        const DWORD error = s.Change(ERROR_FILE_NOT_FOUND);
        if (error == ERROR_SUCCESS) ChangedValue(key, folded);
        if (error != ERROR_FILE_NOT_FOUND) return static_cast<LONG>(error);
    }
    // A new value goes after the key's others.
    if (LONG failed = ReadMarks(); failed != ERROR_SUCCESS) return failed;
    db::Stmt s(t_,
               "INSERT INTO reg_value(key, name, folded, type, data, ord) VALUES(?, ?, ?, ?, ?, ?) "
               "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, "
               "data = excluded.data");
    s.Int(1, key).Blob(2, StoredName(name)).Blob(3, folded).Int(4, type);
    s.Blob(5, data, size).Int(6, ++lastValueOrder_);
    marksChanged_ = true;
    if (DWORD error = s.Run()) return static_cast<LONG>(error);
    ChangedValue(key, folded);
    return ERROR_SUCCESS;
}

LONG Transaction::DeleteValue(KeyId key, std::u16string_view name) {
    if (LONG failed = WriteHeldRows(); failed != ERROR_SUCCESS) return failed;
    std::string folded = FoldedName(name);
    db::Stmt s(t_, "DELETE FROM reg_value WHERE key = ? AND folded = ?");
    const DWORD error = s.Int(1, key).Blob(2, folded).Change(ERROR_FILE_NOT_FOUND);
    if (error == ERROR_SUCCESS) ChangedValue(key, std::move(folded));
    return static_cast<LONG>(error);
}

namespace {

// Rows of the values' tree written by one statement at most.
constexpr size_t kMostRowsAStatement = 8;

// The insert of each number of rows (index: rows), made once and never freed (see PathQuery).
const std::string& RowsInsert(size_t rows) {
    static const auto* inserts = [] {
        auto* made = new std::array<std::string, kMostRowsAStatement + 1>;
        std::string insert =
            "INSERT INTO reg_value(key, folded, ord, name, type, data, parent) VALUES";
        for (size_t n = 1; n <= kMostRowsAStatement; ++n) {
            insert += n == 1 ? " (?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?)";
            (*made)[n] = insert;
        }
        return made;
    }();
    return (*inserts)[rows];
}

}  // namespace

LONG Transaction::WriteHeldRows() {
    for (size_t first = 0; first < held_.size(); first += kMostRowsAStatement) {
        const size_t rows = std::min(kMostRowsAStatement, held_.size() - first);
        db::Stmt s(t_, RowsInsert(rows).c_str());
        for (size_t i = 0; i < rows; ++i) {
            const HeldRow& row = held_[first + i];
            const int at = static_cast<int>(i * 7);
            // The held rows outlive the statement: they are cleared once all are written.
            s.Int(at + 1, row.key).BlobKept(at + 2, row.folded).Int(at + 3, row.ord);
            s.BlobKept(at + 4, row.name).Int(at + 5, row.type);
            s.BlobKept(at + 6, {reinterpret_cast<const char*>(row.data.data()), row.data.size()});
            if (row.parent) s.Int(at + 7, row.parent);
        }
        if (DWORD error = s.Run()) return static_cast<LONG>(error);
    }
    held_.clear();
    return ERROR_SUCCESS;
}

LONG Transaction::Commit() {
    if (LONG failed = WriteHeldRows(); failed != ERROR_SUCCESS) return failed;
    // The marks and the tree's version in one statement, as they share a row.
    const auto tree = std::find(changed_.begin(), changed_.end(), kKeyTree);
    const bool treeMoved = tree != changed_.end();
    if (treeMoved) changed_.erase(tree);
    if (marksChanged_ || treeMoved) {
        // Marks not read here stay as they are (the highest wins).
        db::Stmt s(t_,
                   "UPDATE reg_value SET ord = max(ord, ?1), parent = max(parent, ?2),"
                   " type = type + ?3 WHERE " VQ_MARKS_ROW);
        s.Int(1, lastKeyId_).Int(2, lastValueOrder_).Int(3, treeMoved ? 1 : 0);
        if (DWORD error = s.Run()) return static_cast<LONG>(error);
    }
    for (KeyId scope : changed_) {
        db::Stmt s(t_,
                   "INSERT INTO versions(scope, n) VALUES(?, 1) "
                   "ON CONFLICT(scope) DO UPDATE SET n = n + 1");
        if (DWORD error = s.Int(1, scope).Run()) return static_cast<LONG>(error);
    }
    // Each changed value is logged at its key's new version. A key whose version moved with
    // no value named (the tree) logs nothing, and its log then vouches for nothing across it.
    KeyId trimmed = kKeyTree;
    for (const auto& [key, folded] : changedValues_) {
        db::Stmt log(t_,
                     "INSERT INTO changes(scope, n, item) SELECT scope, n, ?2 FROM versions"
                     " WHERE scope = ?1");
        if (DWORD error = log.Int(1, key).Blob(2, folded).Run()) return static_cast<LONG>(error);
        if (key == trimmed) continue;
        trimmed = key;
        db::Stmt trim(t_,
                      "DELETE FROM changes WHERE scope = ?1 AND n <= (SELECT n FROM versions"
                      " WHERE scope = ?1) - 256");
        if (DWORD error = trim.Int(1, key).Run()) return static_cast<LONG>(error);
    }
    changed_.clear();
    changedValues_.clear();
    created_.clear();
    marksChanged_ = false;
    return static_cast<LONG>(t_.Commit());
}

}  // namespace plat::registry
