// The main job: runs the most complete flow the package has on this machine and says what it
// did at each step.
#include <cstdio>

#include <windows.h>

#include "plat/machine.h"

int main() {
    std::printf("machine root: %s\n", plat::MachineRoot().c_str());
    std::string host;
    DWORD error = 0;
    const char16_t* driverFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
    if (!plat::MapPath(driverFolder, &host, &error)) {
        std::printf("driver folder refused: error %u\n", error);
        return 1;
    }
    std::printf("driver folder %s maps to %s\n", plat::ToUtf8(driverFolder).c_str(), host.c_str());
    std::printf("DEVMODEW is %zu bytes, LOGFONTW %zu\n", sizeof(DEVMODEW), sizeof(LOGFONTW));
    return 0;
}
