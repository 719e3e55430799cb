// The watch thread of a status-manager connection: it waits for the manager's notifications,
// for the port's close and for named events other programs set, and keeps or drops its
// connection. Every wait includes the connection's stop event, so whoever removes the connection
// can join the thread without a deadlock; the connection is freed by the thread only when the
// thread itself took it out of the list.
#include <cstdio>
#include <string>

#include "lm_job_wrap.h"
#include "lm_poll.h"
#include "lm_port_io.h"
#include "lm_port_status.h"
#include "lm_printer_data.h"
#include "lm_refresh.h"
#include "lm_status_connection.h"
#include "lm_text.h"

namespace lm {
namespace {

constexpr char kNotificationNames[] = "Port;PrinterName;TerminateManager;PrinterExtStatus";
constexpr DWORD kNotificationCount = 4;
constexpr size_t kPrinterNameCut = 260;
constexpr DWORD kPrinterNameAnswerSize = 520;
constexpr DWORD kNamedEventRights = SYNCHRONIZE | EVENT_MODIFY_STATE;

enum Wake : DWORD {
    kWakeClose,
    kWakePort,
    kWakePrinterName,
    kWakeTerminate,
    kWakeDeleted,
    kWakeStatusStart,
    kWakeJob,
    kWakeExtStatus,
    kWakeStop,
    kWakeCount
};

std::u16string Cut(LPCWSTR name) {
    std::u16string text = name ? name : u"";
    if (text.size() > kPrinterNameCut) text.resize(kPrinterNameCut);
    return text;
}

HANDLE OpenOrCreate(const std::u16string& name) {
    HANDLE event = OpenEventW(kNamedEventRights, FALSE, name.c_str());
    return event ? event : CreateEventW(nullptr, FALSE, FALSE, name.c_str());
}

HANDLE DeletedEvent(LPCWSTR printerName) {
    return CreateEventW(nullptr, FALSE, FALSE, (u"QTQSAPPWD:DEL_PRN:" + Cut(printerName)).c_str());
}

struct Watch {
    LmPortContext* c;
    LmStatusConnection* n;
    HANDLE events[kNotificationCount] = {};
    HANDLE deleted = nullptr;
    HANDLE statusStart = nullptr;
    HANDLE job = nullptr;
    HANDLE registration = nullptr;
    bool registered = false;

    void CloseEvents() {
        for (HANDLE& e : events)
            if (e) CloseHandle(e), e = nullptr;
        for (HANDLE* e : {&deleted, &statusStart, &job})
            if (*e) CloseHandle(*e), *e = nullptr;
    }
    void Unregister() {
        if (registered) n->entries.killNotificationEvent(n->manager, registration);
        registered = false;
    }
    // Ending: the events closed and, unless a job-watch thread runs, the poll thread stopped.
    void End() {
        CloseEvents();
        if (!c->jobWatch) Lm_SignalPollStop(c, INFINITE, n->stopEvent);
    }
    // Takes the connection out from its own thread; a remover that came first frees it instead.
    // The job entries use their connection under the port mutex, so it is taken out under it.
    void RemoveSelf() {
        Unregister();
        End();
        LmPortMutex mutex(c, LmPortMutex::kNotYet);
        if (!(c->kind & LMPORT_SHARE)) {
            const HANDLE waits[2] = {c->portMutex, n->stopEvent};
            DWORD got = WaitForMultipleObjects(2, waits, FALSE, kBoundedWaitMs);
            if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED_0) mutex.Adopt();
        }
        LmPortLock lock(c);
        BOOL mine = Lm_RetireOwnConnection(n, c);
        lock.Unlock();
        mutex.Release();
        if (mine) Lm_EndOwnConnection(n, c);
    }
    // The manager's "Port" answer: false when it cannot be read.
    bool ReadPort(bool* foreign) {
        LmStatusPortAnswer port{};
        DWORD needed = 0;
        if (n->entries.getPrinterStatusW(n->manager, "Port", &port, sizeof port, &needed) != 0)
            return false;
        port.name[std::size(port.name) - 1] = 0;
        *foreign = port.length != 0 && !Lm_PortAnswerNamesPort(port.name, c);
        return true;
    }
    // The printer went by a new name: the connection takes it.
    bool Rename() {
        WCHAR name[kPrinterNameAnswerSize / sizeof(WCHAR)] = {};
        DWORD needed = 0;
        if (n->entries.getPrinterStatusW(n->manager, "PrinterName", name, sizeof name, &needed) !=
            0)
            return false;
        name[std::size(name) - 1] = 0;
        LmPortLock lock(c);
        bool renamed = false;
        if (n->printerName && n->printerName[0] && lstrcmpW(n->printerName, name) != 0) {
            if (LPWSTR copy = Lm_DupWideText(name)) {
                Lm_FreeBlock(n->printerName);
                n->printerName = copy;
                renamed = true;
            }
        }
        lock.Unlock();
        if (renamed) {
            if (deleted) CloseHandle(deleted);
            deleted = DeletedEvent(name);
        }
        return true;
    }
    // A job event: the printer's jobs wait, and a printer in trouble gets a job-watch thread.
    void OnJob() {
        if ((c->state & LMSTATE_IN_JOB) || (c->state & LMSTATE_POLL_RUNNING)) return;
        if (Lm_CountQueuedJobs(n->printer) == 0) return;
        LmPortMutex mutex(c, LmPortMutex::kNotYet);
        if (!(c->kind & LMPORT_SHARE)) {
            const HANDLE waits[3] = {c->portMutex, n->stopEvent, c->closeEvent};
            DWORD got = WaitForMultipleObjects(3, waits, FALSE, kPortMutexWaitMs);
            if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED_0) return;
            mutex.Adopt();
        }
        if (!(c->state & LMSTATE_IN_JOB) && !(c->state & LMSTATE_POLL_RUNNING)) {
            Lm_RefreshStatus(c);
            if (c->portSeverity == 1 && !c->jobWatch) Lm_StartJobWatchThread(c);
        }
    }
};

}  // namespace

