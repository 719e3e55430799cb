#include "core/services/folder_epoch.h"

#include <windows.h>

#include <mutex>
#include <string>

#include "core/services/sys_locks.h"

namespace {

// Every change of a name, its size, its write time or its attributes in the folder itself.
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SECURITY;

struct FolderWatch {
    std::mutex lock;
    std::u16string folder;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::uint64_t epoch = 0;
    std::uint64_t next = 1;
    ~FolderWatch() {
        if (handle != INVALID_HANDLE_VALUE) FindCloseChangeNotification(handle);
    }
};

struct ScopeEpoch {
    int depth = 0;
    bool taken = false;
    std::uint64_t epoch = 0;
};
thread_local ScopeEpoch t_scope;

FolderWatch& TheWatch() {
    static FolderWatch watch;
    return watch;
}

std::uint64_t LookAtFolder() {
    WCHAR folder[MAX_PATH + 1] = {};
    if (!Sys_GetDriverFolder(folder, sizeof folder)) return 0;
    FolderWatch& w = TheWatch();
    std::lock_guard hold(w.lock);
    if (w.handle != INVALID_HANDLE_VALUE && w.folder == folder) {
        const DWORD state = WaitForSingleObject(w.handle, 0);
        if (state == WAIT_TIMEOUT) return w.epoch;
        // Re-armed before anyone reads again: a change during that read moves the epoch on.
        if (state == WAIT_OBJECT_0 && FindNextChangeNotification(w.handle) &&
            WaitForSingleObject(w.handle, 0) == WAIT_TIMEOUT) {
            return w.epoch = w.next++;
        }
    }
    // A watch that has ended (the folder moved, another machine) or another folder: afresh.
    if (w.handle != INVALID_HANDLE_VALUE) FindCloseChangeNotification(w.handle);
    w.folder = folder;
    w.handle = FindFirstChangeNotificationW(folder, FALSE, kChanges);
    if (w.handle == INVALID_HANDLE_VALUE) return w.epoch = 0;
    return w.epoch = w.next++;
}

}  // namespace

std::uint64_t Sys_DriverFolderEpoch() {
    if (t_scope.depth > 0 && t_scope.taken) return t_scope.epoch;
    const std::uint64_t epoch = LookAtFolder();
    if (t_scope.depth > 0) {
        t_scope.taken = true;
        t_scope.epoch = epoch;
    }
    return epoch;
}

bool Sys_IsNameInFolder(std::u16string_view name) {
    return !name.empty() && name != u"." && name != u".." &&
           name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

FolderEpochScope::FolderEpochScope() {
    ++t_scope.depth;
}

FolderEpochScope::~FolderEpochScope() {
    if (--t_scope.depth == 0) t_scope.taken = false;
}
