// The spooler's store and handle table. The store is the machine's record of printers, printer
// data, user forms and jobs, shared by the tools, the tests and the driver's processes.
#include "spooler_store.h"

#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "plat/machine.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat::spool {
namespace {

// A trigger that moves on the version of `scope` (an expression of the changed row) after each
// `op` on `table`; the second form moves two scopes (an update's old and new rows). No conflict
// clause: the outer statement's, an upsert's among them, would override it.
// clang-format off
#define VQ_VERSION_BUMP(scope)                                                              \
    " INSERT INTO versions(scope, n) SELECT " scope ", 0 WHERE " scope " IS NOT NULL"      \
    " AND NOT EXISTS (SELECT 1 FROM versions WHERE scope = " scope ");"                    \
    " UPDATE versions SET n = n + 1 WHERE scope = " scope ";"
#define VQ_VERSION_TRIGGERS(table, op, scope)                                               \
    "CREATE TRIGGER IF NOT EXISTS version_" table "_" op " AFTER " op " ON " table         \
    " BEGIN" VQ_VERSION_BUMP(scope) " END;"
#define VQ_VERSION_TRIGGERS2(table, op, first, second)                                      \
    "CREATE TRIGGER IF NOT EXISTS version_" table "_" op " AFTER " op " ON " table         \
    " BEGIN" VQ_VERSION_BUMP(first) VQ_VERSION_BUMP(second) " END;"
// The same with the change log: after each move of the scope's version the item the change
// touched is logged at the new version, and the scope's log keeps its last 256 versions.
#define VQ_LOGGED_BUMP(scope, item)                                                         \
    VQ_VERSION_BUMP(scope)                                                                  \
    " INSERT INTO changes(scope, n, item) SELECT scope, n, " item " FROM versions"          \
    " WHERE scope = " scope ";"                                                             \
    " DELETE FROM changes WHERE scope = " scope " AND n <= (SELECT n FROM versions"         \
    " WHERE scope = " scope ") - 256;"
#define VQ_LOGGED_TRIGGERS(table, op, bumps)                                                \
    "DROP TRIGGER IF EXISTS version_" table "_" op ";"                                     \
    "CREATE TRIGGER version_" table "_" op " AFTER " op " ON " table " BEGIN" bumps " END;"
// clang-format on

// Step 1 of the schema is the first store's; step 2 records which process writes each job,
// so the jobs of a writer that died can be told from those still being written.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS printers(key TEXT PRIMARY KEY, name TEXT NOT NULL, port TEXT,"
    " server TEXT, attributes INTEGER, driver_name TEXT, data_file TEXT, config_file TEXT,"
    " driver_path TEXT, help_file TEXT, monitor_name TEXT, devmode BLOB);"
    "CREATE TABLE IF NOT EXISTS printer_data(printer TEXT NOT NULL, key TEXT NOT NULL,"
    " name TEXT NOT NULL, name_key TEXT NOT NULL, type INTEGER, data BLOB,"
    " PRIMARY KEY(printer, key, name_key));"
    "CREATE TABLE IF NOT EXISTS refusals(printer TEXT NOT NULL, user TEXT NOT NULL,"
    " PRIMARY KEY(printer, user));"
    "CREATE TABLE IF NOT EXISTS forms(key TEXT PRIMARY KEY, name TEXT NOT NULL, flags INTEGER,"
    " cx INTEGER, cy INTEGER, left_ INTEGER, top_ INTEGER, right_ INTEGER, bottom_ INTEGER);"
    // AUTOINCREMENT: a job id is never handed out twice, even after its job was deleted.
    "CREATE TABLE IF NOT EXISTS jobs(id INTEGER PRIMARY KEY AUTOINCREMENT, printer TEXT,"
    " printer_name TEXT, document TEXT, output_file TEXT, datatype TEXT, owner TEXT,"
    " status INTEGER, pages INTEGER, size INTEGER);",
    "ALTER TABLE jobs ADD COLUMN writer_pid INTEGER;"
    "ALTER TABLE jobs ADD COLUMN writer_start INTEGER;",
    // Step 3: a version per printer ('P' and its key: its row and printer data), per printer's
    // jobs ('J' and the key) and of the added forms ('F'), moved on by every commit that changes
    // them, so that an answer kept in memory outlives another printer's or another kind's
    // commits.
    // clang-format off
    "CREATE TABLE IF NOT EXISTS versions(scope TEXT PRIMARY KEY, n INTEGER NOT NULL)"
    " WITHOUT ROWID;"
    VQ_VERSION_TRIGGERS("printers", "INSERT", "'P' || NEW.key")
    VQ_VERSION_TRIGGERS("printers", "DELETE", "'P' || OLD.key")
    VQ_VERSION_TRIGGERS2("printers", "UPDATE", "'P' || OLD.key", "'P' || NEW.key")
    VQ_VERSION_TRIGGERS("printer_data", "INSERT", "'P' || NEW.printer")
    VQ_VERSION_TRIGGERS("printer_data", "DELETE", "'P' || OLD.printer")
    VQ_VERSION_TRIGGERS2("printer_data", "UPDATE", "'P' || OLD.printer", "'P' || NEW.printer")
    VQ_VERSION_TRIGGERS("jobs", "INSERT", "'J' || NEW.printer")
    VQ_VERSION_TRIGGERS("jobs", "DELETE", "'J' || OLD.printer")
    VQ_VERSION_TRIGGERS2("jobs", "UPDATE", "'J' || OLD.printer", "'J' || NEW.printer")
    VQ_VERSION_TRIGGERS("forms", "INSERT", "'F'")
    VQ_VERSION_TRIGGERS("forms", "DELETE", "'F'")
    VQ_VERSION_TRIGGERS("forms", "UPDATE", "'F'"),
    // clang-format on
    // Step 4: the ports, with the status their monitor last gave each.
    "CREATE TABLE IF NOT EXISTS ports(key TEXT PRIMARY KEY, name TEXT NOT NULL, monitor TEXT,"
    " description TEXT, type INTEGER, ip_address TEXT, status INTEGER, status_text TEXT,"
    " severity INTEGER);",
    // Step 5: the job controls a port's monitor sent (SetJobW), in order, kept after the job.
    "CREATE TABLE IF NOT EXISTS job_controls(seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " job INTEGER NOT NULL, command INTEGER NOT NULL);",
    // Step 6: a log of what each move of a printer's version changed, written by the triggers
    // that move it, whoever writes: its row ('') or one printer-data value (its folded key, a
    // backslash and its folded name). An answer kept of one value then outlives the changes of
    // the others.
    // clang-format off
    "CREATE TABLE IF NOT EXISTS changes(scope TEXT NOT NULL, n INTEGER NOT NULL,"
    " item TEXT NOT NULL, PRIMARY KEY(scope, n, item)) WITHOUT ROWID;"
    VQ_LOGGED_TRIGGERS("printers", "INSERT", VQ_LOGGED_BUMP("'P' || NEW.key", "''"))
    VQ_LOGGED_TRIGGERS("printers", "DELETE", VQ_LOGGED_BUMP("'P' || OLD.key", "''"))
    VQ_LOGGED_TRIGGERS("printers", "UPDATE",
                       VQ_LOGGED_BUMP("'P' || OLD.key", "''") VQ_LOGGED_BUMP("'P' || NEW.key", "''"))
    VQ_LOGGED_TRIGGERS("printer_data", "INSERT",
                       VQ_LOGGED_BUMP("'P' || NEW.printer", "NEW.key || '\\' || NEW.name_key"))
    VQ_LOGGED_TRIGGERS("printer_data", "DELETE",
                       VQ_LOGGED_BUMP("'P' || OLD.printer", "OLD.key || '\\' || OLD.name_key"))
    VQ_LOGGED_TRIGGERS("printer_data", "UPDATE",
                       VQ_LOGGED_BUMP("'P' || OLD.printer", "OLD.key || '\\' || OLD.name_key")
                       VQ_LOGGED_BUMP("'P' || NEW.printer", "NEW.key || '\\' || NEW.name_key")),
    // clang-format on
    // Step 7: which users hold a DEVMODE of their own of a printer (kept in their registry
    // hive), so that a printer's answer opens no user's registry for the many users without one.
    // The printers of a store taken up here may have users who set one before it was noted:
    // each gets the row '*' (no user's name), which sends every user to the registry.
    "CREATE TABLE IF NOT EXISTS user_devmodes(printer TEXT NOT NULL, user TEXT NOT NULL,"
    " PRIMARY KEY(printer, user));"
    "INSERT OR IGNORE INTO user_devmodes(printer, user) SELECT key, '*' FROM printers;",
    // Step 8: a note of a user's DEVMODE moves its printer's version on too, logged as item
    // '~' (no printer-data item has no backslash), so that whether a user may hold one is kept
    // in memory like the rest of the printer's answers.
    // clang-format off
    VQ_LOGGED_TRIGGERS("user_devmodes", "INSERT", VQ_LOGGED_BUMP("'P' || NEW.printer", "'~'"))
    VQ_LOGGED_TRIGGERS("user_devmodes", "DELETE", VQ_LOGGED_BUMP("'P' || OLD.printer", "'~'"))
    VQ_LOGGED_TRIGGERS("user_devmodes", "UPDATE",
                       VQ_LOGGED_BUMP("'P' || OLD.printer", "'~'")
                       VQ_LOGGED_BUMP("'P' || NEW.printer", "'~'")),
    // clang-format on
};

