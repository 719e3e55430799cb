// The per-user default DEVMODEs of printers in the user's registry hive.
#include "spooler_user_devmodes.h"

#include "win/errors.h"
#include "win/registry.h"

namespace plat::spool {
namespace {

// Reader and writer each open this key under the current user's hive, use the printer's name
// unchanged as the value name, and close the key again, so no state is kept between calls.
constexpr const char16_t* kPerUserKey = u"Printers\\DevModePerUser";

}  // namespace

bool ReadUserDevmode(const std::u16string& printer, std::vector<BYTE>* devmode) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPerUserKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, bytes = 0;
    // Without a buffer the query gives only the type and byte count, which size the vector for the
    // second query.
    LONG error = RegQueryValueExW(key, printer.c_str(), nullptr, &type, nullptr, &bytes);
    if (error == ERROR_SUCCESS && type == REG_BINARY && bytes > 0) {
        devmode->resize(bytes);
        error = RegQueryValueExW(key, printer.c_str(), nullptr, &type, devmode->data(), &bytes);
        // The second query updates the count: a value that shrank meanwhile from 220 to 200 bytes
        // is cut to 200, while one that grew fails with an error and gives false.
        devmode->resize(bytes);
    }
    RegCloseKey(key);
    return error == ERROR_SUCCESS && type == REG_BINARY && !devmode->empty();
}

DWORD WriteUserDevmode(const std::u16string& printer, const std::vector<BYTE>& devmode) {
    HKEY key = nullptr;
    // Removal only opens the key, so it never creates one just to delete from it.
    LONG error = devmode.empty()
                     ? RegOpenKeyExW(HKEY_CURRENT_USER, kPerUserKey, 0, KEY_ALL_ACCESS, &key)
                     : RegCreateKeyExW(HKEY_CURRENT_USER, kPerUserKey, 0, nullptr, 0,
                                       KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // No key: the user never had a DEVMODE of their own, so none is left to remove.
    if (devmode.empty() && error == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (error != ERROR_SUCCESS) return static_cast<DWORD>(error);
    if (devmode.empty()) {
        error = RegDeleteValueW(key, printer.c_str());
        // A value already absent counts as removed, so removing twice succeeds.
        if (error == ERROR_FILE_NOT_FOUND) error = ERROR_SUCCESS;
    } else {
        error = RegSetValueExW(key, printer.c_str(), 0, REG_BINARY, devmode.data(),
                               static_cast<DWORD>(devmode.size()));
    }
    RegCloseKey(key);
    return static_cast<DWORD>(error);
}

}  // namespace plat::spool
