// Status-manager connections of a port. The status manager is an outside library: it is loaded
// by the full path of the monitor's own folder, never by a bare name that the loader would look
// for elsewhere, and only for printers whose model the status manager keeps variables for.
#include "lm_status_connection.h"

#include <cstring>
#include <string>
#include <vector>

#include "lm_job_track.h"
#include "lm_job_wrap.h"
#include "lm_model.h"
#include "lm_port_status.h"
#include "lm_status_ports.h"
#include "lm_status_publish.h"
#include "lm_text.h"

namespace lm {
namespace {

// The printer's own key name is appended straight after the trailing backslash.
constexpr char16_t kPrintersKey[] = u"System\\CurrentControlSet\\control\\Print\\Printers\\";
constexpr char16_t kModelsKey[] = u"SOFTWARE\\Quoratek\\Quillsentinel-AP\\Printers";
constexpr char16_t kStatusVariablesKey[] = u"Status Variables";
constexpr char16_t kDriverPrefix[] = u"QT ";
// Driver names are limited to 512 bytes, which is 256 UTF-16 characters; the buffers that receive
// them hold 257, so a terminator fits after a full value.
constexpr DWORD kDriverNameBytes = 512;
constexpr DWORD kModelNameChars = 512;
constexpr size_t kPortAnswerMaxChars = 128;
// PRINTER_ATTRIBUTE_ENABLE_BIDI: the printer is used with bidirectional support.
constexpr DWORD kBidirectionalAttribute = 0x800;

// Holds the folder with its trailing backslash, or an empty string until Lm_SetModuleFolder has
// succeeded; LoadStatusManager loads nothing while it is empty.
WCHAR g_moduleFolder[MAX_PATH];

// The printer's driver name from the spooler's key of the printer.
bool ReadDriverName(LPCWSTR printerName, WCHAR* out) {
    std::u16string key = kPrintersKey;
    // A backslash separates registry keys and cannot be part of a key name, so the spooler's comma
    // form is used: "\\srv\lj" is looked up as ",,srv,lj".
    for (const WCHAR* p = printerName; *p; ++p)
        key += *p == u'\\' ? u',' : *p;
    HKEY printer = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &printer) != ERROR_SUCCESS)
        return false;
    DWORD size = kDriverNameBytes;
    DWORD type = 0;
    LONG read = RegQueryValueExW(printer, u"Printer Driver", nullptr, &type,
                                 reinterpret_cast<BYTE*>(out), &size);
    RegCloseKey(printer);
    // Registry strings may be stored without a terminator. A value that fills all 512 bytes ends
    // at index 255, so index 256 closes it; shorter ones rely on the caller's buffer being zeroed
    // beforehand.
    out[kDriverNameBytes / sizeof(WCHAR)] = 0;
    return read == ERROR_SUCCESS && type == REG_SZ;
}

// Returns null when the folder is unset or the load fails; callers keep the connection without a
// manager in that case.
HMODULE LoadStatusManager() {
    if (!g_moduleFolder[0]) return nullptr;
    std::u16string path = g_moduleFolder;
    path += kStatusManagerFile;
    return LoadLibraryW(path.c_str());
}

// Treats the entry table as an array of pointers, so its members must stand in the same order as
// kStatusEntryNames. A name the library does not export leaves a null slot, which is why callers
// test entries before using them.
void BindEntries(LmStatusConnection* n, size_t count) {
    auto* slots = reinterpret_cast<FARPROC*>(&n->entries);
    for (size_t i = 0; i < count; ++i)
        slots[i] = GetProcAddress(n->library, kStatusEntryNames[i]);
}

