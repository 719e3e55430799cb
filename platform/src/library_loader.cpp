// The module loader: code libraries are real shared objects dlopen'ed from the virtual
// namespace, resource modules are container files read into memory and never executed. Each
// file is loaded once per kind and reference counted; one recursive lock plays the loader
// lock, so a DllMain may call back into the loader on its own thread.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "files_internal.h"
#include "library_modules.h"
#include "plat/le_bytes.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/resource_container.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/kernel_base.h"
#include "win/library.h"

namespace plat {
namespace {

typedef BOOL(WINAPI* DllMainProc)(HINSTANCE, DWORD, LPVOID);

// Resource modules and libraries read as data are held whole in memory; far above any real
// driver file, low enough that a hostile size cannot exhaust the process.
constexpr off_t kMaxDataFileSize = 256 * 1024 * 1024;
constexpr DWORD kKnownFlags = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                              LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_LIBRARY_AS_IMAGE_RESOURCE |
                              0x40 /* LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE */;
constexpr DWORD kDataFlags =
    DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | 0x40;
// The running program's module handle: the classic image base, never a table handle.
constexpr uintptr_t kProgramHandle = 0x400000;

// Memory of its own for a file's bytes, handed over already backed: reading a file of a few
// hundred kilobytes into fresh memory would otherwise take a page fault for every page.
// A container read a part at a time reserves its whole size unbacked instead: the parts never
// read cost nothing.
class PageBuffer {
  public:
    enum Backing { kBacked, kReserved };
    PageBuffer() = default;
    explicit PageBuffer(size_t size, Backing backing = kBacked) {
        if (size == 0) return;
        void* at =
            mmap(nullptr, size, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | (backing == kBacked ? MAP_POPULATE : MAP_NORESERVE),
                 -1, 0);
        if (at == MAP_FAILED) return;
        data_ = static_cast<uint8_t*>(at);
        mapped_ = size_ = size;
    }
    ~PageBuffer() {
        if (data_) munmap(data_, mapped_);
    }
    PageBuffer(PageBuffer&& other) noexcept { *this = std::move(other); }
    PageBuffer& operator=(PageBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(mapped_, other.mapped_);
        return *this;
    }

    bool failed(size_t wanted) const { return wanted != 0 && !data_; }
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;
};

// A file loaded as data: its bytes (the whole file, or a library's embedded container alone)
// and the resources that point into them, with the facts of the file they were read from.
// A container file keeps its file open: what the check at load needs (header, table, names
// and string blocks) is read at load, every other resource into its place on first use. A
// driver's resource module is mostly pictures that a call seldom shows.
struct DataImage {
    struct stat facts {};
    PageBuffer bytes;
    detail::ResourceTable resources;
    bool retainable = false;  // the file had not changed for a while when it was read
    int fd = -1;              // a container read on demand
    // Per entry, whether its bytes are in place; changed under the loader lock.
    mutable std::vector<uint8_t> present;

    DataImage() = default;
    DataImage(const DataImage&) = delete;
    DataImage& operator=(const DataImage&) = delete;
    ~DataImage() {
        if (fd >= 0) close(fd);
    }

