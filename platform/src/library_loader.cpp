// The module loader: code libraries are real shared objects dlopen'ed from the virtual
// namespace, resource modules are container files read into memory and never executed. Each
// file is loaded once per kind and reference counted; one recursive lock plays the loader
// lock, so a DllMain may call back into the loader on its own thread.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "files_internal.h"
#include "library_modules.h"
#include "plat/machine.h"
#include "plat/resource_container.h"
#include "win/errors.h"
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

struct Module {
    std::u16string windowsPath;
    dev_t device = 0;
    ino_t inode = 0;
    bool code = false;
    void* dl = nullptr;
    DllMainProc dllMain = nullptr;
    long refs = 0;
    std::vector<uint8_t> fileBytes;  // data loads: the file the resources point into
    std::vector<detail::ResourceEntry> resources;
};

std::recursive_mutex g_loaderLock;
std::map<uintptr_t, std::unique_ptr<Module>> g_modules;
uintptr_t g_nextHandle = 0x10000000;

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

bool ReadWholeFile(const std::string& host, std::vector<uint8_t>* bytes, DWORD* error) {
    // Non-blocking, so that a pipe swapped in for the file cannot stall the loader.
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = ERROR_MOD_NOT_FOUND;
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxDataFileSize;
    if (ok) {
        bytes->resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes->size()) {
            ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        bytes->resize(done);  // a file that shrank meanwhile is judged by what was read
    }
    close(fd);
    if (!ok) *error = ERROR_BAD_EXE_FORMAT;
    return ok;
}

bool StartsWith(const std::vector<uint8_t>& bytes, const uint8_t* magic, size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

constexpr uint8_t kElfMagic[4] = {0x7f, 'E', 'L', 'F'};

bool LoadData(Module* m, const std::string& host, DWORD* error) {
    if (!ReadWholeFile(host, &m->fileBytes, error)) return false;
    if (StartsWith(m->fileBytes, rsrc::kMagic, 4)) {
        if (detail::ParseContainer(m->fileBytes.data(), m->fileBytes.size(), &m->resources))
            return true;
    } else if (StartsWith(m->fileBytes, kElfMagic, 4)) {
        size_t offset = 0, size = 0;
        if (!detail::FindElfSection(m->fileBytes, rsrc::kEmbeddedSection, &offset, &size))
            return true;  // a library without resources: loads, finds nothing
        // Kept on its own so the container starts aligned, as the string pointers need.
        m->fileBytes =
            std::vector<uint8_t>(m->fileBytes.begin() + static_cast<ptrdiff_t>(offset),
                                 m->fileBytes.begin() + static_cast<ptrdiff_t>(offset + size));
        if (detail::ParseContainer(m->fileBytes.data(), m->fileBytes.size(), &m->resources))
            return true;
    }
    *error = ERROR_BAD_EXE_FORMAT;
    return false;
}

bool LoadCode(Module* m, const std::string& host, DWORD* error) {
    std::vector<uint8_t> head;
    {
        int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            *error = ERROR_MOD_NOT_FOUND;
            return false;
        }
        head.resize(4);
        ssize_t n = read(fd, head.data(), head.size());
        close(fd);
        head.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    if (!StartsWith(head, kElfMagic, 4)) {
        *error = ERROR_BAD_EXE_FORMAT;
        return false;
    }
    // An absolute path keeps dlopen from searching the host's library folders.
    char absolute[PATH_MAX];
    if (!realpath(host.c_str(), absolute)) {
        *error = ERROR_MOD_NOT_FOUND;
        return false;
    }
    m->dl = dlopen(absolute, RTLD_NOW | RTLD_LOCAL);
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

// Windows gives a module name without a path and without an extension the library extension
// ".dll"; a trailing dot asks for a name without one. A path names its file as it is.
std::u16string WithDefaultExtension(std::u16string_view name) {
    if (!IsBareName(name)) return std::u16string(name);
    std::u16string_view base = BaseName(name);
    if (!base.empty() && base.back() == u'.')
        return std::u16string(name.substr(0, name.size() - 1));
    if (base.find(u'.') == std::u16string_view::npos) return std::u16string(name) + u".dll";
    return std::u16string(name);
}

HMODULE Load(std::u16string_view givenName, DWORD flags) {
    const std::u16string fullName = WithDefaultExtension(givenName);
    const std::u16string_view name = fullName;
    std::lock_guard lock(g_loaderLock);
    bool asData = (flags & kDataFlags) != 0;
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
    for (const auto& candidate : candidates) {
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
            return AsHandle(value);
        }
    }
    auto m = std::make_unique<Module>();
    m->windowsPath = full;
    m->device = st.st_dev;
    m->inode = st.st_ino;
    m->code = !asData;
    if (!(asData ? LoadData(m.get(), host, &error) : LoadCode(m.get(), host, &error))) {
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
}

// A fresh process has no modules; those still loaded are told the process ends.
void ResetModules() {
    std::lock_guard lock(g_loaderLock);
    auto modules = std::move(g_modules);
    g_modules.clear();
    for (auto& [value, m] : modules)
        Unload(m.get(), AsHandle(value), reinterpret_cast<LPVOID>(1));
}

struct Registrar {
    Registrar() { RegisterReset(ResetModules); }
} g_registrar;

}  // namespace

namespace detail {

const std::vector<ResourceEntry>* ModuleResources(HMODULE module) {
    static const std::vector<ResourceEntry> kProgramResources;  // the program carries none
    if (!module || reinterpret_cast<uintptr_t>(module) == kProgramHandle) return &kProgramResources;
    std::lock_guard lock(g_loaderLock);
    Module* m = Find(module);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &m->resources;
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
    plat::Module* m = plat::Find(module);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--m->refs > 0) return TRUE;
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