// What a connection holds of the manager and the spooler; the record and its thread's handle
// stay for whoever joins the thread.
void ReleaseConnection(LmStatusConnection* n) {
    // The manager is closed first because closeManager points into the library that the next step
    // unloads. Every field is cleared once released, so a second call, as FreeConnection makes
    // after Lm_EndOwnConnection, does nothing.
    if (n->manager && n->entries.closeManager) n->entries.closeManager(n->manager);
    n->manager = nullptr;
    if (n->library) FreeLibrary(n->library);
    n->library = nullptr;
    if (n->printer) ClosePrinter(n->printer);
    n->printer = nullptr;
    for (HANDLE* event : {&n->printerOpenedEvent, &n->stopEvent, &n->spare}) {
        if (*event) CloseHandle(*event);
        *event = nullptr;
    }
}

// The record must already be off the port's list, and its watch thread must have ended or be the
// caller: the handle is closed here without waiting.
void FreeConnection(LmStatusConnection* n) {
    ReleaseConnection(n);
    if (n->watchThread) CloseHandle(n->watchThread);
    Lm_FreeBlock(n->printerName);
    Lm_FreeBlock(n);
}

// Adds at the tail, so the list keeps the order of arrival; the caller holds the port lock.
void Append(LmPortContext* c, LmStatusConnection* n) {
    LmStatusConnection** tail = &c->connections;
    while (*tail)
        tail = &(*tail)->next;
    *tail = n;
}

// The manager's "Port" must name this port (an empty answer names any), and it must not ask
// the monitor to stop using it.
bool ManagerAcceptsPort(LmStatusConnection* n, LmPortContext* c) {
    LmStatusPortAnswer port{};
    DWORD needed = 0;
    if (n->entries.getPrinterStatusW(n->manager, "Port", &port, sizeof port, &needed) != 0)
        return false;
    DWORD terminate = 0;
    if (n->entries.getPrinterStatusA(n->manager, "TerminateManager", &terminate, sizeof terminate,
                                     &needed) != 0)
        return false;
    if (terminate) {
        // Recorded on the port, not the connection: from now on Lm_AddStatusManagerConnection and
        // Lm_ReconnectStatusManagers return at once for this port.
        c->state |= LMSTATE_MANAGER_ENDED;
        return false;
    }
    if (port.length == 0) return true;
    // The answer comes from the outside library, so it is terminated here before its length is
    // measured.
    port.name[std::size(port.name) - 1] = 0;
    return Lm_PortAnswerNamesPort(port.name, c);
}

}  // namespace

// Compares only as many characters as the port's own name has, ignoring case. For a port "AB1:",
// the answer "ab1:,x" matches on its first four characters, while "AB" is too short and is
// refused.
bool Lm_PortAnswerNamesPort(const WCHAR* name, const LmPortContext* c) {
    size_t portChars = static_cast<size_t>(lstrlenW(name));
    size_t ownChars = static_cast<size_t>(lstrlenW(c->portName));
    // An answer of 128 characters or more is refused. As the own name is no longer than the
    // answer, the copy below is at most 127 characters and the zeroed array still ends it.
    if (portChars >= kPortAnswerMaxChars || portChars < ownChars) return false;
    WCHAR head[kPortAnswerMaxChars] = {};
    memcpy(head, name, ownChars * sizeof(WCHAR));
    return lstrcmpiW(head, c->portName) == 0;
}

void Lm_SetModuleFolder(LPCWSTR modulePath) {
    g_moduleFolder[0] = 0;
    if (!modulePath) return;
    size_t n = static_cast<size_t>(lstrlenW(modulePath));
    // Cuts the path after its last backslash: "C:\mon\a.dll" gives n = 7 and the folder "C:\mon\".
    // A path with no backslash ends at n = 0 and leaves the folder empty.
    while (n && modulePath[n - 1] != u'\\')
        --n;
    if (n == 0 || n >= MAX_PATH) return;
    memcpy(g_moduleFolder, modulePath, n * sizeof(WCHAR));
    g_moduleFolder[n] = 0;
}

bool Lm_HasStatusManager(const LmStatusConnection* n) {
    return n && n->library && n->manager;
}

