// A stand-in for the outside status manager, built as a real shared library that the tests
// install as vqstatus.DLL in the monitor's folder. It opens a manager per printer, answers the
// monitor's status queries, keeps the notification events it is given so that a test can set
// them, and records every UpdatePrinterStatusA in order; a switch makes the updates fail.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "status_manager_stand_in.h"

// extern "C" keeps the names unmangled so that they can be looked up by plain name, and the
// visibility attribute exports them even from a build that hides symbols by default.
#define SM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Manager {
    std::u16string printer;
};

// Shared by the entry points and the tests' side; whoever reads or writes it holds lock.
struct State {
    std::mutex lock;
    // Held by pointer because a manager's address is its handle: the vector may grow and move its
    // elements without changing a handle already given out.
    std::vector<std::unique_ptr<Manager>> managers;
    std::vector<StatusUpdate> updates;
    std::map<std::string, std::vector<BYTE>> values;  // what GetPrinterStatusA answers
    std::u16string port;                              // "Port"; empty: length 0
    DWORD terminate = 0;
    bool failUpdates = false;
    bool failOpen = false;
    std::vector<HANDLE> events;
    // Counts successful opens since the last reset; closing a manager does not lower it.
    int opened = 0;
};

// Goes with the library: the tests unload it after each test.
State& S() {
    static State s;
    return s;
}

// The caller holds the lock. The handle is compared and never dereferenced, so a closed or made-up
// one gives null.
Manager* Find(HANDLE h) {
    for (auto& m : S().managers)
        if (m.get() == h) return m.get();
    return nullptr;
}

// Also the answer to a missing argument and to the switched-on open and update failures.
constexpr LONG kBadHandle = -1;
constexpr LONG kTooSmall = -33;
constexpr LONG kUnknown = -2;

}  // namespace

SM_EXPORT LONG WINAPI OpenManagerExW(LPCWSTR printer, LPCWSTR, DWORD, HANDLE* manager) {
    std::lock_guard guard(S().lock);
    if (S().failOpen || !printer || !manager) return kBadHandle;
    auto m = std::make_unique<Manager>();
    m->printer = printer;
    *manager = m.get();
    S().managers.push_back(std::move(m));
    ++S().opened;
    return 0;
}

SM_EXPORT LONG WINAPI CloseManager(HANDLE manager) {
    std::lock_guard guard(S().lock);
    // An unknown handle removes nothing and still gets 0.
    std::erase_if(S().managers, [&](const auto& m) { return m.get() == manager; });
    return 0;
}

SM_EXPORT LONG WINAPI GetPrinterStatusA(HANDLE manager, LPCSTR name, void* buffer, DWORD size,
                                        DWORD* needed) {
    std::lock_guard guard(S().lock);
    if (!Find(manager) || !name) return kBadHandle;
    std::vector<BYTE> value;
    // Answered from the terminate field before the map is looked at, so a value stored under this
    // name is not seen here.
    if (strcmp(name, "TerminateManager") == 0) {
        value.resize(4);
        memcpy(value.data(), &S().terminate, 4);
    } else if (auto it = S().values.find(name); it != S().values.end()) {
        value = it->second;
    } else {
        return kUnknown;
    }
    // Written before the size check: a caller with too small a buffer gets kTooSmall together with
    // the size to come back with.
    if (needed) *needed = static_cast<DWORD>(value.size());
    if (size < value.size()) return kTooSmall;
    memcpy(buffer, value.data(), value.size());
    return 0;
}

SM_EXPORT LONG WINAPI GetPrinterStatusW(HANDLE manager, LPCSTR name, void* buffer, DWORD size,
                                        DWORD* needed) {
    std::lock_guard guard(S().lock);
    Manager* m = Find(manager);
    if (!m || !name) return kBadHandle;
    std::vector<BYTE> value;
    if (strcmp(name, "Port") == 0) {
        // A 4-byte length in characters, then room for 256 characters: 4 + 512 = 516. "LPT1:"
        // gives length 5 and 10 bytes of text. At most 255 characters are copied, so the zeroed
        // buffer leaves a terminator.
        value.resize(516);
        DWORD length = static_cast<DWORD>(S().port.size());
        memcpy(value.data(), &length, 4);
        memcpy(value.data() + 4, S().port.data(), std::min<size_t>(S().port.size(), 255) * 2);
    } else if (strcmp(name, "PrinterName") == 0) {
        // 260 characters without a length in front; copying at most 259 leaves the last one zero.
        value.resize(520);
        memcpy(value.data(), m->printer.data(), std::min<size_t>(m->printer.size(), 259) * 2);
    } else {
        return kUnknown;
    }
    if (needed) *needed = static_cast<DWORD>(value.size());
    if (size < value.size()) return kTooSmall;
    memcpy(buffer, value.data(), value.size());
    return 0;
}