DWORD Lm_StatusWatchThread(LmPortContext* c) {
    if (!c || (c->kind & LMPORT_SHARE)) return 0;
    LmPortLock lock(c);
    LmStatusConnection* n = Lm_FindConnectionByThread(GetCurrentThreadId(), c);
    lock.Unlock();
    if (!n || !n->entries.setNotificationEventExA || !n->entries.getPrinterStatusA ||
        !n->entries.killNotificationEvent || !n->entries.getPrinterStatusW)
        return 0;
    Watch w{c, n};
    bool made = true;
    for (HANDLE& e : w.events)
        made = made && (e = CreateEventW(nullptr, TRUE, FALSE, nullptr)) != nullptr;
    lock.Lock();
    std::u16string printer = Cut(n->printerName);
    lock.Unlock();
    made = made && (w.deleted = DeletedEvent(printer.c_str())) != nullptr;
    made = made && (w.statusStart = OpenOrCreate(u"Global\\QTQSAPSDB:START_STATUS")) != nullptr;
    made = made && (w.job = OpenOrCreate(u"Global\\PWDJOBEVENT:" + printer)) != nullptr;
    if (!made) {
        w.CloseEvents();
        return 0;
    }
    if (n->entries.setNotificationEventExA(n->manager, kNotificationCount, kNotificationNames,
                                           w.events, &w.registration) != 0) {
        n->entries.killNotificationEvent(n->manager, w.registration);
        w.CloseEvents();
        return 0;
    }
    w.registered = true;
    bool foreign = false;
    if (w.ReadPort(&foreign) && foreign) SetEvent(w.events[0]);
    DWORD terminate = 0, needed = 0;
    if (n->entries.getPrinterStatusA(n->manager, "TerminateManager", &terminate, sizeof terminate,
                                     &needed) != 0) {
        w.Unregister();
        w.CloseEvents();
        return 0;
    }
    if (terminate) {
        c->state |= LMSTATE_MANAGER_ENDED;
        SetEvent(w.events[2]);
    }
    for (;;) {
        const HANDLE waits[kWakeCount] = {c->closeEvent, w.events[0], w.events[1],
                                          w.events[2],   w.deleted,   w.statusStart,
                                          w.job,         w.events[3], n->stopEvent};
        DWORD got = WaitForMultipleObjects(kWakeCount, waits, FALSE, INFINITE);
        switch (got - WAIT_OBJECT_0) {
            case kWakeClose:
                w.End();
                return 0;
            case kWakePort: {
                if (!w.ReadPort(&foreign)) {
                    w.Unregister();
                    w.End();
                    return 0;
                }
                const uint32_t none[3] = {};
                Lm_WritePortStatus(c, none);
                if (!foreign) {
                    ResetEvent(w.events[0]);
                    continue;
                }
                w.RemoveSelf();
                return 0;
            }
            case kWakePrinterName:
                if (!w.Rename()) {
                    w.Unregister();
                    w.End();
                    return 0;
                }
                if (!w.deleted) {
                    w.RemoveSelf();
                    return 0;
                }
                ResetEvent(w.events[1]);
                continue;
            case kWakeTerminate:
                c->state |= LMSTATE_MANAGER_ENDED;
                w.RemoveSelf();
                return 0;
            case kWakeDeleted:
                w.RemoveSelf();
                return 0;
            case kWakeStatusStart:
                // The status database started again: the link goes with the connection, and the
                // next reconnect makes a new one.
                ResetEvent(w.statusStart);
                w.RemoveSelf();
                return 0;
            case kWakeJob:
                w.OnJob();
                ResetEvent(w.job);
                continue;
            case kWakeExtStatus: {
                DWORD returned = 0;
                Lm_ValueQuery(c, u"Wake Up", nullptr, 0, &returned);
                ResetEvent(w.events[3]);
                continue;
            }
            case kWakeStop:
                w.Unregister();
                w.CloseEvents();
                return 0;
            default:
                w.Unregister();
                w.End();
                return 0;
        }
    }
}

}  // namespace lm
