// The socket library binding. The flag is read without the lock on the fast path and set only
// after every entry is stored, so a thread that sees it set sees the entries too.
#include "net/socket_api.h"

#include <atomic>

#include "pmc_lock.h"
#include "pmc_log.h"

namespace NPmcSocketAPI {
namespace {

std::atomic<bool> g_bound{false};
Api g_api{};
// Made when the library loads, before any caller can ask.
CPmcCriticalSection g_lock;

template <typename F>
void Look(HMODULE module, const char* name, F* entry) {
    *entry = reinterpret_cast<F>(GetProcAddress(module, name));
    if (!*entry)
        pmc_log_write("socket", NPmcLogging::kError,
                      "[NPmcSocketAPI::set_api] fail GetProcAddress \"%s\": GetLastError()=%d",
                      name, static_cast<int>(GetLastError()));
}

}  // namespace

int set_api(HMODULE module) {
    pmc_log_write("socket", NPmcLogging::kTrace, "[%s] enter.", "NPmcSocketAPI::set_api");
    Look(module, "WSAStartup", &g_api.wsa_startup);
    Look(module, "WSACleanup", &g_api.wsa_cleanup);
    Look(module, "WSAGetLastError", &g_api.wsa_get_last_error);
    Look(module, "socket", &g_api.socket);
    Look(module, "bind", &g_api.bind);
    Look(module, "htons", &g_api.htons);
    Look(module, "ntohs", &g_api.ntohs);
    Look(module, "getsockname", &g_api.getsockname);
    Look(module, "gethostname", &g_api.gethostname);
    Look(module, "gethostbyname", &g_api.gethostbyname);
    Look(module, "getsockopt", &g_api.getsockopt);
    Look(module, "setsockopt", &g_api.setsockopt);
    Look(module, "inet_addr", &g_api.inet_addr);
    Look(module, "inet_ntoa", &g_api.inet_ntoa);
    Look(module, "sendto", &g_api.sendto);
    Look(module, "recvfrom", &g_api.recvfrom);
    Look(module, "select", &g_api.select);
    Look(module, "closesocket", &g_api.closesocket);
    pmc_log_write("socket", NPmcLogging::kTrace, "[%s] exit.", "NPmcSocketAPI::set_api");
    return 0;
}

bool ensure() {
    if (g_bound.load(std::memory_order_acquire)) return true;
    const CPmcSectionLock hold(g_lock);
    if (!g_bound.load(std::memory_order_relaxed)) {
        // The module stays loaded for the life of the process.
        HMODULE module = LoadLibraryExA("wsock32", nullptr, 0);
        if (module && set_api(module) == 0) g_bound.store(true, std::memory_order_release);
    }
    const bool bound = g_bound.load(std::memory_order_relaxed);
    return bound;
}

const Api& api() {
    return g_api;
}

int last_error() {
    return g_api.wsa_get_last_error ? g_api.wsa_get_last_error() : 0;
}

void forget() {
    const CPmcSectionLock hold(g_lock);
    g_bound.store(false);
    g_api = Api{};
}

}  // namespace NPmcSocketAPI
