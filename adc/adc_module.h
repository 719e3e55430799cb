// vqadc's module state: its handle, full path and folder (ANSI, for the library paths) and the
// private heap every object of the module lives in. The loader fills them at process attach.
#pragma once

#include <cstddef>

#include "win/types.h"

namespace adc {

HMODULE ModuleHandle();
// The module's full path and its folder, which ends in a backslash.
const char* ModulePath();
const char* ModuleFolder();

bool ModuleAttach(HMODULE module);
void ModuleDetach();

// Makes the module's activation context the calling thread's while it lives, so that libraries
// load as vqadc's own manifest says; without a context it does nothing.
class ActivationScope {
  public:
    ActivationScope();
    ~ActivationScope();
    ActivationScope(const ActivationScope&) = delete;
    ActivationScope& operator=(const ActivationScope&) = delete;

  private:
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

// Objects of vqadc come from its private heap; a failed allocation gives NULL (never throws),
// so each `new` of such an object is checked by its caller.
struct HeapObject {
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
};

}  // namespace adc