    bool Of(const struct stat& st) const {
        return st.st_dev == facts.st_dev && st.st_ino == facts.st_ino &&
               st.st_size == facts.st_size && st.st_mtim.tv_sec == facts.st_mtim.tv_sec &&
               st.st_mtim.tv_nsec == facts.st_mtim.tv_nsec &&
               st.st_ctim.tv_sec == facts.st_ctim.tv_sec &&
               st.st_ctim.tv_nsec == facts.st_ctim.tv_nsec;
    }
};

struct Module {
    std::u16string windowsPath;
    dev_t device = 0;
    ino_t inode = 0;
    bool code = false;
    void* dl = nullptr;
    DllMainProc dllMain = nullptr;
    long refs = 0;
    std::shared_ptr<const DataImage> image;  // data loads
    // The generation of its folder's watch armed before its path was looked up (0: none).
    uint64_t foundUnder = 0;
    detail::ResourceTable resources;  // code loads: the embedded container's
};

std::recursive_mutex g_loaderLock;
std::map<uintptr_t, std::unique_ptr<Module>> g_modules;
uintptr_t g_nextHandle = 0x10000000;

// Data files whose last module was freed, newest last. A driver loads its resource module on
// each call and frees it on return; reading the same unchanged file back each time would cost
// more than the call. Their bytes stay within these bounds.
constexpr size_t kRetainedImages = 4;
constexpr size_t kRetainedBytes = 32 * 1024 * 1024;
// A retained file, with the path it was last loaded by and the generation of that path's
// folder watch under which the path was looked up (0: none).
struct Retained {
    std::shared_ptr<const DataImage> image;
    std::u16string windowsPath;
    uint64_t foundUnder = 0;
};
std::vector<Retained> g_retained;

// A file changed less than this before it was read may change again within the resolution of
// its change time, unseen; such a file is read again at each load.
std::atomic<int64_t> g_settleNs{2'000'000'000};

int64_t Ns(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void Retain(std::shared_ptr<const DataImage> image, std::u16string windowsPath,
            uint64_t foundUnder) {
    if (!image || !image->retainable) return;
    g_retained.push_back({std::move(image), std::move(windowsPath), foundUnder});
    size_t bytes = 0;
    for (const Retained& kept : g_retained)
        bytes += kept.image->bytes.size();
    while (!g_retained.empty() && (g_retained.size() > kRetainedImages || bytes > kRetainedBytes)) {
        bytes -= g_retained.front().image->bytes.size();
        g_retained.erase(g_retained.begin());
    }
}

// The first retained file that `matches`, taken out of the retained ones.
template <class Matches>
std::shared_ptr<const DataImage> TakeRetainedWhere(Matches matches) {
    const auto it = std::find_if(g_retained.begin(), g_retained.end(), matches);
    if (it == g_retained.end()) return nullptr;
    std::shared_ptr<const DataImage> image = std::move(it->image);
    g_retained.erase(it);
    return image;
}

std::shared_ptr<const DataImage> TakeRetained(const struct stat& st) {
    return TakeRetainedWhere([&](const Retained& r) { return r.image->Of(st); });
}

// Watches of the folders that data files are loaded from by path. While a folder is unchanged,
// a path in it still names the file it named when it was looked up, so a retained file is found
// again by its path alone, as Windows finds a loaded module by its path: the driver loads its
// resource files on every call, and looking the path up again would cost more than the rest of
// the load. Any change in the folder (a name, attributes, a size, a write) or above it moves the
// folder's generation on, and every path looked up before is looked up again.
struct FolderWatch {
    std::u16string folder;
    HANDLE handle = nullptr;
    uint64_t generation = 0;
};
constexpr size_t kMostWatchedFolders = 4;
constexpr DWORD kFolderChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                 FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                 FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SECURITY;
std::vector<FolderWatch> g_watches;
uint64_t g_lastGeneration = 0;

// The generation under which `folder` stays unchanged from now on; 0 where it cannot be watched.
uint64_t FolderGeneration(std::u16string_view folder) {
    const DWORD lastError = GetLastError();
    auto it = std::find_if(g_watches.begin(), g_watches.end(), [&](const FolderWatch& w) {
        return CompareNoCase(w.folder, folder) == 0;
    });
    uint64_t generation = 0;
    if (it != g_watches.end()) {
        if (WaitForSingleObject(it->handle, 0) == WAIT_TIMEOUT) {
            generation = it->generation;
        } else if (FindNextChangeNotification(it->handle) &&
                   WaitForSingleObject(it->handle, 0) == WAIT_TIMEOUT) {
            // Re-armed, it takes every change from here on. A watch that a change above the
            // folder ended stays signalled, and a fresh one is made.
            generation = it->generation = ++g_lastGeneration;
        } else {
            FindCloseChangeNotification(it->handle);
            g_watches.erase(it);
        }
    }
    if (!generation) {
        const std::u16string path(folder);
        HANDLE handle = FindFirstChangeNotificationW(path.c_str(), FALSE, kFolderChanges);
        if (handle != INVALID_HANDLE_VALUE) {
            if (g_watches.size() >= kMostWatchedFolders) {
                FindCloseChangeNotification(g_watches.front().handle);
                g_watches.erase(g_watches.begin());
            }
            generation = ++g_lastGeneration;
            g_watches.push_back({path, handle, generation});
        }
    }
    SetLastError(lastError);
    return generation;
}

void ForgetWatches() {
    for (const FolderWatch& w : g_watches)
        FindCloseChangeNotification(w.handle);
    g_watches.clear();
}

// The retained file last loaded by `path`, where its folder is still at the generation its path
// was looked up under.
std::shared_ptr<const DataImage> TakeRetainedAt(std::u16string_view path, uint64_t generation) {
    if (!generation) return nullptr;
    return TakeRetainedWhere([&](const Retained& r) {
        return r.foundUnder == generation && CompareNoCase(r.windowsPath, path) == 0;
    });
}

// The folder part of a full path, without its last separator; empty for a drive's own folder.
std::u16string_view FolderOf(std::u16string_view full) {
    const size_t slash = full.rfind(u'\\');
    return slash == std::u16string_view::npos || slash < 3 ? std::u16string_view()
                                                           : full.substr(0, slash);
}

// The layer's own system libraries, each with a fixed handle below the loaded modules' and a
// reference count.
constexpr uintptr_t kSystemHandleBase = 0x08000000;
constexpr size_t kMaxSystemModules = 8;
struct SystemSlot {
    const detail::SystemModule* module = nullptr;
    long refs = 0;
};
SystemSlot g_system[kMaxSystemModules];

SystemSlot* FindSystem(HMODULE handle) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (value < kSystemHandleBase || (value - kSystemHandleBase) % 0x10000 != 0) return nullptr;
    const size_t index = (value - kSystemHandleBase) / 0x10000;
    return index < kMaxSystemModules && g_system[index].module ? &g_system[index] : nullptr;
}

HMODULE AsHandle(uintptr_t value) {
    return reinterpret_cast<HMODULE>(value);
}

Module* Find(HMODULE handle) {
    auto it = g_modules.find(reinterpret_cast<uintptr_t>(handle));
    return it == g_modules.end() ? nullptr : it->second.get();
}

std::u16string_view BaseName(std::u16string_view path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

bool IsBareName(std::u16string_view name) {
    return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

// dlsym also searches a library's dependencies; Windows binds only what the module itself
// exports, so a symbol from anywhere else counts as missing.
void* OwnSymbol(void* dl, const char* name) {
    void* symbol = dlsym(dl, name);
    if (!symbol) return nullptr;
    Dl_info info;
    link_map* owner = nullptr;
    link_map* mine = nullptr;
    if (!dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP)) return nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &mine) != 0) return nullptr;
    return owner == mine ? symbol : nullptr;
}

// Up to `size` bytes at `offset`: fewer where the file ends sooner or a read fails.
size_t ReadUpTo(int fd, uint8_t* to, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, to + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// All of `size` bytes at `offset`, or false.
bool ReadAt(int fd, uint8_t* to, size_t size, uint64_t offset) {
    return ReadUpTo(fd, to, size, offset) == size;
}

bool StartsWith(const uint8_t* bytes, size_t size, const uint8_t* magic, size_t n) {
    return size >= n && std::memcmp(bytes, magic, n) == 0;
}

constexpr uint8_t kElfMagic[4] = {0x7f, 'E', 'L', 'F'};

// Reads what the container's check at load walks: header, entry table, names and string
// blocks, nearby parts in one read. The check itself bounds everything against the file's size.
bool ReadContainerParts(DataImage* image) {
    uint8_t* const base = image->bytes.data();
    const uint64_t size = image->bytes.size();
    const int fd = image->fd;
    if (size < rsrc::kHeaderSize || !ReadAt(fd, base, rsrc::kHeaderSize, 0)) return false;
    const uint64_t count = le::Load32(base + rsrc::kOffEntryCount);
    const uint64_t tableEnd = rsrc::kHeaderSize + count * rsrc::kEntrySize;
    if (count > rsrc::kMaxEntries || tableEnd > size) return false;
    if (!ReadAt(fd, base + rsrc::kHeaderSize, tableEnd - rsrc::kHeaderSize, rsrc::kHeaderSize))
        return false;
    auto entry = [&](uint64_t i) { return base + rsrc::kHeaderSize + i * rsrc::kEntrySize; };
    // Names lie between the table and the first resource's bytes.
    uint64_t dataStart = size;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t offset = le::Load32(entry(i) + rsrc::kOffDataOffset);
        if (offset >= tableEnd) dataStart = std::min(dataStart, offset);
    }
    std::vector<std::pair<uint64_t, uint64_t>> parts{{tableEnd, dataStart}};
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = entry(i);
        const uint32_t type = le::Load32(e + rsrc::kOffType);
        for (uint32_t field : {type, le::Load32(e + rsrc::kOffName)}) {
            const uint64_t at = field & ~rsrc::kNameFlag;
            if ((field & rsrc::kNameFlag) && at >= dataStart && at < size)
                parts.emplace_back(at, std::min(size, at + 2 + 2 * rsrc::kMaxNameLength));
        }
        const uint64_t offset = le::Load32(e + rsrc::kOffDataOffset);
        const uint64_t end = offset + le::Load32(e + rsrc::kOffDataSize);
        if (type == rsrc::kStringType && offset >= tableEnd && end <= size)
            parts.emplace_back(offset, end);
    }
    std::sort(parts.begin(), parts.end());
    constexpr uint64_t kJoinGap = 4096;
    for (size_t i = 0; i < parts.size();) {
        uint64_t from = parts[i].first, to = parts[i].second;
        for (++i; i < parts.size() && parts[i].first <= to + kJoinGap; ++i)
            to = std::max(to, parts[i].second);
        if (to > from && !ReadAt(fd, base + from, to - from, from)) return false;
    }
    if (!detail::ParseContainer(base, size, &image->resources)) return false;
    image->present.assign(image->resources.entries.size(), 0);
    for (size_t i = 0; i < image->resources.entries.size(); ++i) {
        const detail::ResourceEntry& r = image->resources.entries[i];
        image->present[i] = r.size == 0 || (r.type == rsrc::kStringType && r.typeName.empty());
    }
    return true;
}

// What a data file is: a container, read in parts, which keeps its file; a code library, of
// which only the headers and its embedded container are read; or neither, which is refused.
enum class DataFile { kContainer, kLibrary, kOther };

// A code library's embedded container, where it has one (`*found`), read into `image`.
bool ReadEmbeddedContainer(int fd, size_t fileSize, DataImage* image, bool* found, bool* complete) {
    const detail::ElfReader read = [&](uint64_t at, size_t length, uint8_t* to) {
        const bool whole = ReadAt(fd, to, length, at);
        *complete = *complete && whole;
        return whole;
    };
    size_t offset = 0, length = 0;
    *found = detail::FindElfSection(fileSize, read, rsrc::kEmbeddedSection, &offset, &length);
    if (!*found) return true;  // a library without resources: loads, finds nothing
    // Kept on its own so the container starts aligned, as the string pointers need.
    image->bytes = PageBuffer(length);
    return !image->bytes.failed(length) &&
           (length == 0 || read(offset, length, image->bytes.data()));
}

bool ReadDataFile(const std::string& host, DataImage* image, DataFile* kind, bool* embedded,
                  DWORD* error) {
    // Non-blocking, so that a pipe swapped in for the file cannot stall the loader.
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = ERROR_MOD_NOT_FOUND;
        return false;
    }
    struct stat& st = image->facts;
    uint8_t magic[4] = {};
    bool complete = true;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxDataFileSize;
    const size_t wanted = ok ? static_cast<size_t>(st.st_size) : 0;
    const bool head = ok && ReadAt(fd, magic, sizeof magic, 0);
    *kind = head && StartsWith(magic, sizeof magic, rsrc::kMagic, 4) ? DataFile::kContainer
            : head && StartsWith(magic, sizeof magic, kElfMagic, 4)  ? DataFile::kLibrary
                                                                     : DataFile::kOther;
    if (ok && *kind == DataFile::kContainer) {
        image->bytes = PageBuffer(wanted, PageBuffer::kReserved);
        image->fd = fd;
        ok = !image->bytes.failed(wanted) && ReadContainerParts(image);
    } else if (ok && *kind == DataFile::kLibrary) {
        ok = ReadEmbeddedContainer(fd, wanted, image, embedded, &complete);
        close(fd);
    } else {
        ok = false;  // neither: no resources can be found in it
        close(fd);
    }
    if (ok) {
        timespec now{};
        const int64_t settle = g_settleNs.load(std::memory_order_relaxed);
        image->retainable = complete && clock_gettime(CLOCK_REALTIME, &now) == 0 &&
                            Ns(now) - Ns(st.st_ctim) > settle && Ns(now) - Ns(st.st_mtim) > settle;
    }
    if (!ok) *error = ERROR_BAD_EXE_FORMAT;
    return ok;
}

