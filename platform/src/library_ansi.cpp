// The ANSI forms of the library loader, for modules that name libraries in narrow text: the
// name is read in the ANSI code page and loaded as the wide form loads it.
#include <string>

#include "win/codepage.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/library.h"

extern "C" {

HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int length = MultiByteToWideChar(CP_ACP, 0, fileName, -1, nullptr, 0);
    if (length <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string wide(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide.data(), length);
    return LoadLibraryExW(wide.c_str(), file, flags);
}

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
    return LoadLibraryExA(fileName, nullptr, 0);
}

}  // extern "C"
