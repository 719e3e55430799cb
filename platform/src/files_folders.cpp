// The machine's fixed folders (Windows, System32, the temporary folder), temporary file names,
// and the process's current directory and full path names. The fixed folders are made on
// demand, as an installed system would already have them.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "facts_internal.h"
#include "files_internal.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat::files {
namespace {

constexpr std::u16string_view kWindowsFolder = u"C:\\Windows";
constexpr std::u16string_view kSystemFolder = u"C:\\Windows\\System32";
constexpr std::u16string_view kTempFolder = u"C:\\Windows\\Temp\\";

// Where the search for a free temporary number starts; moved on by every search so that
// callers in quick succession do not all probe the same names.
std::atomic<uint32_t> g_nextUnique{0};

const struct Registrar {
    Registrar() {
        RegisterReset([] { g_nextUnique = 0; });
    }
} g_registrar;

uint32_t StartUnique() {
    uint32_t start = g_nextUnique.fetch_add(1);
    if (start == 0) {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        start = static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        g_nextUnique = start + 1;
    }
    return start;
}

bool EnsureFolder(std::u16string_view windowsPath, DWORD* error) {
    std::u16string path(windowsPath);
    std::string host;
    // A job asks for the temporary folder for every page's file: a folder there as written,
    // reached without a link, is told by opening it as a folder, where the mapping's look also
    // takes its facts. Anything else is left to that look, which refuses a link on the way.
    if (LexicalHostPath(path, &host, error)) {
        const long there = OpenRefusingLinks(host, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (there >= 0) {
            close(static_cast<int>(there));
            return true;
        }
    }
    PathLookup lookup;
    if (!MapFilePath(path.c_str(), &host, error, &lookup)) return false;
    if (lookup.found && S_ISDIR(lookup.facts.st_mode)) return true;
    std::error_code ec;
    std::filesystem::create_directories(host, ec);
    if (ec) {
        *error = ErrorFromErrno(ec.value());
        return false;
    }
    return true;
}

UINT FolderAnswer(std::u16string_view folder, LPWSTR buffer, UINT size) {
    DWORD error = 0;
    if (!EnsureFolder(folder, &error)) {
        SetLastError(error);
        return 0;
    }
    return CopyOutText(folder, size, buffer);
}

std::u16string FoldedName(std::string_view hostName) {
    return FoldedText(FromUtf8(std::string(hostName)));
}

// The names of one folder, listed once and then kept up to date by the host's change events, so
// that the search for a free temporary name learns whether a name is taken in any case without
// listing the folder for every name. The folder is listed again whenever the events cannot vouch
// for the names: another folder, a lost event, the folder gone or moved, a forked process (whose
// queue is its parent's). Without change events every search lists the folder.
class FolderNames {
  public:
    FolderNames() {
        pthread_atfork(nullptr, nullptr, [] { TheFolderNames().forked_ = true; });
    }

    // Brings the names of `folder` (host path, with the facts the mapping has just seen) up to
    // date; false when the folder cannot be read.
    bool Refresh(const std::string& folder, const struct stat& facts) {
        if (forked_) {
            forked_ = false;
            if (notify_ >= 0) close(notify_);
            notify_ = -1;
            Forget();
        }
        if (notify_ < 0 && !gaveUp_) {
            notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            gaveUp_ = notify_ < 0;
        }
        if (watch_ >= 0 && (dev_ != facts.st_dev || ino_ != facts.st_ino)) Forget();
        if (watch_ >= 0) Drain();
        if (watch_ >= 0) return true;
        return Watch(folder, facts) || List(AT_FDCWD, folder);
    }

    // Whether a name of the folder equals `folded` without case.
    bool Taken(const std::u16string& folded) const { return folded_.count(folded) != 0; }

    // Whether the names kept are those of `folder` (host path), as far as the watch knows
    // without asking the host.
    bool Watching(const std::string& folder) const {
        return !forked_ && watch_ >= 0 && folder == folder_;
    }

    // Right after `name` was made in `folder` by an exclusive create: whether another name of
    // the folder equals it in any case. The create's own event must come through the watch in
    // this drain, which shows the watched folder is the one the path leads to now; without it
    // the names vouch for nothing.
    Spelling AfterCreate(const std::string& folder, const std::string& name) {
        if (!Watching(folder) || names_.count(name) != 0) return Spelling::kUnknown;
        Drain();
        if (watch_ < 0 || names_.count(name) == 0) return Spelling::kUnknown;
        const auto it = folded_.find(FoldedName(name));
        return it != folded_.end() && it->second > 1 ? Spelling::kAnother : Spelling::kAlone;
    }

    void Forget() {
        if (watch_ >= 0 && notify_ >= 0) inotify_rm_watch(notify_, watch_);
        watch_ = -1;
        folder_.clear();
        names_.clear();
        folded_.clear();
    }

    static FolderNames& TheFolderNames() {
        static FolderNames names;
        return names;
    }

  private:
    void Add(const std::string& name) {
        if (names_.insert(name).second) ++folded_[FoldedName(name)];
    }
    void Remove(const std::string& name) {
        if (names_.erase(name) == 0) return;
        auto it = folded_.find(FoldedName(name));
        if (it != folded_.end() && --it->second == 0) folded_.erase(it);
    }

    // Watches before listing: a change made while the list is read is queued, and events are
    // applied name by name, so the last one of each name decides.
    bool Watch(const std::string& folder, const struct stat& facts) {
        if (notify_ < 0) return false;
        const long opened =
            OpenRefusingLinks(folder, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (opened < 0) return false;
        const int dir = static_cast<int>(opened);
        struct stat now;
        bool listed = false;
        if (fstat(dir, &now) == 0 && now.st_dev == facts.st_dev && now.st_ino == facts.st_ino) {
            // A watch of the very folder the descriptor holds, whatever its path names meanwhile.
            const std::string self = "/proc/self/fd/" + std::to_string(dir);
            watch_ = inotify_add_watch(notify_, self.c_str(), kMask);
            if (watch_ >= 0) {
                dev_ = facts.st_dev;
                ino_ = facts.st_ino;
                folder_ = folder;
                Drain();  // what an earlier watch left queued
                listed = watch_ >= 0 && List(dir, ".");
                if (!listed) Forget();
            }
        }
        close(dir);
        return listed;
    }

    bool List(int at, const std::string& folder) {
        names_.clear();
        folded_.clear();
        const int fd = openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        DIR* d = fdopendir(fd);
        if (!d) {
            close(fd);
            return false;
        }
        while (dirent* e = readdir(d))
            Add(e->d_name);
        closedir(d);
        return true;
    }

    void Drain() {
        DrainEvents(notify_, [this](const inotify_event& event) {
            if (event.mask & IN_Q_OVERFLOW) {
                Forget();
            } else if (watch_ >= 0 && event.wd == watch_) {
                if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                    Forget();
                } else if (event.len && (event.mask & (IN_CREATE | IN_MOVED_TO))) {
                    Add(event.name);
                } else if (event.len && (event.mask & (IN_DELETE | IN_MOVED_FROM))) {
                    Remove(event.name);
                }
            }
        });
    }

    static constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    int notify_ = -1;
    int watch_ = -1;
    bool gaveUp_ = false;
    std::atomic<bool> forked_{false};
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::string folder_;  // the host path the watched folder was found by
    std::unordered_set<std::string> names_;
    std::unordered_map<std::u16string, int> folded_;
};

std::mutex g_namesMutex;

// A prefix that makes one plain name with the number and ".tmp": no separator, nothing the path
// rules would drop or refuse.
bool PlainPrefix(std::u16string_view prefix) {
    for (char16_t c : prefix) {
        if (c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'<' || c == u'>' ||
            c == u'"' || c == u'|' || c == u'?' || c == u'*') {
            return false;
        }
    }
    return true;
}

std::u16string Hex(UINT value) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    do {
        out.insert(out.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value);
    return out;
}

std::mutex g_madeMutex;
std::u16string g_madeName;  // folded; empty when none was formed

}  // namespace

void NoteMadeTempName(std::u16string_view name) {
    std::u16string folded = plat::FoldedText(name);
    std::lock_guard lock(g_madeMutex);
    g_madeName = std::move(folded);
}

bool MadeNameFreeInFolder(const std::string& folder, const struct stat& facts,
                          const std::string& name) {
    const std::u16string folded = FoldedName(name);
    {
        std::lock_guard lock(g_madeMutex);
        if (g_madeName.empty() || g_madeName != folded) return false;
    }
    std::lock_guard lock(g_namesMutex);
    FolderNames& names = FolderNames::TheFolderNames();
    return names.Refresh(folder, facts) && !names.Taken(folded);
}

bool WatchesFolder(const std::string& folder) {
    std::lock_guard lock(g_namesMutex);
    return FolderNames::TheFolderNames().Watching(folder);
}

Spelling SpellingAfterCreate(const std::string& folder, const std::string& name) {
    {
        std::lock_guard lock(g_namesMutex);
        const Spelling kept = FolderNames::TheFolderNames().AfterCreate(folder, name);
        if (kept != Spelling::kUnknown) return kept;
    }
    // The folder's names as the host lists them now, the new one among them.
    DIR* d = opendir(folder.c_str());
    if (!d) return Spelling::kUnknown;
    const std::u16string folded = FoldedName(name);
    Spelling answer = Spelling::kAlone;
    while (dirent* e = readdir(d)) {
        if (name != e->d_name && FoldedName(e->d_name) == folded) {
            answer = Spelling::kAnother;
            break;
        }
    }
    closedir(d);
    return answer;
}

}  // namespace plat::files