// Printer names are compared with case. The list is walked without locking here, so the caller
// must keep it from changing and the result from being freed.
LmStatusConnection* Lm_FindConnection(LPCWSTR printerName, LmPortContext* c) {
    if (!printerName || !c) return nullptr;
    for (LmStatusConnection* n = c->connections; n; n = n->next)
        if (n->printerName && lstrcmpW(n->printerName, printerName) == 0) return n;
    return nullptr;
}

// Succeeds only when the printer's driver name equals the model's supported name exactly, prefix
// included; a failure makes Lm_AddStatusManagerConnection give up the printer.
BOOL Lm_ReadConnectionModel(LPCWSTR printerName, LmStatusConnection* n) {
    WCHAR driver[kDriverNameBytes / sizeof(WCHAR) + 1] = {};
    if (!printerName || !ReadDriverName(printerName, driver)) return FALSE;
    const LmModel& model = Lm_Model();
    if (lstrcmpW(driver, model.supportedDriverName) != 0) return FALSE;
    n->modelMask = model.supportedModelMask;
    return TRUE;
}

BOOL Lm_UsesStatusManager(LPCWSTR printerName) {
    WCHAR driver[kDriverNameBytes / sizeof(WCHAR) + 1] = {};
    if (!printerName || !ReadDriverName(printerName, driver)) return FALSE;
    const WCHAR* bare = driver;
    // The models key may list a model with or without the driver prefix, so both spellings are
    // tried: driver "QT 100" matches a key "QT 100" or "100".
    if (memcmp(driver, kDriverPrefix, 3 * sizeof(WCHAR)) == 0) bare = driver + 3;
    HKEY models = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kModelsKey, 0, KEY_READ, &models) != ERROR_SUCCESS)
        return FALSE;
    BOOL uses = FALSE;
    // Stops at the first matching model that has the variables subkey, or when the enumeration
    // returns an error, which includes running out of keys. A match without the subkey does not
    // end the search.
    for (DWORD i = 0; !uses; ++i) {
        WCHAR name[kModelNameChars + 1] = {};
        DWORD chars = kModelNameChars + 1;
        if (RegEnumKeyExW(models, i, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        if (lstrcmpW(name, driver) != 0 && lstrcmpW(name, bare) != 0) continue;
        HKEY model = nullptr, variables = nullptr;
        if (RegOpenKeyExW(models, name, 0, KEY_READ, &model) != ERROR_SUCCESS) continue;
        if (RegOpenKeyExW(model, kStatusVariablesKey, 0, KEY_READ, &variables) == ERROR_SUCCESS) {
            uses = TRUE;
            RegCloseKey(variables);
        }
        RegCloseKey(model);
    }
    RegCloseKey(models);
    return uses;
}

BOOL Lm_OpenConnectionPrinter(LmStatusConnection* n) {
    // Manual reset, so once set it stays signalled for every later waiter.
    if (!n->printerOpenedEvent) n->printerOpenedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!n->printer && !OpenPrinterW(n->printerName, &n->printer, nullptr)) n->printer = nullptr;
    // Set even when the printer could not be opened, so that a waiter is not held up; it has to
    // check the printer handle itself.
    if (n->printerOpenedEvent) SetEvent(n->printerOpenedEvent);
    return n->printer != nullptr;
}

// Watch threads receive only the port as their parameter, so the thread id is what leads back to a
// connection.
LmStatusConnection* Lm_FindConnectionByThread(DWORD threadId, LmPortContext* c) {
    if (!c || !threadId) return nullptr;
    for (LmStatusConnection* n = c->connections; n; n = n->next)
        if (n->watchThreadId == threadId || n->secondThreadId == threadId) return n;
    return nullptr;
}

