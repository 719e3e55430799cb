// A store's database file read alone, without its log, as it would be found after a power cut:
// what a full sync of the store must have put there.
#pragma once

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
