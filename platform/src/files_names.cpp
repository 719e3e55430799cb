// Calls on file and folder names: attributes, delete, move, copy, create and remove folders.
// Deleting or renaming a file is judged against its open handles as Windows judges a delete
// request; a copy goes through the same opens as CreateFileW, so it meets the same checks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "files_internal.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat::files {
namespace {

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Looks up an existing name; false with the Windows error of a missing one.
bool StatExisting(const std::string& host, HostInfo* info, DWORD* error) {
    int err = 0;
    if (StatHost(-1, host, info, &err)) return true;
    *error = err == ENOENT ? MissingError(host) : ErrorFromErrno(err);
    return false;
}

constexpr Claim kDeleteClaim{false, false, true,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};

bool CopyContents(int from, int to, DWORD* error) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = ErrorFromErrno(errno);
            return false;
        }
        if (got == 0) return true;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(to, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                *error = put < 0 ? ErrorFromErrno(errno) : ERROR_DISK_FULL;
                return false;
            }
            done += put;
        }
    }
}

}  // namespace
}  // namespace plat::files

using namespace plat::files;

extern "C" {

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
    std::string host;
    DWORD error = 0;
    HostInfo info;
    if (!MapFilePath(lpFileName, &host, &error) || !StatExisting(host, &info, &error)) {
        SetLastError(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    return info.attributes;
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
    std::string host;
    DWORD error = 0;
    HostInfo info;
    // A file there as written is judged through its own open; anything else is looked up first.
    std::optional<RemovalCheck> others;
    int fd = -1;
    if (lpFileName && plat::LexicalHostPath(lpFileName, &host, &error) &&
        !plat::MissedBefore(host) && OpenExact(host, false, &fd, &info)) {
        others.emplace(fd);
    } else if (!MapFilePath(lpFileName, &host, &error) || !StatExisting(host, &info, &error)) {
        return Fail(error);
    }
    if (info.directory || (info.attributes & FILE_ATTRIBUTE_READONLY)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (!others) others.emplace(host, info.id);
    if (others->Refused()) return Fail(ERROR_SHARING_VIOLATION);
    auto lock = LockOpenTable();
    if (!CheckClaimLocked(info.id, kDeleteClaim, &error)) return Fail(error);
    // Handles that share deletion keep working on the file after its name is gone.
    if (unlink(host.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    constexpr DWORD kKnown =
        MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
    // A missing new name asks for a delete at the next boot, which this machine has not.
    if (!lpNewFileName || (dwFlags & ~kKnown)) return Fail(ERROR_INVALID_PARAMETER);
    std::string from, to;
    DWORD error = 0;
    HostInfo source;
    if (!MapFilePath(lpExistingFileName, &from, &error) || !StatExisting(from, &source, &error) ||
        !MapFilePath(lpNewFileName, &to, &error)) {
        return Fail(error);
    }
    HostInfo target;
    int err = 0;
    bool targetExists = StatHost(-1, to, &target, &err);
    if (!targetExists && err != ENOENT) return Fail(ErrorFromErrno(err));
    if (targetExists && target.id == source.id) {
        // The same file under another case: the rename only changes the case of its name.
        std::u16string full;
        if (!plat::FullWindowsPath(lpNewFileName, &full, &error)) return Fail(error);
        to = to.substr(0, to.rfind('/') + 1) + plat::ToUtf8(full.substr(full.rfind(u'\\') + 1));
        if (to == from) return TRUE;
        targetExists = false;
    } else if (targetExists) {
        if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
        if (target.directory || source.directory || (target.attributes & FILE_ATTRIBUTE_READONLY)) {
            return Fail(ERROR_ACCESS_DENIED);
        }
    }
    RemovalCheck others(from, source.id);
    if (others.Refused()) return Fail(ERROR_SHARING_VIOLATION);
    auto lock = LockOpenTable();
    if (!CheckClaimLocked(source.id, kDeleteClaim, &error)) return Fail(error);
    if (targetExists && IsOpenLocked(target.id)) return Fail(ERROR_ACCESS_DENIED);
    if (rename(from.c_str(), to.c_str()) != 0) {
        return Fail(errno == ENOENT ? MissingError(to) : ErrorFromErrno(errno));
    }
    RenamedLocked(source.id, to);
    return TRUE;
}

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    DWORD error = 0;
    bool existed = false;
    auto in = OpenFile(lpExistingFileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0, &error,
                       &existed);
    if (!in) return Fail(error);
    auto out = OpenFile(lpNewFileName, GENERIC_WRITE, 0, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, &error, &existed);
    if (!out) return Fail(error);
    if (!CopyContents(in->fd, out->fd, &error)) {
        out->deleteOnClose = true;  // no half-copied file is left behind
        return Fail(error);
    }
    // The copy keeps the last write time and the read-only attribute of its source.
    HostInfo info;
    int err = 0;
    struct stat st;
    if (StatHost(in->fd, "", &info, &err) && fstat(in->fd, &st) == 0) {
        timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out->fd, times);
        if (info.attributes & FILE_ATTRIBUTE_READONLY) fchmod(out->fd, st.st_mode & 0555);
    }
    return TRUE;
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    std::string host;
    DWORD error = 0;
    if (!MapFilePath(lpPathName, &host, &error)) return Fail(error);
    if (mkdir(host.c_str(), 0777) != 0) {
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    }
    return TRUE;
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
    std::string host;
    std::u16string full;
    DWORD error = 0;
    HostInfo info;
    if (!plat::FullWindowsPath(lpPathName ? lpPathName : u"", &full, &error) ||
        !MapFilePath(lpPathName, &host, &error) || !StatExisting(host, &info, &error)) {
        return Fail(error);
    }
    if (!info.directory) return Fail(ERROR_DIRECTORY);
    if (full.size() <= 3) return Fail(ERROR_ACCESS_DENIED);  // a drive's root stays
    // The process holds its current directory open, as Windows does.
    std::string current;
    HostInfo currentInfo;
    int err = 0;
    if (plat::MapPath(plat::CurrentDirectory(), &current, &error) &&
        StatHost(-1, current, &currentInfo, &err) && currentInfo.id == info.id) {
        return Fail(ERROR_SHARING_VIOLATION);
    }
    auto lock = LockOpenTable();
    if (!CheckClaimLocked(info.id, kDeleteClaim, &error)) return Fail(error);
    if (rmdir(host.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

}  // extern "C"
