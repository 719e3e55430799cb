// vqpsw as vqadc loads it, with one entry more: the tests point its SNMP requests at the test
// agent's port, which is not the printer's standard one.
#include <windows.h>

#include <cstdint>

#include "rir_hooks.h"

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

void TestPsw_SetAgentPort(std::uint16_t port) {
    NRir::RirHooks().ipPort = port;
}

}  // extern "C"