namespace {

DWORD WINAPI WatchThreadEntry(LPVOID parameter) {
    return Lm_StatusWatchThread(static_cast<LmPortContext*>(parameter));
}

// A connection with a manager link that the port accepts: everything sent, its watch thread
// running, and the port status published.
void Attach(LmStatusConnection* n, LmPortContext* c, bool sendAll) {
    if (sendAll) Lm_SendStatusVariables(c, n);
    // Must exist before the thread starts, since Lm_EndOwnConnection uses it to ask the thread to
    // stop.
    if (!n->stopEvent) n->stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Lm_StartWatchThread(c, n);
    Lm_PublishPortStatus(c);
}

}  // namespace

void Lm_StartWatchThread(LmPortContext* c, LmStatusConnection* n) {
    DWORD id = 0;
    HANDLE thread =
        CreateThread(nullptr, kLmThreadStackSize, WatchThreadEntry, c, CREATE_SUSPENDED, &id);
    if (!thread) return;
    n->watchThreadId = id;
    n->watchThread = thread;
    ResumeThread(thread);
}

LmStatusConnection* Lm_AddStatusManagerConnection(LPCWSTR printerName, LmPortContext* c,
                                                  bool sendAll) {
    if (!c || (c->kind & LMPORT_SHARE) || (c->state & LMSTATE_MANAGER_ENDED)) return nullptr;
    auto* n = static_cast<LmStatusConnection*>(Lm_Alloc(sizeof(LmStatusConnection)));
    if (!n) return nullptr;
    // FreeConnection on this early exit, and the entry tests further down, rely on Lm_Alloc
    // returning zeroed memory.
    if (!Lm_ReadConnectionModel(printerName, n) ||
        !(n->printerName = Lm_DupWideText(printerName))) {
        FreeConnection(n);
        return nullptr;
    }
    if (Lm_UsesStatusManager(printerName) && (n->library = LoadStatusManager()) != nullptr)
        BindEntries(n, std::size(kStatusEntryNames));
    HANDLE manager = nullptr;
    // Reached with no manager when the model has no status variables, the library did not load, or
    // the manager would not open. The connection is still linked, so the printer is served and
    // Lm_ReconnectStatusManagers can try again later.
    if (!n->entries.openManagerExW ||
        n->entries.openManagerExW(printerName, kStatusManagerServer, kStatusManagerOpenMode,
                                  &manager) != 0 ||
        !manager) {
        LmPortLock lock(c);
        Append(c, n);
        lock.Unlock();
        Lm_OpenConnectionPrinter(n);
        return n;
    }
    n->manager = manager;
    if (!n->entries.getPrinterStatusA || !n->entries.getPrinterStatusW ||
        !ManagerAcceptsPort(n, c)) {
        // Nothing has been linked or started yet, so the record can be freed directly, which also
        // closes the manager and unloads the library.
        FreeConnection(n);
        return nullptr;
    }
    // Lm_RefreshConnections calls this function while already holding the lock, so the lock must
    // allow the same thread to take it again.
    LmPortLock lock(c);
    Append(c, n);
    Lm_OpenConnectionPrinter(n);
    Attach(n, c, sendAll);
    return n;
}

// Only detaches the record and clears the port's references to it; nothing is closed or freed. The
// caller holds the port lock, and FALSE means the connection was not in the list, so someone else
// has taken it.
BOOL Lm_UnlinkConnection(LmStatusConnection* connection, LmPortContext* c) {
    LmStatusConnection** link = &c->connections;
    while (*link && *link != connection)
        link = &(*link)->next;
    if (!*link) return FALSE;
    *link = connection->next;
    connection->next = nullptr;
    if (c->jobConnection == connection) c->jobConnection = nullptr;
    // Jobs outlive the connection of a printer that left the port; none may keep a freed one.
    for (LmJobRecord* job = c->jobListHead; job; job = job->next)
        if (job->connection == connection) job->connection = nullptr;
    return TRUE;
}