using namespace plat::files;

extern "C" {

UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    if (DWORD error = plat::WindowsFolderError()) {
        SetLastError(error);
        return 0;
    }
    return FolderAnswer(kWindowsFolder, lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return FolderAnswer(kSystemFolder, lpBuffer, uSize);
}

DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
    return FolderAnswer(kTempFolder, lpBuffer, nBufferLength);
}

UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                             LPWSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Room must be left for a separator, three prefix characters, four digits and ".tmp".
    const auto path = plat::BoundedWide(lpPathName, MAX_PATH - 14);
    if (!path) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    std::u16string base(*path);
    if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
    const std::u16string prefix(lpPrefixString ? std::u16string_view(lpPrefixString).substr(0, 3)
                                               : std::u16string_view());
    base += prefix;
    auto nameFor = [&](UINT n) { return base + Hex(n) + u".tmp"; };
    UINT unique = uUnique & 0xFFFF;
    if (unique) {
        // The renderer forms a name for every page's file: the create that follows need not
        // list the folder to learn that no other case of it is there.
        if (PlainPrefix(prefix)) NoteMadeTempName(prefix + Hex(unique) + u".tmp");
        CopyOutText(nameFor(unique), MAX_PATH, lpTempFileName);
        return unique;
    }
    std::string host;
    DWORD error = 0;
    plat::PathLookup lookup;
    if (!MapFilePath(path->empty() ? u"." : lpPathName, &host, &error, &lookup)) {
        SetLastError(error);
        return 0;
    }
    if (!lookup.found || !S_ISDIR(lookup.facts.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    uint32_t start = StartUnique();
    if (PlainPrefix(prefix)) {
        // Each name is made by an exclusive create in the folder the mapping found, unless the
        // folder holds it in another case.
        std::lock_guard lock(g_namesMutex);
        FolderNames& names = FolderNames::TheFolderNames();
        if (names.Refresh(host, lookup.facts)) {
            for (uint32_t i = 0; i < 0xFFFF; ++i) {
                UINT n = (start + i) % 0xFFFF + 1;
                const std::string name = plat::ToUtf8(prefix + Hex(n) + u".tmp");
                if (names.Taken(FoldedName(name))) continue;
                const std::string file = host + "/" + name;
                const int fd =
                    open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
                if (fd >= 0) {
                    close(fd);
                    CopyOutText(nameFor(n), MAX_PATH, lpTempFileName);
                    return n;
                }
                error = errno == ENOENT ? MissingError(file) : ErrorFromErrno(errno);
                if (error == ERROR_ALREADY_EXISTS) error = ERROR_FILE_EXISTS;
                if (error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED) break;
            }
            SetLastError(error);
            return 0;
        }
    }
    // A folder that cannot be listed, or a prefix the path rules would read otherwise: each
    // name goes through the open that maps it.
    for (uint32_t i = 0; i < 0xFFFF; ++i) {
        UINT n = (start + i) % 0xFFFF + 1;
        std::u16string name = nameFor(n);
        bool existed = false;
        auto f = OpenFile(name.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, &error,
                          &existed);
        if (f) {
            CopyOutText(name, MAX_PATH, lpTempFileName);
            return n;
        }
        if (error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED) break;
    }
    SetLastError(error);
    return 0;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
    return CopyOutText(plat::CurrentDirectory(), nBufferLength, lpBuffer);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
    std::u16string full;
    std::string host;
    DWORD error = 0;
    if (!lpPathName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!plat::FullWindowsPath(lpPathName, &full, &error) ||
        !MapFilePath(lpPathName, &host, &error)) {
        SetLastError(error);
        return FALSE;
    }
    HostInfo info;
    int err = 0;
    if (!StatHost(-1, host, &info, &err)) {
        SetLastError(err == ENOENT ? MissingError(host) : ErrorFromErrno(err));
        return FALSE;
    }
    if (!info.directory) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    plat::SetCurrentDirectoryPath(full);
    return TRUE;
}

DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                              LPWSTR* lpFilePart) {
    if (lpFilePart) *lpFilePart = nullptr;
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string full;
    DWORD error = 0;
    if (!plat::FullWindowsPath(lpFileName, &full, &error)) {
        SetLastError(error);
        return 0;
    }
    // A name given as a folder ("C:\a\") keeps its trailing separator.
    std::u16string_view given(lpFileName);
    if (full.size() > 3 && (given.back() == u'\\' || given.back() == u'/')) full += u'\\';
    DWORD answer = CopyOutText(full, nBufferLength, lpBuffer);
    if (answer < nBufferLength && lpFilePart && full.back() != u'\\') {
        *lpFilePart = lpBuffer + full.rfind(u'\\') + 1;
    }
    return answer;
}

}  // extern "C"
