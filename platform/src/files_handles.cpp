// File handles and their I/O. Each CreateFileW is one host descriptor with its own position;
// the table of open files by host identity judges share modes across handles of this process
// (other processes' opens are judged by the locks of files_share.cpp), and the last close of a
// file carries out its delete-on-close.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "files_internal.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat::files {
namespace {

struct IdHash {
    size_t operator()(const FileId& id) const {
        return std::hash<uint64_t>()(static_cast<uint64_t>(id.ino) * 1000003u ^ id.dev);
    }
};

struct OpenEntry {
    std::vector<const FileObject*> opens;
    std::vector<uint64_t> sections;  // sizes of the live mapped sections
    std::string host;                // where the file was last seen, for delete-on-close
    bool directory = false;
    bool deletePending = false;
};

std::mutex g_tableMutex;
std::unordered_map<FileId, OpenEntry, IdHash> g_table;

// An open with no data access neither checks nor constrains sharing, as on Windows.
bool Participates(const Claim& c) {
    return c.read || c.write || c.remove;
}

bool Compatible(const Claim& a, const Claim& b) {
    auto allows = [](const Claim& holder, const Claim& asker) {
        return (!asker.read || (holder.share & FILE_SHARE_READ)) &&
               (!asker.write || (holder.share & FILE_SHARE_WRITE)) &&
               (!asker.remove || (holder.share & FILE_SHARE_DELETE));
    };
    return allows(a, b) && allows(b, a);
}

const struct Registrar {
    Registrar() {
        RegisterReset([] {
            std::lock_guard lock(g_tableMutex);
            g_table.clear();
        });
    }
} g_registrar;

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

std::shared_ptr<FileObject> Refuse(DWORD* error, DWORD code) {
    *error = code;
    return nullptr;
}

// Moves the position of `f`; `limit` is the largest position the caller can be told.
bool MovePointer(const FileObject& f, int64_t distance, DWORD method, uint64_t limit,
                 int64_t* position, DWORD* error) {
    int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = lseek(f.fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        HostInfo info;
        int err = 0;
        if (!StatHost(f.fd, "", &info, &err)) {
            *error = ErrorFromErrno(err);
            return false;
        }
        base = static_cast<int64_t>(info.size);
    } else if (method != FILE_BEGIN) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    int64_t target = 0;
    if (base < 0 || __builtin_add_overflow(base, distance, &target)) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (target < 0) {
        *error = ERROR_NEGATIVE_SEEK;
        return false;
    }
    if (static_cast<uint64_t>(target) > limit) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (lseek(f.fd, target, SEEK_SET) < 0) {
        *error = ErrorFromErrno(errno);
        return false;
    }
    *position = target;
    return true;
}

}  // namespace

FileObject::~FileObject() {
    if (changes) EndQueuedRead(*changes);
    {
        std::lock_guard lock(g_tableMutex);
        auto it = g_table.find(id);
        if (it != g_table.end()) {
            auto& opens = it->second.opens;
            auto mine = std::find(opens.begin(), opens.end(), this);
            if (mine != opens.end()) {
                opens.erase(mine);
                if (deleteOnClose) it->second.deletePending = true;
            }
            if (opens.empty() && it->second.sections.empty()) {
                // Delete only the file this open had: its name may since hold another one.
                HostInfo now;
                int err = 0;
                if (it->second.deletePending && StatHost(-1, it->second.host, &now, &err) &&
                    now.id == id) {
                    if (it->second.directory) {
                        rmdir(it->second.host.c_str());
                    } else {
                        unlink(it->second.host.c_str());
                    }
                }
                g_table.erase(it);
            }
        }
    }
    if (fd >= 0) close(fd);
}

std::unique_lock<std::mutex> LockOpenTable() {
    return std::unique_lock(g_tableMutex);
}

bool CheckClaimLocked(const FileId& id, const Claim& claim, DWORD* error) {
    auto it = g_table.find(id);
    if (it == g_table.end()) return true;
    if (it->second.deletePending) {
        *error = ERROR_ACCESS_DENIED;
        return false;
    }
    if (!Participates(claim)) return true;
    for (const FileObject* open : it->second.opens) {
        if (Participates(open->claim) && !Compatible(open->claim, claim)) {
            *error = ERROR_SHARING_VIOLATION;
            return false;
        }
    }
    if (claim.remove && !it->second.sections.empty()) {
        *error = ERROR_ACCESS_DENIED;  // a mapped file cannot be deleted or renamed
        return false;
    }
    return true;
}

