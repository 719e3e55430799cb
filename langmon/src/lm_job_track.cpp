// Job tracking. A network printer says nothing through its port, so the monitor walks the job
// table of the printer's private MIB: the name column carries the job-control identifier the
// job header sent, and the state column, at the same instance, whether the job is done. The
// walk works on OID arcs, so instance suffixes of any length and arcs of any width are kept.
#include "lm_job_track.h"

#include <cstring>

#include "lm_job_wrap.h"
#include "lm_model.h"
#include "lm_port_io.h"
#include "lm_reply_parser.h"
#include "lm_snmp.h"
#include "lm_status_connection.h"
#include "lm_status_ports.h"
#include "lm_status_publish.h"
#include "lm_status_vars.h"
#include "lm_text.h"

namespace lm {
namespace {

void Publish(LmPortContext* c) {
    status_ports::PublishStatusVariables(c);
}

// Null means the record has left the list, which Lm_TrackNetworkJobs expects after a publication,
// so it looks jobs up by id instead of keeping pointers.
LmJobRecord* JobById(LmPortContext* c, DWORD jobId) {
    for (LmJobRecord* job = c->jobListHead; job; job = job->next)
        if (job->jobId == jobId) return job;
    return nullptr;
}

// An aborted job counts as finished too, so it is ended and released like a printed one.
bool IsFinishedState(int32_t state) {
    return state == kJobStateFinished || state == kJobStateAborted;
}

// A job the printer has finished goes from the spooler's queue; without a connection the
// port's own printer is opened for it.
void Release(LmPortContext* c, LmJobRecord* job) {
    if (job->flags & kJobToldFinished) return;
    // Lm_ReleaseJob sets kJobToldFinished itself, as it is given the record with its own id; the
    // other path has to set the flag here.
    if (job->connection && job->connection->printer) {
        Lm_ReleaseJob(job->connection->printer, job->jobId, 0, nullptr, job);
        return;
    }
    Lm_TellJobFinished(c, nullptr, job->jobId, 1);
    job->flags |= kJobToldFinished;
}

// A share name of another machine: "\\server\share" and nothing more.
bool IsUncShare(LPCWSTR name) {
    // The tests run left to right, so a short name is never read past its terminator. "\\srv\lp"
    // is accepted; "\\srv" has no share, "\\srv\" ends at the separator and "\\srv\lp\x" has a
    // second one, so these three are refused.
    if (!name || name[0] != u'\\' || name[1] != u'\\' || !name[2] || name[2] == u'\\') return false;
    int separators = 0;
    for (LPCWSTR p = name + 2; *p; ++p)
        if (*p == u'\\') {
            if (++separators > 1 || !p[1]) return false;
        }
    return separators == 1;
}

// GetPrinterW level 2 and GetPrinterDriverW level 3 of a printer, in the monitor's heap.
struct PrinterBlocks {
    PRINTER_INFO_2W* info = nullptr;
    uint32_t size = 0;
    DRIVER_INFO_3W* driver = nullptr;
};

// On success the caller owns both blocks and frees them; on failure nothing is left allocated and
// out is unchanged. The strings of each record lie inside its block, so they last only as long as
// the block does.
bool ReadPrinter(LPWSTR name, PrinterBlocks* out) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name, &printer, nullptr)) return false;
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    auto* info = needed ? static_cast<PRINTER_INFO_2W*>(Lm_Alloc(needed)) : nullptr;
    if (!info || !GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
        Lm_FreeBlock(info);
        ClosePrinter(printer);
        return false;
    }
    DWORD driverNeeded = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &driverNeeded);
    auto* driver = driverNeeded ? static_cast<DRIVER_INFO_3W*>(Lm_Alloc(driverNeeded)) : nullptr;
    if (!driver || !GetPrinterDriverW(printer, nullptr, 3, reinterpret_cast<LPBYTE>(driver),
                                      driverNeeded, &driverNeeded)) {
        Lm_FreeBlock(driver);
        Lm_FreeBlock(info);
        ClosePrinter(printer);
        return false;
    }
    ClosePrinter(printer);
    *out = {info, needed, driver};
    return true;
}

// A null name equals nothing, not even another null, so a port without a printer name excludes no
// printer in Lm_ListPortPrinters.
bool Same(LPCWSTR a, LPCWSTR b) {
    return a && b && lstrcmpiW(a, b) == 0;
}

// Takes over info only when it returns true; after false the caller still has to free it. The
// caller also moves its tail on to the new node's next.
bool Append(LmPortPrinter** tail, PRINTER_INFO_2W* info, uint32_t size) {
    auto* node = static_cast<LmPortPrinter*>(Lm_Alloc(sizeof(LmPortPrinter)));
    if (!node) return false;
    node->info = info;
    node->size = size;
    *tail = node;
    return true;
}

}  // namespace