bool LoadData(Module* m, const std::string& host, const struct stat& st, DWORD* error) {
    if (std::shared_ptr<const DataImage> kept = TakeRetained(st)) {
        m->image = std::move(kept);
        return true;
    }
    auto image = std::make_shared<DataImage>();
    DataFile kind = DataFile::kOther;
    bool embedded = false;
    if (!ReadDataFile(host, image.get(), &kind, &embedded, error)) return false;
    const bool parsed =
        kind == DataFile::kContainer || !embedded ||
        detail::ParseContainer(image->bytes.data(), image->bytes.size(), &image->resources);
    if (!parsed) {
        *error = ERROR_BAD_EXE_FORMAT;
        return false;
    }
    m->image = std::move(image);
    return true;
}

bool LoadCode(Module* m, const std::string& host, DWORD* error) {
    uint8_t head[4] = {};
    {
        int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            *error = ERROR_MOD_NOT_FOUND;
            return false;
        }
        ssize_t n = read(fd, head, sizeof head);
        close(fd);
        if (n != static_cast<ssize_t>(sizeof head)) std::memset(head, 0, sizeof head);
    }
    if (!StartsWith(head, sizeof head, kElfMagic, 4)) {
        *error = ERROR_BAD_EXE_FORMAT;
        return false;
    }
    // A path with a slash keeps dlopen from searching the host's library folders; one under a
    // relative machine root is made absolute, so the handle does not hang on the working folder.
    char absolute[PATH_MAX];
    const char* path = host.c_str();
    if (host.front() != '/') {
        if (!realpath(path, absolute)) {
            *error = ERROR_MOD_NOT_FOUND;
            return false;
        }
        path = absolute;
    }
    m->dl = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!m->dl) {
        const char* why = dlerror();
        *error = why && std::strstr(why, "cannot open shared object file") ? ERROR_MOD_NOT_FOUND
                                                                           : ERROR_BAD_EXE_FORMAT;
        return false;
    }
    m->dllMain = reinterpret_cast<DllMainProc>(OwnSymbol(m->dl, "DllMain"));
    auto* bytes = static_cast<const uint8_t*>(OwnSymbol(m->dl, rsrc::kEmbeddedSymbol));
    auto* size = static_cast<const uint32_t*>(OwnSymbol(m->dl, rsrc::kEmbeddedSizeSymbol));
    if (bytes && size && !detail::ParseContainer(bytes, *size, &m->resources)) {
        dlclose(m->dl);
        m->dl = nullptr;
        *error = ERROR_BAD_EXE_FORMAT;
        return false;
    }
    return true;
}

