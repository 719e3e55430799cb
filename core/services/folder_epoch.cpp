#include "core/services/folder_epoch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <windows.h>

#include <mutex>
#include <string>

#include "core/services/sys_locks.h"
#include "plat/machine.h"

namespace {

// Every change of a name, its size, its write time or its attributes in the folder itself.
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SECURITY;

struct FolderWatch {
    std::mutex lock;
    std::u16string folder;
    std::string host;  // the folder on the host, as the watch found it
    // The folder itself, held from when the watch began: names in it are looked at through it,
    // without walking the path again. While the watch lasts it is the folder the path names.
    int held = -1;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::uint64_t epoch = 0;
    std::uint64_t next = 1;
    void End() {
        if (handle != INVALID_HANDLE_VALUE) FindCloseChangeNotification(handle);
        handle = INVALID_HANDLE_VALUE;
        if (held >= 0) close(held);
        held = -1;
    }
    ~FolderWatch() { End(); }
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
    w.End();
    w.folder = folder;
    DWORD error = 0;
    if (!plat::MapPath(w.folder, &w.host, &error)) w.host.clear();
    w.handle = FindFirstChangeNotificationW(folder, FALSE, kChanges);
    if (w.handle == INVALID_HANDLE_VALUE) return w.epoch = 0;
    // Opened once the watch is there: a folder swapped in after that ends the watch.
    if (!w.host.empty())
        w.held = open(w.host.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return w.epoch = w.next++;
}

// Any change of a file shows in its change time, but only at the file system's granularity.
constexpr std::int64_t kSettledNanoseconds = std::int64_t{2} * 1000 * 1000 * 1000;

std::int64_t Nanoseconds(const timespec& t) {
    return std::int64_t{t.tv_sec} * 1000 * 1000 * 1000 + t.tv_nsec;
}

// The facts of a plain file named directly in the watched driver folder, spelt as given, looked
// at through the folder the watch holds (no link taken); false for any other path or entry.
bool LookInWatchedFolder(std::u16string_view path, struct stat* st) {
    FolderWatch& w = TheWatch();
    std::lock_guard hold(w.lock);
    if (w.handle == INVALID_HANDLE_VALUE || w.held < 0 || w.folder.empty() ||
        w.folder.back() != u'\\' || path.substr(0, w.folder.size()) != w.folder ||
        !Sys_IsNameInFolder(path.substr(w.folder.size())))
        return false;
    const std::string name = plat::ToUtf8(path.substr(w.folder.size()));
    return fstatat(w.held, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st->st_mode);
}

// The mark of what `st` describes where it has settled.
std::optional<FileMark> SettledMarkOf(const struct stat& st) {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 ||
        Nanoseconds(now) - Nanoseconds(st.st_ctim) < kSettledNanoseconds) {
        return std::nullopt;
    }
    return FileMark{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim),
                    Nanoseconds(st.st_ctim)};
}

}  // namespace

std::optional<FileMark> Sys_SettledFileMark(std::u16string_view path) {
    std::string host;
    DWORD error = 0;
    struct stat st {};
    // A name of the driver folder spelt as on the host is looked at there directly (no link
    // taken: only a plain file is vouched for); any other path, or spelling, through the mapping.
    const bool direct = LookInWatchedFolder(path, &st);
    if (!direct && (!plat::MapPath(path, &host, &error) || stat(host.c_str(), &st) != 0))
        return std::nullopt;
    return SettledMarkOf(st);
}

std::optional<FileMark> Sys_SettledFolderMark() {
    struct stat st {};
    {
        FolderWatch& w = TheWatch();
        std::lock_guard hold(w.lock);
        if (w.handle == INVALID_HANDLE_VALUE || w.held < 0 || fstat(w.held, &st) != 0)
            return std::nullopt;
    }
    return SettledMarkOf(st);
}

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
