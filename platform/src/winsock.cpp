// Windows Sockets' start and clean-up, counted per process as Windows counts them (each
// successful WSAStartup needs its WSACleanup), the socket error of each thread (the thread's
// last error, as on Windows), the failures a test stands in for, and the system library
// "wsock32" whose entries are the socket calls by their Windows names.
#include <atomic>
#include <cstring>
#include <mutex>

#include "library_modules.h"
#include "plat/machine.h"
#include "test_hooks.h"
#include "win/kernel_base.h"
#include "win/winsock.h"
#include "winsock_internal.h"

namespace {

// Guards the two counts below. It is not recursive, so code holding it must not call Started,
// SocketStarts or anything else that locks it again.
std::mutex g_mutex;
int g_starts = 0;
int g_loads = 0;
// The four hooks are atomics and are read without the mutex. A null hook means that the normal
// behaviour applies.
std::atomic<int (*)(const char*)> g_nextError{nullptr};
std::atomic<int (*)()> g_nextSendLength{nullptr};
std::atomic<bool (*)()> g_missing{nullptr};
std::atomic<bool (*)(const char*)> g_entryMissing{nullptr};

struct Entry {
    const char* name;
    FARPROC proc;
};

// Erases the function's type so that entries of different signatures fit one table; a caller has
// to cast the pointer back to the true signature before calling it.
template <typename F>
FARPROC Proc(F f) {
    return reinterpret_cast<FARPROC>(f);
}

// The entries of "wsock32" that the layer serves.
const Entry kEntries[] = {
    {"WSAStartup", Proc(&WSAStartup)},
    {"WSACleanup", Proc(&WSACleanup)},
    {"WSAGetLastError", Proc(&plat::ws::GetLastSocketError)},
    {"WSASetLastError", Proc(&plat::ws::SetLastSocketError)},
    {"socket", Proc(&plat::ws::Socket)},
    {"bind", Proc(&plat::ws::Bind)},
    {"htons", Proc(&plat::ws::Htons)},
    {"ntohs", Proc(&plat::ws::Htons)},  // the same swap both ways
    {"htonl", Proc(&plat::ws::Htonl)},
    {"ntohl", Proc(&plat::ws::Htonl)},
    {"getsockname", Proc(&plat::ws::GetSockName)},
    {"gethostname", Proc(&plat::ws::GetHostName)},
    {"gethostbyname", Proc(&plat::ws::GetHostByName)},
    {"getsockopt", Proc(&plat::ws::GetSockOpt)},
    {"setsockopt", Proc(&plat::ws::SetSockOpt)},
    {"inet_addr", Proc(&plat::ws::InetAddr)},
    {"inet_ntoa", Proc(&plat::ws::InetNtoa)},
    {"sendto", Proc(&plat::ws::SendTo)},
    {"recvfrom", Proc(&plat::ws::RecvFrom)},
    {"select", Proc(&plat::ws::Select)},
    {"ioctlsocket", Proc(&plat::ws::IoctlSocket)},
    {"closesocket", Proc(&plat::ws::CloseSocket)},
};

// The hook runs before the lock is taken, so it may itself read the counts. A refused load is not
// counted.
bool LoadWsock32() {
    if (auto missing = g_missing.load(); missing && missing()) return false;
    std::lock_guard lock(g_mutex);
    ++g_loads;
    return true;
}

// The hook is asked first, so a test can hide a name that the table does serve. Names match
// exactly, case included.
FARPROC Wsock32Entry(const char* name) {
    if (auto entryMissing = g_entryMissing.load(); entryMissing && entryMissing(name))
        return nullptr;
    for (const Entry& e : kEntries)
        if (std::strcmp(e.name, name) == 0) return e.proc;
    return nullptr;
}

const plat::detail::SystemModule kWsock32 = {u"wsock32.dll", &LoadWsock32, &Wsock32Entry};

struct Registrar {
    Registrar() {
        plat::detail::RegisterSystemModule(&kWsock32);
        plat::RegisterReset([] {
            {
                // The lock ends with this inner block, before ResetSockets runs, so that call is
                // free to use functions here that take the mutex.
                std::lock_guard lock(g_mutex);
                g_starts = 0;
                g_loads = 0;
            }
            plat::ws::ResetSockets();
        });
    }
} g_registrar;

}  // namespace

namespace plat {

void hooks::SetSocketFaults(const SocketFaults& faults) {
    g_missing = faults.missing;
    g_entryMissing = faults.entryMissing;
    g_nextError = faults.nextError;
    g_nextSendLength = faults.nextSendLength;
}

int hooks::SocketStarts() {
    std::lock_guard lock(g_mutex);
    return g_starts;
}

int hooks::SocketLibraryLoads() {
    std::lock_guard lock(g_mutex);
    return g_loads;
}

namespace ws {

bool Started() {
    std::lock_guard lock(g_mutex);
    return g_starts > 0;
}

int TakeFault(const char* entry) {
    // One load into a local makes the null test and the call use the same pointer, even if
    // SetSocketFaults swaps the hook in between.
    auto nextError = g_nextError.load();
    return nextError ? nextError(entry) : 0;
}

// Answers -1 when no hook is set, which keeps 0 usable as a length.
int TakeSendLength() {
    auto nextSendLength = g_nextSendLength.load();
    return nextSendLength ? nextSendLength() : -1;
}

int Fail(int error) {
    SetLastError(static_cast<DWORD>(error));
    return SOCKET_ERROR;
}

// Answers 0 to go on, or an error code that is not yet stored as the last error; Fail does that.
// Before a successful WSAStartup the fault hook is not consulted.
int Enter(const char* entry) {
    if (!Started()) return WSANOTINITIALISED;
    return TakeFault(entry);
}

int WINAPI GetLastSocketError() {
    return static_cast<int>(GetLastError());
}

void WINAPI SetLastSocketError(int error) {
    SetLastError(static_cast<DWORD>(error));
}

}  // namespace ws
}  // namespace plat

extern "C" {

int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data) {
    // The major version is in the low byte: 0x0101 is 1.1 and passes, while 0x0001 is 1.0 and is
    // refused.
    BYTE major = versionRequested & 0xFF;
    BYTE minor = versionRequested >> 8;
    if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
    if (!data) return WSAEFAULT;
    // Errors here are the return value itself, and the last error is not set.
    if (int error = plat::ws::TakeFault("WSAStartup")) return error;
    memset(data, 0, sizeof(*data));
    // The version given is the one asked for, up to 2.2.
    data->wVersion = major >= 2 ? MAKEWORD(2, 2) : versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    data->iMaxUdpDg = 65467;
    strcpy(data->szDescription, "WinSock 2.0");
    strcpy(data->szSystemStatus, "Running");
    std::lock_guard lock(g_mutex);
    // Counted only after every check has passed, so a failed start owes no WSACleanup.
    ++g_starts;
    return 0;
}

int WINAPI WSACleanup(void) {
    std::lock_guard lock(g_mutex);
    // The count never drops below zero. After two starts, one clean-up leaves 1 and Started still
    // holds; a third clean-up fails through the last error.
    if (g_starts == 0) {
        SetLastError(WSANOTINITIALISED);
        return -1;
    }
    --g_starts;
    return 0;
}
}
