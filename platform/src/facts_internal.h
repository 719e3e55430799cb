// The store of the machine's facts, read by the calls inside the layer and written by the
// test controls (platform/testing).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "plat/machine_facts.h"
#include "win/types.h"

namespace plat {

struct MachineFacts {
    OsVersionFacts version;
    DWORD versionError = 0;
    LocaleFacts locale;
    DWORD localeError = 0;
    UINT ansiCodePage = 1252;
    UINT oemCodePage = 437;
    DWORD userNameError = 0;
    DWORD windowsFolderError = 0;
    std::u16string computerName = u"VQHOST";
    DWORD computerNameError = 0;
    int keyboardType = 4;  // enhanced 101/102 keys
    int keyboardSubtype = 0;
    std::map<std::u16string, std::u16string> connections;  // by DeviceKey
};

// A local device's name as the redirections are kept: upper case, no trailing colon.
std::u16string DeviceKey(std::u16string_view device);

// Changes the facts under their lock.
void EditFacts(const std::function<void(MachineFacts& facts)>& edit);

DWORD OsVersionError();
DWORD LocaleInfoError();
DWORD UserNameError();
DWORD WindowsFolderError();
DWORD ComputerNameError();
// The keyboard's type and subtype.
std::pair<int, int> KeyboardType();
// The share a device (a DeviceKey) is redirected to; false when it is not.
bool DeviceConnection(const std::u16string& key, std::u16string* remote);

}  // namespace plat