// Windows gives a module name without an extension the library extension ".dll"; a trailing
// dot asks for a name without one. Only bare names get it here: names with a folder are taken as
// given, as the layer's callers rely on.
std::u16string WithDefaultExtension(std::u16string_view name) {
    if (!IsBareName(name)) return std::u16string(name);
    std::u16string_view base = name;
    if (!base.empty() && base.back() == u'.')
        return std::u16string(name.substr(0, name.size() - 1));
    if (base.find(u'.') == std::u16string_view::npos) return std::u16string(name) + u".dll";
    return std::u16string(name);
}

// The data module loaded by `path`, while its folder is still at the generation the path was
// looked up under; its count of loads goes up.
HMODULE FindLoadedAt(std::u16string_view path, uint64_t generation) {
    if (!generation) return nullptr;
    for (auto& [value, m] : g_modules) {
        if (m->code || m->foundUnder != generation || CompareNoCase(m->windowsPath, path) != 0)
            continue;
        ++m->refs;
        return AsHandle(value);
    }
    return nullptr;
}

HMODULE Load(std::u16string_view givenName, DWORD flags) {
    const std::u16string fullName = WithDefaultExtension(givenName);
    const std::u16string_view name = fullName;
    std::lock_guard lock(g_loaderLock);
    bool asData = (flags & kDataFlags) != 0;
    // A system library is found by its bare name or in System32, as code.
    if (!asData) {
        std::u16string_view base = BaseName(name);
        bool inSystem32 =
            IsBareName(name) || CompareNoCase(name.substr(0, name.size() - base.size()),
                                              u"C:\\Windows\\System32\\") == 0;
        for (size_t i = 0; inSystem32 && i < kMaxSystemModules; ++i) {
            SystemSlot& slot = g_system[i];
            if (!slot.module || CompareNoCase(base, slot.module->fileName) != 0) continue;
            if (!slot.module->load()) {
                SetLastError(ERROR_MOD_NOT_FOUND);
                return nullptr;
            }
            ++slot.refs;
            return AsHandle(kSystemHandleBase + i * 0x10000);
        }
    }
    // A bare name of a library already loaded answers that library, as on Windows.
    if (IsBareName(name)) {
        for (auto& [value, m] : g_modules) {
            if (m->code && CompareNoCase(BaseName(m->windowsPath), name) == 0) {
                ++m->refs;
                return AsHandle(value);
            }
        }
    }
    // A bare name is searched as Windows does: the program's folder (System32 here), the
    // Windows folder, then the current directory.
    std::vector<std::u16string> candidates;
    if (IsBareName(name)) {
        candidates = {u"C:\\Windows\\System32\\" + std::u16string(name),
                      u"C:\\Windows\\" + std::u16string(name), std::u16string(name)};
    } else {
        candidates = {std::u16string(name)};
    }
    std::u16string full;
    std::string host;
    DWORD error = 0;
    struct stat st;
    bool found = false;
    // A data file's folder is watched before its path is looked up, so that its retained bytes
    // can be found again by the path for as long as nothing in the folder changes.
    uint64_t foundUnder = 0;
    std::shared_ptr<const DataImage> kept;
    if (asData && !IsBareName(name) && FullWindowsPath(name, &full, &error)) {
        if (const std::u16string_view folder = FolderOf(full); !folder.empty()) {
            foundUnder = FolderGeneration(folder);
            if (HMODULE loaded = FindLoadedAt(full, foundUnder)) return loaded;
            kept = TakeRetainedAt(full, foundUnder);
        }
    }
    if (kept) {
        st = kept->facts;
        found = true;
    }
    for (const auto& candidate : candidates) {
        if (found) break;
        // The mapping refuses links, so the facts it saw of the name are the file's own.
        PathLookup lookup;
        if (FullWindowsPath(candidate, &full, &error) && MapPath(full, &host, &error, &lookup) &&
            lookup.found && S_ISREG(lookup.facts.st_mode)) {
            st = lookup.facts;
            found = true;
            break;
        }
    }
    if (!found) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The same file answers the same handle: a code module serves data loads too, a data
    // module serves only data loads.
    for (auto& [value, m] : g_modules) {
        if (m->device == st.st_dev && m->inode == st.st_ino && (m->code || asData)) {
            ++m->refs;
            // The path just looked up names it under the folder's present generation.
            if (foundUnder && !m->code && CompareNoCase(m->windowsPath, full) == 0)
                m->foundUnder = foundUnder;
            if (kept) Retain(std::move(kept), full, foundUnder);
            return AsHandle(value);
        }
    }
    auto m = std::make_unique<Module>();
    m->windowsPath = full;
    m->device = st.st_dev;
    m->inode = st.st_ino;
    m->code = !asData;
    m->foundUnder = foundUnder;
    if (kept) {
        m->image = std::move(kept);
    } else if (!(asData ? LoadData(m.get(), host, st, &error) : LoadCode(m.get(), host, &error))) {
        SetLastError(error);
        return nullptr;
    }
    uintptr_t value = g_nextHandle;
    g_nextHandle += 0x10000;  // module handles are 64 KiB aligned, like image bases
    m->refs = 1;
    Module* module = m.get();
    g_modules.emplace(value, std::move(m));
    if (module->dllMain && !module->dllMain(AsHandle(value), DLL_PROCESS_ATTACH, nullptr)) {
        // Windows tells the library it is going away before unloading a refused attach.
        module->dllMain(AsHandle(value), DLL_PROCESS_DETACH, nullptr);
        dlclose(module->dl);
        g_modules.erase(value);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return AsHandle(value);
}

std::u16string ProgramPath() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string name = "program";
    if (n > 0) {
        self[n] = 0;
        const char* slash = std::strrchr(self, '/');
        name = slash ? slash + 1 : self;
    }
    return u"C:\\Windows\\System32\\" + FromUtf8(name) + u".exe";
}

