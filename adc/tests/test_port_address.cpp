// The stand-in port-address library: answers the kind and address its script holds.
#include <cstring>

#include "test_rir.h"

namespace {
TestPortScript g_script;
}

extern "C" {

TestPortScript* TestPort_Script() {
    return &g_script;
}

int GetAddressFromPort(const char*, char* address) {
    std::memcpy(address, g_script.address, sizeof(g_script.address));
    return g_script.kind;
}

int GetIPAddressFromPort(const char*, char* address) {
    std::memcpy(address, g_script.address, sizeof(g_script.address));
    return g_script.ipKind;
}

void WaitForRunningThreads() {
    ++g_script.waits;
}

}  // extern "C"
