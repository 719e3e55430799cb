// Code-page conversion of the driver core. Needed sizes are summed one UTF-16 unit at a time,
// so a surrogate pair in UTF-8 is counted as two replacement characters: the size may exceed
// the text, never fall short of it.
#include "core/services/sys_codepage.h"

#include <cstring>

namespace {

// Bytes of one UTF-16 unit converted on its own (at least 1, as an unconvertible unit still
// becomes the default character).
int UnitBytes(UINT codePage, WCHAR unit) {
    char scratch[4] = {};
    int n = WideCharToMultiByte(codePage, 0, &unit, 1, scratch, sizeof(scratch), nullptr, nullptr);
    return n > 0 ? n : 1;
}

// Converts into `buffer` (none: only measures) and answers the needed size. The text is terminated
// at its real end (a surrogate pair is shorter than its summed size); a buffer smaller than the
// need receives the whole units that fit, so nothing is written past it.
int ConvertInto(UINT codePage, const WCHAR* text, char* buffer, int bufferSize) {
    // One walk sums the need and finds how many whole units fit before the terminator.
    int summed = 0;
    int fitting = 0;
    bool fits = bufferSize > 0 && buffer;
    for (int i = 0; text[i]; ++i) {
        int bytes = UnitBytes(codePage, text[i]);
        if (fits && summed + bytes >= bufferSize) fits = false;
        summed += bytes;
        if (fits) ++fitting;
    }
    if (bufferSize <= 0 || !buffer) return summed + 1;
    int written = fitting ? WideCharToMultiByte(codePage, 0, text, fitting, buffer, bufferSize - 1,
                                                nullptr, nullptr)
                          : 0;
    buffer[written > 0 ? written : 0] = 0;
    return summed + 1;
}

}  // namespace

UINT Sys_ResolveCodePage(UINT codePage) {
    if (codePage == CP_UTF8) return codePage;
    CPINFO info;
    if (codePage != 0 && GetCPInfo(codePage, &info)) return codePage;
    return GetACP();
}

int Sys_WideToCodePageAlloc(const WCHAR* text, char** result, int* length, UINT codePage) {
    if (result) *result = nullptr;
    if (!text || !result || !length) return 0;
    UINT cp = Sys_ResolveCodePage(codePage);
    int bytes = WideCharToMultiByte(cp, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return 0;
    auto* block = static_cast<char*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes)));
    if (!block) return 0;
    if (WideCharToMultiByte(cp, 0, text, -1, block, bytes, nullptr, nullptr) != bytes) {
        GlobalFree(block);
        return 0;
    }
    *result = block;
    *length = bytes - 1;
    return 1;
}

int Sys_CodePageToWideAlloc(const char* text, WCHAR** result, int* length, UINT codePage) {
    if (result) *result = nullptr;
    if (!text || !result || !length) return 0;
    UINT cp = Sys_ResolveCodePage(codePage);
    int chars = MultiByteToWideChar(cp, 0, text, -1, nullptr, 0);
    if (chars <= 0) return 0;
    auto* block =
        static_cast<WCHAR*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(chars) * sizeof(WCHAR)));
    if (!block) return 0;
    if (MultiByteToWideChar(cp, 0, text, -1, block, chars) != chars) {
        GlobalFree(block);
        return 0;
    }
    *result = block;
    *length = chars;
    return 1;
}

int Sys_WideToCodePageBuf(UINT codePage, const WCHAR* text, char* buffer, int bufferSize) {
    if (!text || bufferSize < 0 || (bufferSize > 0 && !buffer)) return 0;
    return ConvertInto(Sys_ResolveCodePage(codePage), text, buffer, bufferSize);
}

char* Sys_WideToCodePageNew(UINT codePage, const WCHAR* text) {
    if (!text) return nullptr;
    UINT cp = Sys_ResolveCodePage(codePage);
    int needed = ConvertInto(cp, text, nullptr, 0);
    auto* block = static_cast<char*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(needed) + 1));
    if (!block) return nullptr;
    ConvertInto(cp, text, block, needed + 1);
    return block;
}

int Sys_CodePageToWideBuf(UINT codePage, const char* text, WCHAR* buffer, int capacity) {
    if (!text) return 0;
    UINT cp = codePage == 0 ? GetACP() : codePage;
    // A page without lead bytes has a character per byte: no byte need be asked about.
    CPINFO info{};
    const bool singleBytes = GetCPInfo(cp, &info) && info.MaxCharSize != 2;
    int chars = 0;
    int bytes = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (singleBytes) {
        chars = bytes = static_cast<int>(std::strlen(text));
    } else {
        while (p[bytes]) {
            if (IsDBCSLeadByteEx(cp, p[bytes])) {
                if (!p[bytes + 1]) break;  // a lead byte before the terminator ends the text
                bytes += 2;
            } else {
                bytes += 1;
            }
            ++chars;
        }
    }
    if (capacity > 0 && buffer) {
        // Only the characters that fit before the terminator are converted.
        int fit = chars < capacity - 1 ? chars : capacity - 1;
        int fitBytes = singleBytes ? fit : 0;
        for (int c = 0; !singleBytes && c < fit; ++c)
            fitBytes += IsDBCSLeadByteEx(cp, p[fitBytes]) ? 2 : 1;
        // The output bound keeps the terminator's place even if a malformed pair yields more
        // characters than counted.
        int written =
            fitBytes ? MultiByteToWideChar(cp, 0, text, fitBytes, buffer, capacity - 1) : 0;
        buffer[written > 0 ? written : 0] = 0;
    }
    return chars;
}

WCHAR* Sys_CodePageToWideNew(UINT codePage, const char* text, int* count) {
    if (!text) return nullptr;
    int chars = Sys_CodePageToWideBuf(codePage, text, nullptr, 0);
    auto* block =
        static_cast<WCHAR*>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(chars) + 1) * sizeof(WCHAR)));
    if (!block) return nullptr;
    Sys_CodePageToWideBuf(codePage, text, block, chars + 1);
    if (count) *count = chars;
    return block;
}

int Sys_WideToUtf8Buf(const WCHAR* text, char* buffer, int bufferSize) {
    return Sys_WideToCodePageBuf(CP_UTF8, text, buffer, bufferSize);
}

char* Sys_WideToUtf8New(const WCHAR* text, int* size) {
    if (!text) return nullptr;
    int needed = ConvertInto(CP_UTF8, text, nullptr, 0);
    auto* block = static_cast<char*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(needed)));
    if (!block) return nullptr;
    ConvertInto(CP_UTF8, text, block, needed);
    if (size) *size = needed;
    return block;
}

char* Sys_AnsiToUtf8New(const char* text, int* size) {
    int count = 0;
    WCHAR* wide = Sys_CodePageToWideNew(0, text, &count);
    if (!wide) return nullptr;
    char* utf8 = Sys_WideToUtf8New(wide, size);
    GlobalFree(wide);
    return utf8;
}
