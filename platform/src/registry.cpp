// The registry calls: handles, key paths, caller buffers and the Windows answers for each,
// over the store's transactions (one per call). An open key is an entry of the layer's handle
// table naming a key row; a key deleted under it answers ERROR_KEY_DELETED from then on.
#include <cstring>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "plat/machine.h"
#include "registry_store.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/registry.h"

namespace {

using plat::db::Access;
using plat::registry::KeyId;
using plat::registry::Transaction;
using plat::registry::Value;

// Windows' limits: 255 characters per key name, 16383 per value name. Values are bounded
// well above the driver's largest record so that a wild size cannot exhaust memory.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxPathLength = 32767;
constexpr DWORD kMaxValueSize = 1u << 20;

struct OpenKey : plat::KernelObject {
    KeyId id = 0;
    std::string root;  // the machine root whose database holds the key
};

bool IsPredefined(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
           key == HKEY_USERS;
}

// A caller's name within its limit; a null name is the empty one.
bool BoundedName(LPCWSTR text, size_t limit, std::u16string_view* name) {
    if (!text) {
        *name = {};
        return true;
    }
    const auto bounded = plat::BoundedWide(text, limit);
    if (bounded) *name = *bounded;
    return bounded.has_value();
}

// Splits "A\B\C" into its names. One trailing backslash is allowed; a leading one, an empty
// name inside the path or a name over 255 characters is not.
LONG SplitPath(LPCWSTR subKey, std::vector<std::u16string>* names) {
    std::u16string_view path;
    if (!BoundedName(subKey, kMaxPathLength, &path)) return ERROR_INVALID_PARAMETER;
    if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
    names->clear();
    if (path.empty()) return ERROR_SUCCESS;
    size_t start = 0;
    while (true) {
        size_t end = path.find(u'\\', start);
        std::u16string_view name = path.substr(start, end == path.npos ? path.npos : end - start);
        if (name.empty()) return ERROR_BAD_PATHNAME;
        if (name.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
        names->emplace_back(name);
        if (end == path.npos) return ERROR_SUCCESS;
        start = end + 1;
    }
}

LONG ValueName(LPCWSTR name, std::u16string* out) {
    std::u16string_view bounded;
    if (!BoundedName(name, kMaxValueNameLength, &bounded)) return ERROR_INVALID_PARAMETER;
    out->assign(bounded);
    return ERROR_SUCCESS;
}

// Walks (or, with `create`, makes) the names below `from`; `created` tells whether the last
// key is new.
LONG Walk(Transaction& t, KeyId from, const std::vector<std::u16string>& names, bool create,
          KeyId* key, bool* created = nullptr) {
    KeyId at = from;
    bool made = false;
    // For a key to create, one query finds the path above it, which mostly exists, and looks
    // for the key below it.
    if (create && !names.empty()) {
        const std::span<const std::u16string> above(names.data(), names.size() - 1);
        KeyId child = 0;
        LONG err = t.FindPathAndChild(from, above, names.back(), &at, &child);
        if (err == ERROR_SUCCESS) {
            made = child == 0;
            if (made) err = t.MakeChild(at, names.back(), &child);
            if (err != ERROR_SUCCESS) return err;
            *key = child;
            if (created) *created = made;
            return ERROR_SUCCESS;
        }
        if (err != ERROR_FILE_NOT_FOUND) return err;
    }
    if (!create) {
        // One query finds the path.
        if (LONG err = t.FindPath(from, names, &at); err != ERROR_SUCCESS) return err;
    } else {
        // The path above a key to create is missing: it is made from the top.
        for (const auto& name : names) {
            if (LONG err = t.CreateChild(at, name, &at, &made); err != ERROR_SUCCESS) return err;
        }
    }
    *key = at;
    if (created) *created = made;
    return ERROR_SUCCESS;
}

// The key row an HKEY stands for in this transaction. The current user's hive and the classes
// key exist once written to; until then reading them finds an empty key (kAbsentKey). With
// `verify` off, the caller's own query tells a deleted key (ERROR_KEY_DELETED).
LONG Resolve(Transaction& t, HKEY key, bool create, KeyId* id, bool verify = true) {
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_USERS) {
        *id = key == HKEY_USERS ? plat::registry::kUsersHive : plat::registry::kMachineHive;
        return ERROR_SUCCESS;
    }
    if (key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT) {
        bool user = key == HKEY_CURRENT_USER;
        KeyId from = user ? plat::registry::kUsersHive : plat::registry::kMachineHive;
        std::vector<std::u16string> path;
        if (user) {
            path = {plat::CurrentUser()};
        } else {
            path = {u"SOFTWARE", u"Classes"};
        }
        LONG err = Walk(t, from, path, create, id);
        if (err == ERROR_FILE_NOT_FOUND) {
            *id = plat::registry::kAbsentKey;
            return ERROR_SUCCESS;
        }
        return err;
    }
    auto open = plat::LookupHandleAs<OpenKey>(key);
    if (!open || open->root != t.root()) return ERROR_INVALID_HANDLE;
    *id = open->id;
    if (!verify) return ERROR_SUCCESS;
    bool exists = false;
    if (LONG err = t.KeyExists(open->id, &exists); err != ERROR_SUCCESS) return err;
    return exists ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

HKEY NewHandle(const std::string& root, KeyId id) {
    auto open = std::make_shared<OpenKey>();
    open->id = id;
    open->root = root;
    return static_cast<HKEY>(plat::InsertHandle(std::move(open)));
}

// A caller's registry transaction: writes through keys created in it wait here and reach the
// store in one store transaction at the commit.
struct KeyTransaction : plat::KernelObject {
    // Where a created key hangs: a predefined key, or an open key's row.
    struct Parent {
        HKEY predefined = nullptr;
        KeyId id = 0;
        std::string root;
    };
    // A created key's parent and path, shared by the writes through it rather than copied into
    // each: the page store's log sets three values through every key it makes.
    struct Target {
        Parent parent;
        std::vector<std::u16string> names;
    };
    struct Write {
        std::shared_ptr<const Target> target;
        bool setsValue = false;
        // The key was told new when it was created in the transaction: it must still be new
        // when the transaction commits.
        bool toldNew = false;
        std::u16string name;
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    std::mutex mutex;
    std::vector<Write> writes;
    bool active = true;

    LONG Add(Write write) {
        std::lock_guard lock(mutex);
        if (!active) return ERROR_TRANSACTION_NOT_ACTIVE;
        writes.push_back(std::move(write));
        return ERROR_SUCCESS;
    }
};

// A key created in a caller's transaction.
struct TransactedKey : plat::KernelObject {
    std::shared_ptr<KeyTransaction> transaction;
    std::shared_ptr<const KeyTransaction::Target> target;
};

bool SameKey(const KeyTransaction::Write& a, const KeyTransaction::Write& b) {
    if (a.target == b.target) return true;
    const KeyTransaction::Parent& p = a.target->parent;
    const KeyTransaction::Parent& q = b.target->parent;
    return p.predefined == q.predefined && p.id == q.id && p.root == q.root &&
           a.target->names == b.target->names;
}

// `*key` is the key the write reaches; `known` says it is already that of the write before.
LONG ApplyWrite(Transaction& t, const KeyTransaction::Write& write, bool known, KeyId* key) {
    if (known) {
        if (!write.setsValue) return ERROR_SUCCESS;
        return t.SetValue(*key, write.name, write.type, write.data.data(),
                          static_cast<DWORD>(write.data.size()));
    }
    KeyId from = 0;
    const KeyTransaction::Parent& parent = write.target->parent;
    if (parent.predefined) {
        if (LONG err = Resolve(t, parent.predefined, true, &from); err != ERROR_SUCCESS) return err;
    } else {
        if (parent.root != t.root()) return ERROR_INVALID_HANDLE;
        bool exists = false;
        if (LONG err = t.KeyExists(parent.id, &exists); err != ERROR_SUCCESS) return err;
        if (!exists) return ERROR_KEY_DELETED;
        from = parent.id;
    }
    bool made = false;
    if (LONG err = Walk(t, from, write.target->names, true, key, &made); err != ERROR_SUCCESS)
        return err;
    // Another writer made the key since this transaction was told it was new: the caller took
    // the key for its own, so the whole transaction is refused, as Windows refuses a conflict.
    if (write.toldNew && !made && !t.MadeHere(*key)) return ERROR_TRANSACTIONAL_CONFLICT;
    return ApplyWrite(t, write, true, key);
}

// Paths opened below a predefined key, by the key, the user whose hive HKEY_CURRENT_USER is,
// and the names; the answer is the key found or its absence.
using PathKey = std::tuple<uintptr_t, std::u16string, std::vector<std::u16string>>;
struct PathAnswer {
    LONG error = ERROR_SUCCESS;
    KeyId id = 0;
    std::string root;
};

plat::db::KeptReads<PathKey, PathAnswer, KeyId>& KeptPaths() {
    static auto* kept = new plat::db::KeptReads<PathKey, PathAnswer, KeyId>(
        &plat::registry::TheStore, &plat::registry::Version);
    return *kept;
}

// Values of open keys, by the machine root and key they were opened on and the name.
using ValueKey = std::tuple<std::string, KeyId, std::u16string>;
struct ValueAnswer {
    LONG error = ERROR_SUCCESS;
    Value value;
};
// Larger values are read afresh each time rather than held in memory.
constexpr size_t kMostKeptBytes = 64u << 10;

std::string ValueItem(const ValueKey& key) {
    return plat::registry::ValueItem(std::get<2>(key));
}

// Whether a value's answer is one to keep: what the store told of it, small enough.
bool Keepable(const ValueAnswer& answer) {
    return (answer.error == ERROR_SUCCESS || answer.error == ERROR_FILE_NOT_FOUND ||
            answer.error == ERROR_KEY_DELETED) &&
           answer.value.data.size() <= kMostKeptBytes;
}

bool RereadValue(plat::db::Transaction& t, const ValueKey& key, ValueAnswer* answer) {
    if (std::get<0>(key) != t.root()) return false;
    answer->error =
        plat::registry::StoredValue(t, std::get<1>(key), std::get<2>(key), &answer->value);
    return Keepable(*answer);
}

plat::db::KeptReads<ValueKey, ValueAnswer, KeyId, std::string>& KeptValues() {
    static auto* kept = new plat::db::KeptReads<ValueKey, ValueAnswer, KeyId, std::string>(
        &plat::registry::TheStore, &plat::registry::Version, &plat::registry::Changes, &ValueItem,
        &RereadValue);
    return *kept;
}

// The values of open keys in their order, by the machine root and key: a listing is read whole at
// its first index and the indexes after it are answered from memory, so that walking a key's
// values costs one read, not a query for each. Held only while the key's version stands, as the
// values it lists change it. A key whose values come to more than is kept is held as no listing:
// its indexes are read one by one, without its values being read up to the bound again at each.
using ListingKey = std::tuple<std::string, KeyId>;
using Listing = std::shared_ptr<const std::vector<Value>>;

plat::db::KeptReads<ListingKey, Listing, KeyId>& KeptListings() {
    static auto* kept = new plat::db::KeptReads<ListingKey, Listing, KeyId>(
        &plat::registry::TheStore, &plat::registry::Version);
    return *kept;
}

// Opens or creates `subKey` below `key` and hands out a new handle to it.
LONG OpenOrCreate(HKEY key, LPCWSTR subKey, bool create, PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> names;
    if (LONG err = SplitPath(subKey, &names); err != ERROR_SUCCESS) return err;
    // Opening below a predefined key reads nothing but the path: its answer can be kept.
    const bool keep = !create && IsPredefined(key);
    PathKey path;
    PathAnswer answer;
    if (keep) {
        path = {reinterpret_cast<uintptr_t>(key),
                key == HKEY_CURRENT_USER ? plat::CurrentUser() : std::u16string(), names};
        if (KeptPaths().Find(path, plat::registry::kKeyTree, &answer)) {
            if (answer.error != ERROR_SUCCESS) return answer.error;
            *result = NewHandle(answer.root, answer.id);
            if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        }
    }
    Transaction t(create ? Access::kWrite : Access::kRead);
    if (t.status() != ERROR_SUCCESS) return t.status();
    const plat::db::CommitMark before = keep ? t.Mark() : plat::db::CommitMark{};
    KeyId from = 0, id = 0;
    bool created = false;
    LONG err = Resolve(t, key, create, &from);
    if (err == ERROR_SUCCESS) err = Walk(t, from, names, create, &id, &created);
    // Only a path of no names reaches an unwritten hive ("\\" under HKEY_CURRENT_USER).
    if (err == ERROR_SUCCESS && id == plat::registry::kAbsentKey) err = ERROR_FILE_NOT_FOUND;
    if (keep && (err == ERROR_SUCCESS || err == ERROR_FILE_NOT_FOUND))
        KeptPaths().Keep(t.Store(), path, plat::registry::kKeyTree, before,
                         PathAnswer{err, id, t.root()});
    if (err != ERROR_SUCCESS) return err;
    if (LONG failed = t.Commit(); failed != ERROR_SUCCESS) return failed;
    *result = NewHandle(t.root(), id);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// Copies `name` and its terminator into a caller buffer of `*length` characters; on success
// `*length` becomes the name's length without the terminator.
LONG CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD length) {
    if (name.size() >= *length) return ERROR_MORE_DATA;
    std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
    buffer[name.size()] = 0;
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The data answer shared by query and enumeration: a null buffer asks for the size only; a
// buffer too small gets ERROR_MORE_DATA with the size it needs.
LONG CopyData(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD size) {
    if (!size) return ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(data.size());
    if (buffer) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed) std::memcpy(buffer, data.data(), needed);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

LONG WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD /*reserved*/, LPWSTR /*keyClass*/,
                            DWORD /*options*/, REGSAM /*access*/,
                            struct _SECURITY_ATTRIBUTES* /*security*/, PHKEY result,
                            LPDWORD disposition) {
    // Windows refuses a path that starts at a backslash rather than at the parent key.
    if (subKey && subKey[0] == u'\\') return ERROR_BAD_PATHNAME;
    return OpenOrCreate(key, subKey, true, result, disposition);
}

LONG WINAPI RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    // Without a sub-key the caller gets its own handle back, as on Windows.
    if (!subKey || !subKey[0]) {
        *result = key;
        return ERROR_SUCCESS;
    }
    return RegCreateKeyExW(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, result, nullptr);
}

LONG WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM /*access*/,
                          PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    // A predefined key opened without a sub-key is answered with the predefined handle itself.
    if (IsPredefined(key) && (!subKey || !subKey[0])) {
        *result = key;
        return ERROR_SUCCESS;
    }
    return OpenOrCreate(key, subKey, false, result, nullptr);
}

LONG WINAPI RegCloseKey(HKEY key) {
    if (IsPredefined(key)) return ERROR_SUCCESS;
    if (!plat::LookupHandleAs<OpenKey>(key) && !plat::LookupHandleAs<TransactedKey>(key))
        return ERROR_INVALID_HANDLE;
    DWORD lastError = GetLastError();  // registry calls leave the thread's last error alone
    CloseHandle(key);
    SetLastError(lastError);
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                             LPBYTE data, LPDWORD dataSize) {
    if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    std::u16string name;
    if (LONG err = ValueName(valueName, &name); err != ERROR_SUCCESS) return err;
    // A handle or a hive with a fixed row needs no query to resolve: one statement answers,
    // each on a snapshot of its own.
    bool walks = key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT;
    // A value of an open key can be kept: the handle names its key and machine root for good.
    const auto open = IsPredefined(key) ? nullptr : plat::LookupHandleAs<OpenKey>(key);
    ValueKey valueKey;
    ValueAnswer answer;
    if (open) {
        valueKey = {open->root, open->id, name};
        if (!KeptValues().Find(valueKey, open->id, &answer)) {
            Transaction t(Access::kReadEach);
            if (t.status() != ERROR_SUCCESS) return t.status();
            const plat::db::CommitMark before = t.Mark();
            KeyId id = 0;
            if (LONG err = Resolve(t, key, false, &id, false); err != ERROR_SUCCESS) return err;
            answer.error = t.GetValue(id, name, &answer.value);
            if (Keepable(answer)) KeptValues().Keep(t.Store(), valueKey, open->id, before, answer);
        }
    } else {
        Transaction t(walks ? Access::kRead : Access::kReadEach);
        if (t.status() != ERROR_SUCCESS) return t.status();
        KeyId id = 0;
        if (LONG err = Resolve(t, key, false, &id, false); err != ERROR_SUCCESS) return err;
        answer.error = t.GetValue(id, name, &answer.value);
    }
    if (answer.error != ERROR_SUCCESS) return answer.error;
    if (type) *type = answer.value.type;
    return CopyData(answer.value.data, data, dataSize);
}

LONG WINAPI RegFlushKey(HKEY key) {
    if (!IsPredefined(key) && !plat::LookupHandleAs<OpenKey>(key)) return ERROR_INVALID_HANDLE;
    // One database holds every hive, so any key's flush syncs them all.
    return plat::registry::Flush();
}

LONG WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD /*reserved*/, DWORD type,
                           const BYTE* data, DWORD dataSize) {
    if (!data && dataSize) return ERROR_NOACCESS;
    if (dataSize > kMaxValueSize) return ERROR_INVALID_PARAMETER;
    std::u16string name;
    if (LONG err = ValueName(valueName, &name); err != ERROR_SUCCESS) return err;
    if (auto transacted = IsPredefined(key) ? nullptr : plat::LookupHandleAs<TransactedKey>(key)) {
        KeyTransaction::Write write;
        write.target = transacted->target;
        write.setsValue = true;
        write.name = std::move(name);
        write.type = type;
        if (dataSize) write.data.assign(data, data + dataSize);
        return transacted->transaction->Add(std::move(write));
    }
    Transaction t(Access::kWrite);
    if (t.status() != ERROR_SUCCESS) return t.status();
    KeyId id = 0;
    if (LONG err = Resolve(t, key, true, &id); err != ERROR_SUCCESS) return err;
    if (LONG err = t.SetValue(id, name, type, data, dataSize); err != ERROR_SUCCESS) return err;
    return t.Commit();
}