void Unload(Module* m, HMODULE handle, LPVOID reserved) {
    if (m->dllMain) m->dllMain(handle, DLL_PROCESS_DETACH, reserved);
    if (m->dl) dlclose(m->dl);
    Retain(std::move(m->image), std::move(m->windowsPath), m->foundUnder);
}

// A fresh process has no modules; those still loaded are told the process ends.
void ResetModules() {
    std::lock_guard lock(g_loaderLock);
    for (SystemSlot& slot : g_system)
        slot.refs = 0;
    auto modules = std::move(g_modules);
    g_modules.clear();
    for (auto& [value, m] : modules)
        Unload(m.get(), AsHandle(value), reinterpret_cast<LPVOID>(1));
    // A fresh process reads its files afresh.
    g_retained.clear();
    ForgetWatches();
}

// On Windows a process's exit first stops its other threads, so none of them can unload a
// library whose code the exit is about to run: its statics' destructors, and what they call.
// Here the other threads run on through the exit, and a thread that ends by freeing its library
// would unmap it under the exit's feet. So from the exit's start no code library is unmapped; the
// host releases them with the process. An exit begins by destroying the exiting thread's own
// thread-locals, before any static: this one belongs to the thread that loaded the layer, the
// program's main thread.
bool g_exiting = false;  // under the loader lock
struct ExitMark {
    ~ExitMark() {
        std::lock_guard lock(g_loaderLock);
        g_exiting = true;
    }
};
thread_local ExitMark t_exitMark;

