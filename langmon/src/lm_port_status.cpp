// The port status from PrinterStatus's three words. The spooler's SetPortW calls of every port
// are serialised by the port-status lock, which is never waited for: a busy lock skips the
// write, and the next publication writes again. The lock is the monitor's own, so no other
// process can hold it and stop the port status from being written.
#include "lm_port_status.h"

#include <cstring>
#include <iterator>

#include "lm_status_connection.h"
#include "lm_status_vars.h"
#include "lm_vocabulary.h"

namespace lm {
namespace {

struct PortStatusRow {
    uint32_t masks[3];
    DWORD status;
    DWORD severity;
};

// Searched in order; a row applies when any of its masks shares a bit with its word. A printer
// that no longer answers is shown offline: the spooler keeps offering the job's data to it, and
// its queue must not say "ready" meanwhile.
constexpr PortStatusRow kPortStatusTable[] = {
    {{0, LMPS1_NOT_ANSWERING, 0}, PORT_STATUS_OFFLINE, PORT_STATUS_TYPE_ERROR},
    {{0, 0x200, 0}, 0, 0},
    {{0, 0x80, 0}, PORT_STATUS_USER_INTERVENTION, PORT_STATUS_TYPE_ERROR},
    {{0, 0, 0x20}, 0, 0},
    {{0, 0, 0x8000}, PORT_STATUS_DOOR_OPEN, PORT_STATUS_TYPE_ERROR},
    {{0, 0, 0x2000}, PORT_STATUS_USER_INTERVENTION, PORT_STATUS_TYPE_ERROR},
    {{0, 0x1000000, 0}, PORT_STATUS_USER_INTERVENTION, PORT_STATUS_TYPE_ERROR},
    {{0, 0, 0x10000}, PORT_STATUS_PAPER_JAM, PORT_STATUS_TYPE_ERROR},
    {{0, 0x8, 0}, PORT_STATUS_PAPER_PROBLEM, PORT_STATUS_TYPE_ERROR},
    {{0, 0, 0x4000}, PORT_STATUS_USER_INTERVENTION, PORT_STATUS_TYPE_WARNING},
    {{0, 0, 0x40000}, PORT_STATUS_PAPER_PROBLEM, PORT_STATUS_TYPE_ERROR},
    {{0, 0, 0x100000}, PORT_STATUS_OUT_OF_MEMORY, PORT_STATUS_TYPE_ERROR},
    {{0, 0, 0x200000}, PORT_STATUS_OUT_OF_MEMORY, PORT_STATUS_TYPE_ERROR},
    {{0, 0, 0x400000}, PORT_STATUS_OUT_OF_MEMORY, PORT_STATUS_TYPE_ERROR},
    {{0x1000, 0, 0}, PORT_STATUS_USER_INTERVENTION, PORT_STATUS_TYPE_ERROR},
    {{0x2000, 0, 0}, PORT_STATUS_USER_INTERVENTION, PORT_STATUS_TYPE_ERROR},
    {{0x10000, 0, 0}, PORT_STATUS_USER_INTERVENTION, PORT_STATUS_TYPE_ERROR},
    {{0, 0, 0x40000000}, PORT_STATUS_PAPER_OUT, PORT_STATUS_TYPE_ERROR},
    {{0, 0, 0x800000}, PORT_STATUS_PAPER_OUT, PORT_STATUS_TYPE_ERROR},
    {{0, 0, 0x4000000}, PORT_STATUS_PAPER_PROBLEM, PORT_STATUS_TYPE_ERROR},
    {{0x10, 0, 0}, PORT_STATUS_USER_INTERVENTION, PORT_STATUS_TYPE_ERROR},
    {{0, 0, 0x20000}, PORT_STATUS_OFFLINE, PORT_STATUS_TYPE_WARNING},
    {{0, 0, 0x80000}, PORT_STATUS_USER_INTERVENTION, PORT_STATUS_TYPE_WARNING},
    {{0, 0, 0x1000}, PORT_STATUS_USER_INTERVENTION, PORT_STATUS_TYPE_ERROR},
    {{0, 0, 0x100}, 0, 0},
    {{0, 0, 0x8000000}, 0, 0},
    {{0, 0, 0x10000000}, 0, 0},
    {{0, 0, 0x200}, 0, 0},
    {{0, 0, 0x10}, PORT_STATUS_WARMING_UP, PORT_STATUS_TYPE_INFO},
    {{0, 0, 0x8}, 0, 0},
    {{0, 0, 0x2}, PORT_STATUS_TONER_LOW, PORT_STATUS_TYPE_WARNING},
    {{0, 0, 0x800}, PORT_STATUS_USER_INTERVENTION, PORT_STATUS_TYPE_WARNING},
    {{0, 0, 0x4}, 0, 0},
    {{0, 0, 0x40}, 0, 0},
    {{0, 0, 0x1}, 0, 0},
};
static_assert(std::size(kPortStatusTable) == 35);

}  // namespace

void Lm_LookUpPortStatus(const uint32_t words[3], DWORD* status, DWORD* severity) {
    *status = 0;
    *severity = 0;
    for (const PortStatusRow& row : kPortStatusTable) {
        if ((row.masks[0] & words[0]) || (row.masks[1] & words[1]) || (row.masks[2] & words[2])) {
            *status = row.status;
            *severity = row.severity;
            return;
        }
    }
}

BOOL Lm_WritePortStatus(LmPortContext* c, const uint32_t words[3]) {
    DWORD status = 0, severity = 0;
    // The connection list changes under the port lock on the port's threads.
    LmPortLock lock(c);
    const LmStatusConnection* first = c->connections;
    const bool sameModel = first && (first->modelMask & c->modelMask);
    lock.Unlock();
    // The words are read only for the model they belong to; that the printer is silent is the
    // monitor's own finding, whatever the model.
    if (sameModel || (words[1] & LMPS1_NOT_ANSWERING))
        Lm_LookUpPortStatus(words, &status, &severity);
    c->portSeverity = static_cast<int32_t>(severity);
    PORT_INFO_3W info{status, nullptr, severity};
    return SetPortW(nullptr, c->portName, 3, reinterpret_cast<LPBYTE>(&info));
}

BOOL Lm_SetPortStatus(LmPortContext* c, LmStatusConnection* n, const uint32_t* words) {
    if (!n || !n->printer || !n->manager) return FALSE;
    const uint32_t none[3] = {};
    HANDLE lock = Globals().portStatusLock;
    if (!lock || WaitForSingleObject(lock, 0) != WAIT_OBJECT_0) return FALSE;
    BOOL written = Lm_WritePortStatus(c, words ? words : none);
    ReleaseMutex(lock);
    return written;
}

int Lm_PublishPortStatus(LmPortContext* c) {
    LmStatusVariable* r =
        Lm_TableSlot(c->statusVariables, c->modelMask, Lm_StatusSlot("PrinterStatus"));
    if (!r || !r->data) return 0;
    uint32_t words[3];
    memcpy(words, r->data, sizeof words);
    int all = 1;
    LmPortLock lock(c);
    for (LmStatusConnection* n = c->connections; n; n = n->next)
        if (!Lm_SetPortStatus(c, n, words)) all = 0;
    return all;
}

}  // namespace lm
