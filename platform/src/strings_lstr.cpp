// The lstr... calls. Like Windows they take null pointers without faulting: lengths of 0,
// copies that answer null, and comparisons in which a null text sorts first.
#include <string>
#include <string_view>

#include "plat/machine.h"
#include "win/codepage.h"
#include "win/strings.h"

namespace {

std::u16string_view View(LPCWSTR text) {
    return std::u16string_view(text, plat::WideLength(text));
}

// Alphabetical first; between texts that differ only in case, the lower-case letter at the
// first difference sorts first ("a" < "A" < "b").
int CompareWords(std::u16string_view a, std::u16string_view b) {
    if (int primary = plat::CompareNoCase(a, b)) return primary;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return plat::FoldCase(a[i]) != a[i] ? -1 : 1;
    }
    return 0;
}

int CompareNulls(const void* a, const void* b) {
    if (!a) return b ? -1 : 0;
    return 1;
}

std::u16string FromAnsi(LPCSTR text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::u16string();
    std::u16string wide(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

}  // namespace

extern "C" {

int WINAPI lstrlenW(LPCWSTR text) {
    return static_cast<int>(plat::WideLength(text));
}

int WINAPI lstrlenA(LPCSTR text) {
    return text ? static_cast<int>(__builtin_strlen(text)) : 0;
}

LPWSTR WINAPI lstrcpyW(LPWSTR to, LPCWSTR from) {
    if (!to || !from) return nullptr;
    LPWSTR out = to;
    while ((*out++ = *from++) != u'\0') {
    }
    return to;
}

LPWSTR WINAPI lstrcpynW(LPWSTR to, LPCWSTR from, int maxLength) {
    if (!to || !from) return nullptr;
    if (maxLength <= 0) return to;
    int i = 0;
    for (; i < maxLength - 1 && from[i]; ++i)
        to[i] = from[i];
    to[i] = u'\0';
    return to;
}

LPSTR WINAPI lstrcpynA(LPSTR to, LPCSTR from, int maxLength) {
    if (!to || !from) return nullptr;
    if (maxLength <= 0) return to;
    int i = 0;
    for (; i < maxLength - 1 && from[i]; ++i)
        to[i] = from[i];
    to[i] = '\0';
    return to;
}

LPWSTR WINAPI lstrcatW(LPWSTR to, LPCWSTR from) {
    if (!to || !from) return nullptr;
    lstrcpyW(to + plat::WideLength(to), from);
    return to;
}

int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) {
    if (!a || !b) return CompareNulls(a, b);
    return CompareWords(View(a), View(b));
}

int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    if (!a || !b) return CompareNulls(a, b);
    return plat::CompareNoCase(View(a), View(b));
}

int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
    if (!a || !b) return CompareNulls(a, b);
    return CompareWords(FromAnsi(a), FromAnsi(b));
}

}  // extern "C"
