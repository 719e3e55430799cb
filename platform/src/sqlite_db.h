// The one SQLite layer under the machine's stores (the registry and the spooler): a store is one
// database file in <root>/system, set up once, opened once per process, with its statements
// prepared once per connection, used one transaction per call and answering Win32 errors.
// Durability: WAL with synchronous=NORMAL, and a full sync only when asked (Flush).
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "win/types.h"

namespace plat::db {

class Transaction;

// What every commit to a store changes, whichever process makes it: the header of SQLite's
// shared WAL index, read without a lock the way SQLite reads it before it trusts its own page
// cache. Two equal marks of one connection mean that nothing was committed in between. An empty
// mark (a store opened read-only, a header in the middle of being rewritten) stands for nothing.
struct CommitMark {
    uint64_t connection = 0;  // 0: empty
    std::array<uint32_t, 12> header{};
    bool empty() const { return connection == 0; }
    bool operator==(const CommitMark&) const = default;
};

// What makes a store: its file, the steps that build its schema, and what it does whenever
// a process opens it for writing.
struct StoreKind {
    const char* fileName;  // in <root>/system
    // Settings that only a store not yet written can take (its text encoding); null: none.
    const char* creation;
    // Step i brings the schema from version i to i + 1; a new store runs them all, an older
    // one the steps it lacks. Each step is one or more SQL statements.
    const char* const* steps;
    int stepCount;
    // Housekeeping in a write transaction after each open by this process (null: none); a
    // failure is rolled back and left to the next open.
    DWORD (*opened)(Transaction&);
};

// One store of the current machine root, as this process uses it: one connection (reopened
// when the root changes, closed by the layer's reset, else kept for the process's life),
// its statement cache, and the lock that gives each call the connection to itself. A store
// object is made once and never destroyed, so calls made at process exit still find it.
class Store {
  public:
    explicit Store(const StoreKind& kind);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A full sync: every call committed so far reaches the disk, not only the log.
    DWORD Flush();
    // Closes the connection; the next transaction opens it again.
    void Close();
    // The store's commit mark now on the connection in use; empty where it has none or the
    // machine root changed since it was opened (the next transaction opens another store).
    CommitMark Now();

    // What keeps answers read from this store and vouches for them again after a commit of
    // another connection (KeptReads below). One read of the store serves every keeper enlisted:
    // a call that finds the store moved on then costs one snapshot for what all of it stands on,
    // instead of one per keeper and scope.
    class Voucher {
      public:
        // Reads in `t`, whose reads all see the store at `mark`, what vouches for the scopes
        // the keeper used lately, and holds it aside.
        virtual void Read(Transaction& t, const CommitMark& mark) = 0;
        // Takes what Read held aside where it `held` (no commit came during the read), else
        // drops it.
        virtual void Publish(bool held) = 0;

      protected:
        ~Voucher() = default;
    };
    void Enlist(Voucher* voucher);
    void Withdraw(Voucher* voucher);
    // Has every enlisted keeper vouch again, in one read at the store's present mark, for the
    // scopes it used lately; once per mark.
    void VouchForAll();

  private:
    static int AfterCommit(void* store, sqlite3* db, const char* name, int frames);
    friend class Transaction;
    friend class Stmt;

    struct Cached {
        sqlite3_stmt* stmt = nullptr;
        bool busy = false;
    };

    DWORD OpenLocked();
    void CloseLocked();
    CommitMark MarkLocked();

