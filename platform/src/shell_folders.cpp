// The shell's special folders of the current user: the profile under C:\Users, the documents in
// it, and the Windows folder. A folder that does not exist answers S_FALSE with its path unless
// the caller asks for it to be made.
#include <string>

#include "plat/machine.h"
#include "win/commdlg.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel_base.h"

namespace {

bool FolderFor(int folder, std::u16string* path) {
    const std::u16string profile = u"C:\\Users\\" + plat::CurrentUser();
    switch (folder) {
        case CSIDL_PROFILE:
            *path = profile;
            return true;
        case CSIDL_PERSONAL:
            *path = profile + u"\\Documents";
            return true;
        case CSIDL_WINDOWS: {
            WCHAR windows[MAX_PATH] = {};
            const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
            if (length == 0 || length >= MAX_PATH) return false;
            *path = windows;
            return true;
        }
        default:
            return false;
    }
}

bool IsFolder(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

HRESULT WINAPI SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
    if (!path) return E_INVALIDARG;
    path[0] = 0;
    std::u16string found;
    if (!FolderFor(folder & ~CSIDL_FLAG_MASK, &found)) return E_INVALIDARG;
    if (found.size() >= MAX_PATH) return E_FAIL;
    if (!IsFolder(found) && !(folder & CSIDL_FLAG_DONT_VERIFY)) {
        if (!(folder & CSIDL_FLAG_CREATE)) return S_FALSE;
        // The profile first, then the folder in it.
        for (size_t at = found.find(u'\\', 3); at != std::u16string::npos;
             at = found.find(u'\\', at + 1))
            CreateDirectoryW(found.substr(0, at).c_str(), nullptr);
        if (!CreateDirectoryW(found.c_str(), nullptr) && !IsFolder(found)) return E_FAIL;
    }
    found.copy(path, found.size());
    path[found.size()] = 0;
    return S_OK;
}
