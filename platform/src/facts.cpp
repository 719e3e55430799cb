// The facts behind the version, locale, code-page, name, keyboard and network-connection calls,
// kept together so that a test can describe one machine in one place and ResetAll brings back
// the defaults.
#include <mutex>

#include "facts_internal.h"
#include "plat/machine.h"

namespace plat {
namespace {

// All access to the single g_facts record goes through g_mutex, and the getters hand back copies,
// so nothing refers to the record once the lock is gone. Each getter locks for itself, so an edit
// may fall between two calls.
std::mutex g_mutex;
MachineFacts g_facts;

void ResetFacts() {
    std::lock_guard lock(g_mutex);
    g_facts = MachineFacts{};
}

struct Registrar {
    Registrar() { RegisterReset(&ResetFacts); }
} g_registrar;

}  // namespace

// The edit runs with the lock held, and std::mutex is not recursive: it must not call EditFacts or
// a getter here. DeviceKey takes no lock and may be used.
void EditFacts(const std::function<void(MachineFacts& facts)>& edit) {
    std::lock_guard lock(g_mutex);
    edit(g_facts);
}

std::u16string DeviceKey(std::u16string_view device) {
    // Drops one colon at most: "lpt1:" and "LPT1" both give "LPT1".
    if (device.ends_with(u':')) device.remove_suffix(1);
    std::u16string key(device);
    for (auto& c : key)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return key;
}

OsVersionFacts OsVersion() {
    std::lock_guard lock(g_mutex);
    return g_facts.version;
}

DWORD OsVersionError() {
    std::lock_guard lock(g_mutex);
    return g_facts.versionError;
}

LocaleFacts Locale() {
    std::lock_guard lock(g_mutex);
    return g_facts.locale;
}

DWORD LocaleInfoError() {
    std::lock_guard lock(g_mutex);
    return g_facts.localeError;
}

UINT ActiveCodePage() {
    std::lock_guard lock(g_mutex);
    return g_facts.ansiCodePage;
}

UINT OemCodePage() {
    std::lock_guard lock(g_mutex);
    return g_facts.oemCodePage;
}

DWORD UserNameError() {
    std::lock_guard lock(g_mutex);
    return g_facts.userNameError;
}

DWORD WindowsFolderError() {
    std::lock_guard lock(g_mutex);
    return g_facts.windowsFolderError;
}

std::u16string ComputerName() {
    std::lock_guard lock(g_mutex);
    return g_facts.computerName;
}

DWORD ComputerNameError() {
    std::lock_guard lock(g_mutex);
    return g_facts.computerNameError;
}

// Both numbers are read under one lock, so they belong together.
std::pair<int, int> KeyboardType() {
    std::lock_guard lock(g_mutex);
    return {g_facts.keyboardType, g_facts.keyboardSubtype};
}

// The lookup is exact, so the key must already have been through DeviceKey; on false, remote is
// left untouched.
bool DeviceConnection(const std::u16string& key, std::u16string* remote) {
    std::lock_guard lock(g_mutex);
    auto it = g_facts.connections.find(key);
    if (it == g_facts.connections.end()) return false;
    *remote = it->second;
    return true;
}

}  // namespace plat
