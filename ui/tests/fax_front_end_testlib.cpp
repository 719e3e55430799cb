// A fax front-end library for the tests, standing for the maker's: its StartDocFax answers with
// a PJL line with the mode it was given and the text it found in the buffer, or refuses when
// told to.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
int g_refuse = 0;
int g_calls = 0;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int WINAPI StartDocFax(HMODULE, HWND, BYTE* buffer,
                                                              DWORD mode) {
    ++g_calls;
    if (g_refuse) return 0;
    // The buffer comes with the registry key's name as wide text; the answer replaces it.
    char key[128] = {};
    for (size_t i = 0; i + 1 < sizeof key && (buffer[2 * i] || buffer[2 * i + 1]); ++i)
        key[i] = static_cast<char>(buffer[2 * i]);
    char answer[256] = {};
    std::snprintf(answer, sizeof answer, "@PJL COMMENT FRONTEND MODE=%u KEY=%s\n",
                  static_cast<unsigned>(mode), key);
    std::memset(buffer, 0, 9600);
    std::memcpy(buffer, answer, std::strlen(answer));
    return 1;
}

__attribute__((visibility("default"))) void TestFax_Refuse(int refuse) {
    g_refuse = refuse;
}

__attribute__((visibility("default"))) int TestFax_Calls(void) {
    return g_calls;
}
}
