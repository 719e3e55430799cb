// The hardware description of a PC-98 machine's parallel controller, read from the registry:
// outside input, so it has its own bounded reader.
#pragma once

#include <windows.h>

namespace lm {

// A "Configuration Data" value (a full resource descriptor) names a port resource (type 1,
// shared, flags 1) at base 256 or above.
bool Lm_ConfigurationHasHighPort(const BYTE* data, size_t length);

}  // namespace lm
