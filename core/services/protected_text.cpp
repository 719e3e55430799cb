// Protecting and unprotecting a whole wide text: through the system ANSI code page, the
// scrambler and Base64, into a new global-memory block that the caller frees.
#include <windows.h>

#include "core/services/protected_text.h"
#include "core/services/sys_codepage.h"
#include "ddm/shared/protected_string.h"
#include "plat/owners.h"

int Scr_ProtectString(int mode, const char16_t* text, char16_t** result) {
    if (!text || !result || !*text) return 0;
    int n = 0;
    char* narrow = nullptr;
    if (!Sys_WideToCodePageAlloc(text, &narrow, &n, 0)) return 0;
    const GlobalPtr<char> ansi(narrow);

    int capacity = mode == 1 ? Scr_EncodedLength(n) : n / 4 * 3 + 1;
    if (capacity <= 0) return 0;
    const GlobalPtr<char> out(static_cast<char*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(capacity))));
    if (!out) return 0;
    int written = 0;
    int step = mode == 1
                   ? Scr_ScrambleThenEncode(reinterpret_cast<const std::uint8_t*>(narrow), n,
                                            out.get(), &written, capacity)
                   : Scr_DecodeThenUnscramble(narrow, n, reinterpret_cast<std::uint8_t*>(out.get()),
                                              &written, capacity);
    // The block is zero-filled and one byte longer than the steps may write: terminated.
    if (step != kScrOk || written >= capacity) return 0;
    WCHAR* wide = nullptr;
    int length = 0;
    if (!Sys_CodePageToWideAlloc(out.get(), &wide, &length, 0)) return 0;
    *result = wide;
    return 1;
}
