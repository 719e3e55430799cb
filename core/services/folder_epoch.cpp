#include "core/services/folder_epoch.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/services/sys_locks.h"

namespace {

// Every change of a name, its size, its write time or its attributes in the folder itself.
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SECURITY;

// A handle to a file or folder opened for its facts alone, closed with its owner.
class FactsHandle {
  public:
    FactsHandle() = default;
    // Opened sharing everything and asking for no data, so that no other open is kept waiting
    // or refused; a reparse point is opened itself, never followed, and is then refused by its
    // attribute.
    FactsHandle(const WCHAR* path, bool folder)
        : handle_(CreateFileW(
              path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
              nullptr, OPEN_EXISTING,
              FILE_FLAG_OPEN_REPARSE_POINT | (folder ? FILE_FLAG_BACKUP_SEMANTICS : DWORD{0}),
              nullptr)) {}
    ~FactsHandle() { Close(); }
    FactsHandle(const FactsHandle&) = delete;
    FactsHandle& operator=(const FactsHandle&) = delete;
    FactsHandle& operator=(FactsHandle&& other) noexcept {
        Close();
        handle_ = other.handle_;
        other.handle_ = INVALID_HANDLE_VALUE;
        return *this;
    }
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void Close() {
        if (open()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

bool IdentityOf(const FactsHandle& h, FILE_ID_INFO* id) {
    return h.open() && GetFileInformationByHandleEx(h.get(), FileIdInfo, id, sizeof *id);
}

bool SameIdentity(const FILE_ID_INFO& a, const FILE_ID_INFO& b) {
    return a.VolumeSerialNumber == b.VolumeSerialNumber &&
           std::memcmp(&a.FileId, &b.FileId, sizeof a.FileId) == 0;
}

// A name as the folder's names compare, where that is known without asking: none for a name
// with a character beyond ASCII, which is then never vouched for by its name.
std::optional<std::u16string> FoldedName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded) {
        if (c >= 0x80) return std::nullopt;
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return folded;
}

// More names changed than this between two looks, and every name counts as changed.
constexpr size_t kMostChangedNames = 256;

struct FolderWatch {
    std::mutex lock;
    std::u16string folder;
    // The folder itself, held from when the watch began, and what it is: a name in it is
    // vouched for only where the folder's path still leads to this very folder.
    FactsHandle held;
    FILE_ID_INFO heldId{};
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::uint64_t epoch = 0;
    std::uint64_t next = 1;
    // Which names changed: the folder's change records, read at each look that moves the epoch
    // on and charged to that epoch. A name is unchanged since an epoch while no change of it
    // was charged later, and none was lost after the records began.
    HANDLE listing = INVALID_HANDLE_VALUE;
    OVERLAPPED request{};
    alignas(DWORD) BYTE records[4096];
    bool recording = false;
    bool waiting = false;                     // a read is asked for and its records not yet taken
    std::uint64_t recordsSince = UINT64_MAX;  // every name counts as changed before this epoch
    std::unordered_map<std::u16string, std::uint64_t> changedAt;

    void EndRecords() {
        if (listing != INVALID_HANDLE_VALUE) {
            if (waiting) CancelIoEx(listing, nullptr);
            CloseHandle(listing);
        }
        listing = INVALID_HANDLE_VALUE;
        recording = waiting = false;
        recordsSince = UINT64_MAX;
        changedAt.clear();
    }
    bool AskForRecords() {
        recording = waiting = ReadDirectoryChangesW(listing, records, sizeof records, FALSE,
                                                    kChanges, nullptr, &request, nullptr);
        return recording;
    }
    // Begins the records of changes from now on, as of the epoch about to be answered.
    void BeginRecords(std::uint64_t at) {
        EndRecords();
        listing = CreateFileW(
            folder.c_str(), FILE_LIST_DIRECTORY,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED | FILE_FLAG_OPEN_REPARSE_POINT,
            nullptr);
        if (listing != INVALID_HANDLE_VALUE && AskForRecords()) recordsSince = at;
    }
    // Charges every change recorded up to now to the epoch `at`, about to be answered, once the
    // watch has been re-armed. A read that had completed before this look holds only what came
    // before it completed: another is asked for. One asked for now, or found still waiting now
    // and completed by the look, holds everything up to a moment after the re-arm: no further
    // read is needed, and none is asked for until the next look, which asks first. The folder
    // keeps its changes for that read meanwhile, and one call to the host per look takes them.
    void TakeRecords(std::uint64_t at) {
        while (recording) {
            const bool askedNow = !waiting;
            if (askedNow) {
                if (!AskForRecords()) {
                    EndRecords();
                    return;
                }
                // A read asked for that is left waiting found the host's queue empty as it was
                // asked: the queue has been taken to its end.
                if (!HasOverlappedIoCompleted(&request)) return;
            }
            const bool completedBefore = !askedNow && HasOverlappedIoCompleted(&request);
            DWORD bytes = 0;
            if (!GetOverlappedResult(listing, &request, &bytes, FALSE)) {
                if (GetLastError() != ERROR_IO_INCOMPLETE) EndRecords();
                return;
            }
            waiting = false;
            // No record at all: more changed than the records held, each name may have.
            bool lost = bytes == 0;
            for (DWORD offset = 0; !lost;) {
                const auto* record =
                    reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(records + offset);
                // A name beyond ASCII is never asked about.
                if (const std::optional<std::u16string> name = FoldedName(
                        std::u16string_view(reinterpret_cast<const char16_t*>(record->FileName),
                                            record->FileNameLength / 2))) {
                    changedAt[*name] = at;
                }
                if (record->NextEntryOffset == 0) break;
                offset += record->NextEntryOffset;
                lost = offset >= bytes;
            }
            if (lost || changedAt.size() > kMostChangedNames) {
                changedAt.clear();
                recordsSince = at;
            }
            if (!completedBefore) return;
        }
    }
    void End() {
        EndRecords();
        if (handle != INVALID_HANDLE_VALUE) FindCloseChangeNotification(handle);
        handle = INVALID_HANDLE_VALUE;
        held.Close();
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

bool NoWatchAsked() {
    const char* value = std::getenv(kNoFolderWatchVariable);
    return value && *value;
}

std::uint64_t LookAtFolder() {
    if (NoWatchAsked()) {
        // Every look is as if the folder had changed since the last: what was kept is vouched
        // for by its settled mark alone. A watch begun before the ask is ended.
        FolderWatch& w = TheWatch();
        std::lock_guard hold(w.lock);
        w.End();
        return w.epoch = w.next++;
    }
    WCHAR folder[MAX_PATH + 1] = {};
    if (!Sys_GetDriverFolder(folder, sizeof folder)) return 0;
    FolderWatch& w = TheWatch();
    std::lock_guard hold(w.lock);
    if (w.handle != INVALID_HANDLE_VALUE && w.folder == folder) {
        const DWORD state = WaitForSingleObject(w.handle, 0);
        if (state == WAIT_TIMEOUT) return w.epoch;
        // Re-armed before anyone reads again: a change during that read moves the epoch on.
        // The records are read after that: a change they have not shown yet signals the watch
        // again and is charged to a later epoch.
        if (state == WAIT_OBJECT_0 && FindNextChangeNotification(w.handle) &&
            WaitForSingleObject(w.handle, 0) == WAIT_TIMEOUT) {
            w.epoch = w.next++;
            w.TakeRecords(w.epoch);
            return w.epoch;
        }
    }
    // A watch that has ended (the folder moved, another machine) or another folder: afresh.
    w.End();
    w.folder = folder;
    w.handle = FindFirstChangeNotificationW(folder, FALSE, kChanges);
    if (w.handle == INVALID_HANDLE_VALUE) return w.epoch = 0;
    // Opened once the watch is there: a folder swapped in after that ends the watch.
    w.held = FactsHandle(folder, true);
    if (!IdentityOf(w.held, &w.heldId)) w.held.Close();
    w.epoch = w.next++;
    // Begun after the watch: what changed before it began is charged to this epoch, which
    // vouches for nothing kept before.
    if (w.held.open()) w.BeginRecords(w.epoch);
    return w.epoch;
}

// Any change of a file shows in its change time, but only at the file system's granularity.
constexpr LONGLONG kSettledTicks = LONGLONG{2} * 10 * 1000 * 1000;

// The facts a mark is made of, of an open file or folder.
struct Facts {
    BY_HANDLE_FILE_INFORMATION byHandle{};
    FILE_BASIC_INFO basic{};
};

bool FactsOf(HANDLE h, Facts* facts) {
    return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &facts->byHandle) &&
           GetFileInformationByHandleEx(h, FileBasicInfo, &facts->basic, sizeof facts->basic);
}

bool IsPlainFile(const Facts& facts) {
    return !(facts.basic.FileAttributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

FileMark MarkOf(const Facts& f) {
    const BY_HANDLE_FILE_INFORMATION& b = f.byHandle;
    return FileMark{b.dwVolumeSerialNumber,
                    (std::uint64_t{b.nFileIndexHigh} << 32) | b.nFileIndexLow,
                    (std::uint64_t{b.nFileSizeHigh} << 32) | b.nFileSizeLow,
                    f.basic.LastWriteTime.QuadPart, f.basic.ChangeTime.QuadPart};
}

// The mark of what `facts` describe where it has settled.
std::optional<FileMark> SettledMarkOf(const Facts& facts) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks =
        static_cast<LONGLONG>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
    if (ticks - facts.basic.ChangeTime.QuadPart < kSettledTicks) return std::nullopt;
    return MarkOf(facts);
}

// The facts of a plain file: only a plain file, reached through no link, is vouched for.
bool PlainFileFacts(std::u16string_view path, Facts* facts) {
    const std::u16string name(path);
    const FactsHandle file(name.c_str(), false);
    return FactsOf(file.get(), facts) && IsPlainFile(*facts);
}

// Whether the driver folder's path led to the folder the watch holds when `path`, just opened,
// was opened, where it names an entry directly in that folder, spelt as the watch has it. The
// watch is looked at first: while it has seen nothing since it was last re-armed, nothing on the
// way has changed (a folder swapped in ends it for good); else the path must lead there now.
bool StillTheWatchedFolder(std::u16string_view path) {
    std::u16string folder;
    FILE_ID_INFO heldId{};
    {
        FolderWatch& w = TheWatch();
        std::lock_guard hold(w.lock);
        if (w.handle == INVALID_HANDLE_VALUE || !w.held.open() || w.folder.empty() ||
            w.folder.back() != u'\\' || path.substr(0, w.folder.size()) != w.folder ||
            !Sys_IsNameInFolder(path.substr(w.folder.size())))
            return true;  // no name of the watched folder: looked at through its path alone
        if (WaitForSingleObject(w.handle, 0) == WAIT_TIMEOUT) return true;
        folder = w.folder;
        heldId = w.heldId;
    }
    FILE_ID_INFO now{};
    return IdentityOf(FactsHandle(folder.c_str(), true), &now) && SameIdentity(now, heldId);
}

// The settled mark of the file `path` names, just opened with `facts`, where it was reached
// through the folder the watch holds. A file that has not settled vouches for nothing whatever
// the folder is, and the look at the folder, a call to the host, is spared.
std::optional<FileMark> VouchedMark(const Facts& facts, std::u16string_view path) {
    std::optional<FileMark> settled = SettledMarkOf(facts);
    if (settled && !StillTheWatchedFolder(path)) settled.reset();
    return settled;
}

}  // namespace

bool Sys_UnchangedSince(std::u16string_view path, std::uint64_t epoch) {
    FolderWatch& w = TheWatch();
    std::lock_guard hold(w.lock);
    if (epoch == 0 || w.handle == INVALID_HANDLE_VALUE || !w.recording || epoch < w.recordsSince ||
        epoch > w.epoch || w.folder.empty() || w.folder.back() != u'\\' ||
        path.substr(0, w.folder.size()) != w.folder ||
        !Sys_IsNameInFolder(path.substr(w.folder.size()))) {
        return false;
    }
    const std::optional<std::u16string> name = FoldedName(path.substr(w.folder.size()));
    if (!name) return false;
    const auto it = w.changedAt.find(*name);
    return it == w.changedAt.end() || it->second <= epoch;
}

std::optional<FileMark> Sys_FileMark(std::u16string_view path) {
    Facts facts;
    if (!PlainFileFacts(path, &facts)) return std::nullopt;
    return MarkOf(facts);
}

std::optional<FileMark> Sys_SettledFileMark(std::u16string_view path) {
    Facts facts;
    // A name of the driver folder is vouched for only as a name of the folder the watch holds,
    // looked at after the file was opened: the file was not reached through a folder swapped in.
    if (!PlainFileFacts(path, &facts)) return std::nullopt;
    return VouchedMark(facts, path);
}

bool Sys_OpenFileFacts(HANDLE file, std::u16string_view path, std::uint64_t* size,
                       std::optional<FileMark>* settled) {
    Facts facts;
    if (!FactsOf(file, &facts) || !IsPlainFile(facts)) return false;
    const FileMark mark = MarkOf(facts);
    *size = mark.size;
    *settled = VouchedMark(facts, path);
    return true;
}

std::optional<FileMark> Sys_SettledFolderMark() {
    Facts facts;
    {
        FolderWatch& w = TheWatch();
        std::lock_guard hold(w.lock);
        if (w.handle == INVALID_HANDLE_VALUE || !FactsOf(w.held.get(), &facts)) return std::nullopt;
    }
    return SettledMarkOf(facts);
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
