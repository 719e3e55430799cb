// What a test sees and steers of Windows Sockets: the starts and loads the layer counts, a
// machine without "wsock32" or one of its entries, and the failures the host's UDP never produces
// on its own, each handed to the first matching call and then forgotten.
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plat/machine.h"
#include "plat/script.h"
#include "test_hooks.h"

namespace {

struct ScriptedError {
    std::string entry;
    int error;
};

std::mutex g_mutex;
std::vector<ScriptedError> g_errors;
int g_shortSend = -1;
bool g_loadable = true;
std::set<std::string> g_hidden;

bool Missing() {
    std::lock_guard lock(g_mutex);
    return !g_loadable;
}

bool EntryMissing(const char* entry) {
    std::lock_guard lock(g_mutex);
    return g_hidden.count(entry) != 0;
}

int NextError(const char* entry) {
    std::lock_guard lock(g_mutex);
    for (auto it = g_errors.begin(); it != g_errors.end(); ++it) {
        if (it->entry == entry) {
            int error = it->error;
            g_errors.erase(it);
            return error;
        }
    }
    return 0;
}

int NextSendLength() {
    std::lock_guard lock(g_mutex);
    int bytes = g_shortSend;
    g_shortSend = -1;
    return bytes;
}

struct Registrar {
    Registrar() {
        plat::RegisterReset([] {
            std::lock_guard lock(g_mutex);
            g_errors.clear();
            g_shortSend = -1;
            g_loadable = true;
            g_hidden.clear();
        });
        plat::hooks::SetSocketFaults({Missing, EntryMissing, NextError, NextSendLength});
    }
} g_registrar;

}  // namespace

namespace plat {

int WinsockStarts() {
    return hooks::SocketStarts();
}

int WinsockLoads() {
    return hooks::SocketLibraryLoads();
}

void SetWinsockLoadable(bool loadable) {
    std::lock_guard lock(g_mutex);
    g_loadable = loadable;
}

void HideWinsockEntry(const char* name) {
    std::lock_guard lock(g_mutex);
    g_hidden.insert(name);
}

void ScriptWinsockError(const char* entry, int error) {
    std::lock_guard lock(g_mutex);
    g_errors.push_back({entry, error});
}

void ScriptShortSend(int bytes) {
    std::lock_guard lock(g_mutex);
    g_shortSend = bytes;
}

}  // namespace plat
