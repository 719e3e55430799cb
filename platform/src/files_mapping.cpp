// File mapping: read-only sections over open files, and named or unnamed shared-memory
// sections backed by anonymous host memory. A section keeps its file open; each view is a
// host mapping of its own, so two views of one section see the same bytes at two addresses.
// Names are process-wide, compared without case, with "Local\" standing for no prefix.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "files_internal.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat::files {
namespace {

// Views start on the allocation granularity of Windows.
constexpr uint64_t kGranularity = 64 * 1024;
// Shared-memory sections are bounded: the callers exchange small records.
constexpr uint64_t kMaxMemorySection = uint64_t{1} << 30;

class Section {
  public:
    ~Section();
    int memoryFd = -1;                 // the memory of a shared-memory section
    std::shared_ptr<FileObject> file;  // the file of a file section
    uint64_t size = 0;
    bool writable = false;
    std::u16string name;  // set once the section is listed under it
    int Fd() const { return file ? file->fd : memoryFd; }
};

// One handle to a section, with the access it was opened for.
class SectionHandle : public KernelObject {
  public:
    std::shared_ptr<Section> section;
    bool canWrite = false;
};

struct View {
    std::shared_ptr<Section> section;
    size_t length = 0;
};

std::mutex g_mutex;
std::unordered_map<std::u16string, std::weak_ptr<Section>> g_names;
std::unordered_map<uintptr_t, View> g_views;

void Reset() {
    std::unordered_map<uintptr_t, View> views;
    {
        std::lock_guard lock(g_mutex);
        views.swap(g_views);
        g_names.clear();
    }
    for (auto& [address, view] : views)
        munmap(reinterpret_cast<void*>(address), view.length);
}

const struct Registrar {
    Registrar() { RegisterReset(Reset); }
} g_registrar;

Section::~Section() {
    if (file) {
        auto lock = LockOpenTable();
        RemoveSectionLocked(file->id, size);
    }
    if (memoryFd >= 0) close(memoryFd);
    if (!name.empty()) {
        std::lock_guard lock(g_mutex);
        if (auto it = g_names.find(name); it != g_names.end() && it->second.expired()) {
            g_names.erase(it);
        }
    }
}

std::u16string NameKey(std::u16string_view name) {
    std::u16string key = FoldedText(name);
    if (key.rfind(u"LOCAL\\", 0) == 0) key.erase(0, 6);
    return key;
}

HANDLE FailHandle(DWORD error) {
    SetLastError(error);
    return nullptr;
}

HANDLE Insert(std::shared_ptr<Section> section, bool canWrite) {
    auto handle = std::make_shared<SectionHandle>();
    handle->section = std::move(section);
    handle->canWrite = canWrite;
    return InsertHandle(std::move(handle));
}

// Builds the section a CreateFileMappingW describes; null with the Win32 error.
std::shared_ptr<Section> NewSection(HANDLE hFile, DWORD protect, uint64_t maximum, DWORD* error) {
    auto section = std::make_shared<Section>();
    if (hFile == INVALID_HANDLE_VALUE) {
        if (maximum == 0) {
            *error = ERROR_INVALID_PARAMETER;
            return nullptr;
        }
        if (maximum > kMaxMemorySection) {
            *error = ERROR_NOT_ENOUGH_MEMORY;
            return nullptr;
        }
        section->memoryFd = memfd_create("vq-section", MFD_CLOEXEC);
        if (section->memoryFd < 0 ||
            ftruncate(section->memoryFd, static_cast<off_t>(maximum)) != 0) {
            *error = ERROR_NOT_ENOUGH_MEMORY;
            return nullptr;
        }
        section->size = maximum;
        section->writable = protect == PAGE_READWRITE;
        return section;
    }
    auto file = LookupHandleAs<FileObject>(hFile);
    if (!file) {
        *error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if (protect != PAGE_READONLY) {
        *error = ERROR_NOT_SUPPORTED;  // files are only mapped for reading
        return nullptr;
    }
    if (file->directory || !file->claim.read) {
        *error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    HostInfo info;
    int err = 0;
    if (!StatHost(file->fd, "", &info, &err)) {
        *error = ErrorFromErrno(err);
        return nullptr;
    }
    if (maximum == 0) {
        if (info.size == 0) {
            *error = ERROR_FILE_INVALID;  // an empty file has nothing to map
            return nullptr;
        }
        maximum = info.size;
    } else if (maximum > info.size) {
        *error = ERROR_NOT_ENOUGH_MEMORY;  // a read-only section cannot grow its file
        return nullptr;
    }
    {
        auto lock = LockOpenTable();
        AddSectionLocked(file->id, maximum);
    }
    section->file = std::move(file);
    section->size = maximum;
    return section;
}

}  // namespace
}  // namespace plat::files

using namespace plat::files;

extern "C" {

HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect,
                                 DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) {
    DWORD protect = flProtect & 0xFF;
    if (protect != PAGE_READONLY && protect != PAGE_READWRITE) {
        return FailHandle(ERROR_INVALID_PARAMETER);
    }
    uint64_t maximum = (uint64_t{dwMaximumSizeHigh} << 32) | dwMaximumSizeLow;
    std::u16string key = lpName ? NameKey(lpName) : std::u16string();
    std::shared_ptr<Section> section;
    DWORD error = 0;
    std::unique_lock lock(g_mutex, std::defer_lock);
    if (!key.empty()) {
        lock.lock();
        if (auto it = g_names.find(key); it != g_names.end()) section = it->second.lock();
        if (section) {
            lock.unlock();
            HANDLE handle = Insert(std::move(section), true);
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
        // Built under the lock so that two creators of one name meet in one section; the
        // lock is left before a failed section is destroyed.
        section = NewSection(hFile, protect, maximum, &error);
        if (section) {
            g_names[key] = section;
            section->name = key;
        }
        lock.unlock();
    } else {
        section = NewSection(hFile, protect, maximum, &error);
    }
    if (!section) return FailHandle(error);
    HANDLE handle = Insert(std::move(section), true);
    SetLastError(ERROR_SUCCESS);
    return handle;
}

HANDLE WINAPI OpenFileMappingW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName) {
    if (!lpName) return FailHandle(ERROR_INVALID_PARAMETER);
    std::shared_ptr<Section> section;
    {
        std::lock_guard lock(g_mutex);
        if (auto it = g_names.find(NameKey(lpName)); it != g_names.end()) {
            section = it->second.lock();
        }
    }
    if (!section) return FailHandle(ERROR_FILE_NOT_FOUND);
    bool wantsWrite = dwDesiredAccess & FILE_MAP_WRITE;
    if (wantsWrite && !section->writable) return FailHandle(ERROR_ACCESS_DENIED);
    return Insert(std::move(section), wantsWrite);
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess,
                            DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                            SIZE_T dwNumberOfBytesToMap) {
    auto handle = plat::LookupHandleAs<SectionHandle>(hFileMappingObject);
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const Section& section = *handle->section;
    bool write = dwDesiredAccess & FILE_MAP_WRITE;
    bool copy = (dwDesiredAccess & FILE_MAP_COPY) && !write;
    if (!(dwDesiredAccess & (FILE_MAP_READ | FILE_MAP_WRITE | FILE_MAP_COPY))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (write && !(handle->canWrite && section.writable)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    uint64_t offset = (uint64_t{dwFileOffsetHigh} << 32) | dwFileOffsetLow;
    if (offset % kGranularity) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    if (offset >= section.size || dwNumberOfBytesToMap > section.size - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : section.size - offset;
    int prot = write || copy ? PROT_READ | PROT_WRITE : PROT_READ;
    void* address = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, section.Fd(),
                         static_cast<off_t>(offset));
    if (address == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    g_views[reinterpret_cast<uintptr_t>(address)] = View{handle->section, length};
    return address;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
    View view;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_views.find(reinterpret_cast<uintptr_t>(lpBaseAddress));
        if (it == g_views.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        view = std::move(it->second);
        g_views.erase(it);
    }
    munmap(const_cast<void*>(lpBaseAddress), view.length);
    return TRUE;  // the section goes with its last view or handle, outside the lock
}

// The view that holds the address, its size rounded up to whole pages as the system maps it.
SIZE_T WINAPI VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length) {
    if (!buffer || length < sizeof *buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto at = reinterpret_cast<uintptr_t>(address);
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    std::lock_guard lock(g_mutex);
    for (const auto& [base, view] : g_views) {
        if (at < base || at >= base + view.length) continue;
        memset(buffer, 0, sizeof *buffer);
        buffer->BaseAddress = reinterpret_cast<PVOID>(at & ~(page - 1));
        buffer->AllocationBase = reinterpret_cast<PVOID>(base);
        buffer->AllocationProtect = view.section->writable ? PAGE_READWRITE : PAGE_READONLY;
        const uintptr_t end = (base + view.length + page - 1) & ~(page - 1);
        buffer->RegionSize = end - reinterpret_cast<uintptr_t>(buffer->BaseAddress);
        buffer->State = MEM_COMMIT;
        buffer->Protect = buffer->AllocationProtect;
        buffer->Type = MEM_MAPPED;
        return sizeof *buffer;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

}  // extern "C"