// A record already flagged makes the call do nothing, so the spooler is told once per record. The
// result of SetJobW is not looked at, and the return value is 1 in every case.
int Lm_ReleaseJob(HANDLE printer, DWORD jobId, DWORD level, LPBYTE info, LmJobRecord* record) {
    if (record && (record->flags & kJobToldFinished)) return 1;
    SetJobW(printer, jobId, level, info, JOB_CONTROL_LAST_PAGE_EJECTED);
    if (record && record->jobId == jobId) record->flags |= kJobToldFinished;
    return 1;
}

int Lm_ReleaseAllJobs(LmPortContext* c) {
    for (LmJobRecord* job = c->jobListHead; job; job = job->next) {
        // Jobs without a connection have no printer handle to use here; they stay unflagged, so a
        // later release can still tell the spooler.
        if ((job->flags & kJobToldFinished) || !job->connection) continue;
        SetJobW(job->connection->printer, job->jobId, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
        job->flags |= kJobToldFinished;
    }
    LmPortLock lock(c);
    bool queueSet = false;
    if (LmStatusVariable* q = Lm_GetStatusVariable("PrinterQueue", c->statusVariables, c, true)) {
        uint32_t zero = 0;
        Lm_StoreIfChanged(q, &zero, true);
        Lm_MarkChanged(c, q);
        queueSet = true;
    }
    LmStatusVariable* info = Lm_FindStatusVariable("PrintingJobInfo2", c->statusVariables, c);
    if (info && info->data) {
        auto* bytes = static_cast<uint8_t*>(info->data);
        // With an empty list the variable keeps the job id it already held; the page count is
        // cleared either way.
        if (c->jobListHead) memcpy(bytes + kJobInfoJobId, &c->jobListHead->jobId, sizeof(DWORD));
        memset(bytes + kJobInfoPages, 0, sizeof(uint32_t));
        info->flags = (info->flags & ~uint32_t{LMVAR_KEEP_DATA}) | LMVAR_JOB_ENDED;
        Lm_MarkChanged(c, info);
    } else if (!queueSet) {
        return 1;
    }
    status_ports::PublishStatusVariables(c);
    return 1;
}

LmJobRecord* Lm_FindJobByText(const char* text, LmPortContext* c) {
    // Lm_TrackNetworkJobs blanks the id of a job it has begun, so without a minimum length an
    // empty text could match such a record.
    if (!text || strnlen(text, kMinJobTextMatch) < kMinJobTextMatch) return nullptr;
    for (LmJobRecord* job = c->jobListHead; job; job = job->next)
        if (strcmp(job->id, text) == 0 || strcmp(job->trailerId, text) == 0) return job;
    return nullptr;
}

// Works in two passes: the table walk marks finished jobs, then those and all jobs ahead of them
// are ended and released in list order. A walk that fails midway still goes on to the second pass
// with what it has marked. Returns 0 without an address or memory for the ids, otherwise the
// result of the last SNMP request.
int Lm_TrackNetworkJobs(LmPortContext* c) {
    char* address = Lm_GetPortAddress(c->portName);
    if (!address) return 0;
    uint32_t column[kSnmpMaxArcs];
    int columnArcs = Lm_SplitOidText(kOidJobNameColumn, column, kSnmpMaxArcs);
    char oid[kSnmpTextSize];
    char value[kSnmpTextSize];
    snprintf(oid, sizeof oid, "%s", kOidJobNameColumn);
    int result = 0;
    // The row limit ends the walk even if the printer's answers never leave the name column.
    for (int row = 0; row < kMaxJobTableRows; ++row) {
        int32_t state = 0;
        result = Lm_SnmpGetNextText(address, value, oid);
        if (!result || !oid[0]) break;
        uint32_t arcs[kSnmpMaxArcs];
        int n = Lm_SplitOidText(oid, arcs, kSnmpMaxArcs);
        // Past the name column, the walk has read every job's row.
        if (n <= columnArcs || memcmp(arcs, column, sizeof(uint32_t) * columnArcs) != 0) break;
        LmJobRecord* job = value[0] ? Lm_FindJobByText(value, c) : nullptr;
        if (!job) continue;
        // The state of the same job: column 9 at the same instance.
        arcs[columnArcs - 1] = kJobStateColumn;
        char stateOid[kSnmpTextSize];
        // Only the column arc was replaced, so the instance stays: with a column 1.2.3, row
        // 1.2.3.7.5 becomes 1.2.9.7.5. The text in oid is untouched, and the next request
        // continues from the name row.
        Lm_OidToText(arcs, static_cast<size_t>(n), stateOid, sizeof stateOid);
        result = Lm_SnmpGetInteger(address, &state, stateOid);
        bool finished = IsFinishedState(state);
        // A match on the header's identifier means the job's start is not yet published. Blanking
        // the id records that it now is, so this branch runs once per job; later rows can find the
        // job only by its trailer identifier.
        if (strcmp(job->id, value) == 0) {
            Lm_BeginJobInfo(c);
            memset(job->id, 0, sizeof job->id);
            Lm_CommitJobInfo(c, job->jobId);
            // The walk stops at a job that has just begun and is not done; the Publish after the
            // loop sends its start.
            if (!finished) break;
            Publish(c);
        }
        // Set only for jobs the table shows as finished or aborted, not for every job found in it.
        if (finished) job->flags |= kJobSeenInTable;
    }
    Lm_FreeBlock(address);
    Publish(c);
    // Jobs ahead of one the printer finished are finished too: the printer prints in order.
    size_t last = 0, position = 0;
    // Positions count from 1, so last is also the number of jobs to end: with jobs A, B, C, D and
    // only C flagged, last is 3 and D is left alone.
    for (LmJobRecord* job = c->jobListHead; job; job = job->next) {
        ++position;
        if (job->flags & kJobSeenInTable) last = position;
    }
    if (last == 0) return result;
    // Publishing a job's end takes its record from the list (and may take those before it),
    // so the jobs are held by id and looked up again after every publication.
    auto* ids = static_cast<DWORD*>(Lm_Alloc(last * sizeof(DWORD)));
    // The flags stay on the records, so a later call can still end these jobs.
    if (!ids) return 0;
    position = 0;
    for (LmJobRecord* job = c->jobListHead; job && position < last; job = job->next)
        ids[position++] = job->jobId;
    for (size_t i = 0; i < last; ++i) {
        LmJobRecord* job = JobById(c, ids[i]);
        // An id still present means no start was published, so one goes out first and the end does
        // not arrive without it.
        if (job && job->id[0]) {
            Lm_BeginJobInfo(c);
            memset(job->id, 0, sizeof job->id);
            Lm_CommitJobInfo(c, ids[i]);
            Publish(c);
        }
        Lm_EndJobInfo(c);
        Lm_CommitJobInfo(c, ids[i]);
        Publish(c);
        // The publication may have removed the record, so the earlier pointer must not be used
        // again; a job no longer listed is not released here.
        if ((job = JobById(c, ids[i])) != nullptr) Release(c, job);
    }
    Lm_FreeBlock(ids);
    return result;
}

// Puts the port's own printer first, then the other local printers on the same port whose driver
// uses the same monitor. Returns 1 even when the list is empty and 0 when the printers cannot be
// enumerated; the caller frees the list with Lm_FreePortPrinters.
int Lm_ListPortPrinters(LmPortContext* c, LmPortPrinter** list) {
    *list = nullptr;
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count);
    auto* printers = needed ? static_cast<PRINTER_INFO_5W*>(Lm_Alloc(needed)) : nullptr;
    if (needed && !printers) return 0;
    if (printers && !EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5,
                                   reinterpret_cast<LPBYTE>(printers), needed, &needed, &count)) {
        Lm_FreeBlock(printers);
        return 0;
    }
    LmPortPrinter** tail = list;
    const char16_t* monitor = Lm_Model().defaultMonitorName;
    PrinterBlocks own{};
    LmPortPrinter* ownNode = nullptr;
    if (c->printerName && ReadPrinter(c->printerName, &own)) {
        // This points into the own driver's block, which therefore must not be freed before the
        // loop below has made its comparisons.
        if (own.driver->pMonitorName) monitor = own.driver->pMonitorName;
        if (Same(own.info->pPortName, c->portName) && Append(tail, own.info, own.size)) {
            ownNode = *tail;
            tail = &(*tail)->next;
        }
    }
    for (DWORD i = 0; i < count; ++i) {
        LPWSTR name = printers[i].pPrinterName;
        // The own printer was dealt with above and would otherwise be listed twice. Printers on a
        // remote share are passed over before they are opened.
        if (!name || Same(name, c->printerName) || IsUncShare(printers[i].pPortName)) continue;
        PrinterBlocks other{};
        if (!ReadPrinter(name, &other)) continue;
        const PRINTER_INFO_2W* p = other.info;
        // Append comes last, so the list takes the block only when every condition holds; if any
        // test or Append itself fails, the block is freed below.
        bool taken = Same(p->pPortName, c->portName) && p->pDriverName && p->pDriverName[0] &&
                     p->pPrintProcessor && p->pPrintProcessor[0] &&
                     Same(other.driver->pMonitorName, monitor) &&
                     Append(tail, other.info, other.size);
        if (taken)
            tail = &(*tail)->next;
        else
            Lm_FreeBlock(other.info);
        Lm_FreeBlock(other.driver);
    }
    // The own block is still ours when that printer uses another port or could not be appended;
    // otherwise the list owns it.
    if (!ownNode) Lm_FreeBlock(own.info);
    Lm_FreeBlock(own.driver);
    Lm_FreeBlock(printers);
    return 1;
}

void Lm_FreePortPrinters(LmPortPrinter* list) {
    while (list) {
        LmPortPrinter* next = list->next;
        Lm_FreeBlock(list->info);
        Lm_FreeBlock(list);
        list = next;
    }
}

}  // namespace lm
