// The COM library's registry of classes, which the test controls fill (platform/testing): a class
// is what makes its objects, and a blocking one holds CoCreateInstance until it is let go or the
// layer is reset.
#pragma once

#include <cstddef>
#include <functional>

#include "win/com.h"

namespace plat::com {

struct ClassEntry {
    std::function<IUnknown*()> factory;  // an object with one reference; null when out of memory
    bool blocking = false;
};
void RegisterClass(const CLSID& clsid, ClassEntry entry);
void UnregisterClass(const CLSID& clsid);
// Waits (real time, at most `timeoutMs`) until `count` creations are held; true when so.
bool WaitForBlockedCreations(size_t count, int timeoutMs);
void ReleaseBlockedCreations();

}  // namespace plat::com
