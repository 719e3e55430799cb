// Shared parts of the spooler: its store of the SQLite layer (one transaction per call), the
// table of printer handles, and the packing of answers into the caller's buffer.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plat/machine.h"
#include "sqlite_db.h"
#include "win/errors.h"
#include "win/types.h"

namespace plat::spool {

// Windows names compare without case: rows carry the folded form as their key.
using plat::FoldedText;

using db::Access;
using db::Stmt;
using db::Transaction;

// Runs body inside one transaction of the machine's spooler store; the transaction commits
// when body answers ERROR_SUCCESS and rolls back otherwise. Answers body's error or the
// layer's error for a database failure.
db::Store& SpoolerStore();
// The versions of a printer (by key) that kept answers stand on: its row and printer data, and
// its jobs (db::VersionReader).
bool PrinterVersion(db::Transaction& t, const std::u16string& key, int64_t* version);
bool JobsVersion(db::Transaction& t, const std::u16string& key, int64_t* version);
// The change log of a printer's version (db::ChangeReader): its items are '' for the printer's
// row and, for a printer-data value, its folded key, a backslash and its folded name.
bool PrinterChanges(db::Transaction& t, const std::u16string& key, int64_t after, int64_t upTo,
                    std::vector<db::Change<std::u16string>>* changes);
// The version of the added forms (one scope: the argument is unused).
bool FormsVersion(db::Transaction& t, const int& scope, int64_t* version);
template <class Body>
DWORD WithDb(Access access, Body&& body) {
    db::Transaction t(SpoolerStore(), access);
    if (t.status() != ERROR_SUCCESS) return t.status();
    DWORD error = body(t);
    return error == ERROR_SUCCESS ? t.Commit() : error;
}

// Jobs whose writer process is gone: run whenever this process opens the store for writing.
// A job that left bytes is marked failed and keeps them; one without a spool file goes.
DWORD SettleOrphanedJobs(db::Transaction& t);

// Host folder of the spool files, created on demand.
std::string SpoolFolder();
// Removes a job's spool file, if it has one.
void RemoveSpoolFile(DWORD jobId);

// An open printer or server handle of this process.
struct PrinterHandle {
    bool server = false;
    std::u16string name;  // the printer's stored name
    std::u16string key;   // its folded name
    // A port monitor's handle (",XcvPort <port>"): the port's folded name, else empty.
    std::u16string xcvPort;
    ACCESS_MASK access = 0;
    // The open document, if any.
    DWORD jobId = 0;
    int fd = -1;
    bool pageOpen = false;
    DWORD pages = 0;
    uint64_t size = 0;
    // The bytes of the spool file whose way to the disk has been started (see WritePrinter).
    uint64_t writeBackStarted = 0;
    // When the record last took the page count; the steady clock's nanoseconds.
    int64_t pagesCommittedAt = 0;
};
HANDLE AddHandle(std::shared_ptr<PrinterHandle> handle);
std::shared_ptr<PrinterHandle> FindHandle(HANDLE handle);
std::shared_ptr<PrinterHandle> RemoveHandle(HANDLE handle);
// Every handle still open, for the reset between tests.
std::vector<std::shared_ptr<PrinterHandle>> TakeAllHandles();

// Builds an answer of `count` fixed records followed by the strings and blocks they point to.
// The fill runs twice: once without a buffer to learn the size, once to write.
class Packer {
  public:
    Packer(BYTE* base, size_t fixedSize) : base_(base), used_(fixedSize) {}
    bool writing() const { return base_ != nullptr; }
    template <class T>
    void Fixed(size_t index, const T& record) {
        if (base_) std::memcpy(base_ + index * sizeof(T), &record, sizeof(T));
    }
    // A terminated copy of text, or null for a null field.
    WCHAR* Str(const std::u16string* text);
    WCHAR* Str(const std::u16string& text) { return Str(&text); }
    // A copy of bytes on an 8-byte boundary (DEVMODEs hold DWORDs); null when empty.
    BYTE* Block(const std::vector<BYTE>& bytes);
    size_t used() const { return used_; }

  private:
    BYTE* base_;
    size_t used_;
};

// The Windows size pattern of answers: fills once to measure; a missing or short buffer fails
// with ERROR_INSUFFICIENT_BUFFER and the size needed, else fills the buffer.
BOOL PackAnswer(BYTE* buffer, DWORD cbBuf, DWORD* pcbNeeded, size_t fixedSize,
                const std::function<void(Packer&)>& fill);

// A printer name of the form ",XcvPort <port>" gives the port's folded name.
bool XcvPortName(LPCWSTR printerName, std::u16string* portKey);
// Whether the spooler lists the port of that folded name.
bool PortListed(const std::u16string& portKey);

// Sets the last error and answers FALSE, for the BOOL calls.
BOOL Fail(DWORD error);

}  // namespace plat::spool
