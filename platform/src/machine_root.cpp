// The machine root and the mapping of Windows paths into it. Paths are normalised lexically
// first (so "..", "." and separators are settled before the disk is touched), then each
// existing component is matched case-insensitively, refusing links so nothing leaves the root.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files_internal.h"
#include "plat/machine.h"
#include "win/errors.h"

namespace plat {
namespace {

std::mutex g_mutex;
std::string g_root;
std::atomic<uint64_t> g_rootGeneration{0};
std::u16string g_currentDirectory = u"C:\\";
std::u16string g_user;

std::string DefaultRoot() {
    if (const char* env = std::getenv("VQ_MACHINE_ROOT"); env && *env) return env;
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        base = "/tmp";
    }
    return base + "/vqdriver/machine";
}

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

bool IsForbiddenNameChar(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
           c == u'*';
}

bool IsDriveLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A full path that is plain already: a drive, then names one separator apart, none empty, none
// ending in a dot or a space, none holding a character a name may not hold. What the general
// settling makes of it is the path itself, its separators backslashes and its drive letter upper
// case; most paths handed in are such, and are taken so without being split and joined again.
bool IsPlainFullPath(std::u16string_view path) {
    if (path.size() < 4 || path[1] != u':' || !IsSeparator(path[2]) || !IsDriveLetter(path[0]))
        return false;
    for (size_t i = 3; i < path.size(); ++i) {
        const char16_t c = path[i];
        if (IsSeparator(c)) {
            if (IsSeparator(path[i - 1]) || i + 1 == path.size()) return false;
        } else if (IsForbiddenNameChar(c)) {
            return false;
        }
        const bool nameEnds = i + 1 == path.size() || IsSeparator(path[i + 1]);
        if (nameEnds && (c == u'.' || c == u' ')) return false;
    }
    return true;
}

// Splits a normalised "C:\A\B" into the drive letter and its components, views into full.
void SplitFull(std::u16string_view full, char* drive, std::vector<std::u16string_view>* parts) {
    *drive = static_cast<char>(FoldCase(full[0]) - u'A' + 'a');
    parts->clear();
    size_t i = 3;
    while (i < full.size()) {
        size_t j = i;
        while (j < full.size() && full[j] != u'\\')
            ++j;
        if (j > i) parts->emplace_back(full.substr(i, j - i));
        i = j + 1;
    }
}

// Finds the entry of folder `dir` whose name equals `name` under Windows case folding, and
// whether it is a symbolic link.
bool FindNoCase(const std::string& dir, const std::string& name, std::string* found, bool* link) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    std::u16string wanted = FromUtf8(name);
    bool ok = false;
    while (dirent* e = readdir(d)) {
        if (CompareNoCase(FromUtf8(e->d_name), wanted) == 0) {
            *found = e->d_name;
            struct stat st;
            *link =
                e->d_type == DT_UNKNOWN
                    ? lstat((dir + "/" + found->c_str()).c_str(), &st) == 0 && S_ISLNK(st.st_mode)
                    : e->d_type == DT_LNK;
            ok = true;
            break;
        }
    }
    closedir(d);
    return ok;
}

// Names found missing in a folder, remembered with the folder's identity and change time. Any
// entry added, removed or renamed in a folder moves its ctime, which no caller can set back,
// so a remembered miss holds exactly while the folder's ctime is the one seen with it. A folder
// changed in the last two seconds is not trusted: a change that follows at once may still carry
// the same coarse timestamp.
constexpr size_t kMaxMisses = 512;
constexpr int64_t kSettledNanoseconds = 100'000'000;
constexpr int64_t kSettledWholeSeconds = 2;
// Looked up by views as well: every open asks for each folder on its path, which would otherwise
// cost a copy of the path's start each.
struct MissHash {
    using is_transparent = void;
    size_t operator()(std::string_view host) const { return std::hash<std::string_view>()(host); }
};
std::mutex g_missMutex;
// By the missing name's host path.
std::unordered_map<std::string, FolderStamp, MissHash, std::equal_to<>> g_misses;

bool KnownMissing(const std::string& host, const struct stat& folder) {
    std::lock_guard lock(g_missMutex);
    const auto found = g_misses.find(host);
    return found != g_misses.end() && found->second == FolderStampOf(folder);
}

// Whether a miss of this name is remembered at all, whatever its folder's facts now.
bool RememberedMissing(const std::string& host) {
    std::lock_guard lock(g_missMutex);
    return g_misses.count(host) != 0;
}