SM_EXPORT LONG WINAPI UpdatePrinterStatusA(HANDLE manager, LPCSTR name, const void* data,
                                           DWORD size) {
    std::lock_guard guard(S().lock);
    Manager* m = Find(manager);
    // Null data is accepted with size 0, which records an empty value.
    if (!m || !name || (!data && size)) return kBadHandle;
    // Tested before anything is stored, so a failed update leaves neither a record nor a changed
    // value.
    if (S().failUpdates) return kBadHandle;
    StatusUpdate u;
    u.printer = m->printer;
    u.name = name;
    const auto* bytes = static_cast<const BYTE*>(data);
    u.data.assign(bytes, bytes + size);
    S().updates.push_back(u);
    // The list keeps each update in order, while this map keeps the latest bytes by name, which
    // GetPrinterStatusA then answers, whichever manager asks.
    S().values[name] = u.data;
    return 0;
}

SM_EXPORT LONG WINAPI SetNotificationEventExA(HANDLE manager, DWORD count, LPCSTR, HANDLE* events,
                                              HANDLE* registration) {
    std::lock_guard guard(S().lock);
    if (!Find(manager) || !events || !registration) return kBadHandle;
    // Replaces the events of an earlier registration, whatever manager made it. The handles are
    // kept as given, neither duplicated nor closed here.
    S().events.assign(events, events + count);
    *registration = manager;
    return 0;
}

// Both arguments are ignored: the one shared event list is emptied.
SM_EXPORT LONG WINAPI KillNotificationEvent(HANDLE, HANDLE) {
    std::lock_guard guard(S().lock);
    S().events.clear();
    return 0;
}

// This entry and the four after it touch no state, so they take no lock and just report success.
SM_EXPORT LONG WINAPI KillNotificationCallback(HANDLE, HANDLE) {
    return 0;
}
SM_EXPORT LONG WINAPI SetReqPrinterStatusEventA() {
    return 0;
}
SM_EXPORT LONG WINAPI ResSetPrinterStatus() {
    return 0;
}
SM_EXPORT LONG WINAPI SetNotificationEventA() {
    return 0;
}
SM_EXPORT LONG WINAPI SetNotificationCallbackExA() {
    return 0;
}

// The tests' side.
SM_EXPORT void StatusStandIn_Reset() {
    // Open managers are left alone, so handles given out before a reset still work after it.
    std::lock_guard guard(S().lock);
    S().updates.clear();
    S().values.clear();
    S().port.clear();
    S().terminate = 0;
    S().failUpdates = false;
    S().failOpen = false;
    S().events.clear();
    S().opened = 0;
}

SM_EXPORT void StatusStandIn_Updates(std::vector<StatusUpdate>* out) {
    std::lock_guard guard(S().lock);
    *out = S().updates;
}

SM_EXPORT void StatusStandIn_FailUpdates(bool fail) {
    std::lock_guard guard(S().lock);
    S().failUpdates = fail;
}

SM_EXPORT void StatusStandIn_FailOpen(bool fail) {
    std::lock_guard guard(S().lock);
    S().failOpen = fail;
}

SM_EXPORT void StatusStandIn_SetPort(const char16_t* port, DWORD terminate) {
    std::lock_guard guard(S().lock);
    // A null port counts as empty, since a string cannot be assigned from a null pointer.
    S().port = port ? port : u"";
    S().terminate = terminate;
}

// Sets an answer without adding to the recorded updates.
SM_EXPORT void StatusStandIn_SetValue(const char* name, const BYTE* data, DWORD size) {
    std::lock_guard guard(S().lock);
    S().values[name].assign(data, data + size);
}

// The i-th notification event it was given (Port, PrinterName, TerminateManager,
// PrinterExtStatus), or null.
SM_EXPORT HANDLE StatusStandIn_Event(int i) {
    std::lock_guard guard(S().lock);
    // The sign is tested before the conversion to size_t, which would turn -1 into a huge index.
    return i >= 0 && static_cast<size_t>(i) < S().events.size() ? S().events[i] : nullptr;
}

SM_EXPORT int StatusStandIn_Opened() {
    std::lock_guard guard(S().lock);
    return S().opened;
}