// Stops the thread, then the callback, then releases the handles, in that order, because the
// thread and the callback both depend on the manager. The record itself survives, so a watch
// thread can end its own connection.
void Lm_EndOwnConnection(LmStatusConnection* connection, LmPortContext* c) {
    if (connection->stopEvent) SetEvent(connection->stopEvent);
    // A thread waiting for its own handle would never return, so the wait is skipped when the
    // watch thread is the caller.
    if (connection->watchThread && connection->watchThreadId != GetCurrentThreadId())
        WaitForSingleObject(connection->watchThread, INFINITE);
    Lm_SetPortStatus(c, connection, nullptr);
    if (connection->callbackRegistration && connection->entries.killNotificationCallback)
        connection->entries.killNotificationCallback(connection->manager,
                                                     connection->callbackRegistration);
    connection->callbackRegistration = nullptr;
    ReleaseConnection(connection);
}

// For a connection already unlinked, called without the port lock: it waits for the watch thread,
// which could not finish if it needed that lock.
void Lm_EndConnection(LmStatusConnection* connection, LmPortContext* c) {
    Lm_EndOwnConnection(connection, c);
    FreeConnection(connection);
}

// Moves the record to the retired list for a watch thread that removes its own connection, since
// it cannot wait for itself. Lm_RemoveAllConnections joins the thread and frees the record later.
// The caller holds the lock.
BOOL Lm_RetireOwnConnection(LmStatusConnection* connection, LmPortContext* c) {
    if (!Lm_UnlinkConnection(connection, c)) return FALSE;
    connection->next = c->retiredConnections;
    c->retiredConnections = connection;
    return TRUE;
}

BOOL Lm_RemoveConnection(LmStatusConnection* connection, LmPortContext* c) {
    LmPortLock lock(c);
    BOOL unlinked = Lm_UnlinkConnection(connection, c);
    lock.Unlock();
    // Of two threads removing the same connection, only the one whose unlink succeeded ends it, so
    // it is freed once.
    if (unlinked) Lm_EndConnection(connection, c);
    return unlinked;
}

void Lm_RemoveAllConnections(LmPortContext* c) {
    for (;;) {
        // Takes one connection per pass and ends it outside the lock; the list is read afresh from
        // its head each time, as it may have changed meanwhile.
        LmPortLock lock(c);
        LmStatusConnection* n = c->connections;
        if (n) Lm_UnlinkConnection(n, c);
        lock.Unlock();
        if (!n) break;
        Lm_EndConnection(n, c);
    }
    // A watch thread that took itself out may still be reading the port: it ends before the
    // port is freed.
    LmPortLock lock(c);
    // The whole list is detached under the lock, then joined and freed outside it.
    LmStatusConnection* retired = c->retiredConnections;
    c->retiredConnections = nullptr;
    lock.Unlock();
    while (retired) {
        LmStatusConnection* next = retired->next;
        if (retired->watchThread && retired->watchThreadId != GetCurrentThreadId())
            WaitForSingleObject(retired->watchThread, INFINITE);
        FreeConnection(retired);
        retired = next;
    }
}

BOOL Lm_ReconnectStatusManagers(LmPortContext* c) {
    if (!c || (c->kind & LMPORT_SHARE) || (c->state & LMSTATE_MANAGER_ENDED)) return FALSE;
    LmStatusConnection* refused = nullptr;
    LmPortLock lock(c);
    for (LmStatusConnection* n = c->connections; n;) {
        // Saved first, because a refused connection is unlinked below and its next pointer reused
        // for the refused list.
        LmStatusConnection* next = n->next;
        if (n->manager) {
            n = next;
            continue;
        }
        if (!n->library && Lm_UsesStatusManager(n->printerName)) {
            // A failed load leaves the connection as it was, so a later call tries again.
            if (!(n->library = LoadStatusManager())) {
                n = next;
                continue;
            }
            // The callback entries are bound only with a new connection.
            BindEntries(n, std::size(kStatusEntryNames) - 2);
        }
        HANDLE manager = nullptr;
        if (n->entries.openManagerExW && n->entries.getPrinterStatusA &&
            n->entries.openManagerExW(n->printerName, kStatusManagerServer, kStatusManagerOpenMode,
                                      &manager) == 0 &&
            manager) {
            status_ports::ResetStatusDefaults(c, 0);
            // Stored before the check because ManagerAcceptsPort queries through it, and so that
            // ending a refused connection closes it.
            n->manager = manager;
            if (!n->entries.getPrinterStatusW || !ManagerAcceptsPort(n, c)) {
                Lm_UnlinkConnection(n, c);
                n->next = refused;
                // Collected here and ended only after the unlock, since ending can wait for a
                // thread.
                refused = n;
            } else {
                Attach(n, c, true);
            }
        }
        n = next;
    }
    lock.Unlock();
    while (refused) {
        LmStatusConnection* next = refused->next;
        Lm_EndConnection(refused, c);
        refused = next;
    }
    return TRUE;
}