// A name found there after all: a remembered miss would keep every look below it on the walk.
void ForgetMissing(const std::string& host) {
    std::lock_guard lock(g_missMutex);
    if (!g_misses.empty()) g_misses.erase(host);
}

void RememberMissing(const std::string& host, const struct stat& folder) {
    if (!S_ISDIR(folder.st_mode) || !HasSettled(folder)) return;
    std::lock_guard lock(g_missMutex);
    if (g_misses.size() >= kMaxMisses) g_misses.clear();
    g_misses.insert_or_assign(host, FolderStampOf(folder));
}

// The common look in one walk of the kernel's: the folder, each name written as it is on the
// disk, opened by a call that refuses a link anywhere on the way, then the last name beside it.
// It answers only what the look component by component would answer the same way (the last
// name there and no link, or remembered missing); anything else, or a kernel without the call,
// is left to that look.
bool LookUpExact(const std::string& driveHost, const std::vector<std::u16string_view>& parts,
                 std::string* hostPath, PathLookup* lookup) {
    static std::atomic<bool> unsupported{false};
    if (parts.empty() || unsupported.load(std::memory_order_relaxed)) return false;
    std::string host = driveHost;
    for (size_t k = 0; k + 1 < parts.size(); ++k) {
        host += '/';
        host += ToUtf8(parts[k]);
    }
    // A folder on the way remembered missing is settled sooner by the walk.
    if (MissedBefore(host)) return false;
    const std::string name = ToUtf8(parts.back());
    const size_t folderLength = host.size();
    host += '/';
    host += name;
    // Most names looked up are there as written: the whole path in one call, unless the name
    // is remembered missing, which only the folder's facts can confirm.
    if (!RememberedMissing(host)) {
        const long whole = OpenRefusingLinks(host, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (whole < 0 && errno == ENOSYS) {
            unsupported.store(true, std::memory_order_relaxed);
            return false;
        }
        if (whole >= 0) {
            struct stat st;
            const bool there = fstat(static_cast<int>(whole), &st) == 0 && !S_ISLNK(st.st_mode);
            close(static_cast<int>(whole));
            if (there) {
                *lookup = PathLookup{};
                lookup->driveFound = lookup->found = true;
                lookup->facts = st;
                *hostPath = std::move(host);
                return true;
            }
        }
    }
    const long opened = OpenRefusingLinks(host.substr(0, folderLength),
                                          O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) {
        if (errno == ENOSYS) unsupported.store(true, std::memory_order_relaxed);
        return false;
    }
    const int dir = static_cast<int>(opened);
    struct stat folder, st;
    bool answered = false;
    if (fstat(dir, &folder) == 0) {
        bool missing = KnownMissing(host, folder);
        if (!missing && fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            answered = !S_ISLNK(st.st_mode);
            ForgetMissing(host);
        } else if (!missing && errno == ENOENT) {
            // Not there as written: missing only if no name of the folder matches in any case.
            const std::string folderHost = host.substr(0, host.size() - name.size() - 1);
            std::string other;
            bool link = false;
            missing = files::MadeNameFreeInFolder(folderHost, folder, name) ||
                      !FindNoCase(folderHost, name, &other, &link);
            if (missing) RememberMissing(host, folder);
        }
        if (answered || missing) {
            *lookup = PathLookup{};
            lookup->driveFound = true;
            lookup->found = answered;
            lookup->missing = missing;
            lookup->onlyNameMissing = missing && S_ISDIR(folder.st_mode);
            if (answered) lookup->facts = st;
            answered = true;
        }
    }
    close(dir);
    if (answered) *hostPath = std::move(host);
    return answered;
}

}  // namespace

bool HasSettled(const struct stat& facts) {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    const int64_t age = (int64_t{now.tv_sec} - facts.st_ctim.tv_sec) * 1'000'000'000 +
                        (now.tv_nsec - facts.st_ctim.tv_nsec);
    const int64_t settled =
        facts.st_ctim.tv_nsec == 0 ? kSettledWholeSeconds * 1'000'000'000 : kSettledNanoseconds;
    return age >= settled;
}

bool MissedBefore(const std::string& host) {
    std::lock_guard lock(g_missMutex);
    if (g_misses.empty()) return false;
    const std::string_view path(host);
    for (size_t slash = path.find('/', 1); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
        if (g_misses.find(path.substr(0, slash)) != g_misses.end()) return true;
    }
    return g_misses.find(path) != g_misses.end();
}

