// Text and mask helpers over the monitor's heap.
#include "lm_text.h"

#include <cstring>

#include "lm_monitor.h"

namespace lm {

// The caller owns the copy. Null means either null input or no memory.
char* Lm_DupText(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text) + 1;
    auto* copy = static_cast<char*>(Lm_Alloc(n));
    if (copy) memcpy(copy, text, n);
    return copy;
}

// lstrlenW counts characters, not bytes, hence the multiplication.
LPWSTR Lm_DupWideText(LPCWSTR text) {
    if (!text) return nullptr;
    size_t n = static_cast<size_t>(lstrlenW(text)) + 1;
    auto* copy = static_cast<LPWSTR>(Lm_Alloc(n * sizeof(WCHAR)));
    if (copy) memcpy(copy, text, n * sizeof(WCHAR));
    return copy;
}

// A null *owned counts as empty. On failure the old text stays untouched.
BOOL Lm_AppendText(char** owned, const char* text) {
    if (!owned || !text) return FALSE;
    size_t had = *owned ? strlen(*owned) : 0;
    size_t add = strlen(text);
    auto* joined = static_cast<char*>(Lm_Alloc(had + add + 1));
    if (!joined) return FALSE;
    if (had) memcpy(joined, *owned, had);
    // No terminator is copied, so this relies on Lm_Alloc returning zeroed memory.
    memcpy(joined + had, text, add);
    // Freed only after copying, so text may point into the old string.
    Lm_FreeBlock(*owned);
    *owned = joined;
    return TRUE;
}

// The first call only measures. Length -1 makes the count include the terminator.
char* Lm_WideToAnsi(LPCWSTR text) {
    if (!text) return nullptr;
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return nullptr;
    auto* out = static_cast<char*>(Lm_Alloc(static_cast<size_t>(n)));
    if (out && WideCharToMultiByte(CP_ACP, 0, text, -1, out, n, nullptr, nullptr) <= 0) {
        Lm_FreeBlock(out);
        return nullptr;
    }
    return out;
}

// Measured in WCHARs, so empty text gives 1 and yields an empty string.
LPWSTR Lm_Utf8ToWide(const char* text) {
    if (!text) return nullptr;
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 0) return nullptr;
    auto* out = static_cast<LPWSTR>(Lm_Alloc(static_cast<size_t>(n) * sizeof(WCHAR)));
    if (out && MultiByteToWideChar(CP_UTF8, 0, text, -1, out, n) <= 0) {
        Lm_FreeBlock(out);
        return nullptr;
    }
    return out;
}

// Searching for 0 gives null, unlike strchr.
const char* Lm_FindChar(const char* text, char byte) {
    if (!text) return nullptr;
    for (; *text; ++text)
        if (*text == byte) return text;
    return nullptr;
}

// Bytes compare as unsigned: 0x80 against 0x7F gives 1.
int Lm_CompareBytes(const void* a, const void* b, size_t count) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i)
        if (x[i] != y[i]) return x[i] - y[i];
    return 0;
}

// Folded to 0 or 1 so that a match only in the upper half, such as bit 40, survives the 32-bit
// result.
uint32_t Lm_ModelMaskIntersects(uint64_t a, uint64_t b) {
    auto low = static_cast<uint32_t>(a) & static_cast<uint32_t>(b);
    auto high = static_cast<uint32_t>(a >> 32) & static_cast<uint32_t>(b >> 32);
    return (low != 0 || high != 0) ? 1 : 0;
}

// Tests equality, not overlap: 3 and 1 differ although they intersect.
uint32_t Lm_ModelMaskDiffers(uint64_t a, uint64_t b) {
    return a != b ? 1 : 0;
}

void Lm_SetModelMask(uint64_t* place, uint64_t value) {
    *place = value;
}

}  // namespace lm
