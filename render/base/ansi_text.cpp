// ANSI conversion and bounded copies. A text longer than its field is cut, never refused: the
// fields hold names and comments that print the same when shortened.
#include "render/base/ansi_text.h"

#include <cstring>
#include <string>

int Rdr_AnsiToWide(WCHAR* out, DWORD outBytes, DWORD* written, const char* text, int length) {
    int chars = MultiByteToWideChar(GetACP(), 0, text, length, out,
                                    static_cast<int>(outBytes / sizeof(WCHAR)));
    int bytes = chars > 0 ? chars * static_cast<int>(sizeof(WCHAR)) : 0;
    if (written) *written = static_cast<DWORD>(bytes);
    return bytes;
}

void Rdr_AnsiToWideBuffer(WCHAR* out, const char* text, int n) {
    if (!out || !text) return;
    if (n < 1) n = lstrlenA(text) + 1;
    // Converted whole first, so that a text longer than the buffer is cut, not refused.
    int needed = MultiByteToWideChar(GetACP(), 0, text, -1, nullptr, 0);
    std::u16string wide(needed > 0 ? static_cast<size_t>(needed) : 1, u'\0');
    if (needed > 0) MultiByteToWideChar(GetACP(), 0, text, -1, wide.data(), needed);
    size_t keep = wide.size() < static_cast<size_t>(n) ? wide.size() : static_cast<size_t>(n);
    std::memcpy(out, wide.data(), keep * sizeof(WCHAR));
    out[n - 1] = 0;
}

void Rdr_CopyWideBounded(WCHAR* destination, const WCHAR* source, int n) {
    if (!destination || n < 1) return;
    int i = 0;
    for (; source && i < n - 1 && source[i]; ++i)
        destination[i] = source[i];
    for (; i < n; ++i)
        destination[i] = 0;
}
