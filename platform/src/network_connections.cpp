// Redirected local devices: a printer port such as LPT1 may stand for a network share.
// Tests set the redirections; device names compare without case and without a trailing colon.
#include <map>
#include <mutex>

#include "plat/facts.h"
#include "plat/machine.h"
#include "win/errors.h"
#include "win/network.h"

namespace {

std::mutex g_mutex;
std::map<std::u16string, std::u16string> g_connections;  // by folded device name

std::u16string DeviceKey(std::u16string_view device) {
    if (device.ends_with(u':')) device.remove_suffix(1);
    std::u16string key(device);
    for (auto& c : key)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return key;
}

struct Registrar {
    Registrar() {
        plat::RegisterReset([] {
            std::lock_guard lock(g_mutex);
            g_connections.clear();
        });
    }
} g_registrar;

}  // namespace

namespace plat {

void SetDeviceConnection(std::u16string_view device, std::u16string_view remote) {
    std::lock_guard lock(g_mutex);
    if (remote.empty()) {
        g_connections.erase(DeviceKey(device));
    } else {
        g_connections[DeviceKey(device)] = std::u16string(remote);
    }
}

}  // namespace plat

extern "C" DWORD WINAPI WNetGetConnectionW(LPCWSTR localName, LPWSTR remoteName, LPDWORD length) {
    if (!localName || !length) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_mutex);
    auto it =
        g_connections.find(DeviceKey(std::u16string_view(localName, plat::WideLength(localName))));
    if (it == g_connections.end()) return ERROR_NOT_CONNECTED;
    DWORD needed = static_cast<DWORD>(it->second.size() + 1);
    if (!remoteName || *length < needed) {
        *length = needed;
        return ERROR_MORE_DATA;
    }
    std::copy(it->second.begin(), it->second.end(), remoteName);
    remoteName[it->second.size()] = 0;
    return NO_ERROR;
}
