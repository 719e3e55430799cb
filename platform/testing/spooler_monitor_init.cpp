// What the spooler hands a print monitor at load: MONITORINIT with registry callbacks that
// reach the machine's registry below the monitor's own key, as the spooler's do.
#include "plat/machine.h"
#include "plat/print_monitor.h"
#include "win/errors.h"
#include "win/registry.h"

namespace {

constexpr std::u16string_view kMonitorsKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";
// The spooler handle a monitor passes back with each callback; ours checks nothing by it.
HANDLE const kSpoolerHandle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5350));

LONG WINAPI OpenKey(HANDLE hcKey, LPCWSTR pszSubKey, REGSAM samDesired, PHANDLE phkResult, HANDLE) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    return RegOpenKeyExW(static_cast<HKEY>(hcKey), pszSubKey, 0, samDesired,
                         reinterpret_cast<PHKEY>(phkResult));
}

LONG WINAPI CloseKey(HANDLE hcKey, HANDLE) {
    return RegCloseKey(static_cast<HKEY>(hcKey));
}

LONG WINAPI QueryValue(HANDLE hcKey, LPCWSTR pszValue, PDWORD pType, PBYTE pData, PDWORD pcbData,
                       HANDLE) {
    return RegQueryValueExW(static_cast<HKEY>(hcKey), pszValue, nullptr, pType, pData, pcbData);
}

}  // namespace

namespace plat {

MonitorInit::MonitorInit(std::u16string_view monitorName) {
    std::u16string path(kMonitorsKey);
    path += monitorName;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &root_, nullptr);
    // The monitor reads its registry through these; the calls it does not make stay empty.
    reg_.cbSize = sizeof(reg_);
    reg_.fpOpenKey = OpenKey;
    reg_.fpCloseKey = CloseKey;
    reg_.fpQueryValue = QueryValue;
    init_.cbSize = sizeof(init_);
    init_.hSpooler = kSpoolerHandle;
    init_.hckRegistryRoot = root_;
    init_.pMonitorReg = &reg_;
    init_.bLocal = TRUE;
}

MonitorInit::~MonitorInit() {
    if (root_) RegCloseKey(root_);
}

}  // namespace plat
