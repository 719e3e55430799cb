// Folder change notifications: a handle that becomes signalled once a name, attribute, size or
// write in one folder changes, and stays so until FindNextChangeNotification re-arms it. As on
// Windows, where a folder with an open handle below it cannot be renamed, the path keeps naming
// the watched folder: a change above it that could make the path name another folder signals
// the handle for good. The host's inotify carries the changes. A wait checks the queue itself, so a
// change made before the wait is seen by it; one watcher thread, started at the first wait that
// may block on a handle, wakes the waits that block while changes arrive.
//
// A folder handle's change records (ReadDirectoryChangesW) come from a watch of their own of the
// very folder the handle holds; the same thread completes a queued read that may be waited for.
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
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

// Completes the queued change read of the folder recording registered as `key`, if any.
void CompleteQueuedRead(uint64_t key);

// Wakes the blocked waits whenever a watch has something queued; the waits look themselves. A
// folder handle's queued change read is completed here, so that a wait on its event ends.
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
                    for (int i = 0; i < n; ++i) {
                        if (events[i].data.u64 != 0) CompleteQueuedRead(events[i].data.u64);
                    }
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
            event.data.u64 = 0;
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
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const long folder = OpenRefusingLinks(host, kFlags);
    if (folder < 0 && errno == ENOSYS) return open(host.c_str(), kFlags);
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

// The recording of one folder handle's changes, begun by its first ReadDirectoryChangesW.
struct FolderChanges {
    ~FolderChanges() {
        if (fd >= 0) close(fd);
    }
    std::mutex lock;
    int fd = -1;
    int wd = -1;
    DWORD filter = 0;
    // Room for the changes between reads: the first read's buffer, as Windows keeps it.
    DWORD room = 0;
    std::vector<std::pair<DWORD, std::u16string>> records;
    size_t recordBytes = 0;
    bool overflowed = false;
    std::atomic<bool> news{false};  // something to hand; read by waits without the lock
    // A renamed name's old half, waiting for its new half.
    uint32_t movedCookie = 0;
    std::u16string movedFrom;
    bool hasMovedFrom = false;
    // The queued read, if any.
    std::once_flag woken;  // the watcher wakes waits on it
    LPOVERLAPPED pending = nullptr;
    BYTE* pendingBuffer = nullptr;
    DWORD pendingLength = 0;