bool IsOpenLocked(const FileId& id) {
    return g_table.count(id) != 0;
}

void RenamedLocked(const FileId& id, const std::string& newHost) {
    if (auto it = g_table.find(id); it != g_table.end()) it->second.host = newHost;
}

void AddSectionLocked(const FileId& id, uint64_t size) {
    g_table[id].sections.push_back(size);
}

void RemoveSectionLocked(const FileId& id, uint64_t size) {
    auto it = g_table.find(id);
    if (it == g_table.end()) return;
    auto& sections = it->second.sections;
    if (auto s = std::find(sections.begin(), sections.end(), size); s != sections.end()) {
        sections.erase(s);
    }
}

uint64_t MappedSizeLocked(const FileId& id) {
    auto it = g_table.find(id);
    if (it == g_table.end() || it->second.sections.empty()) return 0;
    return *std::max_element(it->second.sections.begin(), it->second.sections.end());
}

// A file that is there, each name written as it is on the disk, opens in one call that refuses
// a link anywhere on the way, as the look component by component does. False wherever that call
// cannot answer alone (a name in another case, a link, a folder, a missing name, a read-only
// file asked for writing, a kernel without the call): the look then decides, as for any other
// open.
bool OpenExact(const std::string& host, bool write, int* fd, HostInfo* info, bool factsOnly) {
    static std::atomic<bool> unsupported{false};
    if (unsupported.load(std::memory_order_relaxed)) return false;
    const long opened =
        OpenRefusingLinks(host, factsOnly ? O_PATH | O_NOFOLLOW | O_CLOEXEC
                                          : (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NOCTTY |
                                                O_CLOEXEC | O_NONBLOCK);
    if (opened < 0) {
        if (errno == ENOSYS) unsupported.store(true, std::memory_order_relaxed);
        return false;
    }
    int err = 0;
    if (!StatHost(static_cast<int>(opened), "", info, &err) || !info->regular ||
        (write && (info->attributes & FILE_ATTRIBUTE_READONLY))) {
        close(static_cast<int>(opened));
        return false;
    }
    *fd = static_cast<int>(opened);
    return true;
}

namespace {

enum class Made { kLeftToLook, kMade, kExists };

// A new file in the folder whose names the watch keeps (the temporary folder, where a job makes
// a file for each page), made by one call that refuses a link anywhere on the way: the exclusive
// create says the name is free as written, and the kept names, brought up to date by the create's
// own event, say whether it is free in any case. Where another case holds it the file made goes
// again. Anything else (a folder not watched, a name or folder in another case, a link, a kernel
// without the call) is left to the look by components, with nothing made.
Made CreateBesideKeptNames(const std::string& host, int* fd) {
    static std::atomic<bool> unsupported{false};
    const size_t slash = host.rfind('/');
    if (unsupported.load(std::memory_order_relaxed) || slash == std::string::npos) {
        return Made::kLeftToLook;
    }
    const std::string folder = host.substr(0, slash);
    if (!WatchesFolder(folder)) return Made::kLeftToLook;
    const long made =
        OpenRefusingLinks(host, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (made < 0) {
        if (errno == ENOSYS) unsupported.store(true, std::memory_order_relaxed);
        return Made::kLeftToLook;
    }
    const Spelling spelling = SpellingAfterCreate(folder, host.substr(slash + 1));
    if (spelling == Spelling::kAlone) {
        *fd = static_cast<int>(made);
        return Made::kMade;
    }
    unlink(host.c_str());
    close(static_cast<int>(made));
    return spelling == Spelling::kAnother ? Made::kExists : Made::kLeftToLook;
}

}  // namespace

std::shared_ptr<FileObject> OpenFile(const WCHAR* name, DWORD access, DWORD share,
                                     DWORD disposition, DWORD flags, DWORD* error, bool* existed) {
    *existed = false;
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
        (share & ~(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))) {
        return Refuse(error, ERROR_INVALID_PARAMETER);
    }
    auto f = std::make_shared<FileObject>();
    bool writeData = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA);
    f->claim.read = access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA);
    f->claim.write = writeData || (access & FILE_APPEND_DATA);
    f->claim.remove = (access & (DELETE | GENERIC_ALL)) || (flags & FILE_FLAG_DELETE_ON_CLOSE);
    f->claim.share = share;
    f->append = !writeData && (access & FILE_APPEND_DATA);
    f->writeAttributes = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_ATTRIBUTES);
    f->deleteOnClose = flags & FILE_FLAG_DELETE_ON_CLOSE;
    if (disposition == TRUNCATE_EXISTING && !writeData) {
        return Refuse(error, ERROR_INVALID_PARAMETER);
    }
    // Only a folder's change reads are ever queued.
    f->overlapped = flags & FILE_FLAG_OVERLAPPED;
    if (f->overlapped && (disposition != OPEN_EXISTING || !(flags & FILE_FLAG_BACKUP_SEMANTICS)))
        return Refuse(error, ERROR_NOT_SUPPORTED);
    // A handle that may neither read, write, delete nor set times only tells the file's facts:
    // it holds the file without opening its data, as a look at its attributes does.
    const bool factsOnly =
        disposition == OPEN_EXISTING && !Participates(f->claim) && !f->writeAttributes;

    std::string host;
    HostInfo info;
    DWORD ignored = 0;
    // Every disposition but CREATE_NEW opens a file that is there as it is; a name the mapping
    // remembers missing is left to the mapping, which answers it at once.
    bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    const bool inPlace = disposition != CREATE_NEW && name &&
                         LexicalHostPath(name, &host, &ignored) && !MissedBefore(host) &&
                         OpenExact(host, f->claim.write || truncate, &f->fd, &info, factsOnly);
    *existed = inPlace;
    if (!inPlace) truncate = false;
    bool created = false;
    if (disposition == CREATE_NEW && name && LexicalHostPath(name, &host, &ignored)) {
        switch (CreateBesideKeptNames(host, &f->fd)) {
            case Made::kMade:
                created = true;
                break;
            case Made::kExists:
                return Refuse(error, ERROR_FILE_EXISTS);
            case Made::kLeftToLook:
                break;
        }
    }
    PathLookup lookup;
    if (f->fd < 0 && !MapFilePath(name, &host, error, &lookup)) return nullptr;
    // A name that appears or vanishes between the look and the open is looked at again.
    for (int attempt = 0; f->fd < 0; ++attempt) {
        if (attempt == 4) return Refuse(error, ERROR_SHARING_VIOLATION);
        // The mapping has just looked at the name: a first open that only reads answers a
        // missing one from that look.
        if (attempt == 0 && lookup.missing &&
            (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
            return Refuse(error, MissingError(lookup));
        }
        HostInfo info;
        int err = ENOENT;
        // The mapping's look answers the first attempt: what it found, or a name not there.
        bool exists = false;
        if (attempt == 0 && lookup.found) {
            exists = KindOf(lookup.facts, &info);
        } else if (attempt > 0 || !lookup.missing) {
            exists = StatHost(-1, host, &info, &err);
        }
        if (!exists && err != ENOENT) return Refuse(error, ErrorFromErrno(err));
        if (exists) {
            if (disposition == CREATE_NEW) return Refuse(error, ERROR_FILE_EXISTS);
            truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
            if (info.directory) {
                if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || truncate) {
                    return Refuse(error, ERROR_ACCESS_DENIED);
                }
                f->directory = true;
                f->fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            } else {
                if (!info.regular) return Refuse(error, ERROR_ACCESS_DENIED);
                // The host lets its superuser write anything; a read-only file stays read-only.
                if ((f->claim.write || truncate) && (info.attributes & FILE_ATTRIBUTE_READONLY)) {
                    return Refuse(error, ERROR_ACCESS_DENIED);
                }
                int mode = f->claim.write || truncate ? O_RDWR : O_RDONLY;
                f->fd = factsOnly ? open(host.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)
                                  : open(host.c_str(), mode | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            }
            if (f->fd < 0 && errno != ENOENT) return Refuse(error, ErrorFromErrno(errno));
            *existed = true;
        } else {
            if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
                return Refuse(error, MissingError(host));
            }
            f->fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (f->fd < 0 && errno != EEXIST) {
                return Refuse(error, errno == ENOENT ? MissingError(host) : ErrorFromErrno(errno));
            }
            created = f->fd >= 0;
            truncate = false;
            *existed = false;
        }
    }
    int err = 0;
    if (!inPlace && !StatHost(f->fd, "", &info, &err)) return Refuse(error, ErrorFromErrno(err));
    f->id = info.id;
    if (f->overlapped && !f->directory) return Refuse(error, ERROR_NOT_SUPPORTED);
    // This process's own opens are judged first: they also know of pending deletes and mapped
    // sections. Other processes' opens are judged outside the table lock, since their judge may
    // have to wait; the table is then asked again, as an open of this process may have come in.
    auto judgeHere = [&](DWORD* refusal) {
        if (!CheckClaimLocked(f->id, f->claim, refusal)) return false;
        if (truncate && MappedSizeLocked(f->id) > 0) {
            *refusal = ERROR_USER_MAPPED_FILE;
            return false;
        }
        return true;
    };
    DWORD refusal = 0;
    bool allowed = false;
    {
        std::lock_guard lock(g_tableMutex);
        allowed = judgeHere(&refusal);
    }
    if (allowed && !f->directory) allowed = ClaimAcrossProcesses(f->fd, f->claim, &refusal);
    if (allowed) {
        std::lock_guard lock(g_tableMutex);
        allowed = judgeHere(&refusal);
        if (allowed) {
            OpenEntry& entry = g_table[f->id];
            entry.opens.push_back(f.get());
            entry.host = host;
            entry.directory = f->directory;
        }
    }
    if (!allowed) {
        if (created) unlink(host.c_str());
        return Refuse(error, refusal);
    }
    // An empty file is left alone: the host takes a cut to zero as the start of a rewrite and
    // pushes the file's new contents to disk when it closes.
    struct stat now {};
    if (truncate && (fstat(f->fd, &now) != 0 || now.st_size != 0) && ftruncate(f->fd, 0) != 0)
        return Refuse(error, ErrorFromErrno(errno));
    return f;
}

}  // namespace plat::files

