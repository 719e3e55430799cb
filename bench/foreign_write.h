// Another process's commit, as the spooler makes one on every job: a connection of its own to
// each of the machine's stores that changes a job's row in the spooler's store and a value in
// the registry. The stores' connections of the benchmark's process see a foreign commit, as
// they would see the spooler's, and nothing of this process is told to forget anything.
#pragma once

#include <sqlite3.h>

#include <string>

class ForeignWriter {
  public:
    explicit ForeignWriter(const std::string& root) {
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
        ready_ = Exec(spooler_,
                      "INSERT INTO jobs(printer, document, status) VALUES"
                      " ('BENCH', 'foreign', 0)");
        job_ = sqlite3_last_insert_rowid(spooler_);
    }
    ~ForeignWriter() {
        sqlite3_close_v2(spooler_);
        sqlite3_close_v2(registry_);
    }
    ForeignWriter(const ForeignWriter&) = delete;
    ForeignWriter& operator=(const ForeignWriter&) = delete;

    bool ready() const { return ready_; }

    // One commit to each store: the job's status and the machine's value "ForeignCommits".
    bool Commit() {
        ++count_;
        const std::string n = std::to_string(count_);
        return Exec(spooler_,
                    ("UPDATE jobs SET status = " + n + " WHERE id = " + std::to_string(job_))
                        .c_str()) &&
               Exec(registry_, ("BEGIN IMMEDIATE;"
                                "INSERT INTO reg_value(key, name, folded, type, data, ord)"
                                " VALUES (1, x'4600', x'0046', 4, x'" +
                                Hex(count_) +
                                "', (SELECT coalesce(max(ord), 0) + 1 FROM reg_value"
                                " WHERE key = 1)) ON CONFLICT(key, folded)"
                                " DO UPDATE SET data = excluded.data;"
                                // The registry's own writers move on the key's version.
                                "INSERT INTO versions(scope, n) VALUES (1, 1)"
                                " ON CONFLICT(scope) DO UPDATE SET n = n + 1;"
                                "COMMIT")
                                   .c_str());
    }

  private:
    static bool Exec(sqlite3* db, const char* sql) {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    static std::string Hex(unsigned value) {
        static const char kDigits[] = "0123456789ABCDEF";
        std::string out;
        for (int i = 0; i < 4; ++i, value >>= 8) {
            out += kDigits[(value >> 4) & 15];
            out += kDigits[value & 15];
        }
        return out;
    }

    sqlite3* spooler_ = nullptr;
    sqlite3* registry_ = nullptr;
    sqlite3_int64 job_ = 0;
    unsigned count_ = 0;
    bool ready_ = false;
};
