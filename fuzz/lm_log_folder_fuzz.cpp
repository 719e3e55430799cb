// libFuzzer target over the log folder the language monitor takes from the job-management
// service's registry key: whatever the text, the folder kept is empty or an absolute folder of
// a drive that ends in a backslash and fits its 256 bytes, with no step above it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lm_log.h"
#include "lm_monitor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    lm::Lm_SetLogFolder(text.c_str());
    const lm::LmMonitorGlobals& g = lm::Globals();
    size_t n = strnlen(g.logFolder, sizeof g.logFolder);
    if (n == sizeof g.logFolder) std::abort();
    if (n == 0) {
        if (g.tracePath[0]) std::abort();
        return 0;
    }
    if (n < 3 || g.logFolder[1] != ':' || g.logFolder[2] != '\\' || g.logFolder[n - 1] != '\\')
        std::abort();
    if (strstr(g.logFolder, "\\..")) std::abort();
    if (strncmp(g.tracePath, g.logFolder, n) != 0) std::abort();
    return 0;
}
