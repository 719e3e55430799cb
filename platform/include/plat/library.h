// Putting modules into the virtual namespace: the tools and tests install built shared objects
// and resource containers into a machine root under their Windows file names, where
// LoadLibraryW and LoadLibraryExW find them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "win/types.h"

namespace plat {

// The folder of the printer drivers on every machine, with its trailing backslash.
inline constexpr std::u16string_view kDriverFolder =
    u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// Copies the host file `hostFile` (a built shared object or resource container) to
// `windowsPath` inside the machine root, creating missing folders; an existing file is
// replaced whole. False with a Win32 error when the source cannot be read or the path is
// refused.
bool InstallModule(const std::string& hostFile, std::u16string_view windowsPath, DWORD* error);

// A file loaded as data is kept in memory for a while after its last module is freed, so that
// loading the same unchanged file again reads nothing; only a file left unchanged for at least
// this long before it was read is kept (one changed again within the resolution of its change
// time could not be told apart). Tests shorten it; answers the value it replaces.
int64_t SetDataFileSettleNs(int64_t nanoseconds);

}  // namespace plat
