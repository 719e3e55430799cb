// kernel32.dll as the module table serves it: resident in every process, so a caller that binds
// the loader's entries by name (GetModuleHandleW or LoadLibraryW of "kernel32", then
// GetProcAddress) reaches the layer's own functions.
#include <cstring>

#include "library_modules.h"
#include "win/kernel_base.h"
#include "win/library.h"

namespace {

struct Entry {
    const char* name;
    FARPROC function;
};

template <typename F>
FARPROC Bound(F* function) {
    return reinterpret_cast<FARPROC>(function);
}

const Entry kEntries[] = {
    {"LoadLibraryA", Bound(&LoadLibraryA)},
    {"LoadLibraryW", Bound(&LoadLibraryW)},
    {"LoadLibraryExA", Bound(&LoadLibraryExA)},
    {"LoadLibraryExW", Bound(&LoadLibraryExW)},
    {"FreeLibrary", Bound(&FreeLibrary)},
    {"GetProcAddress", Bound(&GetProcAddress)},
    {"GetModuleHandleW", Bound(&GetModuleHandleW)},
    {"GetModuleFileNameW", Bound(&GetModuleFileNameW)},
    {"GetLastError", Bound(&GetLastError)},
    {"SetLastError", Bound(&SetLastError)},
};

bool LoadKernel32() {
    return true;
}

FARPROC Kernel32Entry(const char* name) {
    for (const Entry& entry : kEntries)
        if (std::strcmp(entry.name, name) == 0) return entry.function;
    return nullptr;
}

const plat::detail::SystemModule kKernel32 = {u"kernel32.dll", &LoadKernel32, &Kernel32Entry, true};

struct Registrar {
    Registrar() { plat::detail::RegisterSystemModule(&kKernel32); }
} g_registrar;

}  // namespace
