// Protecting and unprotecting a whole wide text: through the system ANSI code page, the
// scrambler and Base64, into a new global-memory block that the caller frees.
#include <windows.h>

#include "core/services/protected_text.h"
#include "core/services/sys_codepage.h"
#include "ddm/shared/protected_string.h"

namespace {

// Owns a global-memory block for the length of a scope.
struct GlobalBlock {
    void* p = nullptr;
    ~GlobalBlock() {
        if (p) GlobalFree(p);
    }
};

}  // namespace

int Scr_ProtectString(int mode, const char16_t* text, char16_t** result) {
    if (!text || !result || !*text) return 0;
    GlobalBlock ansi;
    int n = 0;
    char* narrow = nullptr;
    if (!Sys_WideToCodePageAlloc(text, &narrow, &n, 0)) return 0;
    ansi.p = narrow;

    int capacity = mode == 1 ? Scr_EncodedLength(n) : n / 4 * 3 + 1;
    if (capacity <= 0) return 0;
    GlobalBlock out;
    out.p = GlobalAlloc(GPTR, static_cast<SIZE_T>(capacity));
    if (!out.p) return 0;
    int written = 0;
    int step = mode == 1 ? Scr_ScrambleThenEncode(reinterpret_cast<const std::uint8_t*>(narrow), n,
                                                  static_cast<char*>(out.p), &written, capacity)
                         : Scr_DecodeThenUnscramble(narrow, n, static_cast<std::uint8_t*>(out.p),
                                                    &written, capacity);
    // The block is zero-filled and one byte longer than the steps may write: terminated.
    if (step != kScrOk || written >= capacity) return 0;
    WCHAR* wide = nullptr;
    int length = 0;
    if (!Sys_CodePageToWideAlloc(static_cast<const char*>(out.p), &wide, &length, 0)) return 0;
    *result = wide;
    return 1;
}
