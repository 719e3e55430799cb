// The socket failures a test scripts, which the host's UDP never produces on its own: each is
// handed to the first matching call and then forgotten.
#include <mutex>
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
        });
        plat::hooks::SetSocketFaults({NextError, NextSendLength});
    }
} g_registrar;

}  // namespace

namespace plat {

void ScriptWinsockError(const char* entry, int error) {
    std::lock_guard lock(g_mutex);
    g_errors.push_back({entry, error});
}

void ScriptShortSend(int bytes) {
    std::lock_guard lock(g_mutex);
    g_shortSend = bytes;
}

}  // namespace plat
