// File primitives on Win32 handles and the temporary-file name with its folder fallbacks.
#include "render/output/file_primitives.h"

#include <iterator>
#include <string>
#include <string_view>

namespace {

using FolderQuery = DWORD (*)(WCHAR* buffer, DWORD size);

// These wrappers give the four queries one parameter order, since two of the Win32 calls take the
// size first. Each returns 0 on failure, the length without the terminator on success, or the
// needed size when the buffer is too small.
DWORD TempFolder(WCHAR* buffer, DWORD size) {
    return GetTempPathW(size, buffer);
}
DWORD WindowsFolder(WCHAR* buffer, DWORD size) {
    return GetWindowsDirectoryW(buffer, size);
}
DWORD SystemFolder(WCHAR* buffer, DWORD size) {
    return GetSystemDirectoryW(buffer, size);
}
DWORD CurrentFolder(WCHAR* buffer, DWORD size) {
    return GetCurrentDirectoryW(size, buffer);
}

// The order in which folders are asked for a temporary file.
constexpr FolderQuery kTempFolders[] = {TempFolder, WindowsFolder, SystemFolder, CurrentFolder};

// The copies are needed because lstrcmpiW wants terminated strings, which a view does not promise.
// The length test keeps the subtraction from wrapping.
bool EndsWithNoCase(std::u16string_view text, std::u16string_view end) {
    if (text.size() < end.size()) return false;
    std::u16string tail(text.substr(text.size() - end.size()));
    return lstrcmpiW(tail.c_str(), std::u16string(end).c_str()) == 0;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view start) {
    if (text.size() < start.size()) return false;
    std::u16string head(text.substr(0, start.size()));
    return lstrcmpiW(head.c_str(), std::u16string(start).c_str()) == 0;
}

// GetTempPathW ends its result with a backslash and the other queries usually do not; a drive root
// loses its own too, so "C:\" becomes "C:".
std::u16string WithoutTrailingSeparator(std::u16string folder) {
    while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/'))
        folder.pop_back();
    return folder;
}

LONG Seek(HANDLE file, LONG distance, DWORD method) {
    if (file == INVALID_HANDLE_VALUE) return -1;
    DWORD position = SetFilePointer(file, distance, nullptr, method);
    // A position above 0x7FFFFFFF does not fit the signed result and counts as failure.
    if (position == INVALID_SET_FILE_POINTER || position > 0x7FFFFFFF) return -1;
    return static_cast<LONG>(position);
}

}  // namespace

HANDLE Rdr_OpenFile(const WCHAR* name, DWORD flags) {
    if (!name) return INVALID_HANDLE_VALUE;
    DWORD access = (flags & kRdrFileReadOnly) ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = (flags & kRdrFileCreate) ? CREATE_ALWAYS : OPEN_ALWAYS;
    // Tested last, so it wins over kRdrFileCreate when both flags are set.
    if (flags & kRdrFileCreateNew) disposition = CREATE_NEW;
    // Share mode 0 keeps others from opening the file while this handle is open.
    return CreateFileW(name, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL Rdr_CloseFile(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    return CloseHandle(file) ? TRUE : FALSE;
}

// A count of 0 succeeds even without a file or buffer. At the end of the file the call also
// succeeds, with *read at 0.
BOOL Rdr_ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read) {
    DWORD done = 0;
    BOOL ok = FALSE;
    if (count == 0) {
        ok = TRUE;
    } else if (file != INVALID_HANDLE_VALUE && buffer) {
        ok = ReadFile(file, buffer, count, &done, nullptr) ? TRUE : FALSE;
    }
    if (read) *read = ok ? done : 0;
    return ok;
}

// TRUE does not promise that everything was written; callers compare *written with count.
BOOL Rdr_WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written) {
    DWORD done = 0;
    BOOL ok = FALSE;
    if (count == 0) {
        ok = TRUE;
    } else if (file != INVALID_HANDLE_VALUE && buffer) {
        ok = WriteFile(file, buffer, count, &done, nullptr) ? TRUE : FALSE;
    }
    if (written) *written = ok ? done : 0;
    return ok;
}

LONG Rdr_SeekFile(HANDLE file, LONG position) {
    return Seek(file, position, FILE_BEGIN);
}

LONG Rdr_SeekFileEnd(HANDLE file, LONG distance) {
    return Seek(file, distance, FILE_END);
}

bool Rdr_RetryUnattendedWrite(int* tries) {
    // Space another job frees may let the write through; past a few tries it never will.
    constexpr int kTries = 3;
    constexpr DWORD kPauseMs = 1000;
    // Starting from 0, the counter allows three pauses and retries, then refuses the fourth
    // request.
    if (*tries == kTries) return false;
    ++*tries;
    Sleep(kPauseMs);
    return true;
}

int Rdr_TempFolder(int index, WCHAR folder[MAX_PATH]) {
    if (index < 0 || index >= static_cast<int>(std::size(kTempFolders))) return -1;
    const DWORD length = kTempFolders[index](folder, MAX_PATH);
    // A length of MAX_PATH or more means the folder did not fit, so the caller gets 0 and can go
    // on to the next index.
    return length == 0 || length >= MAX_PATH ? 0 : 1;
}

int Rdr_FormTempFileName(const WCHAR* folder, UINT unique, WCHAR name[MAX_PATH]) {
    // With a number whose low 16 bits are zero, such as 0x10000, GetTempFileNameW would pick its
    // own and create the file.
    if (!folder || (unique & 0xFFFF) == 0) return 0;
    return GetTempFileNameW(folder, kRdrTempPrefix, unique, name) != 0 ? 1 : 0;
}

// For "C:\Temp\KVP1A.tmp" the name passes the prefix and ending tests, and "C:\Temp" is compared
// with each folder. The folders are asked anew, so a changed current directory can change the
// answer.
int Rdr_IsRendererTempFile(const WCHAR* path) {
    if (!path) return 0;
    if (lstrcmpiW(path, kRdrFallbackTempName) == 0) return 1;
    std::u16string_view full(path);
    size_t cut = full.rfind(u'\\');
    if (cut == std::u16string_view::npos) return 0;
    std::u16string_view name = full.substr(cut + 1);
    if (!StartsWithNoCase(name, kRdrTempPrefix) || !EndsWithNoCase(name, u".tmp")) return 0;
    std::u16string folder(full.substr(0, cut));
    WCHAR candidate[MAX_PATH];
    for (FolderQuery query : kTempFolders) {
        DWORD length = query(candidate, MAX_PATH);
        // A folder that cannot be named now is skipped, so the rest still get their turn.
        if (length == 0 || length >= MAX_PATH) continue;
        if (lstrcmpiW(WithoutTrailingSeparator(candidate).c_str(), folder.c_str()) == 0) return 1;
    }
    return 0;
}
