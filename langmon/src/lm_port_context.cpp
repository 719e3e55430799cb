// Port contexts: one record per open port, with the port name in the same allocation, listed
// monitor-wide. A context owns everything hung on it and frees it all when it goes.
#include <cstring>

#include "lm_binary_status.h"
#include "lm_job_wrap.h"
#include "lm_monitor.h"
#include "lm_reply_parser.h"
#include "lm_status_connection.h"
#include "lm_status_vars.h"
#include "lm_text.h"

namespace lm {

constinit thread_local LmHeldPortLock tHeldPortLock = {nullptr, 0};

void Lm_LockPortOuter(LmPortContext* context) {
    if (!context) {
        LmMonitorGlobals& g = Globals();
        if (!g.lockReady) return;
        EnterCriticalSection(&g.lock);
        ++g.lockDepth;
        return;
    }
    if (!context->portLock) return;
    LmHeldPortLock& held = tHeldPortLock;
    if (held.port == context) {
        ++held.depth;
        ++context->portLockDepth;
        return;
    }
    EnterCriticalSection(context->portLock);
    ++context->portLockDepth;
    if (!held.port) {
        held.port = context;
        held.depth = 1;
    }
}

void Lm_UnlockPortOuter(LmPortContext* context) {
    if (!context) {
        LmMonitorGlobals& g = Globals();
        if (!g.lockReady) return;
        --g.lockDepth;
        LeaveCriticalSection(&g.lock);
        return;
    }
    if (!context->portLock) return;
    --context->portLockDepth;
    LmHeldPortLock& held = tHeldPortLock;
    if (held.port == context) {
        if (--held.depth > 0) return;
        held.port = nullptr;
    }
    LeaveCriticalSection(context->portLock);
}

LmPortContext* Lm_FindPortContext(LmPortContext* list, LPCWSTR portName) {
    if (!portName) return nullptr;
    for (LmPortContext* c = list; c; c = c->next)
        if (lstrcmpiW(c->portName, portName) == 0) return c;
    return nullptr;
}

bool Lm_IsListed(LmPortContext* context) {
    for (LmPortContext* c = Globals().ports; c; c = c->next)
        if (c == context) return true;
    return false;
}

namespace {

// Frees what a context owns, whether it was built whole or only in part.
void FreeOwned(LmPortContext* c) {
    Lm_RemoveAllConnections(c);
    Lm_FreeJobList(c);
    Lm_FreeBlock(c->printerName);
    Lm_FreeBlock(c->docInfo);
    Lm_FreeBlock(c->pending);
    Lm_FreeBlock(c->partialReply);
    if (c->portMutex) CloseHandle(c->portMutex);
    if (c->closeEvent) CloseHandle(c->closeEvent);
    if (c->pollEvent) CloseHandle(c->pollEvent);
    // The reply state and the queue may share job records with the status variables.
    Lm_FreeReplyState(c);
    Lm_ClearJobInfoQueue(c);
    if (c->jobInfoQueue) Lm_FreeBlock(c->jobInfoQueue);
    if (c->spareJobInfo) Lm_FreeBlock(c->spareJobInfo);
    Lm_FreeStatusVariableTable(c->statusVariables);
    if (c->portLock) {
        // A later context at this address must not pass for one this thread holds.
        if (tHeldPortLock.port == c) tHeldPortLock = {nullptr, 0};
        DeleteCriticalSection(c->portLock);
        Lm_FreeBlock(c->portLock);
    }
    if (c->pollExitEvent) CloseHandle(c->pollExitEvent);
    Lm_FreeBlock(c);
}

}  // namespace

LmPortContext* Lm_CreatePortContext(LPCWSTR portName, LPCWSTR printerName) {
    if (!portName) return nullptr;
    size_t nameBytes = (static_cast<size_t>(lstrlenW(portName)) + 1) * sizeof(WCHAR);
    size_t size = sizeof(LmPortContext) + nameBytes;
    auto* c = static_cast<LmPortContext*>(Lm_Alloc(size));
    if (!c) return nullptr;
    c->portName = reinterpret_cast<LPWSTR>(c + 1);
    memcpy(c->portName, portName, nameBytes);
    c->signature = kPortContextSignature;
    c->allocationSize = static_cast<uint32_t>(size);
    bool ok = true;
    if (printerName && *printerName) ok = (c->printerName = Lm_DupWideText(printerName)) != nullptr;
    ok = ok && (c->portMutex = CreateMutexW(nullptr, FALSE, nullptr)) != nullptr;
    ok = ok && (c->closeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr)) != nullptr;
    ok = ok && (c->pollEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr)) != nullptr;
    c->lastOneByteWriteTick = 0xFFFFFFFF;
    ok = ok && (c->statusVariables = Lm_CopyStatusVariableTable()) != nullptr;
    ok = ok && Lm_CreateReplyState(c);
    ok = ok && (c->jobInfoQueue = static_cast<LmJobInfoQueue*>(Lm_Alloc(sizeof(LmJobInfoQueue)))) !=
                   nullptr;
    ok = ok && (c->portLock = static_cast<CRITICAL_SECTION*>(Lm_Alloc(sizeof(CRITICAL_SECTION)))) !=
                   nullptr;
    if (ok) InitializeCriticalSection(c->portLock);
    ok = ok && (c->pollExitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr)) != nullptr;
    if (!ok) {
        FreeOwned(c);
        return nullptr;
    }
    c->modelMask = 0;
    Lm_InitLmValueTable(c);
    c->modeQueryPending = 1;
    c->readMask = 4;
    c->writeMask = 1;
    // Appended only once whole, so a failed creation leaves nothing in the list.
    LmPortContext** tail = &Globals().ports;
    while (*tail)
        tail = &(*tail)->next;
    *tail = c;
    return c;
}

BOOL Lm_FreePortContext(LmPortContext* context) {
    LmPortContext** link = &Globals().ports;
    while (*link && *link != context)
        link = &(*link)->next;
    if (!*link) return FALSE;
    *link = context->next;
    // No thread is started on it from here on: the one joined now is its last.
    context->state |= LMSTATE_CLOSING;
    Lm_StopPollThread(context);
    FreeOwned(context);
    return TRUE;
}

}  // namespace lm
