// Windows Sockets' start and clean-up, counted per process as Windows counts them: each
// successful WSAStartup needs its WSACleanup. No socket is served here.
#include <cstring>
#include <mutex>

#include "plat/machine.h"
#include "plat/winsock.h"
#include "win/kernel_base.h"
#include "win/winsock.h"

namespace {

std::mutex g_mutex;
int g_starts = 0;

struct Registrar {
    Registrar() {
        plat::RegisterReset([] {
            std::lock_guard lock(g_mutex);
            g_starts = 0;
        });
    }
} g_registrar;

}  // namespace

namespace plat {

int WinsockStarts() {
    std::lock_guard lock(g_mutex);
    return g_starts;
}

}  // namespace plat

extern "C" {

int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data) {
    BYTE major = versionRequested & 0xFF;
    BYTE minor = versionRequested >> 8;
    if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
    if (!data) return 10014;  // WSAEFAULT
    memset(data, 0, sizeof(*data));
    // The version given is the one asked for, up to 2.2.
    data->wVersion = major >= 2 ? MAKEWORD(2, 2) : versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    strcpy(data->szDescription, "WinSock 2.0");
    strcpy(data->szSystemStatus, "Running");
    std::lock_guard lock(g_mutex);
    ++g_starts;
    return 0;
}

int WINAPI WSACleanup(void) {
    std::lock_guard lock(g_mutex);
    if (g_starts == 0) {
        SetLastError(WSANOTINITIALISED);
        return -1;
    }
    --g_starts;
    return 0;
}
}
