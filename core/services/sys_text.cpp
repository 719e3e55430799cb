// Small services the other parts of the core share: number texts of configuration values,
// block and file sizes, the custom-paper name, the forms and debug-log folders, file age and
// the protected-mode browser test.
#include <cstring>

#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"

namespace {

constexpr UINT kCustomPaperStringId = 16;
constexpr UINT kFormsFolderStringId = 9374;

int HexDigit(WCHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Creates every folder along a Windows path: the path up to each backslash after the first,
// then the whole path. Existing folders are no error; other failures are reported.
bool CreateFoldersAlong(const WCHAR* path) {
    WCHAR partial[MAX_PATH + 1];
    size_t length = lstrlenW(path);
    // A path of MAX_PATH characters still leaves room for the terminator in partial.
    if (length > MAX_PATH) return false;
    bool ok = true;
    bool seenFirst = false;
    // Runs one step past the last character so that the whole path is the final cut: "C:\A\B"
    // creates "C:\A", then "C:\A\B".
    for (size_t i = 0; i <= length; ++i) {
        bool cut = i == length || path[i] == u'\\';
        if (!cut) continue;
        // The cut at the first backslash would be the bare drive, "C:", which is no folder to
        // create.
        if (i < length && !seenFirst) {
            seenFirst = true;
            continue;
        }
        if (i == 0) continue;
        std::memcpy(partial, path, i * sizeof(WCHAR));
        partial[i] = 0;
        // A failure is remembered but does not end the walk; the deeper levels are still tried.
        if (!CreateDirectoryW(partial, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            ok = false;
        }
    }
    return ok;
}

bool CreateFolderIfMissing(const WCHAR* path) {
    return CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

// The whole text must be a number: a sign, a blank or a bare "0x" is refused and leaves the value
// unwritten. "0x1F" gives 31; a leading zero alone does not mean octal, so "012" gives 12.
int Sys_ParseNumberText(const WCHAR* text, DWORD* value) {
    if (!text || !value || !*text) return 0;
    DWORD result = 0;
    if (text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        const WCHAR* p = text + 2;
        if (!*p) return 0;
        for (; *p; ++p) {
            int digit = HexDigit(*p);
            if (digit < 0) return 0;
            result = result * 16 + static_cast<DWORD>(digit);  // wraps, as configured values may
        }
    } else {
        for (const WCHAR* p = text; *p; ++p) {
            if (*p < u'0' || *p > u'9') return 0;
            // Wraps like the hexadecimal branch: 4294967296 gives 0.
            result = result * 10 + static_cast<DWORD>(*p - u'0');
        }
    }
    *value = result;
    return 1;
}

SIZE_T Sys_GetGlobalSize(const void* block) {
    return block ? GlobalSize(const_cast<void*>(block)) : 0;
}

// Answers 0 for an empty file and also for one that cannot be opened, for instance while another
// process holds it open for writing.
DWORD Sys_GetFileSize(const WCHAR* path) {
    if (!path) return 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    return size == INVALID_FILE_SIZE ? 0 : size;
}

// Tests the limit before the character, so text[limit] is never read and the text needs no
// terminator within the limit. Null text or a limit of 0 or less gives 0.
int Sys_WideLengthBounded(const WCHAR* text, int limit) {
    int n = 0;
    if (text) {
        while (n < limit && text[n])
            ++n;
    }
    return n;
}

// The output needs up to 44 characters: 32 of the base text, 11 of the number and the terminator.
int Sys_FormatCustomPaperName(int slot, WCHAR* out) {
    if (!out) return 0;
    WCHAR base[33] = {};
    if (LoadStringW(Sys_GetResourceModule(), kCustomPaperStringId, base, 33) <= 0) {
        lstrcpynW(base, u"Custom", 33);
    }
    int length = lstrlenW(base);
    // Digits at the end of the resource text give way to the slot's own number: "Custom1" with
    // slot 2 becomes "Custom3".
    while (length > 0 && base[length - 1] >= u'0' && base[length - 1] <= u'9')
        --length;
    base[length] = 0;
    wsprintfW(out, u"%s%d", base, slot + 1);
    return 1;
}

void Sys_FormsFolderName(WCHAR* folder) {
    WCHAR windows[MAX_PATH + 1] = {};
    WCHAR tail[MAX_PATH + 1] = {};
    UINT windowsLength = GetWindowsDirectoryW(windows, MAX_PATH + 1);
    // Without the resource text the drive letter alone names no folder: use the fixed one.
    if (windowsLength > 0 && windowsLength <= MAX_PATH &&
        LoadStringW(Sys_GetResourceModule(), kFormsFolderStringId, tail, MAX_PATH + 1) > 0) {
        // Only the drive letter comes from the Windows folder; the resource text must supply the
        // colon and the rest.
        folder[0] = windows[0];
        lstrcpynW(folder + 1, tail, MAX_PATH + 1);
    } else {
        lstrcpynW(folder, u"C:\\QUORATEK\\form\\", MAX_PATH + 1);
    }
}

// The caller owns the returned block and frees it with GlobalFree. Null means that memory ran out;
// a folder that could not be created is not reported, and its name is still returned.
WCHAR* Sys_GetFormsFolder() {
    WCHAR folder[2 * MAX_PATH + 2] = {};
    Sys_FormsFolderName(folder);
    size_t bytes = (static_cast<size_t>(lstrlenW(folder)) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, bytes));
    if (!copy) return nullptr;
    std::memcpy(copy, folder, bytes);

    WCHAR current[MAX_PATH + 1] = {};
    DWORD currentLength = GetCurrentDirectoryW(MAX_PATH + 1, current);
    CreateFoldersAlong(copy);
    // A current directory that could not be read in full is not set back.
    if (currentLength > 0 && currentLength <= MAX_PATH) SetCurrentDirectoryW(current);
    return copy;
}

// Writes up to MAX_PATH characters, and only on success. The folder ends without a backslash, and
// Trc_BuildLogPath appends its file name directly.
int Sys_CreateDebugLogFolder(WCHAR* buffer) {
    if (!buffer) return 0;
    WCHAR windows[MAX_PATH + 1] = {};
    UINT length = GetWindowsDirectoryW(windows, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return 0;
    int drive = 0;
    // Keeps what stands before the first backslash: "C:\Windows" becomes "C:".
    while (windows[drive] && windows[drive] != u'\\')
        ++drive;
    windows[drive] = 0;
    // The drive part is normally "C:"; a folder without a backslash must still leave room.
    constexpr int kTailLength = 18;  // \DEBUG_LOG\WIN2000
    if (drive + kTailLength >= MAX_PATH) return 0;
    WCHAR path[MAX_PATH] = {};
    // The parent comes first, because CreateDirectoryW makes only the last level of a path.
    if (wsprintfW(path, u"%s\\DEBUG_LOG", windows) <= 0 || !CreateFolderIfMissing(path)) return 0;
    lstrcatW(path, u"\\WIN2000");
    if (!CreateFolderIfMissing(path)) return 0;
    lstrcpynW(buffer, path, MAX_PATH);
    return 1;
}

// A file that is missing, or whose last write lies in the future, is not older; one of exactly the
// given age is.
BOOL Sys_IsFileOlderThan(const WCHAR* path, DWORD seconds) {
    if (!path) return FALSE;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path, &data);
    if (find == INVALID_HANDLE_VALUE) return FALSE;
    FindClose(find);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uint64_t written = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime;
    uint64_t current = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // File times count units of 100 ns, 10000000 to a second, so 60 seconds are 600000000. The
    // first comparison keeps the unsigned subtraction from wrapping.
    return written < current && current - written >= static_cast<uint64_t>(seconds) * 10000000u;
}

// Answers FALSE wherever the question cannot be asked: before version 6.0, without the library or
// without its function.
BOOL Sys_IsProtectedModeProcess() {
    if (!Sys_IsOs60OrLater()) return FALSE;
    HMODULE library = LoadLibraryExW(u"ieframe.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) return FALSE;
    using IsProtectedFn = HRESULT(WINAPI*)(BOOL*);
    auto probe =
        reinterpret_cast<IsProtectedFn>(GetProcAddress(library, "IEIsProtectedModeProcess"));
    BOOL result = FALSE;
    // The function's address is valid only while the library is loaded, so the call comes before
    // FreeLibrary.
    if (probe) probe(&result);
    FreeLibrary(library);
    return result;
}