using plat::files::Fail;
using plat::files::FileObject;

namespace {

LONGLONG TicksOf(const FILETIME& t) {
    return static_cast<LONGLONG>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

// The facts of an open handle; false with the last error set.
bool FactsOf(HANDLE hFile, plat::files::HostInfo* info) {
    auto f = plat::LookupHandleAs<FileObject>(hFile);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    int err = 0;
    if (!plat::files::StatHost(f->fd, "", info, &err))
        return Fail(plat::files::ErrorFromErrno(err));
    return true;
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
    DWORD error = 0;
    bool existed = false;
    auto f = plat::files::OpenFile(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition,
                                   dwFlagsAndAttributes, &error, &existed);
    if (!f) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = plat::InsertHandle(std::move(f));
    bool reported = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
    SetLastError(existed && reported ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    auto f = plat::LookupHandleAs<FileObject>(hFile);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (lpOverlapped || !lpNumberOfBytesRead) return Fail(ERROR_INVALID_PARAMETER);
    if (f->directory) return Fail(ERROR_INVALID_FUNCTION);
    if (!f->claim.read) return Fail(ERROR_ACCESS_DENIED);
    if (nNumberOfBytesToRead && !lpBuffer) return Fail(ERROR_NOACCESS);
    auto* out = static_cast<char*>(lpBuffer);
    DWORD total = 0;
    while (total < nNumberOfBytesToRead) {
        size_t chunk = std::min<size_t>(nNumberOfBytesToRead - total, size_t{1} << 30);
        ssize_t got = read(f->fd, out + total, chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *lpNumberOfBytesRead = total;
            return Fail(plat::files::ErrorFromErrno(errno));
        }
        if (got == 0) break;  // end of file: success with what was there
        total += static_cast<DWORD>(got);
    }
    *lpNumberOfBytesRead = total;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    auto f = plat::LookupHandleAs<FileObject>(hFile);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (lpOverlapped || !lpNumberOfBytesWritten) return Fail(ERROR_INVALID_PARAMETER);
    if (f->directory) return Fail(ERROR_INVALID_FUNCTION);
    if (!f->claim.write) return Fail(ERROR_ACCESS_DENIED);
    if (nNumberOfBytesToWrite && !lpBuffer) return Fail(ERROR_NOACCESS);
    if (f->append && nNumberOfBytesToWrite && lseek(f->fd, 0, SEEK_END) < 0) {
        return Fail(plat::files::ErrorFromErrno(errno));
    }
    const auto* in = static_cast<const char*>(lpBuffer);
    DWORD total = 0;
    while (total < nNumberOfBytesToWrite) {
        size_t chunk = std::min<size_t>(nNumberOfBytesToWrite - total, size_t{1} << 30);
        ssize_t put = write(f->fd, in + total, chunk);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            *lpNumberOfBytesWritten = total;
            return Fail(put < 0 ? plat::files::ErrorFromErrno(errno) : ERROR_DISK_FULL);
        }
        total += static_cast<DWORD>(put);
    }
    *lpNumberOfBytesWritten = total;
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
    auto f = plat::LookupHandleAs<FileObject>(hFile);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the distance is a signed 32-bit value and the answer must fit 32 bits.
    int64_t distance = lDistanceToMove;
    uint64_t limit = 0xFFFFFFFEu;
    if (lpDistanceToMoveHigh) {
        distance =
            static_cast<int64_t>((uint64_t{static_cast<DWORD>(*lpDistanceToMoveHigh)} << 32) |
                                 static_cast<DWORD>(lDistanceToMove));
        limit = INT64_MAX;
    }
    int64_t position = 0;
    DWORD error = 0;
    if (!plat::files::MovePointer(*f, distance, dwMoveMethod, limit, &position, &error)) {
        SetLastError(error);
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
    // A low part of 0xFFFFFFFF is told from failure by the last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                             PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod) {
    auto f = plat::LookupHandleAs<FileObject>(hFile);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    int64_t position = 0;
    DWORD error = 0;
    if (!plat::files::MovePointer(*f, liDistanceToMove.QuadPart, dwMoveMethod, INT64_MAX, &position,
                                  &error)) {
        return Fail(error);
    }
    if (lpNewFilePointer) lpNewFilePointer->QuadPart = position;
    return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    auto f = plat::LookupHandleAs<FileObject>(hFile);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (f->directory) return Fail(ERROR_INVALID_FUNCTION);
    if (!f->claim.write) return Fail(ERROR_ACCESS_DENIED);
    off_t position = lseek(f->fd, 0, SEEK_CUR);
    if (position < 0) return Fail(plat::files::ErrorFromErrno(errno));
    // A mapped view must never reach past the end of its file.
    auto lock = plat::files::LockOpenTable();
    if (plat::files::MappedSizeLocked(f->id) > static_cast<uint64_t>(position)) {
        return Fail(ERROR_USER_MAPPED_FILE);
    }
    if (ftruncate(f->fd, position) != 0) return Fail(plat::files::ErrorFromErrno(errno));
    return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    auto f = plat::LookupHandleAs<FileObject>(hFile);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (!lpFileSize) return Fail(ERROR_INVALID_PARAMETER);
    plat::files::HostInfo info;
    int err = 0;
    if (!plat::files::StatHost(f->fd, "", &info, &err)) {
        return Fail(plat::files::ErrorFromErrno(err));
    }
    lpFileSize->QuadPart = static_cast<LONGLONG>(info.size);
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
    // As with SetFilePointer, a low part of 0xFFFFFFFF is told from failure by the last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size.QuadPart);
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    auto f = plat::LookupHandleAs<FileObject>(hFile);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (!f->claim.write) return Fail(ERROR_ACCESS_DENIED);
    if (fsync(f->fd) != 0) return Fail(plat::files::ErrorFromErrno(errno));
    return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
    auto f = plat::LookupHandleAs<FileObject>(hFile);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    plat::files::HostInfo info;
    int err = 0;
    if (!plat::files::StatHost(f->fd, "", &info, &err)) {
        return Fail(plat::files::ErrorFromErrno(err));
    }
    if (lpCreationTime) *lpCreationTime = info.creation;
    if (lpLastAccessTime) *lpLastAccessTime = info.access;
    if (lpLastWriteTime) *lpLastWriteTime = info.write;
    return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime,
                        const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
    auto f = plat::LookupHandleAs<FileObject>(hFile);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (!f->writeAttributes) return Fail(ERROR_ACCESS_DENIED);
    (void)lpCreationTime;  // the host keeps no settable creation time
    // A missing time, 0 and all ones each leave that time as it is.
    auto toHost = [](const FILETIME* t) {
        timespec ts{0, UTIME_OMIT};
        if (!t) return ts;
        uint64_t ticks = (uint64_t{t->dwHighDateTime} << 32) | t->dwLowDateTime;
        if (ticks == 0 || ticks == UINT64_MAX) return ts;
        ts.tv_sec = static_cast<time_t>(ticks / 10000000) - 11644473600LL;
        ts.tv_nsec = static_cast<long>(ticks % 10000000) * 100;
        return ts;
    };
    timespec times[2] = {toHost(lpLastAccessTime), toHost(lpLastWriteTime)};
    if (futimens(f->fd, times) != 0) return Fail(plat::files::ErrorFromErrno(errno));
    return TRUE;
}

// The facts come from the open file itself, not its name: a file renamed or replaced since the
// open is still the one told of, as on Windows.
BOOL WINAPI GetFileInformationByHandle(HANDLE hFile,
                                       LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
    plat::files::HostInfo info;
    if (!FactsOf(hFile, &info)) return FALSE;
    if (!lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
    const auto device = static_cast<uint64_t>(info.id.dev);
    const auto index = static_cast<uint64_t>(info.id.ino);
    BY_HANDLE_FILE_INFORMATION out{};
    out.dwFileAttributes = info.attributes;
    out.ftCreationTime = info.creation;
    out.ftLastAccessTime = info.access;
    out.ftLastWriteTime = info.write;
    // A volume's serial number is 32 bits; the device's two halves are folded into it.
    out.dwVolumeSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
    out.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    out.nFileSizeLow = static_cast<DWORD>(info.size);
    out.nNumberOfLinks = info.links;
    out.nFileIndexHigh = static_cast<DWORD>(index >> 32);
    out.nFileIndexLow = static_cast<DWORD>(index);
    *lpFileInformation = out;
    return TRUE;
}

BOOL WINAPI GetFileInformationByHandleEx(HANDLE hFile,
                                         FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                         LPVOID lpFileInformation, DWORD dwBufferSize) {
    plat::files::HostInfo info;
    if (!FactsOf(hFile, &info)) return FALSE;
    if (!lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
    switch (FileInformationClass) {
        case FileBasicInfo: {
            if (dwBufferSize < sizeof(FILE_BASIC_INFO)) return Fail(ERROR_BAD_LENGTH);
            FILE_BASIC_INFO out{};
            out.CreationTime.QuadPart = TicksOf(info.creation);
            out.LastAccessTime.QuadPart = TicksOf(info.access);
            out.LastWriteTime.QuadPart = TicksOf(info.write);
            out.ChangeTime.QuadPart = TicksOf(info.change);
            out.FileAttributes = info.attributes;
            std::memcpy(lpFileInformation, &out, sizeof out);
            return TRUE;
        }
        case FileIdInfo: {
            if (dwBufferSize < sizeof(FILE_ID_INFO)) return Fail(ERROR_BAD_LENGTH);
            // The whole device and inode, unfolded: equal identities name the same file.
            FILE_ID_INFO out{};
            out.VolumeSerialNumber = static_cast<ULONGLONG>(info.id.dev);
            const auto index = static_cast<uint64_t>(info.id.ino);
            for (int i = 0; i < 8; ++i)
                out.FileId.Identifier[i] = static_cast<BYTE>(index >> (8 * i));
            std::memcpy(lpFileInformation, &out, sizeof out);
            return TRUE;
        }
    }
    return Fail(ERROR_INVALID_PARAMETER);
}

}  // extern "C"