    const StoreKind& kind_;
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string root_;
    uint64_t rootGeneration_ = 0;
    bool readOnly_ = false;
    bool wal_ = false;
    uint64_t connection_ = 0;       // counts the connections opened, so a mark names its own
    int64_t lastCheckpointNs_ = 0;  // this connection's last checkpoint or opening, steady clock
    int askedFrames_ = 0;           // the log's length at the last checkpoint asked for
    volatile const uint32_t* walIndex_ = nullptr;  // SQLite's own mapping of the WAL index
    // Prepared statements by the address of their SQL text (every statement is a literal);
    // a nested use of a statement already in use prepares a second, uncached one.
    std::unordered_map<const char*, Cached> cache_;
    std::mutex vouchersLock_;
    std::vector<Voucher*> vouchers_;
    CommitMark vouchedAt_;  // under mutex_
};

enum class Access {
    kRead,      // every statement reads one snapshot
    kReadEach,  // each statement reads a snapshot of its own: for answers no two rows must agree on
    kWrite,
};

// One call's transaction. It holds the store's lock for its life; a write transaction takes
// the database's write lock at once, so concurrent writers queue instead of failing halfway.
// Not committed: rolled back. A store this process cannot write refuses every write
// transaction with ERROR_ACCESS_DENIED. kReadEach opens no transaction of SQLite's at all,
// which saves a third of a one-statement read.
class Transaction {
  public:
    Transaction(Store& store, Access access);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    DWORD status() const { return status_; }
    Access access() const { return access_; }
    sqlite3* db() const { return store_.db_; }
    const std::string& root() const { return store_.root_; }
    DWORD Commit();
    // The store's commit mark now. Taken before a read and again after it, two equal marks
    // say that the read saw exactly what the mark stands for.
    CommitMark Mark() { return store_.MarkLocked(); }
    // Whether a read made now sees the store exactly at `mark`, the mark just taken, where the
    // mark is found again after it: always for kReadEach; for kRead while no commit came since
    // the transaction began (its snapshot is taken at its first read, between the two); never
    // for a write, which sees its own changes.
    bool SeesExactly(const CommitMark& mark) const {
        return access_ == Access::kReadEach || (access_ == Access::kRead && begun_ == mark);
    }
    // The Win32 error of a failed SQLite call in this transaction.
    DWORD Error(int rc) const;

  private:
    friend class Store;
    friend class Stmt;
    // A transaction of the store's own open, which already holds the lock.
    struct Opening {};
    Transaction(Store& store, Access access, Opening);
    DWORD Begin();

