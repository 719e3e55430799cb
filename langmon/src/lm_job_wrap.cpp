// Job records, the PJL job header and trailer, and the scan of a job's first data. The header
// asks a two-way printer for its status and names the job with its job-control identifier, so
// that the printer's replies and its end of job can be tied to the spooler's job.
#include "lm_job_wrap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lm_job_id.h"
#include "lm_status_connection.h"
#include "lm_text.h"

namespace lm {
namespace {

constexpr char16_t kModesKey[] = u"SOFTWARE\\Quoratek\\Quillsentinel-AP\\Printers";
constexpr char kPostScriptMagic[] = "%!PS-Adobe";
// This minimum covers both fixed prefixes, 9 bytes of kUel and 10 of the PostScript mark, so the
// scan compares either without a length check of its own.
constexpr DWORD kShortestScanned = 20;
constexpr BYTE kCancelByte = 0x04;
constexpr char kCrLf[] = "\r\n";
constexpr const char* kStatusRequests[] = {
    "@PJL USTATUS DEVICE=ON",
    "@PJL USTATUS JOB=ON",
    "@PJL USTATUS PAGE=ON",
    "@PJL INFO STATUS",
};
constexpr size_t kJcidPrefixLength = 24;
constexpr size_t kJcidMaxChars = 80;

// Appends text to out, never beyond the header's room.
struct Out {
    // Borrowed from the caller, and must have room for kHeaderSize bytes because Add limits itself
    // by that constant alone.
    BYTE* bytes;
    size_t used = 0;
    void Add(const void* data, size_t n) {
        // used never passes kHeaderSize, so the subtraction cannot wrap. With 1020 bytes used, a
        // 9-byte add copies 4, and later adds copy nothing.
        n = std::min(n, kHeaderSize - used);
        memcpy(bytes + used, data, n);
        used += n;
    }
    void Add(const char* text) { Add(text, strlen(text)); }
    void Line(const char* text) {
        Add(text);
        Add(kCrLf);
    }
};

bool IsTcpPort(const LmPortContext* c) {
    return (c->kind & (LMPORT_STD_TCP | LMPORT_DPU_TCP)) != 0;
}

// A cancel request came through GetPrinterDataFromPort, not from the spooler.
bool CancelRequested(const LmPortContext* c) {
    return (c->state & LMSTATE_JOB_CANCELLED) && !(c->state & LMSTATE_JOB_CANCELLED_BY_SPOOLER);
}

// The target must hold kJobControlIdSize bytes. A longer source is cut to one less, which leaves
// room for the terminator.
void CopyId(char* to, const char* from) {
    size_t n = strnlen(from, kJobControlIdSize - 1);
    memcpy(to, from, n);
    to[n] = 0;
}

// The identifier's own characters: the job-control identifiers are made of 0-9 and A-F only.
bool IsIdChar(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
}

void OnPjlJob(LmPortContext* c, const char*, size_t) {
    // streamId is a snapshot of the identifier in force when the JOB line is met; a JCID line
    // further down changes jobControlId but not this copy.
    c->streamScan = kScanApplicationJob;
    CopyId(c->streamId, c->jobControlId);
}

// The application's own identifier replaces the port's, but only when it is made of the
// identifier's own characters: anything else could not be matched against the printer's
// replies, so such a line is dropped.
void OnPjlJcid(LmPortContext* c, const char* line, size_t remaining) {
    if (!(c->kind & LMPORT_STD_TCP)) return;
    char id[kJcidMaxChars + 1] = {};
    size_t n = 0;
    // The data has no terminator, so remaining bounds the read. For @PJL SET JOBATTR="@JCID=1A2F"
    // the loop reads offsets 24 to 27, stops at the quote at 28, and 5 bytes are stored with the
    // terminator.
    for (size_t i = kJcidPrefixLength; i < remaining && n < kJcidMaxChars; ++i) {
        if (line[i] == '"') break;
        // Returning here leaves the port untouched, since nothing is written to it until the whole
        // identifier has been read.
        if (!IsIdChar(line[i])) return;
        id[n++] = line[i];
    }
    memcpy(c->jobControlId, id, n + 1);
    // A filled streamId is the sign that a JOB line came before this one; without it the pending
    // flag stays set.
    if (c->streamId[0]) c->state &= ~LMSTATE_HEADER_PENDING;
    c->idFromStream = 1;
}

void OnPjlEnter(LmPortContext* c, const char*, size_t) {
    // Ends the line loop of Lm_ScanJobStream, so the print data behind the ENTER line is not
    // searched for PJL.
    c->enterSeen = 1;
}

// length leaves out the terminator, as text is matched as a prefix. The handler gets the start of
// the line and the count of bytes left in the data, not the length of the line.
struct ScanRow {
    const char* text;
    size_t length;
    void (*handler)(LmPortContext*, const char*, size_t);
};
constexpr ScanRow kStreamScanTable[] = {
    {"@PJL JOB", 8, OnPjlJob},
    {"@PJL SET JOBATTR=\"@JCID=", 24, OnPjlJcid},
    {"@PJL ENTER", 10, OnPjlEnter},
};
// OnPjlJcid skips a fixed number of characters, so a changed table text must fail the build rather
// than shift the identifier.
static_assert(sizeof("@PJL SET JOBATTR=\"@JCID=") - 1 == kJcidPrefixLength);

// Null covers both a port without a printer name and a failed open. The caller closes the handle.
HANDLE OpenPortPrinter(LmPortContext* c) {
    HANDLE printer = nullptr;
    if (!c->printerName || !OpenPrinterW(c->printerName, &printer, nullptr)) return nullptr;
    return printer;
}

}  // namespace

DWORD Lm_BuildJobHeader(BYTE* out, const LmHeaderOptions& options, const LmPortContext* c) {
    if (!options.statusRequests && !options.jobLine) return 0;
    Out o{out};
    o.Add(kUel, kUelSize);
    if (options.statusRequests)
        for (const char* line : kStatusRequests)
            o.Line(line);
    if (options.jobLine) {
        char line[kHeaderNameSize + 64];
        // TCP ports carry the identifier as a job attribute whatever options.name says; on other
        // ports the JOB line has a NAME only when options.name is set.
        if (IsTcpPort(c)) {
            snprintf(line, sizeof line, "@PJL SET JOBATTR=\"@JCID=%s\"", options.nameText);
        } else {
            char name[kHeaderNameSize + 16] = "";
            if (options.name) snprintf(name, sizeof name, " NAME=\"%s\"", options.nameText);
            snprintf(line, sizeof line, "@PJL JOB%s%s", name, "");
        }
        o.Line(line);
    }
    return static_cast<DWORD>(o.used);
}

DWORD Lm_BuildJobTrailer(BYTE* out, const LmHeaderOptions& options, const LmPortContext* c) {
    if (!options.jobLine) return 0;
    Out o{out};
    // The cancel byte and a UEL go ahead of the EOJ line. Without a name the trailer is 8 + 2 + 9
    // = 19 bytes, and 29 with this prefix.
    if (CancelRequested(c)) {
        o.Add(&kCancelByte, 1);
        o.Add(kUel, kUelSize);
    }
    char name[kHeaderNameSize + 16] = "";
    if (options.name) snprintf(name, sizeof name, " NAME=\"%s\"", options.nameText);
    char line[kHeaderNameSize + 32];
    snprintf(line, sizeof line, "@PJL EOJ%s", name);
    o.Line(line);
    o.Add(kUel, kUelSize);
    return static_cast<DWORD>(o.used);
}

void Lm_ScanJobStream(LmPortContext* c, const BYTE* data, DWORD length) {
    // Later writes of the same job return here, so the verdict rests on the first block alone.
    if (c->streamScan != kScanNotYet) return;
    c->idFromStream = 0;
    if (length < kShortestScanned) {
        c->streamScan = kScanNothing;
        return;
    }
    if (memcmp(data, kUel, kUelSize) != 0) {
        if (memcmp(data, kPostScriptMagic, sizeof kPostScriptMagic - 1) == 0) {
            c->streamScan = kScanPostScript;
            c->isPostScriptJob = 1;
            CopyId(c->streamId, c->jobControlId);
        } else {
            c->streamScan = kScanNothing;
        }
        return;
    }
    c->uelSeen = 1;
    c->enterSeen = 0;
    const char* text = reinterpret_cast<const char*>(data);
    size_t at = kUelSize;
    // Each pass starts at the beginning of a line. With @PJL JOB and CR LF right after the UEL,
    // the first pass starts at 9, finds the line feed at 18 and moves on to 19.
    while (at < length && !c->enterSeen) {
        size_t remaining = length - at;
        for (const ScanRow& row : kStreamScanTable) {
            // The last line may be cut off by the end of the block, so the length is checked
            // before the compare.
            if (remaining >= row.length && memcmp(text + at, row.text, row.length) == 0) {
                row.handler(c, text + at, remaining);
                break;
            }
        }
        const void* lf = memchr(text + at, '\n', remaining);
        if (!lf) break;
        at = static_cast<size_t>(static_cast<const char*>(lf) - text) + 1;
    }
    // JCID and ENTER lines do not set the state, so a stream without a JOB line ends as
    // kScanNothing even if its identifier was taken.
    if (c->streamScan == kScanNotYet) c->streamScan = kScanNothing;
}

// Records are appended, so the head is the oldest job and the tail the newest, the one
// Lm_SetJobRecordText fills in. A failed allocation leaves the list as it was.
LmJobRecord* Lm_AddJobRecord(DWORD jobId, LmPortContext* c) {
    auto* r = static_cast<LmJobRecord*>(Lm_Alloc(sizeof(LmJobRecord)));
    if (!r) return nullptr;
    r->jobId = jobId;
    if (c->jobListTail)
        c->jobListTail->next = r;
    else
        c->jobListHead = r;
    c->jobListTail = r;
    return r;
}

void Lm_RemoveFirstJob(LmPortContext* c) {
    LmJobRecord* head = c->jobListHead;
    if (!head) return;
    if (!(head->flags & kJobToldFinished)) Lm_TellJobFinished(c, nullptr, head->jobId, 1);
    c->jobListHead = head->next;
    // A stale tail would make the next Lm_AddJobRecord write into the freed record.
    if (!c->jobListHead) c->jobListTail = nullptr;
    Lm_FreeBlock(head);
}

// Unlike Lm_RemoveFirstJob, this drops the records without telling the spooler anything.
void Lm_FreeJobList(LmPortContext* c) {
    while (LmJobRecord* r = c->jobListHead) {
        c->jobListHead = r->next;
        Lm_FreeBlock(r);
    }
    c->jobListTail = nullptr;
}

// Searches from the oldest job, so that one wins when identifiers repeat. The record stays owned
// by the list.
LmJobRecord* Lm_FindJobByName(const char* name, uint32_t mode, LmPortContext* c) {
    if (!name || !c) return nullptr;
    for (LmJobRecord* r = c->jobListHead; r; r = r->next) {
        if ((mode & 0x1) && strcmp(r->id, name) == 0) return r;
        if ((mode & 0x2) && strcmp(r->trailerId, name) == 0) return r;
    }
    return nullptr;
}

void Lm_SetJobRecordText(const char* text, uint32_t which, LmPortContext* c) {
    // A poll thread that gave up waiting for the port mutex frees the list under the lock alone.
    LmPortLock lock(c);
    LmJobRecord* r = c->jobListTail;
    if (!r || !text) return;
    if (which & 0x1) CopyId(r->id, text);
    if (which & 0x2) CopyId(r->trailerId, text);
}

BYTE* Lm_CopyDocInfo(DWORD level, const BYTE* docInfo) {
    if (!docInfo || (level != 1 && level != 2)) return nullptr;
    // Level 2 is level 1's three texts followed by two numbers.
    size_t fixed = level == 1 ? sizeof(DOC_INFO_1W) : sizeof(DOC_INFO_2W);
    const auto* in = reinterpret_cast<const DOC_INFO_1W*>(docInfo);
    const LPWSTR texts[] = {in->pDocName, in->pOutputFile, in->pDatatype};
    // Structure and texts share one block, so a single free releases them. At level 1 in a 64-bit
    // build, "Doc" and "RAW" without an output file need 24 + 8 + 8 = 40 bytes, with the texts at
    // 24 and 32.
    size_t total = fixed;
    for (LPWSTR t : texts)
        if (t) total += (static_cast<size_t>(lstrlenW(t)) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<BYTE*>(Lm_Alloc(total));
    if (!copy) return nullptr;
    // This also copies the caller's pointers; the loop below redirects the non-null ones into the
    // block, and null ones stay null.
    memcpy(copy, docInfo, fixed);
    auto* out = reinterpret_cast<DOC_INFO_1W*>(copy);
    LPWSTR* fields[] = {&out->pDocName, &out->pOutputFile, &out->pDatatype};
    size_t at = fixed;
    for (size_t i = 0; i < 3; ++i) {
        if (!texts[i]) continue;
        size_t bytes = (static_cast<size_t>(lstrlenW(texts[i])) + 1) * sizeof(WCHAR);
        memcpy(copy + at, texts[i], bytes);
        *fields[i] = reinterpret_cast<LPWSTR>(copy + at);
        at += bytes;
    }
    return copy;
}

void Lm_FreeDocInfo(LmPortContext* c) {
    Lm_FreeBlock(c->docInfo);
    c->docInfo = nullptr;
    c->docInfoLevel = 0;
}

void Lm_ReadPortMode(LmPortContext* c) {
    HKEY key = nullptr;
    DWORD mode = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kModesKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // A value of another type, or one too large for a DWORD, counts as absent.
        DWORD size = sizeof mode, type = 0;
        if (RegQueryValueExW(key, u"MyPortMode", nullptr, &type, reinterpret_cast<BYTE*>(&mode),
                             &size) != ERROR_SUCCESS ||
            type != REG_DWORD)
            mode = 0;
        RegCloseKey(key);
    }
    // A non-zero registry value wins, then the mode the port already has, and 1 is the fallback
    // for a port with none.
    if (mode)
        c->portMode = static_cast<int32_t>(mode);
    else if (c->portMode == 0)
        c->portMode = 1;
}

void Lm_TellJobFinished(LmPortContext* c, HANDLE printer, DWORD jobId, int times) {
    // Only a handle opened here is closed again; one passed in stays the caller's. If the open
    // fails, the spooler is not told and the caller gets no sign of it.
    HANDLE opened = printer ? nullptr : OpenPortPrinter(c);
    HANDLE use = printer ? printer : opened;
    if (!use) return;
    for (int i = 0; i < times; ++i)
        SetJobW(use, jobId, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
    if (opened) ClosePrinter(opened);
}

void Lm_DeleteSpoolerJob(LmPortContext* c, HANDLE printer, DWORD jobId) {
    HANDLE opened = printer ? nullptr : OpenPortPrinter(c);
    HANDLE use = printer ? printer : opened;
    if (!use) return;
    SetJobW(use, jobId, 0, nullptr, JOB_CONTROL_DELETE);
    if (opened) ClosePrinter(opened);
}

bool Lm_ReadJobStatus(LmPortContext* c, HANDLE printer, DWORD* status) {
    HANDLE opened = printer ? nullptr : OpenPortPrinter(c);
    HANDLE use = printer ? printer : opened;
    if (!use) return false;
    DWORD needed = 0;
    bool found = false;
    // This call only asks for the size. For a job the spooler does not know, needed stays 0 and
    // the answer is false.
    GetJobW(use, c->jobId, 1, nullptr, 0, &needed);
    if (needed >= sizeof(JOB_INFO_1W)) {
        auto* info = static_cast<JOB_INFO_1W*>(Lm_Alloc(needed));
        if (info && GetJobW(use, c->jobId, 1, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
            *status = info->Status;
            found = true;
        }
        Lm_FreeBlock(info);
    }
    if (opened) ClosePrinter(opened);
    return found;
}

// FALSE can also mean that the printer could not be opened or memory ran out, not just that the
// job is gone.
BOOL Lm_JobExists(LmPortContext* c) {
    DWORD status = 0;
    return Lm_ReadJobStatus(c, nullptr, &status);
}

}  // namespace lm