HANDLE WINAPI CreateTransaction(struct _SECURITY_ATTRIBUTES* /*security*/, LPVOID /*uow*/,
                                DWORD /*createOptions*/, DWORD /*isolationLevel*/,
                                DWORD /*isolationFlags*/, DWORD /*timeout*/,
                                LPWSTR /*description*/) {
    return plat::InsertHandle(std::make_shared<KeyTransaction>());
}

namespace {

// Ends the transaction of the handle and hands over its writes; false, with the last error set,
// when the handle is no transaction or one already ended.
bool EndTransaction(HANDLE transaction, std::vector<KeyTransaction::Write>* writes) {
    auto pending = plat::LookupHandleAs<KeyTransaction>(transaction);
    if (!pending) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard lock(pending->mutex);
    if (!pending->active) {
        SetLastError(ERROR_TRANSACTION_NOT_ACTIVE);
        return false;
    }
    pending->active = false;
    *writes = std::move(pending->writes);
    pending->writes.clear();
    return true;
}

}  // namespace

BOOL WINAPI CommitTransaction(HANDLE transaction) {
    // Ended either way: a commit that failed leaves nothing of the writes behind.
    std::vector<KeyTransaction::Write> writes;
    if (!EndTransaction(transaction, &writes)) return FALSE;
    Transaction t(Access::kWrite);
    LONG err = t.status();
    // A key made and then given values is walked to once: nothing in between can move it.
    KeyId key = 0;
    for (size_t i = 0; err == ERROR_SUCCESS && i < writes.size(); ++i)
        err = ApplyWrite(t, writes[i], i > 0 && SameKey(writes[i - 1], writes[i]), &key);
    if (err == ERROR_SUCCESS) err = t.Commit();
    if (err != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(err));
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI RollbackTransaction(HANDLE transaction) {
    std::vector<KeyTransaction::Write> writes;
    return EndTransaction(transaction, &writes) ? TRUE : FALSE;
}

LONG WINAPI RegCreateKeyTransactedW(HKEY key, LPCWSTR subKey, DWORD /*reserved*/,
                                    LPWSTR /*keyClass*/, DWORD /*options*/, REGSAM /*access*/,
                                    struct _SECURITY_ATTRIBUTES* /*security*/, PHKEY result,
                                    LPDWORD disposition, HANDLE transaction, PVOID /*extended*/) {
    if (!result) return ERROR_INVALID_PARAMETER;
    if (subKey && subKey[0] == u'\\') return ERROR_BAD_PATHNAME;
    auto pending = plat::LookupHandleAs<KeyTransaction>(transaction);
    if (!pending) return ERROR_INVALID_HANDLE;
    auto target = std::make_shared<KeyTransaction::Target>();
    if (LONG err = SplitPath(subKey, &target->names); err != ERROR_SUCCESS) return err;
    if (IsPredefined(key)) {
        target->parent.predefined = key;
    } else if (auto open = plat::LookupHandleAs<OpenKey>(key)) {
        target->parent.id = open->id;
        target->parent.root = open->root;
    } else {
        return ERROR_INVALID_HANDLE;
    }
    // What the registry holds now: the key is new unless it is already there. One look, on a
    // snapshot of its own, and nothing kept: a key about to be made is asked once. A key told
    // new is checked again at the commit, where another writer may have made it since.
    bool toldNew = false;
    if (disposition) {
        Transaction t(Access::kReadEach);
        KeyId from = 0, id = 0;
        const bool found = t.status() == ERROR_SUCCESS &&
                           Resolve(t, key, false, &from, false) == ERROR_SUCCESS &&
                           Walk(t, from, target->names, false, &id) == ERROR_SUCCESS &&
                           id != plat::registry::kAbsentKey;
        toldNew = !found;
    }
    // The key itself is made at the commit, also when no value is set through it.
    KeyTransaction::Write write;
    write.target = target;
    write.toldNew = toldNew;
    if (LONG err = pending->Add(std::move(write)); err != ERROR_SUCCESS) return err;
    if (disposition) *disposition = toldNew ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    auto created = std::make_shared<TransactedKey>();
    created->target = std::move(target);
    created->transaction = std::move(pending);
    *result = static_cast<HKEY>(plat::InsertHandle(std::move(created)));
    return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueW(HKEY key, LPCWSTR subKey, DWORD type, LPCWSTR data, DWORD /*size*/) {
    // The size argument is ignored, as on Windows: the text and its terminator are stored.
    if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
    const auto text = plat::BoundedWide(data, kMaxValueSize / sizeof(WCHAR) - 1);
    if (!text) return ERROR_INVALID_PARAMETER;
    HKEY target = key;
    if (subKey && subKey[0]) {
        LONG err = RegCreateKeyExW(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                   nullptr, &target, nullptr);
        if (err != ERROR_SUCCESS) return err;
    }
    LONG err = RegSetValueExW(target, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                              static_cast<DWORD>((text->size() + 1) * sizeof(WCHAR)));
    if (target != key) RegCloseKey(target);
    return err;
}

LONG WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    std::u16string name;
    if (LONG err = ValueName(valueName, &name); err != ERROR_SUCCESS) return err;
    Transaction t(Access::kWrite);
    if (t.status() != ERROR_SUCCESS) return t.status();
    KeyId id = 0;
    if (LONG err = Resolve(t, key, false, &id); err != ERROR_SUCCESS) return err;
    if (LONG err = t.DeleteValue(id, name); err != ERROR_SUCCESS) return err;
    return t.Commit();
}

LONG WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> names;
    if (LONG err = SplitPath(subKey, &names); err != ERROR_SUCCESS) return err;
    // The roots themselves cannot be deleted.
    if (names.empty() && IsPredefined(key)) return ERROR_ACCESS_DENIED;
    Transaction t(Access::kWrite);
    if (t.status() != ERROR_SUCCESS) return t.status();
    KeyId from = 0, id = 0;
    if (LONG err = Resolve(t, key, false, &from); err != ERROR_SUCCESS) return err;
    bool hasChildren = false;
    plat::registry::KeyPlace placed;
    if (LONG err = t.FindPathAndChildren(from, names, &id, &hasChildren, &placed);
        err != ERROR_SUCCESS)
        return err;
    // Windows deletes only a leaf; a tree is taken down from its leaves by the caller.
    if (hasChildren) return ERROR_ACCESS_DENIED;
    if (LONG err = t.DeleteKey(id, placed, names.empty() ? std::u16string_view() : names.back());
        err != ERROR_SUCCESS)
        return err;
    return t.Commit();
}