// Texts are kept in UTF-16, as the calls give and answer them.
constexpr db::StoreKind kSpooler = {"spooler.db", "PRAGMA encoding='UTF-16le'", kSchema,
                                    static_cast<int>(std::size(kSchema)), &SettleOrphanedJobs};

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
}

struct Registrar {
    Registrar() { RegisterReset(&ResetSpooler); }
} registrar;

}  // namespace

namespace {

// The whole versions table as one statement read it at one commit mark. A commit by any process
// changes the mark, and every kept answer of a call is then vouched for again: the first version
// asked for reads every scope at once, and the others are answered from that read while the
// mark holds. Only a read that sees the store exactly at the mark around it qualifies
// (Transaction::SeesExactly); a table too large to hold is asked scope by scope.
constexpr size_t kMostVersionRows = 1024;

struct VersionsAtMark {
    std::mutex lock;
    db::CommitMark mark;
    std::unordered_map<std::u16string, int64_t> n;
};

VersionsAtMark& Versions() {
    static auto* versions = new VersionsAtMark;
    return *versions;
}

// The version of `scope`: nullopt when the one read of the table cannot stand for it (another
// kind of transaction, an empty mark, a commit during the read, a table too large).
std::optional<int64_t> VersionAtMark(db::Transaction& t, const std::u16string& scope) {
    const db::CommitMark mark = t.Mark();
    if (mark.empty() || !t.SeesExactly(mark)) return std::nullopt;
    VersionsAtMark& versions = Versions();
    const auto versionIn = [&](const std::unordered_map<std::u16string, int64_t>& n) {
        // A scope not written since the versions began is at version 0.
        const auto it = n.find(scope);
        return it != n.end() ? it->second : int64_t{0};
    };
    {
        std::lock_guard guard(versions.lock);
        if (versions.mark == mark) return versionIn(versions.n);
    }
    std::unordered_map<std::u16string, int64_t> read;
    {
        db::Stmt s(t, "SELECT scope, n FROM versions LIMIT ?1");
        s.Int(1, static_cast<int64_t>(kMostVersionRows + 1));
        while (s.Row())
            read.insert_or_assign(s.ColText(0), s.ColInt(1));
        if (s.error() != ERROR_SUCCESS || read.size() > kMostVersionRows) return std::nullopt;
    }
    if (!(t.Mark() == mark)) return std::nullopt;
    const int64_t version = versionIn(read);
    std::lock_guard guard(versions.lock);
    versions.mark = mark;
    versions.n = std::move(read);
    return version;
}

// The version of one scope: a scope not written since the versions began is at version 0.
bool ScopeVersion(db::Transaction& t, const std::u16string& scope, int64_t* version) {
    if (const auto n = VersionAtMark(t, scope)) {
        *version = *n;
        return true;
    }
    db::Stmt s(t, "SELECT n FROM versions WHERE scope = ?1");
    const DWORD found = s.Text(1, scope).Find(ERROR_FILE_NOT_FOUND);
    if (found != ERROR_SUCCESS && found != ERROR_FILE_NOT_FOUND) return false;
    *version = found == ERROR_SUCCESS ? s.ColInt(0) : 0;
    return true;
}

}  // namespace