namespace {

void ForgetMisses() {
    std::lock_guard lock(g_missMutex);
    g_misses.clear();
}

struct ResetRegistrar {
    ResetRegistrar() { RegisterReset(&ForgetMisses); }
    ~ResetRegistrar() { UnregisterReset(&ForgetMisses); }
} g_resetRegistrar;

}  // namespace

namespace {

// A root given relative to the host's working folder is taken as of the moment it is given: the
// machine does not move when the working folder does, and the change watches, which must know
// every folder above the root, can watch it.
std::string Absolute(const std::string& folder) {
    if (folder.empty() || folder[0] == '/') return folder;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(folder, ec);
    if (ec) return folder;
    // "." and empty components are dropped; ".." is kept, as only the disk can tell where it leads.
    std::string out;
    for (const std::filesystem::path& part : full.relative_path()) {
        if (part.empty() || part == ".") continue;
        out += '/';
        out += part.string();
    }
    return out.empty() ? std::string("/") : out;
}

}  // namespace

std::string MachineRoot() {
    std::lock_guard lock(g_mutex);
    if (g_root.empty()) g_root = Absolute(DefaultRoot());
    return g_root;
}

void SetMachineRoot(const std::string& hostFolder) {
    std::lock_guard lock(g_mutex);
    g_root = Absolute(hostFolder);
    g_rootGeneration.fetch_add(1, std::memory_order_release);
}

uint64_t MachineRootGeneration() {
    return g_rootGeneration.load(std::memory_order_acquire);
}

std::u16string CurrentUser() {
    std::lock_guard lock(g_mutex);
    if (g_user.empty()) {
        const char* env = std::getenv("USER");
        g_user = FromUtf8(env && *env ? env : "user");
    }
    return g_user;
}

void SetCurrentUser(std::u16string_view name) {
    std::lock_guard lock(g_mutex);
    g_user = name;
}

std::u16string CurrentDirectory() {
    std::lock_guard lock(g_mutex);
    return g_currentDirectory;
}

void SetCurrentDirectoryPath(std::u16string_view fullWindowsPath) {
    std::lock_guard lock(g_mutex);
    g_currentDirectory = fullWindowsPath;
}

bool FullWindowsPath(std::u16string_view path, std::u16string* full, DWORD* error) {
    if (path.substr(0, 4) == u"\\\\?\\") path.remove_prefix(4);
    if (IsPlainFullPath(path)) {
        full->assign(path);
        (*full)[0] = FoldCase(path[0]);
        std::replace(full->begin(), full->end(), u'/', u'\\');
        return true;
    }
    if (path.empty()) {
        *error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        *error = ERROR_BAD_PATHNAME;  // network shares are not part of this machine
        return false;
    }
    std::u16string base;
    std::u16string_view rest = path;
    bool hasDrive = path.size() >= 2 && path[1] == u':' && IsDriveLetter(path[0]);
    if (hasDrive) {
        base = std::u16string(1, FoldCase(path[0])) + u":\\";
        rest = path.substr(2);
        // "D:x" is relative to the current directory only when that is on drive D.
        if (!rest.empty() && !IsSeparator(rest[0])) {
            std::u16string current = CurrentDirectory();
            if (FoldCase(current[0]) == base[0]) base = std::move(current);
        }
    } else if (IsSeparator(path[0])) {
        base = CurrentDirectory().substr(0, 3);
    } else {
        base = CurrentDirectory();
    }
    std::vector<std::u16string_view> parts;
    char drive;
    SplitFull(base, &drive, &parts);
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && IsSeparator(rest[i]))
            ++i;
        size_t j = i;
        while (j < rest.size() && !IsSeparator(rest[j]))
            ++j;
        std::u16string_view part = rest.substr(i, j - i);
        i = j;
        if (part.empty() || part == u".") continue;
        if (part == u"..") {
            if (parts.empty()) {
                *error = ERROR_ACCESS_DENIED;  // above the drive root: outside the machine
                return false;
            }
            parts.pop_back();
            continue;
        }
        for (char16_t c : part) {
            if (IsForbiddenNameChar(c)) {
                *error = ERROR_INVALID_NAME;
                return false;
            }
        }
        // Windows drops trailing dots and spaces of a name.
        while (!part.empty() && (part.back() == u'.' || part.back() == u' '))
            part.remove_suffix(1);
        if (part.empty()) continue;
        parts.emplace_back(part);
    }
    std::u16string out = base.substr(0, 3);
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += u'\\';
        out += parts[k];
    }
    *full = out;
    return true;
}

