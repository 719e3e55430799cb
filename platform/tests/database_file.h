// A store's database file as tests reach it from outside the platform: read alone, without its
// log, as it would be found after a power cut; or written by a connection of the test's own, as
// another process writes it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

// The number `countSql` ("SELECT count(*) ...") answers from the file alone; -1 when the file
// does not even hold the tables it asks about.
inline int CountInFileAlone(const std::string& path, const char* countSql) {
    std::string uri = "file:" + path + "?immutable=1";
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, countSql, -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            count = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return count;
}

// Runs `sql` on `db` in one immediate transaction, a commit of another writer than the platform's.
inline ::testing::AssertionResult CommitAsAnotherWriter(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, ("BEGIN IMMEDIATE;" + sql + "COMMIT;").c_str(), nullptr, nullptr,
                     &message) == SQLITE_OK)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << (message ? message : "the commit failed");
    sqlite3_free(message);
    return failure;
}
