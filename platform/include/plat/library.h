// Putting modules into the virtual namespace: the tools and tests install built shared objects
// and resource containers into a machine root under their Windows file names, where
// LoadLibraryW and LoadLibraryExW find them.
#pragma once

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

}  // namespace plat
