// A fax front-end library for the tests, standing for the maker's: its StartDocFax answers with
// a PJL line with the mode it was given and the text it found in the buffer, or refuses when
// told to; its uiPhonebook records who called it with which key.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
int g_refuse = 0;
int g_calls = 0;
int g_phonebookCalls = 0;
HWND g_phonebookOwner = nullptr;
WCHAR g_phonebookKey[128] = {};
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

// The phonebook: the owner window and the name of the registry key under HKEY_CURRENT_USER
// whose default value names the phonebook's folder.
__attribute__((visibility("default"))) void WINAPI uiPhonebook(HWND owner, const WCHAR* keyName) {
    ++g_phonebookCalls;
    g_phonebookOwner = owner;
    size_t n = 0;
    for (; keyName && keyName[n] && n + 1 < sizeof g_phonebookKey / sizeof(WCHAR); ++n)
        g_phonebookKey[n] = keyName[n];
    g_phonebookKey[n] = 0;
}

__attribute__((visibility("default"))) int TestFax_PhonebookCalls(void) {
    return g_phonebookCalls;
}

__attribute__((visibility("default"))) HWND TestFax_PhonebookOwner(void) {
    return g_phonebookOwner;
}

__attribute__((visibility("default"))) const WCHAR* TestFax_PhonebookKey(void) {
    return g_phonebookKey;
}

__attribute__((visibility("default"))) void TestFax_Refuse(int refuse) {
    g_refuse = refuse;
}

__attribute__((visibility("default"))) int TestFax_Calls(void) {
    return g_calls;
}
}
