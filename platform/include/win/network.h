// The network connections of local devices (mpr): whether a port such as LPT1 is redirected to
// a share.
#pragma once

#include "win/types.h"

extern "C" {
// NO_ERROR with the remote name, ERROR_NOT_CONNECTED when the device is not redirected,
// ERROR_MORE_DATA (length set to what is needed) when the buffer is short.
DWORD WINAPI WNetGetConnectionW(LPCWSTR localName, LPWSTR remoteName, LPDWORD length);
}
