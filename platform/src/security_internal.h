// What a kernel object keeps of the security attributes it was created with.
#pragma once

#include "win/security.h"

namespace plat {

// The union of the rights the discretionary access list grants, when the attributes carry one;
// false for no attributes, no descriptor or no list (the object is open to every access).
bool AccessListRights(const SECURITY_ATTRIBUTES* attributes, DWORD* rights);

}  // namespace plat
