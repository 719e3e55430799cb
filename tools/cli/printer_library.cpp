#include "printer_library.h"

#include <vector>

#include "core/services/sys_locks.h"

namespace tool {

std::u16string InterfaceLibraryPath(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (!needed) return {};
    std::vector<BYTE> info(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) return {};
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    return driver->pConfigFile ? std::u16string(driver->pConfigFile) : std::u16string();
}

bool ReadAsInterfaceLibrary(HANDLE printer) {
    const std::u16string path = InterfaceLibraryPath(printer);
    // Its files are what is wanted, not its code: the tool's own copy of the code runs.
    HMODULE library =
        path.empty() ? nullptr : LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!library) return false;
    Sys_SetModuleHandle(library);
    return true;
}

}  // namespace tool