struct Registrar {
    Registrar() {
        RegisterReset(ResetModules);
        (void)&t_exitMark;
    }
} g_registrar;

}  // namespace

int64_t SetDataFileSettleNs(int64_t nanoseconds) {
    return g_settleNs.exchange(nanoseconds);
}

namespace detail {

void RegisterSystemModule(const SystemModule* module) {
    std::lock_guard lock(g_loaderLock);
    for (SystemSlot& slot : g_system) {
        if (!slot.module) {
            slot.module = module;
            return;
        }
    }
}

const ResourceTable* ModuleResources(HMODULE module) {
    static const ResourceTable kProgramResources;  // the program carries none
    if (!module || reinterpret_cast<uintptr_t>(module) == kProgramHandle) return &kProgramResources;
    std::lock_guard lock(g_loaderLock);
    Module* m = Find(module);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return m->image ? &m->image->resources : &m->resources;
}

const uint8_t* ResourceData(HMODULE module, const ResourceEntry* entry) {
    std::lock_guard lock(g_loaderLock);
    Module* m = module ? Find(module) : nullptr;
    const DataImage* image = m ? m->image.get() : nullptr;
    if (!image || image->fd < 0) return entry->data;
    const size_t index = static_cast<size_t>(entry - image->resources.entries.data());
    if (image->present[index]) return entry->data;
    // Bytes written over since the load would not be the bytes the load checked; a file put in
    // its place leaves these bytes as they were.
    struct stat st;
    auto* at = const_cast<uint8_t*>(entry->data);
    if (fstat(image->fd, &st) != 0 || st.st_size != image->facts.st_size ||
        Ns(st.st_mtim) != Ns(image->facts.st_mtim) ||
        !ReadAt(image->fd, at, entry->size, static_cast<uint64_t>(at - image->bytes.data()))) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    image->present[index] = 1;
    return entry->data;
}

}  // namespace detail

}  // namespace plat

