// What the engine's service files share: the record of a driver's call and the failure a test
// asked for.
#pragma once

#include <vector>

#include "win/types.h"

namespace plat {

// Records the call; false when the test made this service fail. The slot names the record for
// EndEngineCall, which notes the result.
bool BeginEngineCall(const char* name, std::vector<LONG_PTR> args, LONG_PTR* slot);
void EndEngineCall(LONG_PTR slot, LONG_PTR result);

}  // namespace plat