LONG WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                          LPWSTR keyClass, LPDWORD classLength, PFILETIME lastWriteTime) {
    if (!name || !nameLength || reserved) return ERROR_INVALID_PARAMETER;
    Transaction t(Access::kRead);
    if (t.status() != ERROR_SUCCESS) return t.status();
    KeyId id = 0;
    std::u16string child;
    if (LONG err = Resolve(t, key, false, &id); err != ERROR_SUCCESS) return err;
    if (LONG err = t.ChildAt(id, index, &child); err != ERROR_SUCCESS) return err;
    if (LONG err = CopyName(child, name, nameLength); err != ERROR_SUCCESS) return err;
    // Keys carry no class and no write time here.
    if (keyClass && classLength && *classLength) keyClass[0] = 0;
    if (classLength) *classLength = 0;
    if (lastWriteTime) *lastWriteTime = FILETIME{};
    return ERROR_SUCCESS;
}

LONG WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                          LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    if (!name || !nameLength || reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    const auto open = IsPredefined(key) ? nullptr : plat::LookupHandleAs<OpenKey>(key);
    const ListingKey listingKey = open ? ListingKey{open->root, open->id} : ListingKey{};
    Listing listing;
    const bool kept = open && KeptListings().Find(listingKey, open->id, &listing);
    Value value;
    if (!listing) {
        Transaction t(Access::kRead);
        if (t.status() != ERROR_SUCCESS) return t.status();
        const plat::db::CommitMark before = t.Mark();
        KeyId id = 0;
        if (LONG err = Resolve(t, key, false, &id); err != ERROR_SUCCESS) return err;
        LONG listed = ERROR_MORE_DATA;
        if (open && !kept) {
            auto values = std::make_shared<std::vector<Value>>();
            listed = t.Values(id, kMostKeptBytes, values.get());
            if (listed == ERROR_SUCCESS) listing = std::move(values);
            if (listed == ERROR_SUCCESS || listed == ERROR_MORE_DATA)
                KeptListings().Keep(t.Store(), listingKey, id, before, listing);
        }
        if (!listing) {
            if (listed != ERROR_MORE_DATA) return listed;
            if (LONG err = t.ValueAt(id, index, &value); err != ERROR_SUCCESS) return err;
        }
    }
    if (listing && index >= listing->size()) return ERROR_NO_MORE_ITEMS;
    const Value* answer = listing ? &(*listing)[index] : &value;
    if (LONG err = CopyName(answer->name, name, nameLength); err != ERROR_SUCCESS) return err;
    if (type) *type = answer->type;
    return CopyData(answer->data, data, dataSize);
}

}  // extern "C"