    Store& store_;
    std::unique_lock<std::mutex> lock_;
    Access access_;
    bool open_ = false;
    DWORD status_ = 0;
    CommitMark begun_;  // kRead: the mark when it began, before its snapshot was taken
};

// A cached prepared statement in use by one transaction; reset and unbound when it goes.
class Stmt {
  public:
    Stmt(Transaction& t, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& Int(int index, int64_t value);
    // Zero bytes are bound as an empty blob, never as NULL.
    Stmt& Blob(int index, const void* data, size_t size);
    Stmt& Blob(int index, std::string_view bytes) {
        return Blob(index, bytes.data(), bytes.size());
    }
    // Bound without a copy: the bytes must outlive the statement (declared before it).
    Stmt& BlobKept(int index, std::string_view bytes);
    Stmt& Text(int index, std::u16string_view text);

    // Steps once: true with a row; false at the end or on failure (then error() tells).
    bool Row();
    // Steps once: ERROR_SUCCESS with a row, `missing` without one, or the failure.
    DWORD Find(DWORD missing);
    // Steps to the end: ERROR_SUCCESS or the failure.
    DWORD Run();
    // Runs a change: ERROR_SUCCESS when it changed a row, `unchanged` when none, or the failure.
    DWORD Change(DWORD unchanged);
    DWORD error() const { return error_; }

    int64_t ColInt(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool ColNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::u16string ColText(int column) const;
    // The column's bytes, valid until the next step or the statement's end.
    std::span<const BYTE> ColBytes(int column) const;

  private:
    Transaction& t_;
    sqlite3_stmt* stmt_ = nullptr;
    Store::Cached* entry_ = nullptr;  // null for an uncached statement
    bool done_ = false;
    DWORD error_ = 0;
};

// Reads, in the caller's transaction, the version of one scope of a store: a number that every
// commit changing the rows of that scope moves on (the store keeps it) and no other
// commit moves. False where the store keeps none (a store older than its versions).
template <class Scope>
using VersionReader = bool (*)(Transaction& t, const Scope& scope, int64_t* version);

// The hash of what kept answers are found by: numbers, texts, and lists and tuples of them. A
// look-up compares a few hashes and one key, where an ordered map compared texts at each step.
struct KeptHash {
    template <class T>
    size_t operator()(const T& value) const {
        return Of(value);
    }
    static size_t Mix(size_t seed, size_t hash) {
        return seed ^ (hash + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
    }
    template <class T>
    static size_t Of(const T& value) {
        return std::hash<T>{}(value);
    }
    template <class T>
    static size_t Of(const std::vector<T>& values) {
        size_t seed = values.size();
        for (const T& value : values)
            seed = Mix(seed, Of(value));
        return seed;
    }
    template <class... T>
    static size_t Of(const std::tuple<T...>& values) {
        return std::apply(
            [](const auto&... value) {
                size_t seed = 0;
                ((seed = Mix(seed, Of(value))), ...);
                return seed;
            },
            values);
    }
};

// One entry of a scope's change log: the version a commit moved the scope on to, and the item
// (a row of the scope, named as the store names it) that the change touched.
template <class Item>
struct Change {
    int64_t version = 0;
    Item item;
};
// Reads, in the caller's transaction, the change log of one scope between two of its versions
// (after `after`, up to `upTo`). Every move of the scope's version is logged with at least one
// item, so the log is whole exactly where it names each version in between; a move made without
// logging leaves a gap, and nothing is then vouched for by the log. False where it cannot be read.
template <class Scope, class Item>
using ChangeReader = bool (*)(Transaction& t, const Scope& scope, int64_t after, int64_t upTo,
                              std::vector<Change<Item>>* changes);
// Reads one answer afresh in the caller's transaction, as the call that kept it read it; false
// where it cannot, or where the answer is not one to keep.
template <class Key, class Answer>
using Rereader = bool (*)(Transaction& t, const Key& key, Answer* answer);

// Answers of reads kept beside the commit mark they were read at and the version of the scope of
// rows they stand on. One is handed out again while its store's mark is still that one, so no
// commit of any process can have changed it since; after another commit, while its scope is
// still at that version, which one read of the version (shared by every answer of the scope)
// tells; and where the scope has moved on, while the scope's change log names no change of the
// answer's own item since (`changes` and `itemOf` given), which the same read tells. The store
// answers from memory, as the Windows spooler and registry do, yet never stale, and a change of
// one value of a scope has only that value read again: with `reread` given, by the same read,
// where the answer was kept lately, so that the call after another process's change opens one
// transaction instead of two.
template <class Key, class Answer, class Scope, class Item = std::u16string>
class KeptReads : Store::Voucher {
  public:
    KeptReads(Store& (*store)(), VersionReader<Scope> version,
              ChangeReader<Scope, Item> changes = nullptr, Item (*itemOf)(const Key&) = nullptr)
        : store_(store), version_(version), changes_(changes), itemOf_(itemOf) {}
    // The parts that read answers again are reached through members set here only, so that a
    // keeper without `reread` does not carry their code.
    KeptReads(Store& (*store)(), VersionReader<Scope> version, ChangeReader<Scope, Item> changes,
              Item (*itemOf)(const Key&), Rereader<Key, Answer> reread)
        : KeptReads(store, version, changes, itemOf) {
        reread_ = reread;
        keptLately_ = &KeptReads::KeptLately;
        rereadAll_ = &KeptReads::Reread;
        publishRereads_ = &KeptReads::PublishRereads;
    }
    ~KeptReads() {
        if (enlisted_.load()) store_().Withdraw(this);
    }
    KeptReads(const KeptReads&) = delete;
    KeptReads& operator=(const KeptReads&) = delete;

    // True with the kept answer while it still holds. The store is asked without this lock
    // held: a read keeps its answer while it holds the store's.
    bool Find(const Key& key, const Scope& scope, Answer* answer) {
        // The store's mark, taken once and held against the answer's and its scope's.
        CommitMark now = store_().Now();
        bool vouched = false;
        for (;;) {
            bool known = false;
            {
                std::lock_guard guard(lock_);
                auto it = kept_.find(key);
                if (it == kept_.end()) return false;
                if (!now.empty() && it->second.mark == now) {
                    *answer = it->second.answer;
                    return true;
                }
                auto at = scopes_.find(scope);
                known = at != scopes_.end();
                if (known) {
                    at->second.used = true;
                    if (!now.empty() && at->second.mark == now)
                        return Judge(key, at->second, &it->second, answer);
                }
            }
            // Another commit since: the answer holds while its scope is at the version it was
            // read at, on the same connection (another machine root is another store), or while
            // the scope's log names no change of its item since that version. The first keeper to
            // find the store moved on reads that for every keeper's recent scopes at once; a scope
            // that read did not reach is read on its own.
            if (!known || vouched) break;
            store_().VouchForAll();
            vouched = true;
            now = store_().Now();
        }
        Seen seen;
        {
            std::lock_guard guard(lock_);
            auto at = scopes_.find(scope);
            if (at != scopes_.end()) seen = at->second;
        }
        if (!ReadVersion(scope, &seen)) return false;
        std::lock_guard guard(lock_);
        auto it = kept_.find(key);
        return it != kept_.end() && Judge(key, seen, &it->second, answer);
    }
    // Keeps what one read of transaction `t` answered, `before` being the mark taken before it:
    // the scope's version is read in the same transaction, and the answer kept when no commit
    // came in between.
    void Keep(Transaction& t, const Key& key, const Scope& scope, const CommitMark& before,
              const Answer& answer) {
        if (before.empty()) return;
        // A version already read at the very mark the answer was read at is the one it stands on.
        int64_t version = 0;
        bool known = false;
        {
            std::lock_guard guard(lock_);
            auto at = scopes_.find(scope);
            known = at != scopes_.end() && at->second.mark == before;
            if (known) version = at->second.version;
        }
        if (!known && !version_(t, scope, &version)) return;
        if (!(before == t.Mark())) return;
        if (!enlisted_.exchange(true)) store_().Enlist(this);
        std::lock_guard guard(lock_);
        // Answers of stores gone by or long changed are never asked for again: a bound is all
        // the clean-up they need.
        if (kept_.size() >= kMostKept) kept_.clear();
        if (scopes_.size() >= kMostKept) scopes_.clear();
        kept_[key] = Kept{before, version, answer};
        if (keptLately_) (this->*keptLately_)(scope, key);
        // What the scope's log told of the same version still holds.
        Seen& seen = scopes_[scope];
        if (seen.version != version || seen.mark.connection != before.connection) seen = Seen{};
        seen.mark = before;
        seen.version = version;
        seen.used = true;
    }

  private:
    static constexpr size_t kMostKept = 1024;
    // The most items of a scope's log held at once, and the most versions read of it in one go;
    // beyond either the log starts afresh, at the version then seen.
    static constexpr size_t kMostLogged = 64;
    static constexpr int64_t kMostLogRead = 256;
    struct Kept {
        CommitMark mark;
        int64_t version = 0;
        Answer answer;
    };
    // A scope's version as one read saw it, at that read's mark, and, where its log was read, the
    // items changed since an earlier version (`logFrom`, -1: none), each with the last version
    // that changed it.
    struct Seen {
        CommitMark mark;
        int64_t version = 0;
        int64_t logFrom = -1;
        std::vector<Change<Item>> changed;
        bool used = false;  // asked for since the last read for every keeper
    };
    // The most scopes of one keeper that the read for every keeper vouches for.
    static constexpr size_t kMostVouched = 32;
    // The most answers of one scope that the read for every keeper reads again, the latest kept;
    // and the most it reads again for one keeper. Others are read when they are asked for.
    static constexpr size_t kMostLately = 8;
    static constexpr size_t kMostReread = 8;

    // Under the lock: `key` was kept at `scope` just now.
    void KeptLately(const Scope& scope, const Key& key) {
        if (lately_.size() >= kMostKept && !lately_.contains(scope)) lately_.clear();
        std::vector<Key>& keys = lately_[scope];
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
        if (keys.size() == kMostLately) keys.erase(keys.begin());
        keys.push_back(key);
    }

    // Under the lock: whether the kept answer still holds as `seen` tells of its scope; where it
    // does, it is answered and marked as vouched for at `seen`'s mark.
    bool Judge(const Key& key, const Seen& seen, Kept* kept, Answer* answer) {
        if (!Holds(key, seen, *kept)) return false;
        kept->mark = seen.mark;
        kept->version = seen.version;
        *answer = kept->answer;
        return true;
    }

    // Whether the kept answer of `key` still holds as `seen` tells of its scope.
    bool Holds(const Key& key, const Seen& seen, const Kept& kept) const {
        return seen.mark.connection == kept.mark.connection &&
               (seen.version == kept.version || UnchangedInLog(seen, key, kept.version));
    }

    // Whether the scope's log, as `seen` holds it, tells that the item of `key` is unchanged
    // since the version `since` the answer was read at.
    bool UnchangedInLog(const Seen& seen, const Key& key, int64_t since) const {
        if (!itemOf_ || seen.logFrom < 0 || since < seen.logFrom || since > seen.version)
            return false;
        const Item item = itemOf_(key);
        for (const Change<Item>& changed : seen.changed)
            if (changed.item == item && changed.version > since) return false;
        return true;
    }

    // What the reads of `t`, which see the store at `mark`, tell of the scope since `seen`
    // saw it; false where they cannot tell.
    bool ReadScope(Transaction& t, const CommitMark& mark, const Scope& scope, const Seen& seen,
                   Seen* now) {
        now->mark = mark;
        if (mark.empty() || !version_(t, scope, &now->version)) return false;
        const bool logged = changes_ && itemOf_ && seen.mark.connection != 0 && seen.version >= 0;
        // The log since the version last seen, where the scope has moved on from it.
        std::vector<Change<Item>> log;
        const bool read = logged && mark.connection == seen.mark.connection &&
                          now->version > seen.version &&
                          now->version - seen.version <= kMostLogRead &&
                          changes_(t, scope, seen.version, now->version, &log);
        if (read && Whole(log, seen.version, now->version)) {
            // Carried on from the earlier log where there was one and it stays small, else
            // begun at the version last seen.
            const auto add = [&](std::vector<Change<Item>>* items) {
                for (const Change<Item>& change : log) {
                    auto at = std::find_if(items->begin(), items->end(),
                                           [&](const auto& c) { return c.item == change.item; });
                    if (at == items->end())
                        items->push_back(change);
                    else
                        at->version = std::max(at->version, change.version);
                }
            };
            if (seen.logFrom >= 0) {
                now->logFrom = seen.logFrom;
                now->changed = seen.changed;
                add(&now->changed);
            }
            if (now->logFrom < 0 || now->changed.size() > kMostLogged) {
                now->logFrom = seen.version;
                now->changed.clear();
                add(&now->changed);
            }
            if (now->changed.size() > kMostLogged) {
                now->logFrom = -1;
                now->changed.clear();
            }
        } else if (now->version == seen.version && mark.connection == seen.mark.connection) {
            now->logFrom = seen.logFrom;
            now->changed = seen.changed;
        }
        return true;
    }

    bool ReadVersion(const Scope& scope, Seen* seen) {
        Seen now;
        {
            Transaction t(store_(), Access::kReadEach);
            if (t.status() != 0) return false;
            const CommitMark mark = t.Mark();
            if (!ReadScope(t, mark, scope, *seen, &now) || !(mark == t.Mark())) return false;
        }
        now.used = true;
        std::lock_guard guard(lock_);
        if (scopes_.size() >= kMostKept) scopes_.clear();
        scopes_[scope] = now;
        *seen = std::move(now);
        return true;
    }

    void Read(Transaction& t, const CommitMark& mark) override {
        std::vector<std::pair<Scope, Seen>> recent;
        {
            std::lock_guard guard(lock_);
            for (auto& [scope, seen] : scopes_) {
                if (!seen.used || seen.mark == mark) continue;
                seen.used = false;
                recent.emplace_back(scope, seen);
                if (recent.size() == kMostVouched) break;
            }
        }
        vouched_.clear();
        for (const auto& [scope, seen] : recent) {
            Seen now;
            if (ReadScope(t, mark, scope, seen, &now)) vouched_.emplace_back(scope, std::move(now));
        }
        if (rereadAll_) (this->*rereadAll_)(t, mark);
    }
    // Reads again, in `t`, the answers kept lately at the scopes just vouched for that the
    // vouching does not keep. A scope with an answer read again counts as used: the answer is
    // handed out without a look at its scope, and the scope must stay among those vouched for.
    void Reread(Transaction& t, const CommitMark& mark) {
        rereadAnswers_.clear();
        std::vector<std::pair<Key, int64_t>> stale;
        {
            std::lock_guard guard(lock_);
            for (auto& [scope, now] : vouched_) {
                auto lately = lately_.find(scope);
                if (lately == lately_.end()) continue;
                for (const Key& key : lately->second) {
                    auto it = kept_.find(key);
                    // An answer of another connection is not this read's to judge.
                    if (stale.size() == kMostReread || it == kept_.end() ||
                        it->second.mark.connection != mark.connection ||
                        Holds(key, now, it->second))
                        continue;
                    stale.emplace_back(key, now.version);
                    now.used = true;
                }
            }
        }
        for (auto& [key, version] : stale) {
            Answer answer;
            if (reread_(t, key, &answer))
                rereadAnswers_.push_back({std::move(key), Kept{mark, version, std::move(answer)}});
        }
    }
    // Takes what Reread read where the read `held`.
    void PublishRereads(bool held) {
        std::vector<std::pair<Key, Kept>> fresh = std::move(rereadAnswers_);
        rereadAnswers_.clear();
        if (!held) return;
        std::lock_guard guard(lock_);
        for (auto& [key, kept] : fresh) {
            auto it = kept_.find(key);
            if (it != kept_.end()) it->second = std::move(kept);
        }
    }
    void Publish(bool held) override {
        if (publishRereads_) (this->*publishRereads_)(held);
        std::vector<std::pair<Scope, Seen>> vouched = std::move(vouched_);
        vouched_.clear();
        if (!held) return;
        std::lock_guard guard(lock_);
        // A scope counts as used again once it is asked for after the read: one left unasked
        // until the next read for every keeper is then read on its own, when it is.
        for (auto& [scope, now] : vouched) {
            auto at = scopes_.find(scope);
            if (at == scopes_.end()) continue;
            now.used = now.used || at->second.used;
            at->second = std::move(now);
        }
    }
    // Whether the log names every version after `after` up to `upTo`.
    static bool Whole(const std::vector<Change<Item>>& log, int64_t after, int64_t upTo) {
        std::vector<int64_t> versions;
        for (const Change<Item>& change : log) {
            if (change.version <= after || change.version > upTo) return false;
            versions.push_back(change.version);
        }
        std::sort(versions.begin(), versions.end());
        versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
        return static_cast<int64_t>(versions.size()) == upTo - after;
    }

    Store& (*store_)();
    std::atomic<bool> enlisted_{false};
    // What the read for every keeper vouched for and read again, until it is taken; under the
    // store's lock.
    std::vector<std::pair<Scope, Seen>> vouched_;
    std::vector<std::pair<Key, Kept>> rereadAnswers_;
    VersionReader<Scope> version_;
    ChangeReader<Scope, Item> changes_;
    Item (*itemOf_)(const Key&);
    Rereader<Key, Answer> reread_ = nullptr;
    void (KeptReads::*keptLately_)(const Scope&, const Key&) = nullptr;
    void (KeptReads::*rereadAll_)(Transaction&, const CommitMark&) = nullptr;
    void (KeptReads::*publishRereads_)(bool) = nullptr;
    std::mutex lock_;
    std::unordered_map<Key, Kept, KeptHash> kept_;
    std::unordered_map<Scope, Seen, KeptHash> scopes_;
    // The answers kept lately at each scope, the latest last (with `reread_` only).
    std::unordered_map<Scope, std::vector<Key>, KeptHash> lately_;
};

}  // namespace plat::db
