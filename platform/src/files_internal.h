// Shared inside the file-system calls: the table of open files by host identity (dev+inode)
// that enforces Windows share modes and delete-on-close, the host stat in Windows terms, and
// the mapping of host errno values to Win32 errors.
#pragma once

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "plat/machine.h"
#include "win/files.h"

namespace plat {
// MapPath, also telling whether the folder of the path's drive exists.
bool MapPath(std::u16string_view windowsPath, std::string* hostPath, DWORD* error,
             bool* driveFound);

// What MapPath saw of the path on the way, as of the look: callers that only read may answer a
// missing name from it instead of asking the host again.
struct PathLookup {
    bool driveFound = false;
    bool found = false;            // every component is there; `facts` are the last one's
    bool missing = false;          // a component is not there, as the host said
    bool onlyNameMissing = false;  // the folder is there, the last name is not
    struct stat facts {};
};
bool MapPath(std::u16string_view windowsPath, std::string* hostPath, DWORD* error,
             PathLookup* lookup);
// The host's open of `host` refusing a symbolic or magic link anywhere on the way (openat2):
// a descriptor, or -1 with errno set, ENOSYS where the kernel has no such call.
long OpenRefusingLinks(const std::string& host, std::uint64_t flags, std::uint64_t mode = 0);
// The host path MapPath gives when every component is on the disk in the case written, found
// without looking at the disk.
bool LexicalHostPath(std::u16string_view windowsPath, std::string* hostPath, DWORD* error);
// Whether the mapping has remembered a name on the way to `host` as missing; a hint only, which
// the mapping itself confirms or not.
bool MissedBefore(const std::string& host);
// Whether a file or folder last changed long enough ago that any change from now on gives it
// another change time: only then may its facts vouch for something remembered about it.
bool HasSettled(const struct stat& facts);
// A folder's identity and change time: its entries change only with its change time, which no
// caller can set back, so what was seen of its names holds while the stamp is the same.
struct FolderStamp {
    dev_t dev;
    ino_t ino;
    time_t ctimeSec;
    long ctimeNsec;
    bool operator==(const FolderStamp&) const = default;
};
inline FolderStamp FolderStampOf(const struct stat& folder) {
    return FolderStamp{folder.st_dev, folder.st_ino, folder.st_ctim.tv_sec, folder.st_ctim.tv_nsec};
}
}  // namespace plat

namespace plat::files {

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};

// What one open of a file claims and what it lets others do, in the terms sharing is judged by.
struct Claim {
    bool read = false;
    bool write = false;
    bool remove = false;
    DWORD share = 0;
};

// One successful CreateFileW. Closing the last handle (or dropping the last section holding it)
// releases its claim and carries out a pending delete-on-close.
class FileObject : public KernelObject {
  public:
    ~FileObject() override;
    int fd = -1;
    bool directory = false;
    bool append = false;  // FILE_APPEND_DATA without FILE_WRITE_DATA
    bool writeAttributes = false;
    bool deleteOnClose = false;
    bool overlapped = false;  // FILE_FLAG_OVERLAPPED: a folder's change reads are queued
    Claim claim;
    FileId id;
    // A folder's recording of changes, from its first ReadDirectoryChangesW on.
    std::shared_ptr<struct FolderChanges> changes;
};

// Ends a folder handle's change read still queued when the handle closes, as aborted.
void EndQueuedRead(struct FolderChanges& changes);

// The host facts of one file in Windows terms.
struct HostInfo {
    FileId id;
    bool directory = false;
    bool regular = false;
    uint64_t size = 0;
    DWORD attributes = 0;
    FILETIME creation{};
    FILETIME access{};
    FILETIME write{};
    FILETIME change{};  // of the data or the metadata; StatHost only
    DWORD links = 0;    // StatHost only
};
// stat of a host path (links not followed) or of an open descriptor (path empty).
bool StatHost(int fd, const std::string& path, HostInfo* info, int* err);

// The kind, identity, size and attributes of a host stat, without its times; true.
bool KindOf(const struct stat& st, HostInfo* info);

DWORD ErrorFromErrno(int err);
// ERROR_PATH_NOT_FOUND when the folder of `host` is missing, else ERROR_FILE_NOT_FOUND.
DWORD MissingError(const std::string& host);

// MapPath, making sure the system drive's folder exists: C:\ always exists on a machine.
bool MapFilePath(const WCHAR* path, std::string* host, DWORD* error);
bool MapFilePath(const WCHAR* path, std::string* host, DWORD* error, PathLookup* lookup);
// MissingError of a name the look found missing.
DWORD MissingError(const PathLookup& lookup);

