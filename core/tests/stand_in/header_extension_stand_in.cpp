// A stand-in for the job-header extension library that a printer model names, installed into
// the driver folder by the job-header tests. Each entry answers a short text that shows the
// codes it was given; a test makes an entry fail, overrun its buffer or answer a text that
// would break a PJL line. Every call is written to a log the tests read. Built a second time
// without the two host entries.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "core/jobheader/header_extension.h"

#define DH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_mutex;
std::string g_log;
std::map<std::string, int> g_behaviour;

enum Behaviour { kAnswer = 0, kFail = 1, kNoTerminator = 2, kLineBreak = 3 };

// Writes the answer as the entry's behaviour says; the entry's result.
int Answer(const char* entry, const std::string& call, const std::string& text, char* buffer,
           WORD* size) {
    std::lock_guard lock(g_mutex);
    g_log += call + ";";
    const auto found = g_behaviour.find(entry);
    const int behaviour = found == g_behaviour.end() ? kAnswer : found->second;
    if (behaviour == kFail || !buffer || !size || *size == 0) return 0;
    if (behaviour == kNoTerminator) {
        std::memset(buffer, 'X', *size);
        return 1;
    }
    const std::string answer = behaviour == kLineBreak ? text + "\n@PJL EOJ" : text;
    std::snprintf(buffer, *size, "%s", answer.c_str());
    return 1;
}

}  // namespace

DH_EXPORT const char* DhStandIn_Log() {
    std::lock_guard lock(g_mutex);
    static std::string copy;
    copy = g_log;
    return copy.c_str();
}

DH_EXPORT void DhStandIn_Reset() {
    std::lock_guard lock(g_mutex);
    g_log.clear();
    g_behaviour.clear();
}

// 0 answer, 1 fail, 2 fill the buffer without a terminator, 3 answer a text with a line break.
DH_EXPORT void DhStandIn_SetBehaviour(const char* entry, int behaviour) {
    std::lock_guard lock(g_mutex);
    g_behaviour[entry] = behaviour;
}

DH_EXPORT int WINAPI DHGetVJCLStringOfNup(WORD layoutCode, char* text, WORD* size, DWORD* out) {
    if (out) *out = 0;
    const std::string code = std::to_string(layoutCode);
    return Answer(kDhNupEntry, "Nup(" + code + "," + std::to_string(size ? *size : 0) + ")",
                  "@NUPL=" + code, text, size);
}

#if !defined(DH_STAND_IN_WITHOUT_HOST)
DH_EXPORT int WINAPI DHGetVJCLStringOfHostAddress(char* text, WORD* size, DWORD* out) {
    if (out) *out = 0;
    return Answer(kDhHostAddressEntry, "HostAddress(" + std::to_string(size ? *size : 0) + ")",
                  "@HOST=192.0.2.10", text, size);
}

DH_EXPORT int WINAPI DHGetVJCLStringOfHostNameEx(WORD kind, char* text, WORD* size, void* reserved,
                                                 DWORD* out) {
    if (out) *out = 0;
    char host[64] = {};
    DWORD length = sizeof host;
    if (!GetComputerNameA(host, &length)) return 0;
    return Answer(kDhHostNameEntry,
                  "HostName(" + std::to_string(kind) + "," + std::to_string(size ? *size : 0) +
                      (reserved ? ",reserved)" : ")"),
                  std::string("@HSTN=") + host, text, size);
}
#endif

DH_EXPORT int WINAPI DHGetVJCLStringOfJobOwnerStringFromUserHostName(WORD kindCode, WORD layout,
                                                                     WORD outputCode, char* text,
                                                                     WORD* size, DWORD* out) {
    if (out) *out = 0;
    const std::string codes =
        std::to_string(kindCode) + ":" + std::to_string(layout) + ":" + std::to_string(outputCode);
    return Answer(kDhOwnerFromUserHostEntry, "OwnerFromUserHost(" + codes + ")", "@JOBO=" + codes,
                  text, size);
}

DH_EXPORT int WINAPI DHGetVJCLStringOfJobOwnerFromInputA(WORD kindCode, const char* owner,
                                                         WORD layout, WORD outputCode, char* text,
                                                         WORD* size, DWORD* out) {
    if (out) *out = 0;
    const std::string codes = std::to_string(kindCode) + ":" + std::to_string(layout) + ":" +
                              std::to_string(outputCode) + ":" + (owner ? owner : "(null)");
    return Answer(kDhOwnerFromInputEntry, "OwnerFromInput(" + codes + ")", "@JOBO=" + codes, text,
                  size);
}
