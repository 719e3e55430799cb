// Loading a module for the library's callers. Only an absolute path is loaded: a bare or
// relative name would be looked for in folders the caller does not choose, and a module found
// there runs its code in the process.
#include <windows.h>

#include "pmc_thread.h"

namespace {

bool IsAbsolute(const char* name) {
    const bool drive = ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
                       name[1] == ':' && (name[2] == '\\' || name[2] == '/');
    const bool unc = (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/');
    return drive || unc;
}

}  // namespace

HMODULE pmc_load_library(const char* fileName, NPmcLibrarySearchStrategy::EStrategy strategy) {
    if (!fileName) return nullptr;
    if (!IsAbsolute(fileName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (strategy) {
        case NPmcLibrarySearchStrategy::kPlain:
            return LoadLibraryA(fileName);
        case NPmcLibrarySearchStrategy::kAlteredSearchPath:
            return LoadLibraryExA(fileName, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        default:
            if (HMODULE module = LoadLibraryA(fileName)) return module;
            return LoadLibraryExA(fileName, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
}