namespace {

// The printers of this port and of this monitor, and whether each has bidirectional support on.
struct PortPrinter {
    // An owned copy, because the spooler list it came from is freed before the vector is returned;
    // Lm_RefreshConnections frees it.
    LPWSTR name;
    bool bidirectional;
};

std::vector<PortPrinter> ListPortPrinters(LmPortContext* c) {
    std::vector<PortPrinter> out;
    LmPortPrinter* list = nullptr;
    if (!Lm_ListPortPrinters(c, &list)) return out;
    for (LmPortPrinter* p = list; p; p = p->next) {
        if (!p->info || !p->info->pPrinterName) continue;
        if (LPWSTR name = Lm_DupWideText(p->info->pPrinterName))
            out.push_back({name, (p->info->Attributes & kBidirectionalAttribute) != 0});
    }
    Lm_FreePortPrinters(list);
    return out;
}

}  // namespace

BOOL Lm_RefreshConnections(LmPortContext* c) {
    // The list is read and applied under one holding of the lock: a refresh that read its list
    // before another refresh took a deleted printer's connection away would link it again.
    LmPortLock lock(c);
    std::vector<PortPrinter> printers = ListPortPrinters(c);
    for (PortPrinter& p : printers) {
        LmStatusConnection* n = Lm_FindConnection(p.name, c);
        // A printer without bidirectional support still gets a connection, but its status
        // variables are not sent at once. Null means the printer is not supported or its manager
        // refused the port, and it is passed over.
        if (!n) n = Lm_AddStatusManagerConnection(p.name, c, p.bidirectional);
        if (n) {
            if (p.bidirectional)
                n->flags &= ~LMCONN_SUSPENDED;
            else
                n->flags |= LMCONN_SUSPENDED;
            // Marks the connection as seen in this refresh. The loop below drops those without the
            // mark and clears it on the others, so every refresh starts with no marks.
            n->flags |= LMCONN_PRESENT;
        }
        Lm_FreeBlock(p.name);
    }
    LmStatusConnection* gone = nullptr;
    for (LmStatusConnection* n = c->connections; n;) {
        LmStatusConnection* next = n->next;
        if (!(n->flags & LMCONN_PRESENT)) {
            Lm_UnlinkConnection(n, c);
            n->next = gone;
            gone = n;
        } else {
            n->flags &= ~LMCONN_PRESENT;
        }
        n = next;
    }
    // When the port's own printer name no longer has a connection, the first remaining one takes
    // its place. The copy is made before the old name is freed, so a failed allocation keeps the
    // old name.
    if (LmStatusConnection* first = c->connections;
        first && first->printerName && !Lm_FindConnection(c->printerName, c)) {
        if (LPWSTR copy = Lm_DupWideText(first->printerName)) {
            Lm_FreeBlock(c->printerName);
            c->printerName = copy;
        }
    }
    lock.Unlock();
    // Ended after the unlock, as each may wait for its watch thread; the next pointer is read
    // first because the record is freed.
    while (gone) {
        LmStatusConnection* next = gone->next;
        Lm_EndConnection(gone, c);
        gone = next;
    }
    return TRUE;
}

}  // namespace lm
