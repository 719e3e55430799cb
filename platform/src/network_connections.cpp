// Redirected local devices: a printer port such as LPT1 may stand for a network share.
// Tests set the redirections; device names compare without case and without a trailing colon.
#include <algorithm>

#include "facts_internal.h"
#include "plat/machine.h"
#include "win/errors.h"
#include "win/network.h"

extern "C" DWORD WINAPI WNetGetConnectionW(LPCWSTR localName, LPWSTR remoteName, LPDWORD length) {
    if (!localName || !length) return ERROR_INVALID_PARAMETER;
    std::u16string remote;
    if (!plat::DeviceConnection(
            plat::DeviceKey(std::u16string_view(localName, plat::WideLength(localName))), &remote))
        return ERROR_NOT_CONNECTED;
    DWORD needed = static_cast<DWORD>(remote.size() + 1);
    if (!remoteName || *length < needed) {
        *length = needed;
        return ERROR_MORE_DATA;
    }
    std::copy(remote.begin(), remote.end(), remoteName);
    remoteName[remote.size()] = 0;
    return NO_ERROR;
}
