// The registry's store: keys and values as rows of one SQLite database under the machine root,
// read and changed only inside a transaction, so that a call sees and leaves one consistent
// registry however many processes share the machine.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sqlite_db.h"
#include "win/types.h"

namespace plat::registry {

// A key is its row id. Ids are never reused, so a handle to a deleted key cannot reach a key
// created later under the same name.
using KeyId = int64_t;
constexpr KeyId kMachineHive = 1;  // HKEY_LOCAL_MACHINE
constexpr KeyId kUsersHive = 2;    // HKEY_USERS: one sub-key per simulated user
// A hive that has not been written yet: it has no sub-keys and no values.
constexpr KeyId kAbsentKey = -1;

struct Value {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Where a key was found by its path: the key it hangs below and whether it has a versions row
// (it was changed after the commit that made it); a parent of 0 tells nothing.
struct KeyPlace {
    KeyId parent = 0;
    bool versioned = true;
};

// One call's transaction on the registry of the current machine root (see db::Transaction).
// Every operation answers a Win32 error, the layer's error when the database fails; on a
// machine root this process cannot write, reads work and writes answer ERROR_ACCESS_DENIED.
class Transaction {
  public:
    explicit Transaction(db::Access access);

    LONG status() const { return static_cast<LONG>(t_.status()); }
    // The machine root whose database this transaction works on.
    const std::string& root() const { return t_.root(); }

    LONG KeyExists(KeyId key, bool* exists);
    LONG FindChild(KeyId parent, std::u16string_view name, KeyId* child);
    // The key at the end of `names` below `from`, ERROR_FILE_NOT_FOUND when any is missing.
    LONG FindPath(KeyId from, std::span<const std::u16string> names, KeyId* key);
    // In one query, the key at the end of `names` (as FindPath) and its child `name`, whose id
    // is 0 where it has none.
    LONG FindPathAndChild(KeyId from, std::span<const std::u16string> names,
                          std::u16string_view name, KeyId* key, KeyId* child);
    // In one query, the key at the end of `names` (as FindPath) and whether it has sub-keys,
    // with, where the query could tell, where it hangs.
    LONG FindPathAndChildren(KeyId from, std::span<const std::u16string> names, KeyId* key,
                             bool* any, KeyPlace* placed = nullptr);
    LONG CreateChild(KeyId parent, std::u16string_view name, KeyId* child, bool* created);
    // Makes `name` below `parent`, which has no child of that name.
    LONG MakeChild(KeyId parent, std::u16string_view name, KeyId* child);
    // Sub-keys in the order of their case-folded names, as Windows lists them.
    LONG ChildAt(KeyId parent, DWORD index, std::u16string* name);
    LONG HasChildren(KeyId key, bool* any);
    // Deletes the key and its values; `placed` (with its parent known) and `name`, its last
    // name, spare the look at its own row for its name row and at its versions.
    LONG DeleteKey(KeyId key, const KeyPlace& placed = {}, std::u16string_view name = {});
    // Whether this transaction made the key.
    bool MadeHere(KeyId key) const;

    // The value's type and bytes (not its name); ERROR_KEY_DELETED when the key itself is gone.
    // Right in a kReadEach transaction too: a key's values go with it, and its id never comes
    // back, so the key's check after a missing value answers as of that moment.
    LONG GetValue(KeyId key, std::u16string_view name, Value* value);
    // Values in the order they were first written; overwriting keeps a value's place.
    LONG ValueAt(KeyId key, DWORD index, Value* value);
    // All the key's values in that order, while their names and bytes come to no more than
    // `mostBytes`: ERROR_MORE_DATA where they come to more, and then `values` is not whole.
    LONG Values(KeyId key, size_t mostBytes, std::vector<Value>* values);
    LONG SetValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size);
    LONG DeleteValue(KeyId key, std::u16string_view name);

    // Moves on the versions of what this transaction changed, then commits.
    LONG Commit();
    // The registry's commit mark now (see db::CommitMark).
    db::CommitMark Mark() { return t_.Mark(); }
    // The store's own transaction, for the answers kept beside its versions.
    db::Transaction& Store() { return t_; }

  private:
    void Changed(KeyId scope);
    // A value of `key` (by its folded name) changed: its key's version moves, and the value is
    // logged at the new version.
    void ChangedValue(KeyId key, std::string folded);
    LONG ReadMarks();
    // Writes the rows held back for keys made in this transaction.
    LONG WriteHeldRows();

    db::Transaction t_;
    // The scopes whose versions the commit moves on, each once; keys made here need none (no
    // one can have read them before).
    std::vector<KeyId> changed_;
    std::vector<KeyId> created_;
    std::vector<std::pair<KeyId, std::string>> changedValues_;
    // The rows of keys made in this transaction (each one's self row, then its values), written
    // together in as few statements as they fit in before anything else reads those keys' rows.
    struct HeldRow {
        KeyId key = 0;
        std::string folded;
        int64_t ord = 0;
        std::string name;  // as stored
        DWORD type = 0;
        std::vector<BYTE> data;
        KeyId parent = 0;  // a self row's; 0 for a value
    };
    std::vector<HeldRow> held_;
    // The last key id and value order number handed out, once read; stored back at the commit.
    KeyId lastKeyId_ = 0;
    int64_t lastValueOrder_ = 0;
    bool marksRead_ = false;
    bool marksChanged_ = false;
};

// The registry's store, for the answers kept beside its commit marks.
db::Store& TheStore();
// The version of a key's values (by its id) or, for scope 0, of the tree of keys
// (db::VersionReader). Every commit that changes a scope moves its version on; a deleted key's
// version is -1 for good, as its id never comes back.
constexpr KeyId kKeyTree = 0;
bool Version(db::Transaction& t, const KeyId& scope, int64_t* version);

// A value's item in its key's change log: its folded name, as the rows key it.
std::string ValueItem(std::u16string_view name);
// The change log of a key's version (db::ChangeReader): the values each commit changed.
bool Changes(db::Transaction& t, const KeyId& scope, int64_t after, int64_t upTo,
             std::vector<db::Change<std::string>>* changes);
// A value as Transaction::GetValue reads it, in a store transaction that writes nothing.
LONG StoredValue(db::Transaction& t, KeyId key, std::u16string_view name, Value* value);

// RegFlushKey's full sync of the registry.
LONG Flush();

}  // namespace plat::registry