bool PrinterVersion(db::Transaction& t, const std::u16string& key, int64_t* version) {
    return ScopeVersion(t, u"P" + key, version);
}

bool FormsVersion(db::Transaction& t, const int&, int64_t* version) {
    return ScopeVersion(t, u"F", version);
}

bool JobsVersion(db::Transaction& t, const std::u16string& key, int64_t* version) {
    return ScopeVersion(t, u"J" + key, version);
}

namespace {

// The last stretch of a printer's log read, at the mark it was read at. Every keeper of a
// printer's answers asks for the same stretch when a commit moves the printer on, one after
// another in the same read: the first reads it, the others are answered from it.
struct LastLogRead {
    std::mutex lock;
    db::CommitMark mark;
    std::u16string key;
    int64_t after = 0, upTo = 0;
    std::vector<db::Change<std::u16string>> changes;
};

LastLogRead& LastLog() {
    static auto* last = new LastLogRead;
    return *last;
}

}  // namespace

bool PrinterChanges(db::Transaction& t, const std::u16string& key, int64_t after, int64_t upTo,
                    std::vector<db::Change<std::u16string>>* changes) {
    const db::CommitMark mark = t.Mark();
    const bool exact = !mark.empty() && t.SeesExactly(mark);
    LastLogRead& last = LastLog();
    if (exact) {
        std::lock_guard guard(last.lock);
        if (last.mark == mark && last.key == key && last.after == after && last.upTo == upTo) {
            changes->insert(changes->end(), last.changes.begin(), last.changes.end());
            return true;
        }
    }
    std::vector<db::Change<std::u16string>> read;
    {
        Stmt s(t, "SELECT n, item FROM changes WHERE scope = 'P' || ?1 AND n > ?2 AND n <= ?3");
        s.Text(1, key).Int(2, after).Int(3, upTo);
        while (s.Row())
            read.push_back({s.ColInt(0), s.ColText(1)});
        if (s.error() != ERROR_SUCCESS) return false;
    }
    if (exact && t.Mark() == mark) {
        std::lock_guard guard(last.lock);
        last.mark = mark;
        last.key = key;
        last.after = after;
        last.upTo = upTo;
        last.changes = read;
    }
    changes->insert(changes->end(), read.begin(), read.end());
    return true;
}

db::Store& SpoolerStore() {
    static auto* store = new db::Store(kSpooler);
    return *store;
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