// A regular file that is there under `host` as written, opened by one call that refuses a link
// anywhere on the way, for writing or reading; false wherever only the look by components can
// answer (see OpenFile). One for the file's facts alone holds it without opening its data.
bool OpenExact(const std::string& host, bool write, int* fd, HostInfo* info,
               bool factsOnly = false);

// The open of CreateFileW with its checks; answers null with the Win32 error.
std::shared_ptr<FileObject> OpenFile(const WCHAR* name, DWORD access, DWORD share,
                                     DWORD disposition, DWORD flags, DWORD* error, bool* existed);

// Share modes across processes (files_share.cpp). ClaimAcrossProcesses judges a new open of a
// regular file, on its own descriptor, against the opens of other processes and, when it may
// stand, holds its claim for them to see; false with ERROR_SHARING_VIOLATION. RemovalCheck
// judges a delete or rename of `host`, still the file `id`, and keeps other processes' opens of
// it waiting until it goes, so the name changes before any of them is judged.
bool ClaimAcrossProcesses(int fd, const Claim& claim, DWORD* error);
class RemovalCheck {
  public:
    RemovalCheck(const std::string& host, const FileId& id);
    // Judges through `fd`, the file itself opened by the caller, and closes it when done.
    explicit RemovalCheck(int fd);
    ~RemovalCheck();
    RemovalCheck(const RemovalCheck&) = delete;
    RemovalCheck& operator=(const RemovalCheck&) = delete;
    // Another process holds the file without sharing its deletion.
    bool Refused() const;

  private:
    int fd_ = -1;
};

// The table lock, held across a check against open files and the name change it allows.
std::unique_lock<std::mutex> LockOpenTable();
// With the table locked: whether `claim` is compatible with every open of `id`; false with
// ERROR_SHARING_VIOLATION, or ERROR_ACCESS_DENIED for a file mapped or pending deletion.
bool CheckClaimLocked(const FileId& id, const Claim& claim, DWORD* error);
bool IsOpenLocked(const FileId& id);
void RenamedLocked(const FileId& id, const std::string& newHost);
// Mapped sections keep a file from being cut below their size.
void AddSectionLocked(const FileId& id, uint64_t size);
void RemoveSectionLocked(const FileId& id, uint64_t size);
uint64_t MappedSizeLocked(const FileId& id);

// Copies `text` with its terminator when it fits in `size` characters and answers its length;
// otherwise answers the size needed, terminator included (the Windows size-query rule).
DWORD CopyOutText(std::u16string_view text, DWORD size, WCHAR* buffer);

FILETIME FileTimeFromHost(int64_t seconds, int64_t nanoseconds);

// Hands each event queued on the inotify descriptor `fd` to `take`, until the queue is empty.
template <class Take>
void DrainEvents(int fd, Take&& take) {
    alignas(inotify_event) char buffer[4096];
    // A read hands over every queued event that fits: one that left room for the largest event
    // found the queue empty, and another read would only say so.
    constexpr ssize_t kLargestEvent = sizeof(inotify_event) + NAME_MAX + 1;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            take(*event);
        }
        if (n + kLargestEvent <= static_cast<ssize_t>(sizeof buffer)) return;
    }
}

// A name GetTempFileNameW has just formed from a number the caller gave, without a look at the
// disk: the look that follows, at the create, finds it missing as written.
void NoteMadeTempName(std::u16string_view name);
// True when `name` (host form) is the name just formed and no name of `folder` (host path, with
// the facts the mapping has just seen) equals it in any case, as the folder's watched names
// say; false when that cannot be told this way, and the folder is to be listed.
bool MadeNameFreeInFolder(const std::string& folder, const struct stat& facts,
                          const std::string& name);

// Whether the names of `folder` (host path) are kept by its watch, as far as can be told without
// asking the host: only then is a create there worth checking against them afterwards.
bool WatchesFolder(const std::string& folder);
// Right after `name` was made in `folder` by an exclusive create: whether another name of the
// folder equals it in any case (kAnother), answered by the watched names when the watch vouches
// for them, else by a listing; kUnknown when the folder cannot be read.
enum class Spelling { kAlone, kAnother, kUnknown };
Spelling SpellingAfterCreate(const std::string& folder, const std::string& name);

}  // namespace plat::files
