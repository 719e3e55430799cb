// Spool jobs: a document started on a printer handle becomes a job record in the database and
// a spool file <root>/system/spool/<job>.spl that receives every byte written, so that tools,
// tests and the port side read back exactly what the driver produced.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "plat/machine.h"
#include "plat/spooler.h"
#include "spooler_store.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/winspool.h"

namespace plat::spool {
namespace {

// Bounds on the texts of a DOC_INFO_1W, as Windows keeps them.
constexpr size_t kMaxDocText = MAX_PATH;

std::shared_ptr<PrinterHandle> PrinterOf(HANDLE h) {
    auto handle = FindHandle(h);
    return handle && !handle->server ? handle : nullptr;
}

std::u16string BoundedText(LPCWSTR text) {
    if (!text) return {};
    size_t n = 0;
    while (text[n] && n < kMaxDocText)
        ++n;
    return std::u16string(text, n);
}

DWORD UpdateJob(const PrinterHandle& h, DWORD status) {
    return WithDb(true, [&](sqlite3* db) -> DWORD {
        Stmt s(db, "UPDATE jobs SET status = ?2, pages = ?3, size = ?4 WHERE id = ?1");
        s.Int(1, h.jobId).Int(2, status).Int(3, h.pages).Int(4, static_cast<int64_t>(h.size));
        return s.Step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
    });
}

void CloseDocument(PrinterHandle& h) {
    if (h.fd >= 0) close(h.fd);
    h.fd = -1;
    h.jobId = 0;
    h.pageOpen = false;
    h.pages = 0;
    h.size = 0;
}

bool WriteAll(int fd, const BYTE* data, size_t size) {
    while (size) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace
}  // namespace plat::spool

namespace plat {

using namespace spool;

std::string SpoolFilePath(DWORD jobId) {
    char name[32];
    std::snprintf(name, sizeof name, "/%05" PRIu32 ".spl", jobId);
    return SpoolFolder() + name;
}

DWORD ListSpoolJobs(std::u16string_view printer, std::vector<SpoolJob>* jobs) {
    jobs->clear();
    return WithDb(false, [&](sqlite3* db) -> DWORD {
        Stmt s(db,
               "SELECT id, printer_name, document, output_file, datatype, owner, status,"
               " pages, size FROM jobs WHERE ?1 = '' OR printer = ?1 ORDER BY id");
        s.Text(1, Fold(printer));
        while (s.Step() == SQLITE_ROW) {
            SpoolJob j;
            j.id = static_cast<DWORD>(s.ColInt(0));
            j.printer = s.ColText(1);
            j.document = s.ColText(2);
            j.outputFile = s.ColText(3);
            j.dataType = s.ColText(4);
            j.owner = s.ColText(5);
            j.status = static_cast<DWORD>(s.ColInt(6));
            j.pages = static_cast<DWORD>(s.ColInt(7));
            j.size = static_cast<uint64_t>(s.ColInt(8));
            jobs->push_back(std::move(j));
        }
        return ERROR_SUCCESS;
    });
}

DWORD ReadSpoolJobBytes(DWORD jobId, std::vector<BYTE>* bytes) {
    bytes->clear();
    DWORD error = WithDb(false, [&](sqlite3* db) -> DWORD {
        Stmt s(db, "SELECT 1 FROM jobs WHERE id = ?1");
        return s.Int(1, jobId).Step() == SQLITE_ROW ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    });
    if (error != ERROR_SUCCESS) return error;
    int fd = open(SpoolFilePath(jobId).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ERROR_FILE_NOT_FOUND;
    BYTE chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return ERROR_READ_FAULT;
        }
        if (n == 0) break;
        bytes->insert(bytes->end(), chunk, chunk + n);
    }
    close(fd);
    return ERROR_SUCCESS;
}

}  // namespace plat

using namespace plat::spool;

extern "C" {

DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!pDocInfo) return Fail(ERROR_INVALID_PARAMETER);
    if (!(handle->access & PRINTER_ACCESS_USE)) return Fail(ERROR_ACCESS_DENIED);
    if (handle->jobId) return Fail(ERROR_INVALID_PRINTER_STATE);
    DOC_INFO_1W info;
    std::memcpy(&info, pDocInfo, sizeof(info));
    std::u16string dataType = info.pDatatype ? BoundedText(info.pDatatype) : u"RAW";
    if (plat::CompareNoCase(dataType, u"RAW") != 0) return Fail(ERROR_INVALID_DATATYPE);
    // The output file is recorded only; nothing is written outside the spool folder.
    std::u16string document = BoundedText(info.pDocName);
    std::u16string output = BoundedText(info.pOutputFile);
    DWORD jobId = 0;
    DWORD error = WithDb(true, [&](sqlite3* db) -> DWORD {
        Stmt exists(db, "SELECT 1 FROM printers WHERE key = ?1");
        if (exists.Text(1, handle->key).Step() != SQLITE_ROW) return ERROR_INVALID_PRINTER_NAME;
        Stmt s(db,
               "INSERT INTO jobs(printer, printer_name, document, output_file, datatype, owner,"
               " status, pages, size) VALUES(?1, ?2, ?3, ?4, 'RAW', ?5, ?6, 0, 0)");
        s.Text(1, handle->key).Text(2, handle->name).Text(3, document).Text(4, output);
        s.Text(5, plat::CurrentUser()).Int(6, JOB_STATUS_SPOOLING);
        if (s.Step() != SQLITE_DONE) return ERROR_WRITE_FAULT;
        jobId = static_cast<DWORD>(sqlite3_last_insert_rowid(db));
        return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return Fail(error);
    int fd = open(plat::SpoolFilePath(jobId).c_str(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        WithDb(true, [&](sqlite3* db) -> DWORD {
            Stmt s(db, "DELETE FROM jobs WHERE id = ?1");
            return s.Int(1, jobId).Step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
        });
        return Fail(ERROR_CANTWRITE);
    }
    handle->jobId = jobId;
    handle->fd = fd;
    return jobId;
}

BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (!handle->jobId) return Fail(ERROR_SPL_NO_STARTDOC);
    handle->pageOpen = true;
    return TRUE;
}

BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    if (pcWritten) *pcWritten = 0;
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (!pcWritten || (!pBuf && cbBuf)) return Fail(ERROR_INVALID_PARAMETER);
    if (!handle->jobId) return Fail(ERROR_SPL_NO_STARTDOC);
    if (!WriteAll(handle->fd, static_cast<const BYTE*>(pBuf), cbBuf)) {
        return Fail(ERROR_WRITE_FAULT);
    }
    handle->size += cbBuf;
    // The record follows every write, so another process sees the job grow.
    DWORD error = UpdateJob(*handle, JOB_STATUS_SPOOLING);
    if (error != ERROR_SUCCESS) return Fail(error);
    *pcWritten = cbBuf;
    return TRUE;
}

BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (!handle->jobId) return Fail(ERROR_SPL_NO_STARTDOC);
    if (handle->pageOpen) ++handle->pages;
    handle->pageOpen = false;
    DWORD error = UpdateJob(*handle, JOB_STATUS_SPOOLING);
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (!handle->jobId) return Fail(ERROR_SPL_NO_STARTDOC);
    if (handle->pageOpen) ++handle->pages;
    bool flushed = fsync(handle->fd) == 0;
    DWORD error = UpdateJob(*handle, 0);
    CloseDocument(*handle);
    if (!flushed) return Fail(ERROR_WRITE_FAULT);
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (!handle->jobId) return Fail(ERROR_SPL_NO_STARTDOC);
    DWORD jobId = handle->jobId;
    CloseDocument(*handle);
    // An aborted job is deleted with its bytes, as the spooler does.
    unlink(plat::SpoolFilePath(jobId).c_str());
    DWORD error = WithDb(true, [&](sqlite3* db) -> DWORD {
        Stmt s(db, "DELETE FROM jobs WHERE id = ?1");
        return s.Int(1, jobId).Step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
    });
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

}  // extern "C"
