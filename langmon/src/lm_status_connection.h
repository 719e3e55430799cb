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
    HANDLE watchThread;  // joined before the connection is freed, unless on that thread
    HANDLE spare;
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
LmStatusConnection* Lm_FindConnectionByThread(DWORD threadId, LmPortContext* c);
LmStatusConnection* Lm_AddStatusManagerConnection(LPCWSTR printerName, LmPortContext* c,
                                                  bool sendAll);
BOOL Lm_RemoveConnection(LmStatusConnection* connection, LmPortContext* c);
void Lm_RemoveAllConnections(LmPortContext* c);
// Under the port lock: takes the connection out of the list (FALSE when it is not there). The
// caller then ends it with Lm_EndConnection, with no port lock held, as its watch thread may
// need the lock to end.
BOOL Lm_UnlinkConnection(LmStatusConnection* connection, LmPortContext* c);
// Stops the connection's watch thread, joins it (unless called on it) and frees the connection.
void Lm_EndConnection(LmStatusConnection* connection, LmPortContext* c);
// A watch thread's removal of its own connection: under the port lock, the connection moves to
// the port's retired list (FALSE when another remover took it first); the thread then ends it
// with Lm_EndOwnConnection, and the port's close joins the thread before freeing both.
BOOL Lm_RetireOwnConnection(LmStatusConnection* connection, LmPortContext* c);
void Lm_EndOwnConnection(LmStatusConnection* connection, LmPortContext* c);
BOOL Lm_ReconnectStatusManagers(LmPortContext* c);
BOOL Lm_RefreshConnections(LmPortContext* c);
void Lm_StartWatchThread(LmPortContext* c, LmStatusConnection* connection);
// The watch thread of one connection: the manager's notifications and the named events.
DWORD Lm_StatusWatchThread(LmPortContext* c);
BOOL Lm_OpenConnectionPrinter(LmStatusConnection* connection);
BOOL Lm_ReadConnectionModel(LPCWSTR printerName, LmStatusConnection* connection);
BOOL Lm_UsesStatusManager(LPCWSTR printerName);
// The manager's "Port" text names this port: it begins with the port's name (ignoring case)
// and is shorter than 128 characters.
bool Lm_PortAnswerNamesPort(const WCHAR* name, const LmPortContext* c);
// A connection that has a manager link and can publish through it.
bool Lm_HasStatusManager(const LmStatusConnection* connection);

}  // namespace lm