    static size_t RecordSize(const std::u16string& name) {
        return (offsetof(FILE_NOTIFY_INFORMATION, FileName) + name.size() * sizeof(WCHAR) + 3) &
               ~size_t{3};
    }
    void Add(DWORD action, std::u16string name) {
        news = true;
        recordBytes += RecordSize(name);
        if (recordBytes > room) overflowed = true;
        if (overflowed) return;
        records.emplace_back(action, std::move(name));
    }
    void FlushMovedFrom() {
        if (hasMovedFrom) Add(FILE_ACTION_REMOVED, std::move(movedFrom));
        hasMovedFrom = false;
    }
    bool Wanted(uint32_t mask) const {
        return (mask & IN_ISDIR) ? (filter & FILE_NOTIFY_CHANGE_DIR_NAME)
                                 : (filter & FILE_NOTIFY_CHANGE_FILE_NAME);
    }
    void Take(const inotify_event& event) {
        // Lost changes, or the folder going or moving, which changes what every name in it
        // means: everything is to be looked at again.
        if (event.mask &
            (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            overflowed = news = true;
            return;
        }
        if (!event.len) return;
        std::u16string name = plat::FromUtf8(event.name);
        if (event.mask & IN_MOVED_TO) {
            const bool paired = hasMovedFrom && movedCookie == event.cookie;
            if (paired) {
                hasMovedFrom = false;
                if (Wanted(event.mask)) {
                    Add(FILE_ACTION_RENAMED_OLD_NAME, std::move(movedFrom));
                    Add(FILE_ACTION_RENAMED_NEW_NAME, std::move(name));
                }
                return;
            }
            FlushMovedFrom();
            if (Wanted(event.mask)) Add(FILE_ACTION_ADDED, std::move(name));
            return;
        }
        FlushMovedFrom();
        if (event.mask & IN_MOVED_FROM) {
            if (!Wanted(event.mask)) return;
            hasMovedFrom = true;
            movedCookie = event.cookie;
            movedFrom = std::move(name);
        } else if (event.mask & IN_CREATE) {
            if (Wanted(event.mask)) Add(FILE_ACTION_ADDED, std::move(name));
        } else if (event.mask & IN_DELETE) {
            if (Wanted(event.mask)) Add(FILE_ACTION_REMOVED, std::move(name));
        } else if (event.mask & (IN_MODIFY | IN_ATTRIB | IN_ACCESS)) {
            Add(FILE_ACTION_MODIFIED, std::move(name));
        }
    }
    // Takes what the host has queued; a move whose other half is not in the queue was a move
    // out of the folder.
    void Drain() {
        DrainEvents(fd, [this](const inotify_event& event) { Take(event); });
        FlushMovedFrom();
    }
    bool HasNews() const { return overflowed || !records.empty(); }
    // Writes the records into `buffer` and forgets them; 0 bytes where they overflowed it or
    // the room between reads.
    DWORD Hand(BYTE* buffer, DWORD length) {
        DWORD used = 0;
        if (!overflowed && recordBytes <= length) {
            FILE_NOTIFY_INFORMATION* last = nullptr;
            for (const auto& [action, name] : records) {
                auto* record = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(buffer + used);
                const size_t size = RecordSize(name);
                std::memset(record, 0, size);
                record->Action = action;
                record->FileNameLength = static_cast<DWORD>(name.size() * sizeof(WCHAR));
                std::memcpy(record->FileName, name.data(), name.size() * sizeof(WCHAR));
                if (last)
                    last->NextEntryOffset = static_cast<DWORD>(reinterpret_cast<BYTE*>(record) -
                                                               reinterpret_cast<BYTE*>(last));
                last = record;
                used += static_cast<DWORD>(size);
            }
        }
        records.clear();
        recordBytes = 0;
        overflowed = news = false;
        return used;
    }
    // Completes the queued read where there is something to hand it, or with `status`.
    void CompletePending(bool cancel) {
        if (!pending || (!cancel && !HasNews())) return;
        LPOVERLAPPED done = pending;
        pending = nullptr;
        done->InternalHigh = cancel ? 0 : Hand(pendingBuffer, pendingLength);
        done->Internal = cancel ? kStatusCancelled : 0;
        if (done->hEvent) SetEvent(done->hEvent);
    }
    static constexpr ULONG_PTR kStatusCancelled = 0xC0000120u;
};

namespace {

std::mutex& ChangesLock() {
    static std::mutex lock;
    return lock;
}

// The recordings whose handles queue reads, by the key the watcher knows them by; under
// ChangesLock.
std::unordered_map<uint64_t, std::weak_ptr<FolderChanges>>& Queued() {
    static std::unordered_map<uint64_t, std::weak_ptr<FolderChanges>> queued;
    return queued;
}

// The folder handle's recording, begun now with `filter` where it has not begun.
std::shared_ptr<FolderChanges> ChangesOf(FileObject& folder, DWORD filter, DWORD room,
                                         DWORD* error) {
    std::lock_guard hold(ChangesLock());
    if (folder.changes) return folder.changes;
    auto changes = std::make_shared<FolderChanges>();
    changes->filter = filter;
    changes->room = room;
    changes->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (changes->fd < 0) {
        *error = ErrorFromErrno(errno);
        return nullptr;
    }
    // The watch is of the very folder the handle holds, whatever its path names now.
    changes->wd = WatchThrough(changes->fd, folder.fd, HostMask(filter));
    if (changes->wd < 0) {
        *error = ErrorFromErrno(errno);
        return nullptr;
    }
    folder.changes = changes;
    return changes;
}

// Has the watcher wake the waits on the recording, and complete its queued reads, from now on:
// only once someone may wait for it (a read that blocks, or a queued read with an event), so
// that a recording only looked at costs the host's writers no wake of the watcher.
void WakeWaitsOn(const std::shared_ptr<FolderChanges>& changes) {
    std::call_once(changes->woken, [&changes] {
        uint64_t key = 0;
        {
            static uint64_t next = 1;
            std::lock_guard hold(ChangesLock());
            key = next++;
            Queued()[key] = changes;
        }
        if (const int poll = WatcherPoll(); poll >= 0) {
            epoll_event event{};
            event.events = EPOLLIN | EPOLLET;
            event.data.u64 = key;
            epoll_ctl(poll, EPOLL_CTL_ADD, changes->fd, &event);
        }
    });
}

void CompleteQueuedRead(uint64_t key) {
    std::shared_ptr<FolderChanges> changes;
    {
        std::lock_guard hold(ChangesLock());
        auto& queued = Queued();
        const auto it = queued.find(key);
        if (it == queued.end()) return;
        changes = it->second.lock();
        if (!changes) {
            queued.erase(it);
            return;
        }
    }
    // Only a queued read is completed here: between reads the changes wait in the host's queue,
    // where a rename's two halves are taken together by the next read.
    std::lock_guard hold(changes->lock);
    if (!changes->pending) return;
    changes->Drain();
    changes->CompletePending(false);
}

BOOL FailBool(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Waits, as a wait on kernel objects, until the watcher has taken something for the recording or
// the host has queued something on its descriptor.
void AwaitHost(const FolderChanges& changes) {
    std::unique_lock lock(kernel::DispatchMutex());
    kernel::WaitLocked(lock, INFINITE, [&changes] {
        pollfd one{changes.fd, POLLIN, 0};
        return changes.news.load() || poll(&one, 1, 0) > 0;
    });
}

}  // namespace

void EndQueuedRead(FolderChanges& changes) {
    std::lock_guard hold(changes.lock);
    changes.CompletePending(true);
}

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

BOOL WINAPI ReadDirectoryChangesW(HANDLE hDirectory, LPVOID lpBuffer, DWORD nBufferLength,
                                  BOOL bWatchSubtree, DWORD dwNotifyFilter, LPDWORD lpBytesReturned,
                                  LPOVERLAPPED lpOverlapped,
                                  LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine) {
    auto folder = plat::LookupHandleAs<FileObject>(hDirectory);
    if (!folder) return FailBool(ERROR_INVALID_HANDLE);
    if (!folder->directory) return FailBool(ERROR_INVALID_PARAMETER);
    if (!folder->claim.read) return FailBool(ERROR_ACCESS_DENIED);
    if (dwNotifyFilter == 0 || (dwNotifyFilter & ~kKnownFilters) || !lpBuffer ||
        (reinterpret_cast<uintptr_t>(lpBuffer) & 3) != 0) {
        return FailBool(ERROR_INVALID_PARAMETER);
    }
    if (bWatchSubtree || lpCompletionRoutine) return FailBool(ERROR_NOT_SUPPORTED);
    if (folder->overlapped != (lpOverlapped != nullptr)) return FailBool(ERROR_INVALID_PARAMETER);
    if (!lpOverlapped && !lpBytesReturned) return FailBool(ERROR_INVALID_PARAMETER);
    DWORD error = 0;
    const std::shared_ptr<FolderChanges> changes =
        ChangesOf(*folder, dwNotifyFilter, nBufferLength, &error);
    if (!changes) return FailBool(error);
    auto* buffer = static_cast<BYTE*>(lpBuffer);
    if (!lpOverlapped || lpOverlapped->hEvent) WakeWaitsOn(changes);
    std::unique_lock hold(changes->lock);
    if (!lpOverlapped) {
        for (changes->Drain(); !changes->HasNews(); changes->Drain()) {
            hold.unlock();
            AwaitHost(*changes);
            hold.lock();
        }
        *lpBytesReturned = changes->Hand(buffer, nBufferLength);
        return TRUE;
    }
    if (changes->pending) return FailBool(ERROR_INVALID_PARAMETER);  // one read at a time
    if (lpOverlapped->hEvent) ResetEvent(lpOverlapped->hEvent);
    lpOverlapped->Internal = STATUS_PENDING;
    lpOverlapped->InternalHigh = 0;
    changes->pending = lpOverlapped;
    changes->pendingBuffer = buffer;
    changes->pendingLength = nBufferLength;
    changes->Drain();
    changes->CompletePending(false);
    return TRUE;
}

BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
    auto file = plat::LookupHandleAs<FileObject>(hFile);
    if (!file) return FailBool(ERROR_INVALID_HANDLE);
    if (!lpOverlapped || !lpNumberOfBytesTransferred) return FailBool(ERROR_INVALID_PARAMETER);
    std::shared_ptr<FolderChanges> changes;
    {
        std::lock_guard hold(ChangesLock());
        changes = file->changes;
    }
    if (changes) {
        if (bWait) WakeWaitsOn(changes);
        // The host's queue is looked at here: a change made before the look completes the read.
        std::unique_lock hold(changes->lock);
        for (;;) {
            if (changes->pending == lpOverlapped) {
                changes->Drain();
                changes->CompletePending(false);
            }
            if (changes->pending != lpOverlapped || !bWait) break;
            hold.unlock();
            AwaitHost(*changes);
            hold.lock();
        }
    }
    if (lpOverlapped->Internal == STATUS_PENDING) return FailBool(ERROR_IO_INCOMPLETE);
    *lpNumberOfBytesTransferred = static_cast<DWORD>(lpOverlapped->InternalHigh);
    if (lpOverlapped->Internal == FolderChanges::kStatusCancelled)
        return FailBool(ERROR_OPERATION_ABORTED);
    return TRUE;
}

BOOL WINAPI CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped) {
    auto file = plat::LookupHandleAs<FileObject>(hFile);
    if (!file) return FailBool(ERROR_INVALID_HANDLE);
    std::shared_ptr<FolderChanges> changes;
    {
        std::lock_guard hold(ChangesLock());
        changes = file->changes;
    }
    if (changes) {
        std::lock_guard hold(changes->lock);
        if (changes->pending && (!lpOverlapped || changes->pending == lpOverlapped)) {
            changes->CompletePending(true);
            return TRUE;
        }
    }
    return FailBool(ERROR_NOT_FOUND);
}

BOOL WINAPI FindCloseChangeNotification(HANDLE hChangeHandle) {
    if (!plat::LookupHandleAs<ChangeNotification>(hChangeHandle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(hChangeHandle);
}

}  // extern "C"
