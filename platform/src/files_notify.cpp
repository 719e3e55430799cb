// Folder change notifications: a handle that becomes signalled once a name, attribute, size or
// write in one folder changes, and stays so until FindNextChangeNotification re-arms it. As on
// Windows, where a folder with an open handle below it cannot be renamed, the path keeps naming
// the watched folder: a change above it that could make the path name another folder signals
// the handle for good. The host's inotify carries the changes. A wait checks the queue itself, so a
// change made before the wait is seen by it; one watcher thread, started at the first wait that
// may block on a handle, wakes the waits that block while changes arrive.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files_internal.h"
#include "kernel_dispatch.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat::files {
namespace {

constexpr DWORD kKnownFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS |
                                FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;

uint32_t HostMask(DWORD filter) {
    // The folder itself going or moving changes what every name in it means.
    uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF;
    if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY)) mask |= IN_ATTRIB;
    // Writes, truncation and a write time set by hand.
    if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
        mask |= IN_MODIFY | IN_ATTRIB;
    if (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) mask |= IN_ACCESS;
    if (filter & FILE_NOTIFY_CHANGE_CREATION) mask |= IN_CREATE | IN_ATTRIB;
    return mask;
}

// What a watch of one folder on the way stands for: the next name on the path, whose coming,
// going or change of rights would make the path name another folder.
struct OnTheWay {
    int wd;
    std::string next;
};

// One watch of its own per handle: re-arming one handle never swallows another's changes.
struct ChangeNotification : kernel::Waitable {
    ~ChangeNotification() override {
        if (fd >= 0) close(fd);
    }
    int fd = -1;
    int folderWd = -1;
    // Every folder above the watched one up to the machine root, which is watched for its own
    // going: the folders above the root are the host's, outside the machine.
    std::vector<OnTheWay> way;
    uint64_t rootGeneration = 0;
    // Under the dispatcher lock.
    mutable bool signalled = false;
    mutable bool ended = false;  // the path may now name another folder: signalled for good

    void Take(const inotify_event& event) const {
        if (event.wd == folderWd) {
            signalled = true;
            if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
                ended = true;
            return;
        }
        if (event.mask & IN_Q_OVERFLOW) {
            signalled = true;  // what was lost is not known
            return;
        }
        const std::string_view name = event.len ? std::string_view(event.name) : std::string_view();
        for (const OnTheWay& folder : way) {
            if (folder.wd == event.wd && (name.empty() || name == folder.next)) ended = true;
        }
    }
    // Takes what the host has queued.
    void Drain() const {
        if (rootGeneration != MachineRootGeneration()) ended = true;
        DrainEvents(fd, [this](const inotify_event& event) { Take(event); });
        signalled = signalled || ended;
    }
    bool IsSignalled(DWORD) const override {
        if (!signalled) Drain();
        return signalled;
    }
    bool Acquire(DWORD) override { return false; }  // only FindNextChangeNotification resets
    void BeforeBlocking() override;

    std::once_flag woken;  // the watcher wakes this handle's waits
};

// Wakes the blocked waits whenever a watch has something queued; the waits look themselves.
int WatcherPoll() {
    static const int poll = [] {
        const int fd = epoll_create1(EPOLL_CLOEXEC);
        if (fd >= 0) {
            std::thread([fd] {
                epoll_event events[16];
                for (;;) {
                    const int n = epoll_wait(fd, events, 16, -1);
                    if (n < 0 && errno != EINTR) return;
                    if (n <= 0) continue;
                    std::lock_guard lock(kernel::DispatchMutex());
                    kernel::WakeWaitsLocked();
                }
            }).detach();
        }
        return fd;
    }();
    return poll;
}

void ChangeNotification::BeforeBlocking() {
    std::call_once(woken, [this] {
        if (const int poll = WatcherPoll(); poll >= 0) {
            epoll_event event{};
            event.events = EPOLLIN | EPOLLET;
            event.data.fd = fd;
            epoll_ctl(poll, EPOLL_CTL_ADD, fd, &event);
        }
    });
}

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// A folder of a path the mapping has just looked at, refusing a link swapped in since where the
// kernel can.
long OpenFolder(const std::string& host) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long folder = syscall(SYS_openat2, AT_FDCWD, host.c_str(), &how, sizeof how);
    if (folder < 0 && errno == ENOSYS) return open(host.c_str(), static_cast<int>(how.flags));
    return folder;
}

