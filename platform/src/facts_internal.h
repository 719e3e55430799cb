// Failures that tests set on the fact calls, read by the calls inside the layer only.
#pragma once

#include "win/types.h"

namespace plat {

DWORD OsVersionError();
DWORD LocaleInfoError();
DWORD UserNameError();
DWORD ComputerNameError();

}  // namespace plat
