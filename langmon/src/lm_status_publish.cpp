// Publication of the status variables. Each record goes out by the publisher of its kind: to
// every connection, to those of the port's model, with a stand-in value for connections of
// another model, to the current job's connection, once per queued job, or as the job-progress
// records whose end of job also steps the queue of jobs still to report. A publication that
// fails leaves the record changed, to be tried again by the next one.
#include "lm_status_publish.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lm_job_status.h"
#include "lm_job_wrap.h"
#include "lm_port_status.h"
#include "lm_status_connection.h"
#include "lm_status_vars.h"

namespace lm {
namespace {

constexpr DWORD kJobInfoPauseMs = 150;

bool CanSend(const LmStatusConnection* n) {
    return n && n->manager && n->entries.updatePrinterStatusA;
}

bool Suspended(const LmStatusConnection* n) {
    return (n->flags & LMCONN_SUSPENDED) != 0;
}

bool SameModel(const LmStatusConnection* n, const LmPortContext* c) {
    return (n->modelMask & c->modelMask) != 0;
}

LONG Send(LmStatusConnection* n, const char* name, const void* data, uint32_t size) {
    return n->entries.updatePrinterStatusA(n->manager, name, data, size);
}

uint32_t Word(const void* data, uint32_t offset) {
    uint32_t v;
    memcpy(&v, static_cast<const BYTE*>(data) + offset, sizeof v);
    return v;
}

void SetWord(void* data, uint32_t offset, uint32_t v) {
    memcpy(static_cast<BYTE*>(data) + offset, &v, sizeof v);
}

// The PrinterStatus a connection may see: its own model's, or any that says the monitor reads
// the printer (word 1 bits kRealStatusBits); otherwise the printer is not one it supports.
const void* PrinterStatusFor(const LmStatusConnection* n, const LmPortContext* c,
                             const void* data) {
    bool real = (Word(data, 4) & kRealStatusBits) || SameModel(n, c);
    return real ? data : kUnsupportedPrinterStatus;
}

bool PublishToAll(LmPortContext* c, LmStatusVariable* r, uint32_t size, bool sameModelOnly) {
    bool ok = true;
    for (LmStatusConnection* n = c->connections; n; n = n->next) {
        if (sameModelOnly && !SameModel(n, c)) continue;
        if (!CanSend(n)) return false;
        if (Suspended(n)) continue;
        if (Send(n, r->name, r->data, size) != 0) ok = false;
    }
    return ok;
}

bool PublishPrinterStatus(LmPortContext* c, LmStatusVariable* r, uint32_t size) {
    bool ok = true;
    for (LmStatusConnection* n = c->connections; n; n = n->next) {
        if (!CanSend(n)) return false;
        if (Suspended(n)) continue;
        if (Send(n, r->name, PrinterStatusFor(n, c, r->data), size) != 0) ok = false;
    }
    return ok;
}

bool PublishToCurrentJob(LmPortContext* c, LmStatusVariable* r, uint32_t size) {
    LmStatusConnection* n = c->jobConnection;
    if (!CanSend(n)) return false;
    return Suspended(n) || Send(n, r->name, r->data, size) == 0;
}

bool PublishPerJob(LmPortContext* c, LmStatusVariable* r, uint32_t size) {
    bool ok = true;
    for (LmJobRecord* job = c->jobListHead; job; job = job->next) {
        LmStatusConnection* n = job->connection;
        if (!n) {
            ok = false;
            continue;
        }
        if (n->flags & LMCONN_SERVED) continue;
        if (Suspended(n)) {
            n->flags |= LMCONN_SERVED;
        } else if (!CanSend(n)) {
            ok = false;
        } else {
            if (Send(n, r->name, r->data, size) != 0) ok = false;
            n->flags |= LMCONN_SERVED;
        }
    }
    for (LmStatusConnection* n = c->connections; n; n = n->next)
        n->flags &= ~LMCONN_SERVED;
    return ok;
}

// Averages over the pages of the job; the sums are taken in 64 bits, as a long job's coverage
// sums and page counts may not fit their words once added.
void FillJobTotals(const LmCoverage& k, void* data) {
    uint64_t colour = k.colourPagesTotal;
    uint64_t all = colour + k.monoPagesTotal;
    auto average = [](uint64_t sum, uint64_t pages) {
        return pages ? static_cast<uint32_t>(sum / pages) : 0u;
    };
    SetWord(data, kJobInfoPages, static_cast<uint32_t>(std::min<uint64_t>(all, 0xFFFFFFFFu)));
    SetWord(data, kJobInfoColourPages, k.colourPagesTotal);
    SetWord(data, kJobInfoMonoPages, k.monoPagesTotal);
    SetWord(data, kJobInfoAverages, average(k.yellowCoverageSum, colour));
    SetWord(data, kJobInfoAverages + 4, average(k.magentaCoverageSum, colour));
    SetWord(data, kJobInfoAverages + 8, average(k.cyanCoverageSum, colour));
    SetWord(data, kJobInfoAverages + 12, average(k.blackCoverageSum, all));
}

LmJobRecord* FindJob(LmPortContext* c, DWORD id) {
    for (LmJobRecord* job = c->jobListHead; job; job = job->next)
        if (job->jobId == id) return job;
    return nullptr;
}

// The jobs before J that the printer never reported: each is started and ended at once so
// that the status manager does not keep them as printing.
void CatchUpJobs(LmPortContext* c, LmStatusVariable* r, uint32_t size, DWORD jobId) {
    auto* record = static_cast<BYTE*>(Lm_Alloc(size));
    if (!record) return;
    bool first = true;
    LmStatusConnection* last = nullptr;
    while (c->jobListHead && c->jobListHead->jobId != jobId) {
        LmJobRecord* head = c->jobListHead;
        LmStatusConnection* n = head->connection;
        bool skip = first && ((r->flags & LMVAR_JOB_ENDED) || (head->flags & kJobInfoPublished));
        if (CanSend(n) && !Suspended(n) && !skip) {
            memset(record, 0, size);
            SetWord(record, kJobInfoJobId, head->jobId);
            if (Send(n, r->name, record, size) == 0) {
                memset(record, 0, size);
                Send(n, r->name, record, size);
            }
        }
        if (n) last = n;
        Lm_RemoveFirstJob(c);
        first = false;
    }
    if ((r->flags & LMVAR_JOB_ENDED) && CanSend(last)) {
        memset(record, 0, size);
        SetWord(record, kJobInfoJobId, jobId);
        Send(last, r->name, record, size);
    }
    Lm_FreeBlock(record);
}

void FreeNode(LmJobInfoNode* node, LmStatusVariable* r) {
    if (node->snapshot) {
        if (r && node->snapshot->data == r->data) r->data = nullptr;
        Lm_FreeBlock(node->snapshot->data);
        Lm_FreeBlock(node->snapshot);
    }
    Lm_FreeBlock(node);
}

bool HeldByQueue(const LmPortContext* c, const void* data) {
    for (LmJobInfoNode* node = c->jobInfoQueue ? c->jobInfoQueue->first : nullptr; node;
         node = node->next)
        if (node->snapshot && node->snapshot->data == data) return true;
    return false;
}

bool PublishJobInfo(LmPortContext* c, LmStatusVariable* r, uint32_t size) {
    const DWORD jobId = Word(r->data, kJobInfoJobId);
    LmJobRecord* job = FindJob(c, jobId);
    if (!job) return false;
    if ((r->flags & LMVAR_JOB_STARTED) && job != c->jobListHead) {
        CatchUpJobs(c, r, size, jobId);
        job = FindJob(c, jobId);
        if (!job) return false;
    }
    LmStatusConnection* k = job->connection;
    const bool started = (r->flags & LMVAR_JOB_STARTED) != 0;
    const bool ended = (r->flags & LMVAR_JOB_ENDED) != 0;
    if (started && ended) {
        FillJobTotals(c->coverage, r->data);
        if (CanSend(k) && !Suspended(k)) Send(k, r->name, r->data, size);
    }
    if (ended) {
        SetWord(r->data, kJobInfoJobId, 0);
        if (started) SetWord(r->data, kJobInfoPages, 0);
    }
    LONG result = kStatusNoEntry;
    if (CanSend(k)) {
        if (started) {
            if (ended)
                Sleep(kJobInfoPauseMs);
            else if (Word(r->data, kJobInfoPages) == 0)
                c->coverage = LmCoverage{};
        }
        result = Suspended(k) ? 0 : Send(k, r->name, r->data, size);
    }
    if (started) job->flags |= kJobInfoPublished;
    if (!ended) return true;
    r->flags &= ~LMVAR_JOB_ENDED;
    if (!started) return true;
    r->flags &= ~LMVAR_JOB_STARTED;
    LmJobInfoQueue* q = c->jobInfoQueue;
    if (q && q->first && q->first->next) {
        LmJobInfoNode* old = q->first;
        q->first = old->next;
        --q->count;
        FreeNode(old, r);
        LmStatusVariable* next = q->first->snapshot;
        r->data = next ? next->data : nullptr;
        r->flags = next ? next->flags : 0;
        if (result == 0 && r->data) {
            // The next queued job's start.
            Sleep(kJobInfoPauseMs);
            c->coverage = LmCoverage{};
            if (CanSend(k) && !Suspended(k)) Send(k, r->name, r->data, size);
        }
    } else {
        if (q && q->first) FreeNode(q->first, r);
        if (q) *q = LmJobInfoQueue{};
        Lm_FreeBlock(r->data);
        r->data = nullptr;
        r->flags = 0;
        r->changed = 0;
    }
    if (c->jobListHead && c->jobListHead->jobId == jobId) {
        Lm_RemoveFirstJob(c);
        while (Lm_IsUsbPort(c->portName) && c->jobListHead && c->jobListHead->jobId == jobId)
            Lm_RemoveFirstJob(c);
    }
    if (!c->jobListHead) Lm_SetPrintingFlag(c, false);
    return true;
}

bool Publish(LmPortContext* c, LmStatusVariable* r, uint32_t size) {
    switch (r->publishKind) {
        // Without connections these have no one to send to, and nothing failed.
        case LMVAR_PUBLISH_ALL:
            return !c->connections || PublishToAll(c, r, size, false);
        case LMVAR_PUBLISH_SAME_MODEL:
            return !c->connections || PublishToAll(c, r, size, true);
        case LMVAR_PUBLISH_PRINTER_STATUS:
            return !c->connections || PublishPrinterStatus(c, r, size);
        case LMVAR_PUBLISH_CURRENT_JOB:
            return PublishToCurrentJob(c, r, size);
        case LMVAR_PUBLISH_PER_JOB:
            return PublishPerJob(c, r, size);
        case LMVAR_PUBLISH_JOB_INFO:
            // A job's progress goes to a listed job: none listed, it waits for the next pass.
            return c->jobListHead && PublishJobInfo(c, r, size);
        default:
            return false;
    }
}

}  // namespace

namespace {

// Publishes one record when it is changed; true when it went out.
bool PublishRecord(LmPortContext* c, LmStatusVariable* r, uint64_t bit) {
    if (!r->changed || !r->data) return false;
    uint32_t size = r->size != kVariableSize ? r->size : Lm_StatusVariableSize(r);
    if (size == 0 || size == kVariableSize) return false;
    if (!Publish(c, r, size)) return false;
    r->changed = 0;
    if (!(r->flags & LMVAR_KEEP_DATA) && r->data) {
        if (!HeldByQueue(c, r->data)) Lm_FreeBlock(r->data);
        r->data = nullptr;
        c->defaultSlots &= ~bit;
    }
    return true;
}

// A record changed without its slot's bit would never be published: a writer that set the flag
// itself instead of marking the record. Checked builds stop at the first publication after it.
void CheckChangedSlots([[maybe_unused]] const LmPortContext* c) {
#if defined(VQ_CHECKS)
    for (size_t slot = 0; slot < kStatusVariableCount - 1; ++slot) {
        const LmStatusVariable& r = c->statusVariables[slot];
        if (r.changed && !(c->changedSlots & (uint64_t{1} << slot))) {
            std::fprintf(stderr, "status variable %s changed without its mark\n", r.name);
            std::abort();
        }
    }
#endif
}

}  // namespace

int Lm_PublishStatusVariables(LmPortContext* c) {
    if (!c || !c->statusVariables) return -1;
    LmPortLock lock(c);
    CheckChangedSlots(c);
    int published = 0;
    // Runs twice after every reply, and most records are unchanged: only the marked slots are
    // visited, in table order. The bits are read again after each record, as its publication may
    // mark a later one, which this pass then sends as a scan of the whole table would; an earlier
    // one waits for the next pass. A record left changed keeps its bit.
    LmStatusVariable* const t = c->statusVariables;
    for (uint64_t left = c->changedSlots; left;) {
        const auto slot = static_cast<size_t>(std::countr_zero(left));
        const uint64_t bit = uint64_t{1} << slot;
        if (PublishRecord(c, &t[slot], bit)) ++published;
        if (t[slot].changed)
            c->changedSlots |= bit;
        else
            c->changedSlots &= ~bit;
        left = c->changedSlots & ~(bit | (bit - 1));
    }
    return published;
}

int Lm_SendStatusVariables(LmPortContext* c, LmStatusConnection* n) {
    if (!c || !c->statusVariables || !n) return -1;
    if (!CanSend(n)) return 0;
    LmPortLock lock(c);
    int sent = 0;
    for (LmStatusVariable* r = c->statusVariables; r->name; ++r) {
        if (!(r->flags & LMVAR_SEND_ON_ATTACH) || !r->data) continue;
        uint32_t size = Lm_StatusVariableSize(r);
        if (size == 0 || size == kVariableSize || strcmp(r->name, "SpooledFileInfo") == 0) continue;
        const void* value = r->data;
        switch (r->publishKind) {
            case LMVAR_PUBLISH_ALL:
            case LMVAR_PUBLISH_CURRENT_JOB:
                break;
            case LMVAR_PUBLISH_SAME_MODEL:
                if (!SameModel(n, c)) continue;
                break;
            case LMVAR_PUBLISH_PRINTER_STATUS:
                value = PrinterStatusFor(n, c, r->data);
                break;
            default:
                continue;
        }
        if (Send(n, r->name, value, size) == 0) ++sent;
    }
    return sent;
}

uint32_t Lm_ApplyRefreshStatus(const char* names, LmStatusConnection* n, LmPortContext* c) {
    if (!names || !n || !c || !c->statusVariables) return 0;
    uint32_t categories = 0;
    LmPortLock lock(c);
    const char* at = names;
    while (*at) {
        const char* end = strchr(at, ';');
        size_t length = end ? static_cast<size_t>(end - at) : strlen(at);
        for (LmStatusVariable* r = c->statusVariables; r->name; ++r) {
            if (strlen(r->name) != length || strncmp(r->name, at, length) != 0) continue;
            if (r->modelMask != kAllModels && !(r->modelMask & n->modelMask)) continue;
            bool jobNames =
                strcmp(r->name, "PrinterQueue") == 0 || strcmp(r->name, "PrintingJobInfo2") == 0;
            if (jobNames && c->releasePending) r->refreshCategory = 2;
            categories |= r->refreshCategory;
            break;
        }
        if (!end) break;
        at = end + 1;
    }
    return categories;
}

}  // namespace lm
