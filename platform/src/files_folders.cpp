// The machine's fixed folders (Windows, System32, the temporary folder), temporary file names,
// and the process's current directory and full path names. The fixed folders are made on
// demand, as an installed system would already have them.
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "files_internal.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat::files {
namespace {

constexpr std::u16string_view kWindowsFolder = u"C:\\Windows";
constexpr std::u16string_view kSystemFolder = u"C:\\Windows\\System32";
constexpr std::u16string_view kTempFolder = u"C:\\Windows\\Temp\\";

// Where the search for a free temporary number starts; moved on by every search so that
// callers in quick succession do not all probe the same names.
std::atomic<uint32_t> g_nextUnique{0};

const struct Registrar {
    Registrar() {
        RegisterReset([] { g_nextUnique = 0; });
    }
} g_registrar;

uint32_t StartUnique() {
    uint32_t start = g_nextUnique.fetch_add(1);
    if (start == 0) {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        start = static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        g_nextUnique = start + 1;
    }
    return start;
}

bool EnsureFolder(std::u16string_view windowsPath, DWORD* error) {
    std::u16string path(windowsPath);
    std::string host;
    if (!MapFilePath(path.c_str(), &host, error)) return false;
    std::error_code ec;
    std::filesystem::create_directories(host, ec);
    if (ec) {
        *error = ErrorFromErrno(ec.value());
        return false;
    }
    return true;
}

UINT FolderAnswer(std::u16string_view folder, LPWSTR buffer, UINT size) {
    DWORD error = 0;
    if (!EnsureFolder(folder, &error)) {
        SetLastError(error);
        return 0;
    }
    return CopyOutText(folder, size, buffer);
}

std::u16string Hex(UINT value) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    do {
        out.insert(out.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value);
    return out;
}

}  // namespace
}  // namespace plat::files

using namespace plat::files;

extern "C" {

UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return FolderAnswer(kWindowsFolder, lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return FolderAnswer(kSystemFolder, lpBuffer, uSize);
}

DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
    return FolderAnswer(kTempFolder, lpBuffer, nBufferLength);
}

UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                             LPWSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Room must be left for a separator, three prefix characters, four digits and ".tmp".
    const auto path = plat::BoundedWide(lpPathName, MAX_PATH - 14);
    if (!path) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    std::u16string base(*path);
    if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
    if (lpPrefixString) {
        std::u16string_view prefix(lpPrefixString);
        base += prefix.substr(0, 3);
    }
    auto nameFor = [&](UINT n) { return base + Hex(n) + u".tmp"; };
    UINT unique = uUnique & 0xFFFF;
    if (unique) {
        CopyOutText(nameFor(unique), MAX_PATH, lpTempFileName);
        return unique;
    }
    std::string host;
    DWORD error = 0;
    if (!MapFilePath(path->empty() ? u"." : lpPathName, &host, &error)) {
        SetLastError(error);
        return 0;
    }
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    uint32_t start = StartUnique();
    for (uint32_t i = 0; i < 0xFFFF; ++i) {
        UINT n = (start + i) % 0xFFFF + 1;
        std::u16string name = nameFor(n);
        bool existed = false;
        auto f = OpenFile(name.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, &error,
                          &existed);
        if (f) {
            CopyOutText(name, MAX_PATH, lpTempFileName);
            return n;
        }
        if (error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED) break;
    }
    SetLastError(error);
    return 0;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
    return CopyOutText(plat::CurrentDirectory(), nBufferLength, lpBuffer);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
    std::u16string full;
    std::string host;
    DWORD error = 0;
    if (!lpPathName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!plat::FullWindowsPath(lpPathName, &full, &error) ||
        !MapFilePath(lpPathName, &host, &error)) {
        SetLastError(error);
        return FALSE;
    }
    HostInfo info;
    int err = 0;
    if (!StatHost(-1, host, &info, &err)) {
        SetLastError(err == ENOENT ? MissingError(host) : ErrorFromErrno(err));
        return FALSE;
    }
    if (!info.directory) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    plat::SetCurrentDirectoryPath(full);
    return TRUE;
}

DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                              LPWSTR* lpFilePart) {
    if (lpFilePart) *lpFilePart = nullptr;
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string full;
    DWORD error = 0;
    if (!plat::FullWindowsPath(lpFileName, &full, &error)) {
        SetLastError(error);
        return 0;
    }
    // A name given as a folder ("C:\a\") keeps its trailing separator.
    std::u16string_view given(lpFileName);
    if (full.size() > 3 && (given.back() == u'\\' || given.back() == u'/')) full += u'\\';
    DWORD answer = CopyOutText(full, nBufferLength, lpBuffer);
    if (answer < nBufferLength && lpFilePart && full.back() != u'\\') {
        *lpFilePart = lpBuffer + full.rfind(u'\\') + 1;
    }
    return answer;
}

}  // extern "C"
