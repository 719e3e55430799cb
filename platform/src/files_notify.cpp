// Folder change notifications: a handle that becomes signalled once a name, attribute, size or
// write in one folder changes, and stays so until FindNextChangeNotification re-arms it. The
// host's inotify carries the changes. A wait checks the queue itself, so a change made before
// the wait is seen by it; one watcher thread wakes the waits that block while changes arrive.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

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

// One watch of its own per handle: re-arming one handle never swallows another's changes.
struct ChangeNotification : kernel::Waitable {
    ~ChangeNotification() override {
        if (fd >= 0) close(fd);
    }
    int fd = -1;
    uint64_t rootGeneration = 0;
    // Under the dispatcher lock.
    mutable bool signalled = false;
    mutable bool ended = false;  // the watch is gone with its folder: signalled for good

    // Takes what the host has queued; any event is a change.
    void Drain() const {
        if (rootGeneration != MachineRootGeneration()) ended = true;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            signalled = true;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
                    ended = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        signalled = signalled || ended;
    }
    bool IsSignalled(DWORD) const override {
        if (!signalled) Drain();
        return signalled;
    }
    bool Acquire(DWORD) override { return false; }  // only FindNextChangeNotification resets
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
                    kernel::DispatchSignal().notify_all();
                }
            }).detach();
        }
        return fd;
    }();
    return poll;
}

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// The folder as the mapping found it, watched through a descriptor of it: a link swapped in
// after the look cannot redirect the watch.
int WatchFolder(const std::string& host, uint32_t mask, int* err) {
    const int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify < 0) {
        *err = errno;
        return -1;
    }
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long folder = syscall(SYS_openat2, AT_FDCWD, host.c_str(), &how, sizeof how);
    int watch = -1;
    if (folder >= 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(folder);
        watch = inotify_add_watch(notify, self.c_str(), mask | IN_ONLYDIR);
        *err = errno;
        close(static_cast<int>(folder));
    } else if (errno == ENOSYS) {
        watch = inotify_add_watch(notify, host.c_str(), mask | IN_ONLYDIR | IN_DONT_FOLLOW);
        *err = errno;
    } else {
        *err = errno;
    }
    if (watch < 0) {
        close(notify);
        return -1;
    }
    return notify;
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
    object->fd = WatchFolder(host, HostMask(dwNotifyFilter), &err);
    if (object->fd < 0) return Fail(err == ENOTDIR ? ERROR_DIRECTORY : ErrorFromErrno(err));
    if (const int poll = WatcherPoll(); poll >= 0) {
        epoll_event event{};
        event.events = EPOLLIN | EPOLLET;
        event.data.fd = object->fd;
        epoll_ctl(poll, EPOLL_CTL_ADD, object->fd, &event);
    }
    return plat::InsertHandle(std::move(object));
}

BOOL WINAPI FindNextChangeNotification(HANDLE hChangeHandle) {
    auto object = plat::LookupHandleAs<ChangeNotification>(hChangeHandle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(plat::kernel::DispatchMutex());
    object->Drain();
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
