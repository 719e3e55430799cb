// The machine's installed services and what clients asked of them, for tests: a service is
// entered by name with the process that runs it (a test thread stands for it in this process),
// every OpenSCManagerW and OpenServiceW is recorded with the access it asked for, and the
// spooler's impersonation calls are recorded in order.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace plat {

// Installs (or replaces) a running service of that name, run by processId.
void InstallService(const std::u16string& name, DWORD processId);
void RemoveService(const std::u16string& name);

// "OpenSCManagerW <database> <access hex>", "OpenServiceW <name> <access hex>", in order.
std::vector<std::string> ServiceCalls();

// "RevertToPrinterSelf", "ImpersonatePrinterClient", in order.
std::vector<std::string> ImpersonationCalls();

// Atoms of the global atom table in use.
size_t GlobalAtomCount();

}  // namespace plat
