// The user's default printer, kept where Windows keeps it: the "Device" value of the user's
// Windows key, "<printer>,winspool,Ne00:", so that a program reading the key finds it too.
#include <vector>

#include "plat/machine.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/registry.h"
#include "win/winspool.h"

namespace {

constexpr const char16_t* kWindowsKey = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr const char16_t* kDeviceValue = u"Device";
constexpr const char16_t* kDeviceTail = u",winspool,Ne00:";

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace

extern "C" {

BOOL WINAPI GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) {
    if (!pcchBuffer) return Fail(ERROR_INVALID_PARAMETER);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kWindowsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return Fail(ERROR_FILE_NOT_FOUND);
    DWORD type = 0, bytes = 0;
    LONG error = RegQueryValueExW(key, kDeviceValue, nullptr, &type, nullptr, &bytes);
    std::vector<WCHAR> device(bytes / sizeof(WCHAR) + 1);
    if (error == ERROR_SUCCESS && type == REG_SZ)
        error = RegQueryValueExW(key, kDeviceValue, nullptr, &type,
                                 reinterpret_cast<LPBYTE>(device.data()), &bytes);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS || type != REG_SZ) return Fail(ERROR_FILE_NOT_FOUND);
    device[bytes / sizeof(WCHAR)] = 0;
    // The printer's name is what stands before the first comma, which no printer name holds.
    std::u16string name(device.data());
    name = name.substr(0, name.find(u','));
    if (name.empty()) return Fail(ERROR_FILE_NOT_FOUND);
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!pszBuffer || *pcchBuffer < needed) {
        *pcchBuffer = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy(name.c_str(), name.c_str() + needed, pszBuffer);
    *pcchBuffer = needed;
    return TRUE;
}

BOOL WINAPI SetDefaultPrinterW(LPCWSTR pszPrinter) {
    const auto name = plat::BoundedWide(pszPrinter, MAX_PATH);
    if (!name || name->empty()) return Fail(ERROR_INVALID_PARAMETER);
    // Only a printer that exists becomes the default, under the name it was installed with.
    std::u16string asked(*name);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(asked.data(), &printer, nullptr)) return Fail(ERROR_INVALID_PRINTER_NAME);
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    const BOOL got = GetPrinterW(printer, 2, info.data(), needed, &needed);
    ClosePrinter(printer);
    if (!got) return FALSE;
    const std::u16string device =
        std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPrinterName) + kDeviceTail;
    HKEY key = nullptr;
    LONG error = RegCreateKeyExW(HKEY_CURRENT_USER, kWindowsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS) return Fail(static_cast<DWORD>(error));
    error =
        RegSetValueExW(key, kDeviceValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()),
                       static_cast<DWORD>((device.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    return error == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(error));
}

}  // extern "C"
