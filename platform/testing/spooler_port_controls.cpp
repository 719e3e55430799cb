// The test controls of the spooler's ports: listing a port, reading the status its monitor gave
// it, failing EnumPortsW and reading the port calls, over the layer's spooler (test_hooks.h).
#include "plat/print_monitor.h"
#include "test_hooks.h"

namespace plat {

DWORD AddSpoolerPort(const SpoolerPort& port) {
    return hooks::AddPort(port.name, port.monitor, port.description, port.type, port.ipAddress);
}

DWORD ReadSpoolerPortStatus(std::u16string_view port, SpoolerPortStatus* status) {
    return hooks::ReadPortStatus(port, &status->status, &status->text, &status->severity);
}

void FailEnumPorts(DWORD error, int count) {
    hooks::FailEnumPorts(error, count);
}

std::vector<std::string> SpoolerPortCalls() {
    return hooks::PortCalls();
}

}  // namespace plat
