// The per-user default DEVMODEs of printers, kept where Windows keeps them: a binary value named
// after the printer under the user's "Printers\DevModePerUser" key.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace plat::spool {

// The current user's DEVMODE of the printer (its stored name); false when the user has none.
bool ReadUserDevmode(const std::u16string& printer, std::vector<BYTE>* devmode);
// Stores the current user's DEVMODE of the printer; an empty one removes it, so that the
// printer's global DEVMODE stands for the user again. ERROR_SUCCESS or the registry's error.
DWORD WriteUserDevmode(const std::u16string& printer, const std::vector<BYTE>& devmode);

}  // namespace plat::spool