extern "C" {

HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
    if (!fileName || !*fileName || file || (flags & ~plat::kKnownFlags)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return plat::Load(fileName, flags);
}

HMODULE WINAPI LoadLibraryW(LPCWSTR fileName) {
    return LoadLibraryExW(fileName, nullptr, 0);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
    std::lock_guard lock(plat::g_loaderLock);
    if (plat::SystemSlot* system = plat::FindSystem(module)) {
        const bool loaded = system->refs > 0 || system->module->resident;
        FARPROC entry =
            loaded && !IS_INTRESOURCE(procName) ? system->module->entry(procName) : nullptr;
        if (!entry) SetLastError(loaded ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
        return entry;
    }
    plat::Module* m = plat::Find(module);
    if (!m) {
        SetLastError(module ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // Entries are bound by name only; our libraries export no ordinals.
    void* symbol = m->dl && !IS_INTRESOURCE(procName) ? plat::OwnSymbol(m->dl, procName) : nullptr;
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    std::lock_guard lock(plat::g_loaderLock);
    if (plat::SystemSlot* system = plat::FindSystem(module);
        system && (system->refs > 0 || system->module->resident)) {
        if (system->refs > 0) --system->refs;
        return TRUE;
    }
    plat::Module* m = plat::Find(module);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--m->refs > 0) return TRUE;
    if (m->dl && plat::g_exiting) return TRUE;
    // The library still answers GetModuleFileNameW while it detaches.
    plat::Unload(m, module, nullptr);
    plat::g_modules.erase(reinterpret_cast<uintptr_t>(module));
    return TRUE;
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName) {
    if (!moduleName) return plat::AsHandle(plat::kProgramHandle);
    std::u16string_view name(moduleName);
    std::u16string full;
    DWORD error = 0;
    bool bare = plat::IsBareName(name);
    if (!bare && !plat::FullWindowsPath(name, &full, &error)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(plat::g_loaderLock);
    // A resident system library answers by its bare name or its System32 path.
    const std::u16string_view base = plat::BaseName(bare ? name : std::u16string_view(full));
    const bool inSystem32 =
        bare || plat::CompareNoCase(std::u16string_view(full).substr(0, full.size() - base.size()),
                                    u"C:\\Windows\\System32\\") == 0;
    for (size_t i = 0; inSystem32 && i < plat::kMaxSystemModules; ++i) {
        const plat::SystemSlot& slot = plat::g_system[i];
        if (!slot.module || !slot.module->resident) continue;
        const std::u16string fileName = slot.module->fileName;
        if (plat::CompareNoCase(base, fileName) == 0 ||
            plat::CompareNoCase(base, fileName.substr(0, fileName.size() - 4)) == 0)
            return plat::AsHandle(plat::kSystemHandleBase + i * 0x10000);
    }
    for (auto& [value, m] : plat::g_modules) {
        if (!m->code) continue;  // data loads are not modules of the process
        if (bare ? plat::CompareNoCase(plat::BaseName(m->windowsPath), name) == 0
                 : plat::CompareNoCase(m->windowsPath, full) == 0)
            return plat::AsHandle(value);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::u16string path;
    if (!module || reinterpret_cast<uintptr_t>(module) == plat::kProgramHandle) {
        path = plat::ProgramPath();
    } else {
        std::lock_guard lock(plat::g_loaderLock);
        plat::Module* m = plat::Find(module);
        if (!m) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = m->windowsPath;
    }
    if (size == 0 || !fileName) {
        SetLastError(size == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (path.size() < size) {
        std::memcpy(fileName, path.data(), path.size() * sizeof(WCHAR));
        fileName[path.size()] = 0;
        return static_cast<DWORD>(path.size());
    }
    std::memcpy(fileName, path.data(), (size - 1) * sizeof(WCHAR));
    fileName[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE) {
    return TRUE;  // the layer never sends thread notifications
}

}  // extern "C"