// A watch of the very folder a descriptor holds: a link swapped in later cannot redirect it.
int WatchThrough(int notify, long folder, uint32_t mask) {
    const std::string self = "/proc/self/fd/" + std::to_string(folder);
    return inotify_add_watch(notify, self.c_str(), mask | IN_ONLYDIR);
}

bool SameFolder(long a, long b) {
    struct stat first, second;
    return fstat(static_cast<int>(a), &first) == 0 && fstat(static_cast<int>(b), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Watches the folder as the mapping found it and every folder above it for the name that leads
// down: the path names the watched folder exactly while none of those has changed. A folder on
// the way that cannot be watched leaves the handle ended.
bool WatchFolder(const std::string& host, uint32_t mask, ChangeNotification* object, int* err) {
    object->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (object->fd < 0) {
        *err = errno;
        return false;
    }
    const long folder = OpenFolder(host);
    if (folder < 0) {
        *err = errno;
        return false;
    }
    constexpr uint32_t kWay = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                              IN_DELETE_SELF | IN_MOVE_SELF;
    // Each folder above from the machine root down, opened as the mapping opens, with the name
    // below it. A machine root given relative to the working folder has folders above it that
    // are not known.
    if (host.empty() || host[0] != '/') object->ended = true;
    // The mapping spells every host path as the root, a slash and the drive.
    const std::string root = MachineRoot();
    const bool underRoot = host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
                           host[root.size()] == '/';
    for (size_t start = underRoot ? root.size() : 0; !object->ended && start < host.size();) {
        size_t end = host.find('/', start + 1);
        if (end == std::string::npos) end = host.size();
        const std::string next = host.substr(start + 1, end - start - 1);
        const std::string aboveHost = start == 0 ? std::string("/") : host.substr(0, start);
        start = end;
        if (next.empty()) continue;
        const long above = OpenFolder(aboveHost);
        const int wd = above >= 0 ? WatchThrough(object->fd, above, kWay) : -1;
        if (above >= 0) close(static_cast<int>(above));
        if (wd < 0) {
            object->ended = true;
            break;
        }
        object->way.push_back({wd, next});
    }
    object->folderWd = WatchThrough(object->fd, folder, mask);
    *err = errno;
    const bool watched = object->folderWd >= 0;
    if (watched) {
        // A folder swapped on the way before its watch was there shows here.
        const long again = OpenFolder(host);
        if (again < 0 || !SameFolder(folder, again)) object->ended = true;
        if (again >= 0) close(static_cast<int>(again));
    }
    close(static_cast<int>(folder));
    object->signalled = object->ended;
    return watched;
}

}  // namespace
}  // namespace plat::files

using namespace plat::files;

extern "C" {

HANDLE WINAPI FindFirstChangeNotificationW(LPCWSTR lpPathName, BOOL bWatchSubtree,
                                           DWORD dwNotifyFilter) {
    if (!lpPathName || dwNotifyFilter == 0 || (dwNotifyFilter & ~kKnownFilters))
        return Fail(ERROR_INVALID_PARAMETER);
    if (bWatchSubtree) return Fail(ERROR_NOT_SUPPORTED);  // one folder at a time
    std::string host;
    DWORD error = 0;
    plat::PathLookup lookup;
    if (!MapFilePath(lpPathName, &host, &error, &lookup)) return Fail(error);
    if (!lookup.found) return Fail(MissingError(lookup));
    if (!S_ISDIR(lookup.facts.st_mode)) return Fail(ERROR_DIRECTORY);
    auto object = std::make_shared<ChangeNotification>();
    object->rootGeneration = plat::MachineRootGeneration();
    int err = 0;
    if (!WatchFolder(host, HostMask(dwNotifyFilter), object.get(), &err))
        return Fail(err == ENOTDIR ? ERROR_DIRECTORY : ErrorFromErrno(err));
    return plat::InsertHandle(std::move(object));
}

BOOL WINAPI FindNextChangeNotification(HANDLE hChangeHandle) {
    auto object = plat::LookupHandleAs<ChangeNotification>(hChangeHandle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Changes still queued are left for the next wait, which they signal again: none is lost,
    // and a wait that saw the signal has just taken the queue.
    std::lock_guard lock(plat::kernel::DispatchMutex());
    if (object->rootGeneration != plat::MachineRootGeneration()) object->ended = true;
    object->signalled = object->ended;
    return TRUE;
}

BOOL WINAPI FindCloseChangeNotification(HANDLE hChangeHandle) {
    if (!plat::LookupHandleAs<ChangeNotification>(hChangeHandle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(hChangeHandle);
}

}  // extern "C"
