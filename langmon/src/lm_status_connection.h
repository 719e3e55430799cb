// Status-manager connections: one per printer of a port, each with its own link to the outside
// status manager when that library is there and the printer's model uses it. The library is
// loaded only from the monitor's own folder, by full path.
#pragma once

#include "lm_monitor.h"
#include "lm_status_manager.h"

namespace lm {

enum : uint32_t {
    LMCONN_SERVED = 0x1,      // already served in the current publication pass
    LMCONN_SUSPENDED = 0x2,   // nothing is published to this connection
    LMCONN_PRESENT = 0x10000  // marked during a refresh
};

struct LmStatusConnection {
    LPWSTR printerName;  // owned
    HMODULE library;
    HANDLE manager;
    HANDLE printer;
    LmStatusEntries entries;
    DWORD watchThreadId;
    DWORD secondThreadId;
    HANDLE spare[2];
    HANDLE stopEvent;
    HANDLE printerOpenedEvent;
    HANDLE callbackRegistration;
    uint32_t flags;
    uint64_t modelMask;
    LmStatusConnection* next;
};

// The monitor's folder: set from the loaded module at process attach.
void Lm_SetModuleFolder(LPCWSTR modulePath);

LmStatusConnection* Lm_FindConnection(LPCWSTR printerName, LmPortContext* c);
LmStatusConnection* Lm_AddStatusManagerConnection(LPCWSTR printerName, LmPortContext* c,
                                                  bool sendAll);
BOOL Lm_RemoveConnection(LmStatusConnection* connection, LmPortContext* c);
void Lm_RemoveAllConnections(LmPortContext* c);
BOOL Lm_OpenConnectionPrinter(LmStatusConnection* connection);
BOOL Lm_ReadConnectionModel(LPCWSTR printerName, LmStatusConnection* connection);
BOOL Lm_UsesStatusManager(LPCWSTR printerName);
// A connection that has a manager link and can publish through it.
bool Lm_HasStatusManager(const LmStatusConnection* connection);

}  // namespace lm