namespace {

// A plain full path of printable ASCII maps as it is written: what the general settling would
// make of it, without its copies. Most paths the driver opens are such.
bool PlainHostPath(std::u16string_view path, std::string* hostPath) {
    if (!IsPlainFullPath(path) ||
        std::any_of(path.begin(), path.end(), [](char16_t c) { return c >= 0x7F; }))
        return false;
    std::string host = MachineRoot();
    host.reserve(host.size() + path.size());
    host += '/';
    host += static_cast<char>(path[0] | 0x20);
    for (size_t i = 2; i < path.size(); ++i)
        host += IsSeparator(path[i]) ? '/' : static_cast<char>(path[i]);
    *hostPath = std::move(host);
    return true;
}

}  // namespace

bool LexicalHostPath(std::u16string_view windowsPath, std::string* hostPath, DWORD* error) {
    if (PlainHostPath(windowsPath, hostPath)) return true;
    std::u16string full;
    if (!FullWindowsPath(windowsPath, &full, error)) return false;
    char drive;
    std::vector<std::u16string_view> parts;
    SplitFull(full, &drive, &parts);
    std::string host = MachineRoot() + "/" + std::string(1, drive);
    for (const auto& part : parts) {
        host += '/';
        host += ToUtf8(part);
    }
    *hostPath = std::move(host);
    return true;
}

bool MapPath(std::u16string_view windowsPath, std::string* hostPath, DWORD* error) {
    PathLookup lookup;
    return MapPath(windowsPath, hostPath, error, &lookup);
}

bool MapPath(std::u16string_view windowsPath, std::string* hostPath, DWORD* error,
             bool* driveFound) {
    PathLookup lookup;
    if (!MapPath(windowsPath, hostPath, error, &lookup)) return false;
    if (driveFound) *driveFound = lookup.driveFound;
    return true;
}

bool MapPath(std::u16string_view windowsPath, std::string* hostPath, DWORD* error,
             PathLookup* lookup) {
    std::u16string full;
    if (!FullWindowsPath(windowsPath, &full, error)) return false;
    char drive;
    std::vector<std::u16string_view> parts;
    SplitFull(full, &drive, &parts);
    // One lstat per component, from the drive's own folder down: each existing one may not be
    // a link, and the first missing one ends the lookups.
    std::string host = MachineRoot() + "/" + std::string(1, drive);
    if (LookUpExact(host, parts, hostPath, lookup)) return true;
    struct stat st;
    bool existing = lstat(host.c_str(), &st) == 0;
    bool link = existing && S_ISLNK(st.st_mode);
    *lookup = PathLookup{};
    lookup->driveFound = existing;
    bool lastMissing = false;
    bool sure = true;  // of a missing component
    for (size_t k = 0; k < parts.size(); ++k) {
        if (link) break;
        std::string name = ToUtf8(parts[k]);
        size_t end = host.size();
        host += '/';
        host += name;
        if (!existing) continue;
        const struct stat folder = st;  // the last component found
        if (KnownMissing(host, folder)) {
            existing = false;
        } else if (lstat(host.c_str(), &st) == 0) {
            link = S_ISLNK(st.st_mode);
            ForgetMissing(host);
        } else {
            const int err = errno;
            std::string other;
            if (FindNoCase(host.substr(0, end), name, &other, &link)) {
                host.replace(end + 1, std::string::npos, other);
                // The next component's folder facts come from the name as it is on the disk.
                if (!link && lstat(host.c_str(), &st) != 0) existing = false;
            } else {
                // Only a name the host says is not there is remembered or answered as missing.
                sure = err == ENOENT || err == ENOTDIR;
                if (sure) RememberMissing(host, folder);
                existing = false;
            }
        }
        if (!existing) lastMissing = k + 1 == parts.size() && S_ISDIR(folder.st_mode);
    }
    if (link) {
        *error = ERROR_ACCESS_DENIED;
        return false;
    }
    lookup->found = existing;
    lookup->missing = !existing && sure;
    lookup->onlyNameMissing = lastMissing && sure;
    if (existing) lookup->facts = st;
    *hostPath = std::move(host);
    return true;
}

}  // namespace plat
