// Host facts in Windows terms for the file-system calls: stat as attributes and FILETIMEs,
// errno as Win32 errors, and the mapping of Windows paths with the system drive present.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "files_internal.h"
#include "win/errors.h"

namespace plat {

// Calls the kernel directly by number, so failure comes back as -1 with the reason in errno, as
// from any host call. A relative path is taken from the current directory.
long OpenRefusingLinks(const std::string& host, std::uint64_t flags, std::uint64_t mode) {
    // Zeroed first, because openat2 rejects a call whose unused fields or bits are not zero. It
    // also rejects a mode without a flag that creates a file.
    open_how how{};
    how.flags = flags;
    how.mode = mode;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return syscall(SYS_openat2, AT_FDCWD, host.c_str(), &how, sizeof how);
}

}  // namespace plat

namespace plat::files {
namespace {

// Seconds from 1601-01-01 (the FILETIME epoch) to 1970-01-01.
constexpr int64_t kEpochDelta = 11644473600LL;

// Several host errors share one Windows error. ELOOP is what a link refused by OpenRefusingLinks
// yields, so it reads as access denied.
constexpr struct {
    int err;
    DWORD error;
} kErrnoTable[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {ELOOP, ERROR_ACCESS_DENIED},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EBADF, ERROR_INVALID_HANDLE},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EBUSY, ERROR_BUSY},
};

FILETIME FromStatx(const struct statx_timestamp& t) {
    return FileTimeFromHost(t.tv_sec, t.tv_nsec);
}

// Joins the halves so that two times compare as plain integers. The high half is widened before
// the shift, which would otherwise overflow 32 bits.
uint64_t Ticks(const FILETIME& t) {
    return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}

}  // namespace

// Counts 100-nanosecond ticks: 1 second and 500 nanoseconds after 1970 gives 11644473601 *
// 10000000 + 5 = 116444736010000005.
FILETIME FileTimeFromHost(int64_t seconds, int64_t nanoseconds) {
    int64_t ticks = 0;
    if (__builtin_add_overflow(seconds, kEpochDelta, &ticks) ||
        __builtin_mul_overflow(ticks, int64_t{10000000}, &ticks) ||
        __builtin_add_overflow(ticks, nanoseconds / 100, &ticks)) {
        // The sign of the input picks the end to clamp to: far past becomes 0, far future the
        // largest signed value.
        ticks = seconds < 0 ? 0 : INT64_MAX;
    }
    if (ticks < 0) ticks = 0;  // before 1601: FILETIME has no such times
    auto value = static_cast<uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

bool StatHost(int fd, const std::string& path, HostInfo* info, int* err) {
    struct statx sx;
    // An empty path asks about the descriptor itself; otherwise `fd` is ignored.
    int rc = path.empty() ? statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx)
                          : statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW,
                                  STATX_BASIC_STATS | STATX_BTIME, &sx);
    if (rc != 0) {
        *err = errno;
        return false;
    }
    // statx gives the device in two parts; joined again they equal the st_dev that KindOf stores,
    // so ids from either compare equal.
    info->id = FileId{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
    info->directory = S_ISDIR(sx.stx_mode);
    info->regular = S_ISREG(sx.stx_mode);
    info->size = info->regular ? sx.stx_size : 0;
    if (info->directory) {
        info->attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else {
        // New files on Windows carry the archive bit; a file nobody may write is read-only.
        info->attributes = FILE_ATTRIBUTE_ARCHIVE;
        if (!(sx.stx_mode & S_IWUSR)) info->attributes |= FILE_ATTRIBUTE_READONLY;
    }
    info->access = FromStatx(sx.stx_atime);
    info->write = FromStatx(sx.stx_mtime);
    info->change = FromStatx(sx.stx_ctime);
    info->links = sx.stx_nlink;
    // The mask tells which fields the host filled in, as not every file system records a birth
    // time.
    if (sx.stx_mask & STATX_BTIME) {
        info->creation = FromStatx(sx.stx_btime);
    } else {
        // Without a birth time the earliest change the host knows stands in for it.
        info->creation = Ticks(info->change) < Ticks(info->write) ? info->change : info->write;
    }
    return true;
}

// Works from a stat already taken, without asking the host, and leaves the times and link count in
// `info` as they were.
bool KindOf(const struct stat& st, HostInfo* info) {
    info->id = FileId{st.st_dev, st.st_ino};
    info->directory = S_ISDIR(st.st_mode);
    info->regular = S_ISREG(st.st_mode);
    info->size = info->regular ? static_cast<uint64_t>(st.st_size) : 0;
    info->attributes = info->directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Only the owner's write bit counts: 0444 adds read-only, 0644 does not. Folders never get it.
    if (!info->directory && !(st.st_mode & S_IWUSR)) info->attributes |= FILE_ATTRIBUTE_READONLY;
    return true;
}

DWORD ErrorFromErrno(int err) {
    for (const auto& entry : kErrnoTable) {
        if (entry.err == err) return entry.error;
    }
    return ERROR_GEN_FAILURE;
}

DWORD MissingError(const std::string& host) {
    size_t slash = host.rfind('/');
    struct stat st;
    // For "/m/c/dir/a.txt" this looks at "/m/c/dir". A plain file in the folder's place also ends
    // as path not found.
    if (slash != std::string::npos && stat(host.substr(0, slash).c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
        return ERROR_FILE_NOT_FOUND;
    }
    return ERROR_PATH_NOT_FOUND;
}

bool MapFilePath(const WCHAR* path, std::string* host, DWORD* error) {
    PathLookup lookup;
    return MapFilePath(path, host, error, &lookup);
}

bool MapFilePath(const WCHAR* path, std::string* host, DWORD* error, PathLookup* lookup) {
    if (!path) {
        *error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (!MapPath(path, host, error, lookup)) return false;
    if (lookup->driveFound) return true;
    std::string drive = MachineRoot() + "/c";
    // A path on another drive is left as mapped, with `driveFound` still false, and no folder is
    // made for it.
    if (host->compare(0, drive.size(), drive) == 0) {
        std::error_code ec;
        // The error code keeps this from throwing. A failure is not reported here; the second
        // mapping runs either way.
        std::filesystem::create_directories(drive, ec);
        // The look before the drive's folder was there tells nothing of the path now.
        return MapPath(path, host, error, lookup);
    }
    return true;
}

DWORD MissingError(const PathLookup& lookup) {
    return lookup.onlyNameMissing ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

DWORD CopyOutText(std::u16string_view text, DWORD size, WCHAR* buffer) {
    // The strict comparison leaves room for the terminator: four characters with size 5 are copied
    // and answer 4, while size 4 answers 5 and leaves the buffer untouched. A null buffer answers
    // 5 at any size.
    if (buffer && size > text.size()) {
        text.copy(buffer, text.size());
        buffer[text.size()] = 0;
        return static_cast<DWORD>(text.size());
    }
    return static_cast<DWORD>(text.size() + 1);
}

}  // namespace plat::files
