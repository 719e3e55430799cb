// The monitor's run settings, kept in the job-management service's registry key: the log
// folder (EventLogFolder) and the debug switch (RunMode). Values are ANSI texts of the
// version subkey that "CurrentVersion" names.
#include <cstring>
#include <string>

#include "lm_monitor.h"

namespace lm {
namespace {

constexpr const char16_t* kServiceKey = u"SOFTWARE\\Quoratek\\VEVARIrivuzi\\";
constexpr const char16_t* kServiceKeyCapitals = u"SOFTWARE\\QUORATEK\\VEVARIrivuzi\\";
constexpr DWORD kVersionSize = 64;
constexpr DWORD kRunModeSize = 256;
constexpr char kDebugRunMode[] = "Debug";

// Reads a text value of a key into ANSI; false when the key or value is missing.
bool ReadText(const std::u16string& keyPath, const char16_t* value, char* out, DWORD size) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    WCHAR wide[kRunModeSize + 1] = {};
    DWORD bytes = kRunModeSize * sizeof(WCHAR);
    DWORD type = 0;
    LONG read = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(wide), &bytes);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || size == 0) return false;
    // A number (RunStatus) is handed over as its bytes.
    if (type == REG_DWORD) {
        if (size < sizeof(DWORD) || bytes != sizeof(DWORD)) return false;
        memcpy(out, wide, sizeof(DWORD));
        return true;
    }
    int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, out, static_cast<int>(size), nullptr, nullptr);
    if (n <= 0) return false;
    out[size - 1] = 0;
    return true;
}

std::u16string Wide(const char* text) {
    std::u16string out;
    for (; *text; ++text)
        out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

}  // namespace

BOOL Lm_ReadJobManagerValue(const char* valueName, BYTE* buffer, DWORD size) {
    char version[kVersionSize];
    if (!ReadText(kServiceKey, u"CurrentVersion", version, sizeof version)) return FALSE;
    return ReadText(std::u16string(kServiceKey) + Wide(version), Wide(valueName).c_str(),
                    reinterpret_cast<char*>(buffer), size);
}

BOOL Lm_ReadEventLogFolder(char* buffer, DWORD size) {
    return Lm_ReadJobManagerValue("EventLogFolder", reinterpret_cast<BYTE*>(buffer), size);
}

BOOL Lm_ReadRunMode(int32_t* debug) {
    char version[kVersionSize];
    if (!ReadText(kServiceKeyCapitals, u"CurrentVersion", version, sizeof version)) return FALSE;
    std::u16string key = std::u16string(kServiceKeyCapitals) + Wide(version) + u"\\RiZADAzoruzu";
    char serviceVersion[kVersionSize];
    if (!ReadText(key, u"CurrentVersion", serviceVersion, sizeof serviceVersion)) return FALSE;
    key += u"\\" + Wide(serviceVersion);
    char mode[kRunModeSize];
    if (!ReadText(key, u"RunMode", mode, sizeof mode)) return FALSE;
    *debug = strcmp(mode, kDebugRunMode) == 0 ? 1 : 0;
    return TRUE;
}

}  // namespace lm
