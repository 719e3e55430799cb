// Another process's commit, as a program that changes the printer's settings makes one: a
// connection of its own to each of the machine's stores that rewrites one printer-data value of
// a printer in the spooler's store and one value of a user's key in the registry, values the
// benchmark's reads depend on. The stores' connections of the benchmark's process see a foreign
// commit, as they would see that program's, and nothing of this process is told to forget
// anything. The values are rewritten with their own bytes, so what the reads answer stays the
// same while every one of them that stands on a rewritten value must be vouched for again.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "plat/machine.h"

class ForeignWriter {
  public:
    // The values written: a printer's printer-data value (by the printer's name, the data's key
    // and the value's name) and a value of a key of the current user's hive.
    struct Target {
        std::u16string printer, dataKey, dataValue;
        std::vector<std::u16string> userKey;  // the path below HKEY_CURRENT_USER
        std::u16string userValue;
    };

    ForeignWriter(const std::string& root, const Target& target) {
        const std::string folder = root + "/system/";
        if (sqlite3_open_v2((folder + "spooler.db").c_str(), &spooler_, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK ||
            sqlite3_open_v2((folder + "registry.db").c_str(), &registry_, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK) {
            return;
        }
        sqlite3_busy_timeout(spooler_, 10000);
        sqlite3_busy_timeout(registry_, 10000);
        // The writer's own durability is not what is measured.
        Exec(spooler_, "PRAGMA synchronous=OFF");
        Exec(registry_, "PRAGMA synchronous=OFF");
        printer_ = Folded16(target.printer);
        dataKey_ = Folded16(target.dataKey);
        dataValue_ = Folded16(target.dataValue);
        userValue_ = FoldedBigEndian(target.userValue);
        std::vector<std::u16string> path{plat::CurrentUser()};
        path.insert(path.end(), target.userKey.begin(), target.userKey.end());
        sqlite3_int64 key = 2;  // HKEY_USERS
        for (const std::u16string& name : path)
            if (!(key = Child(key, FoldedBigEndian(name)))) return;
        userKey_ = key;
        ready_ = Commit();
    }
    ~ForeignWriter() {
        sqlite3_close_v2(spooler_);
        sqlite3_close_v2(registry_);
    }
    ForeignWriter(const ForeignWriter&) = delete;
    ForeignWriter& operator=(const ForeignWriter&) = delete;

    bool ready() const { return ready_; }

    // One commit to each store, each rewriting its value; false where either value is missing.
    bool Commit() {
        return Rewrite(spooler_,
                       "UPDATE printer_data SET data = data"
                       " WHERE printer = ?1 AND key = ?2 AND name_key = ?3",
                       [&](sqlite3_stmt* s) {
                           Bind16(s, 1, printer_);
                           Bind16(s, 2, dataKey_);
                           Bind16(s, 3, dataValue_);
                       }) &&
               Exec(registry_, "BEGIN IMMEDIATE") &&
               Rewrite(registry_, "UPDATE reg_value SET data = data WHERE key = ?1 AND folded = ?2",
                       [&](sqlite3_stmt* s) {
                           sqlite3_bind_int64(s, 1, userKey_);
                           sqlite3_bind_blob(s, 2, userValue_.data(),
                                             static_cast<int>(userValue_.size()), SQLITE_STATIC);
                       }) &&
               // The registry's own writers move on the key's version and note the value.
               Rewrite(registry_,
                       "INSERT INTO versions(scope, n) VALUES (?1, 1)"
                       " ON CONFLICT(scope) DO UPDATE SET n = n + 1",
                       [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, userKey_); }) &&
               Rewrite(registry_,
                       "INSERT INTO changes(scope, n, item) SELECT scope, n, ?2 FROM versions"
                       " WHERE scope = ?1",
                       [&](sqlite3_stmt* s) {
                           sqlite3_bind_int64(s, 1, userKey_);
                           sqlite3_bind_blob(s, 2, userValue_.data(),
                                             static_cast<int>(userValue_.size()), SQLITE_STATIC);
                       }) &&
               Exec(registry_, "COMMIT");
    }

  private:
    static bool Exec(sqlite3* db, const char* sql) {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Runs one statement; true when it changed a row.
    template <class Bind>
    static bool Rewrite(sqlite3* db, const char* sql, Bind bind) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return false;
        bind(s);
        const bool done = sqlite3_step(s) == SQLITE_DONE && sqlite3_changes(db) == 1;
        sqlite3_finalize(s);
        if (!done && !sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
        return done;
    }
    static void Bind16(sqlite3_stmt* s, int index, const std::u16string& text) {
        sqlite3_bind_text16(s, index, text.data(), static_cast<int>(text.size() * 2),
                            SQLITE_STATIC);
    }
    // The spooler's folded names: its rows key names by their case-folded text.
    static std::u16string Folded16(std::u16string_view name) {
        std::u16string out(name);
        for (char16_t& c : out)
            c = plat::FoldCase(c);
        return out;
    }
    // The registry's folded names: big-endian upper-case units.
    static std::string FoldedBigEndian(std::u16string_view name) {
        std::string out;
        for (char16_t c : name) {
            const char16_t f = plat::FoldCase(c);
            out += static_cast<char>(f >> 8);
            out += static_cast<char>(f & 0xFF);
        }
        return out;
    }
    sqlite3_int64 Child(sqlite3_int64 parent, const std::string& folded) {
        sqlite3_stmt* s = nullptr;
        sqlite3_int64 id = 0;
        if (sqlite3_prepare_v2(registry_,
                               "SELECT id FROM reg_key WHERE parent = ?1 AND folded = ?2", -1, &s,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(s, 1, parent);
            sqlite3_bind_blob(s, 2, folded.data(), static_cast<int>(folded.size()), SQLITE_STATIC);
            if (sqlite3_step(s) == SQLITE_ROW) id = sqlite3_column_int64(s, 0);
        }
        sqlite3_finalize(s);
        return id;
    }

    sqlite3* spooler_ = nullptr;
    sqlite3* registry_ = nullptr;
    std::u16string printer_, dataKey_, dataValue_;
    std::string userValue_;
    sqlite3_int64 userKey_ = 0;
    bool ready_ = false;
};
