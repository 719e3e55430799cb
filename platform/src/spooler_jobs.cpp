// Spool jobs: a document started on a printer handle becomes a job record in the database and
// a spool file <root>/system/spool/<job>.spl that receives every byte written, so that tools,
// tests and the port side read back exactly what the driver produced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <mutex>

#include "files_internal.h"
#include "plat/machine.h"
#include "plat/spooler.h"
#include "process_stamp.h"
#include "spooler_store.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/winspool.h"

namespace plat::spool {
namespace {

// The bound on each text of a DOC_INFO_1W.
constexpr size_t kMaxDocText = MAX_PATH;

std::shared_ptr<PrinterHandle> PrinterOf(HANDLE h) {
    auto handle = FindHandle(h);
    return handle && !handle->server ? handle : nullptr;
}

// A text of the DOC_INFO_1W; a null one is empty.
bool DocText(LPCWSTR text, std::u16string* out) {
    if (!text) {
        out->clear();
        return true;
    }
    const auto bounded = plat::BoundedWide(text, kMaxDocText);
    if (bounded) out->assign(*bounded);
    return bounded.has_value();
}

DWORD UpdateJob(const PrinterHandle& h, DWORD status) {
    return WithDb(Access::kWrite, [&](Transaction& t) {
        Stmt s(t, "UPDATE jobs SET status = ?2, pages = ?3, size = ?4 WHERE id = ?1");
        s.Int(1, h.jobId).Int(2, status).Int(3, h.pages).Int(4, static_cast<int64_t>(h.size));
        return s.Run();
    });
}

DWORD DeleteJob(DWORD jobId) {
    return WithDb(Access::kWrite, [&](Transaction& t) {
        return Stmt(t, "DELETE FROM jobs WHERE id = ?1").Int(1, jobId).Run();
    });
}

void CloseDocument(PrinterHandle& h) {
    if (h.fd >= 0) close(h.fd);
    h.fd = -1;
    h.jobId = 0;
    h.pageOpen = false;
    h.pages = 0;
    h.size = 0;
    h.writeBackStarted = 0;
    h.pagesCommittedAt = 0;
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

// The document's end syncs its spool file, and a long job's bytes would all wait for it there:
// every megabyte the way to the disk of those written since is started, without waiting,
// so that the sync finds little left to write. Nothing depends on it; its failure shows at the
// sync.
constexpr uint64_t kWriteBackStep = uint64_t{1} << 20;

void StartWriteBack(PrinterHandle& h) {
    if (h.size - h.writeBackStarted < kWriteBackStep) return;
    sync_file_range(h.fd, static_cast<off_t>(h.writeBackStarted),
                    static_cast<off_t>(h.size - h.writeBackStarted), SYNC_FILE_RANGE_WRITE);
    h.writeBackStarted = h.size;
}

std::string SpoolFileName(DWORD jobId) {
    char name[32];
    std::snprintf(name, sizeof name, "%05" PRIu32 ".spl", jobId);
    return name;
}

// The spool folder, reached from the machine root without following a link, so no spool file
// is written or read outside the root; -1 with errno when it cannot be.
int OpenSpoolFolder(bool create) {
    int at = open(MachineRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const char* name : {"system", "spool"}) {
        if (at < 0) return -1;
        if (create) mkdirat(at, name, 0755);
        int next = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int saved = errno;
        close(at);
        errno = saved;
        at = next;
    }
    return at;
}

// One job as the level-1 answers give it.
struct JobRow {
    DWORD id = 0;
    std::u16string printer, document, datatype, owner;
    DWORD status = 0;
    DWORD pages = 0;
};

constexpr const char* kJobById =
    "SELECT id, printer_name, document, datatype, owner, status, pages FROM jobs"
    " WHERE id = ?1 AND printer = ?2";
constexpr const char* kJobsInOrder =
    "SELECT id, printer_name, document, datatype, owner, status, pages FROM jobs"
    " WHERE printer = ?1 ORDER BY id LIMIT ?2 OFFSET ?3";

JobRow ReadJobRow(const Stmt& s) {
    JobRow r;
    r.id = static_cast<DWORD>(s.ColInt(0));
    r.printer = s.ColText(1);
    r.document = s.ColText(2);
    r.datatype = s.ColText(3);
    r.owner = s.ColText(4);
    r.status = static_cast<DWORD>(s.ColInt(5));
    r.pages = static_cast<DWORD>(s.ColInt(6));
    return r;
}

void PackJob(Packer& p, size_t index, const JobRow& r, DWORD position) {
    JOB_INFO_1W info{};
    info.JobId = r.id;
    info.pPrinterName = p.Str(r.printer);
    info.pUserName = p.Str(r.owner);
    info.pDocument = p.Str(r.document);
    info.pDatatype = p.Str(r.datatype);
    info.Status = r.status;
    info.Priority = 1;
    info.Position = position;
    info.TotalPages = r.pages;
    p.Fixed(index, info);
}

// The pieces of each job as the writer handed them over, kept for the tests that check how a
// stream was cut; the spool file alone cannot tell.
std::mutex piecesLock;
std::map<DWORD, std::vector<DWORD>> pieces;

// A job number may come again on another machine root in the same process.
void ForgetPieces(DWORD jobId) {
    std::lock_guard<std::mutex> hold(piecesLock);
    pieces.erase(jobId);
}

void RecordPiece(DWORD jobId, DWORD size) {
    std::lock_guard<std::mutex> hold(piecesLock);
    pieces[jobId].push_back(size);
}

}  // namespace

DWORD SettleOrphanedJobs(db::Transaction& t) {
    std::vector<DWORD> orphans;
    Stmt s(t, "SELECT id, writer_pid, writer_start FROM jobs WHERE status & ?1 AND writer_pid > 0");
    s.Int(1, JOB_STATUS_SPOOLING);
    bool judged = false;
    while (s.Row()) {
        // Without /proc no writer can be judged gone.
        if (!judged && ThisProcess().start < 0) return ERROR_SUCCESS;
        judged = true;
        ProcessStamp writer = StampOf(s.ColInt(1));
        if (writer.start != s.ColInt(2)) orphans.push_back(static_cast<DWORD>(s.ColInt(0)));
    }
    if (s.error()) return s.error();
    if (orphans.empty()) return ERROR_SUCCESS;
    int folder = OpenSpoolFolder(false);
    for (DWORD id : orphans) {
        struct stat st;
        bool bytes = folder >= 0 &&
                     fstatat(folder, SpoolFileName(id).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        DWORD error = bytes ? Stmt(t, "UPDATE jobs SET status = ?2 WHERE id = ?1")
                                  .Int(1, id)
                                  .Int(2, JOB_STATUS_ERROR)
                                  .Run()
                            : Stmt(t, "DELETE FROM jobs WHERE id = ?1").Int(1, id).Run();
        if (error) {
            if (folder >= 0) close(folder);
            return error;
        }
    }
    if (folder >= 0) close(folder);
    return ERROR_SUCCESS;
}

void RemoveSpoolFile(DWORD jobId) {
    int folder = OpenSpoolFolder(false);
    if (folder < 0) return;
    unlinkat(folder, SpoolFileName(jobId).c_str(), 0);
    close(folder);
}

}  // namespace plat::spool

namespace plat {

using namespace spool;

std::string SpoolFilePath(DWORD jobId) {
    return SpoolFolder() + "/" + SpoolFileName(jobId);
}

// What a job still being written holds so far: the size of its spool file, reached without
// following links; 0 when there is none.
uint64_t SpooledBytes(DWORD jobId) {
    const int folder = OpenSpoolFolder(false);
    if (folder < 0) return 0;
    struct stat st {};
    const bool found =
        fstatat(folder, SpoolFileName(jobId).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode);
    close(folder);
    return found ? static_cast<uint64_t>(st.st_size) : 0;
}

DWORD SetSpoolJobStatus(DWORD jobId, DWORD status) {
    return WithDb(Access::kWrite, [&](Transaction& t) {
        Stmt s(t, "UPDATE jobs SET status = ?2 WHERE id = ?1");
        return s.Int(1, jobId).Int(2, status).Change(ERROR_INVALID_PARAMETER);
    });
}

DWORD DeleteSpoolJob(DWORD jobId) {
    const DWORD error = WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        {
            Stmt s(t, "SELECT status FROM jobs WHERE id = ?1");
            s.Int(1, jobId);
            if (!s.Row()) return s.error() ? s.error() : ERROR_INVALID_PARAMETER;
            if (static_cast<DWORD>(s.ColInt(0)) & JOB_STATUS_SPOOLING) return ERROR_BUSY;
        }
        return Stmt(t, "DELETE FROM jobs WHERE id = ?1").Int(1, jobId).Run();
    });
    if (error != ERROR_SUCCESS) return error;
    RemoveSpoolFile(jobId);
    ForgetPieces(jobId);
    return ERROR_SUCCESS;
}

namespace {

// A row of the jobs' columns as both queries below select them.
SpoolJob JobOfRow(Stmt& s) {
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
    if (j.status & JOB_STATUS_SPOOLING) j.size = std::max(j.size, SpooledBytes(j.id));
    return j;
}

}  // namespace

DWORD ListSpoolJobs(std::u16string_view printer, std::vector<SpoolJob>* jobs) {
    jobs->clear();
    return WithDb(Access::kReadEach, [&](Transaction& t) {
        Stmt s(t,
               "SELECT id, printer_name, document, output_file, datatype, owner, status,"
               " pages, size FROM jobs WHERE ?1 = '' OR printer = ?1 ORDER BY id");
        s.Text(1, FoldedText(printer));
        while (s.Row())
            jobs->push_back(JobOfRow(s));
        return s.error();
    });
}

DWORD FindSpoolJob(DWORD jobId, SpoolJob* job) {
    return WithDb(Access::kReadEach, [&](Transaction& t) {
        Stmt s(t,
               "SELECT id, printer_name, document, output_file, datatype, owner, status,"
               " pages, size FROM jobs WHERE id = ?1");
        s.Int(1, jobId);
        if (s.Row()) {
            *job = JobOfRow(s);
            return DWORD{ERROR_SUCCESS};
        }
        return s.error() != ERROR_SUCCESS ? s.error() : DWORD{ERROR_INVALID_PARAMETER};
    });
}

DWORD ReadSpoolJobBytes(DWORD jobId, std::vector<BYTE>* bytes) {
    bytes->clear();
    DWORD error = WithDb(Access::kReadEach, [&](Transaction& t) {
        return Stmt(t, "SELECT 1 FROM jobs WHERE id = ?1")
            .Int(1, jobId)
            .Find(ERROR_INVALID_PARAMETER);
    });
    if (error != ERROR_SUCCESS) return error;
    int folder = OpenSpoolFolder(false);
    if (folder < 0) return ERROR_FILE_NOT_FOUND;
    // A link is refused, and so is a file with a second name: either could make the job's
    // bytes those of a file outside the spool folder. Non-blocking, so a planted FIFO is no trap.
    int fd = openat(folder, SpoolFileName(jobId).c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int saved = errno;
    close(folder);
    if (fd < 0) return saved == ENOENT ? ERROR_FILE_NOT_FOUND : files::ErrorFromErrno(saved);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        close(fd);
        return ERROR_ACCESS_DENIED;
    }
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

DWORD ReadJobControls(DWORD jobId, std::vector<DWORD>* commands) {
    commands->clear();
    return WithDb(Access::kReadEach, [&](Transaction& t) {
        Stmt s(t, "SELECT command FROM job_controls WHERE job = ?1 ORDER BY seq");
        s.Int(1, jobId);
        while (s.Row())
            commands->push_back(static_cast<DWORD>(s.ColInt(0)));
        return s.error();
    });
}

std::vector<DWORD> SpoolJobPieces(DWORD jobId) {
    std::lock_guard<std::mutex> hold(piecesLock);
    const auto found = pieces.find(jobId);
    return found == pieces.end() ? std::vector<DWORD>{} : found->second;
}

DWORD FlushSpoolerStore() {
    return SpoolerStore().Flush();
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
    std::u16string dataType, document, output;
    if (!DocText(info.pDatatype, &dataType) || !DocText(info.pDocName, &document) ||
        !DocText(info.pOutputFile, &output)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (!info.pDatatype) dataType = u"RAW";
    if (plat::CompareNoCase(dataType, u"RAW") != 0) return Fail(ERROR_INVALID_DATATYPE);
    // The output file is recorded only; nothing is written outside the spool folder.
    DWORD jobId = 0;
    plat::ProcessStamp writer = plat::ThisProcess();
    DWORD error = WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        Stmt exists(t, "SELECT 1 FROM printers WHERE key = ?1");
        if (DWORD failed = exists.Text(1, handle->key).Find(ERROR_INVALID_PRINTER_NAME)) {
            return failed;
        }
        Stmt s(t,
               "INSERT INTO jobs(printer, printer_name, document, output_file, datatype, owner,"
               " status, pages, size, writer_pid, writer_start)"
               " VALUES(?1, ?2, ?3, ?4, 'RAW', ?5, ?6, 0, 0, ?7, ?8)");
        s.Text(1, handle->key).Text(2, handle->name).Text(3, document).Text(4, output);
        s.Text(5, plat::CurrentUser()).Int(6, JOB_STATUS_SPOOLING);
        s.Int(7, writer.pid).Int(8, writer.start);
        if (DWORD failed = s.Run()) return failed;
        jobId = static_cast<DWORD>(sqlite3_last_insert_rowid(t.db()));
        return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return Fail(error);
    // A new job never opens a file that is already there: whatever holds its name (a leftover,
    // or a link planted to make the job overwrite another file) loses the name instead.
    int fd = -1;
    if (int folder = OpenSpoolFolder(true); folder >= 0) {
        const std::string name = SpoolFileName(jobId);
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        fd = openat(folder, name.c_str(), flags, 0644);
        if (fd < 0 && errno == EEXIST && unlinkat(folder, name.c_str(), 0) == 0) {
            fd = openat(folder, name.c_str(), flags, 0644);
        }
        close(folder);
    }
    if (fd < 0) {
        DeleteJob(jobId);
        return Fail(ERROR_CANTWRITE);
    }
    handle->jobId = jobId;
    handle->fd = fd;
    ForgetPieces(jobId);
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
    StartWriteBack(*handle);
    RecordPiece(handle->jobId, cbBuf);
    // The record is brought up to date at each page end and at the document's end: a database
    // transaction per write would cost more than the bytes. Meanwhile another process sees the
    // job grow through its spool file (ListSpoolJobs).
    *pcWritten = cbBuf;
    return TRUE;
}

BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (!handle->jobId) return Fail(ERROR_SPL_NO_STARTDOC);
    if (handle->pageOpen) ++handle->pages;
    handle->pageOpen = false;
    // A queue view follows the count at a human pace; a commit at every page end of a long job
    // of light pages cost more than the pages. The first page shows at once, later ones at most
    // ten times a second, and the document's end brings the record up to date.
    constexpr int64_t kPageCommitGapNs = 100'000'000;
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (handle->pagesCommittedAt != 0 && now - handle->pagesCommittedAt < kPageCommitGapNs)
        return TRUE;
    DWORD error = UpdateJob(*handle, JOB_STATUS_SPOOLING);
    if (error == ERROR_SUCCESS) handle->pagesCommittedAt = now;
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

BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                    LPDWORD pcbNeeded) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    std::vector<JobRow> rows;
    DWORD error = WithDb(Access::kRead, [&](Transaction& t) -> DWORD {
        Stmt s(t, kJobById);
        s.Int(1, JobId).Text(2, handle->key);
        if (DWORD failed = s.Find(ERROR_INVALID_PARAMETER)) return failed;
        rows.push_back(ReadJobRow(s));
        return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return Fail(error);
    return PackAnswer(pJob, cbBuf, pcbNeeded, sizeof(JOB_INFO_1W),
                      [&](Packer& p) { PackJob(p, 0, rows[0], 0); });
}

BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob,
                      DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    std::vector<JobRow> rows;
    DWORD error = WithDb(Access::kRead, [&](Transaction& t) -> DWORD {
        Stmt s(t, kJobsInOrder);
        s.Text(1, handle->key).Int(2, NoJobs).Int(3, FirstJob);
        while (s.Row())
            rows.push_back(ReadJobRow(s));
        return s.error();
    });
    if (error != ERROR_SUCCESS) return Fail(error);
    BOOL ok = PackAnswer(pJob, cbBuf, pcbNeeded, sizeof(JOB_INFO_1W) * rows.size(), [&](Packer& p) {
        for (size_t i = 0; i < rows.size(); ++i)
            PackJob(p, i, rows[i], static_cast<DWORD>(FirstJob + i + 1));
    });
    if (ok) *pcReturned = static_cast<DWORD>(rows.size());
    return ok;
}

BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (Level != 0 || pJob) return Fail(ERROR_INVALID_LEVEL);
    if (Command != JOB_CONTROL_DELETE && Command != JOB_CONTROL_LAST_PAGE_EJECTED)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD error = WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        Stmt exists(t, "SELECT 1 FROM jobs WHERE id = ?1 AND printer = ?2");
        if (DWORD failed = exists.Int(1, JobId).Text(2, handle->key).Find(ERROR_INVALID_PARAMETER))
            return failed;
        // A job being printed is only marked: the spooler removes it when its port lets go.
        if (Command == JOB_CONTROL_DELETE) {
            Stmt mark(t, "UPDATE jobs SET status = status | ?2 WHERE id = ?1");
            if (DWORD failed = mark.Int(1, JobId).Int(2, JOB_STATUS_DELETING).Run()) return failed;
        }
        Stmt s(t, "INSERT INTO job_controls(job, command) VALUES(?1, ?2)");
        return s.Int(1, JobId).Int(2, Command).Run();
    });
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (!handle->jobId) return Fail(ERROR_SPL_NO_STARTDOC);
    DWORD jobId = handle->jobId;
    CloseDocument(*handle);
    // An aborted job is deleted with its bytes, as the spooler does.
    RemoveSpoolFile(jobId);
    DWORD error = DeleteJob(jobId);
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

}  // extern "C"
